// The pose-fight level template (AngleFight): the roster of pose fighters, the eighteen spots,
// the six cameras named after KavroFighterCamera, the opponent's poses standing on its posing
// spot, the drag box and the level's camera target group. The level set-up copies it for every
// pose-fight level.
//
// Ownership: the template captures its values; a copy's objects belong to the scene.
#pragma once

#include <vector>

#include "content/PoseFightAssets.h"
#include "game/posefight/PoseFightRecords.h"
#include "platform/Engine.h"

namespace rb {

struct PoseFightLevel {
  // Camera priority above the fist fight's camera, so a pose-fight camera wins while it is on.
  static constexpr int kCameraPriority = 20;

  static Template Build(const PoseFightAssets& assets, std::vector<AngleCharacterData> roster);
  static void BuildInto(GameObject& root, const PoseFightAssets& assets, const std::vector<AngleCharacterData>& roster);
};

}  // namespace rb
