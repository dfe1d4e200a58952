// The pose fight's fighter templates: the same look as the fist-fight fighter of a design
// (colours, build, face), on an animated skeleton that a full-body IK solver bends. Its parts
// are meshes on the bones; the parts that can be struck carry trigger volumes, and the feet and
// the weapons are the striking volumes (HitterKavro). The IK effectors sit in the fighter's own
// hierarchy ("Effectors"), so a held pose travels with the root.
//
// Root children, in order: "Skeleton" (animator and solver; every mesh hangs from a bone),
// "Effectors", "PoseData" (the player's own stored pose; the opponent's is the level's),
// "SpeedLines" (inactive), "TargetCam". The right hand holds "WeaponHolder" with one inactive
// object per weapon of the catalogue, in catalogue order; the head wears a random cap
// ("Caps", CapEnabler).
//
// Ownership: templates capture their values; every object they build belongs to the scene.
#pragma once

#include <vector>

#include "content/PoseFightAssets.h"
#include "content/RagdollFighter.h"
#include "game/posefight/PoseFightRecords.h"
#include "platform/Engine.h"

namespace rb {

class PoseDataHolder;

class PoseFighter {
 public:
  // Gives the holder every point (creating the missing ones) and puts them on the pose, in the
  // holder's own axes: the stand point on the holder, the joints where the pose has them.
  static void PlacePose(PoseDataHolder& holder, const PoseDef& pose);

  // One roster entry per design: the player's and the opponent's template.
  static std::vector<AngleCharacterData> BuildRoster(const FighterRoster& roster, const PoseFightAssets& assets);

  static Template PlayerTemplate(const FighterDesign& design, const PoseFightAssets& assets, std::size_t index);
  static Template OpponentTemplate(const FighterDesign& design, const PoseFightAssets& assets, std::size_t index);

  // Builds a fighter under `root` (the templates' builder).
  static void Build(GameObject& root, const FighterDesign& design, const PoseFightAssets& assets, std::size_t index,
                    bool player);

  // A weapon of the catalogue under `holder`: its meshes along the holder's -y axis from the
  // grip, and a striking volume over its length.
  static GameObject& BuildWeapon(Transform& holder, const WeaponDef& weapon, bool player);
};

}  // namespace rb
