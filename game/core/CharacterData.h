// One entry of the fighter roster: the templates of a fighter design for each side and mode.
// The roster is authored once and never changes at run time; the level set-up instantiates
// copies of these templates.
#pragma once

#include "platform/Engine.h"

namespace rb {

struct RagdollPlayerData {
  Template playerController;  // the player-fighter template (root carries a PlayerController)
};

struct RagdollEnemyData {
  Template enemyAI;  // the opponent template (root carries an EnemyAI)
};

struct NinjaEnemy {
  Template ninjaAI;  // the ninja-opponent template
};

struct NinjaPlayer {
  Template ninjaPlayer;  // the ninja-player template
};

struct CharacterData {
  RagdollPlayerData playerDataRagdoll;
  RagdollEnemyData enemyDataRagdoll;
  NinjaEnemy ninjaEnemy;
  NinjaPlayer ninjaPlayer;
};

}  // namespace rb
