// The pose fight's authored values, read from assets/posefight.json and the pose files it
// names: the weapons (in the order of the selector's pictures and of every fighter's weapon
// list), each fighter's three weapon choices, the level's eighteen spots, the drag box, the
// cameras, the player's starting pose and the opponent's poses.
//
// Poses are authored in the fighter's own axes (x its right, y up, z the way it faces), the
// root on the ground at the origin; the level places them on a spot. A pose file that cannot
// be read, or lacks a point, gives one error line naming it and the shipped pose of that name
// instead (the shipped player's pose for a name the game does not ship).
//
// Ownership: plain values.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Json.h"
#include "platform/Math.h"

namespace rb {

struct WeaponDef {
  std::string name = "Sword";
  float length = 1.0f;  // from the grip to the tip
  Color blade{0.85f, 0.87f, 0.9f, 1.0f};
  Color handle{0.3f, 0.2f, 0.12f, 1.0f};
};

struct FighterWeapons {
  int weaponId = 0;
  int coinWeaponId = 1;
  int rewardWeaponId = 2;
  // What the fighter carries as an opponent, in this order (the level never arms it with the
  // last one); empty: the whole catalogue. The roster's order makes these the difficulty's steps.
  std::vector<int> opponentWeapons;
};

struct PoseDef {
  std::string name = "Ready";
  // In PoseDataHolder's joint order: hips, head, left wrist, right wrist, left foot, right foot,
  // left elbow, right elbow, left knee, right knee, neck.
  std::array<Vector3, 11> points{};

  // The file's keys, in the same order.
  static constexpr std::array<const char*, 11> kKeys = {"hips",     "head",      "leftWrist", "rightWrist",
                                                        "leftFoot", "rightFoot", "leftElbow", "rightElbow",
                                                        "leftKnee", "rightKnee", "neck"};
  static std::optional<PoseDef> FromJson(const json::Value& v, std::string* error);
  // Reads the pose file `name` of `folder` ("poses/guard.json"); anything wrong gives an error
  // line naming the file and Defaults(name).
  static PoseDef Load(const std::filesystem::path& folder, const std::string& name);
  // The shipped pose file `name`, or the shipped player's pose when the game ships none of
  // that name.
  static PoseDef Defaults(const std::string& name);
};

struct SpotDef {
  Vector3 position;
  float yaw = 0.0f;  // degrees about the up axis
};

struct CameraDef {
  std::string name;
  Vector3 position;         // a standing camera: where it stands
  Vector3 lookAt{0, 1, 0};  // and the point it faces
  std::string follow;       // "player" or "opponent": follows that fighter at `offset`
  Vector3 offset;
};

struct PoseFightAssets {
  std::vector<WeaponDef> weapons;
  std::vector<FighterWeapons> fighters;  // by fighter index; the last entry serves the rest
  std::array<SpotDef, 18> spots{};       // in PlayerAndOpponentPositions order
  Vector3 dragMax, dragMin;              // as authored: `max` is the lower corner
  std::vector<CameraDef> cameras;        // in KavroFighterCamera order
  PoseDef playerPose;
  std::vector<PoseDef> opponentPoses;

  const FighterWeapons& WeaponsOf(std::size_t fighter) const;

  // Reads posefight.json (pose files relative to its folder); a missing or malformed file
  // gives one error line and Defaults(). A field left out keeps the shipped file's value.
  static PoseFightAssets Load(const std::filesystem::path& file);
  static std::optional<PoseFightAssets> FromJson(const json::Value& document, const std::filesystem::path& folder,
                                                 std::string* error);
  // The shipped posefight.json and its poses, as built into the game.
  static PoseFightAssets Defaults();

 private:
  static std::optional<PoseFightAssets> Read(const json::Value& d, PoseFightAssets a,
                                             const std::function<PoseDef(const std::string&)>& pose,
                                             std::string* error);
};

}  // namespace rb
