// What the current level uses: the live ragdoll fighters (empty between levels and in the
// other modes) and the spawn points of the current arena. The scene owns the fighters; these
// references read as empty once the next level set-up has destroyed them.
//
// The live holder mirrors the roster entry's shape (`currentPlayers.playerDataRagdoll.
// playerController`, `currentPlayers.enemyDataRagdoll.enemyAI`) but holds the fighters'
// components rather than templates.
#pragma once

#include "platform/Engine.h"

namespace rb {

class PlayerController;
class EnemyAI;

struct LiveRagdollPlayer {
  Ref<PlayerController> playerController;
};

struct LiveRagdollEnemy {
  Ref<EnemyAI> enemyAI;
};

struct LiveCharacters {
  LiveRagdollPlayer playerDataRagdoll;
  LiveRagdollEnemy enemyDataRagdoll;
};

struct CurrentLevelData {
  LiveCharacters currentPlayers;
  Ref<Transform> playerPos;
  Ref<Transform> enemyPos;
};

}  // namespace rb
