// The shipped pose fight: its values and poses load without complaint, every fighter of the
// roster gets its three weapons and its weapons as an opponent, and the unposed stance keeps its
// weapon raised; a bad pose file costs that pose alone, with one error line naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "content/AssetPaths.h"
#include "content/PoseFightAssets.h"
#include "content/RagdollFighter.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

TEST(PoseFightAssets, TheShippedValuesLoadWithoutComplaint) {
  test::LogCapture log;
  const PoseFightAssets a = PoseFightAssets::Load(AssetPaths::Find() / "posefight.json");
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  EXPECT_EQ(a.weapons.size(), 6u);
  EXPECT_GE(a.opponentPoses.size(), 6u);
  std::set<std::string> names;
  for (const PoseDef& p : a.opponentPoses) names.insert(p.name);
  EXPECT_EQ(names.size(), a.opponentPoses.size()) << "six different poses";
  const FighterRoster roster = FighterRoster::Load(AssetPaths::Find() / "fighters.json");
  EXPECT_EQ(a.fighters.size(), roster.fighters.size()) << "every fighter the shop sells has its weapons";
  for (const FighterWeapons& f : a.fighters)
    EXPECT_EQ(std::set<int>({f.weaponId, f.coinWeaponId, f.rewardWeaponId}).size(), 3u) << "three different ones";
  // The level never arms an opponent with its last weapon, so each list offers one more; and the
  // first opponent, met by every new player, reaches least.
  auto longestHeld = [&](const FighterWeapons& f) {
    float longest = 0.0f;
    for (std::size_t i = 0; i + 1 < f.opponentWeapons.size(); ++i)
      longest = std::max(longest, a.weapons[static_cast<std::size_t>(f.opponentWeapons[i])].length);
    return longest;
  };
  for (std::size_t i = 0; i < a.fighters.size(); ++i) {
    EXPECT_GE(a.fighters[i].opponentWeapons.size(), 2u) << "opponent " << i;
    EXPECT_LE(longestHeld(a.fighters[0]), longestHeld(a.fighters[i])) << "opponent " << i;
  }
  // Left as it stands, the player's fighter holds its weapon raised: the forearm points up, so
  // the weapon reaches the opponent only once the player aims it.
  const Vector3 forearm = a.playerPose.points[3] - a.playerPose.points[7];  // right wrist from right elbow
  EXPECT_GT(forearm.y, 2.0f * std::abs(forearm.z)) << "the starting stance's weapon arm";
  // Facing each other along the fight line, the posing box around the player's posing spot.
  EXPECT_LT(a.spots[6].position.z, a.spots[9].position.z);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_LT(a.dragMax[axis], a.spots[6].position[axis] + 0.5f);
    EXPECT_GT(a.dragMin[axis], a.spots[6].position[axis]);
  }
}

// A pose file that cannot be used gives the shipped pose of its name, or for a name the game
// does not ship the shipped player's pose, with one line each.
TEST(PoseFightAssets, ABadPoseFileFallsBackToTheShippedPoseWithOneErrorLine) {
  test::TempDir dir;
  auto write = [&](const char* name, const char* text) { std::ofstream(dir.path() / name) << text; };
  write("good.json", R"({"name": "Good", "points": {"hips": [0, 0.9, 0.3], "head": [0, 1.6, 0], "leftWrist": [0, 1, 0],
      "rightWrist": [0, 1, 0], "leftFoot": [0, 0.1, 0], "rightFoot": [0, 0.1, 0], "leftElbow": [0, 1.2, 0],
      "rightElbow": [0, 1.2, 0], "leftKnee": [0, 0.5, 0], "rightKnee": [0, 0.5, 0], "neck": [0, 1.5, 0]}})");
  write("short.json", R"({"name": "Short", "points": {"hips": [0, 0.9, 0]}})");
  write("broken.json", R"({"name": "Broken", "points": )");
  std::filesystem::create_directories(dir.path() / "poses");
  write("poses/kick.json", R"({"name": "MyKick", "points": {"hips": [0, 0.9, 0]}})");
  write("posefight.json", R"({"weapons": [{"name": "Bat", "length": 0.9}], "fighters": [{"weaponId": 0,
      "coinWeaponId": 0, "rewardWeaponId": 0}], "opponentPoses": ["good.json", "short.json", "broken.json",
      "missing.json", "poses/kick.json"]})");
  test::LogCapture log;
  const PoseFightAssets a = PoseFightAssets::Load(dir.path() / "posefight.json");
  ASSERT_EQ(a.opponentPoses.size(), 5u);
  EXPECT_EQ(a.opponentPoses[0].name, "Good");
  EXPECT_FLOAT_EQ(a.opponentPoses[0].points[0].z, 0.3f);
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_EQ(a.opponentPoses[i].points, PoseFightAssets::Defaults().playerPose.points);
  // What the file leaves out keeps the shipped file's values.
  const PoseFightAssets shipped = PoseFightAssets::Load(AssetPaths::Find() / "posefight.json");
  ASSERT_EQ(a.cameras.size(), shipped.cameras.size());
  EXPECT_EQ(a.cameras.back().name, shipped.cameras.back().name);
  EXPECT_EQ(a.dragMin, shipped.dragMin);
  EXPECT_EQ(a.spots[9].position, shipped.spots[9].position);
  const PoseDef shippedKick = PoseDef::Load(AssetPaths::Find(), "poses/kick.json");
  EXPECT_EQ(a.opponentPoses[4].name, shippedKick.name);
  EXPECT_EQ(a.opponentPoses[4].points, shippedKick.points);
  ASSERT_EQ(log.errors.size(), 4u);
  EXPECT_NE(log.errors[0].find("short.json"), std::string::npos);
  EXPECT_NE(log.errors[0].find("points.head"), std::string::npos) << "it says what is missing";
  EXPECT_NE(log.errors[1].find("broken.json"), std::string::npos);
  EXPECT_NE(log.errors[2].find("missing.json"), std::string::npos);
  EXPECT_NE(log.errors[3].find("kick.json"), std::string::npos);

  // An opponent's list naming a weapon the catalogue lacks makes the file unusable, as a bad id does.
  write("posefight.json", R"({"weapons": [{"name": "Bat", "length": 0.9}], "fighters": [{"weaponId": 0,
      "coinWeaponId": 0, "rewardWeaponId": 0, "opponentWeapons": [0, 1]}]})");
  const PoseFightAssets unlisted = PoseFightAssets::Load(dir.path() / "posefight.json");
  ASSERT_EQ(log.errors.size(), 5u);
  EXPECT_NE(log.errors[4].find("weapon 1"), std::string::npos) << log.errors[4];
  EXPECT_EQ(unlisted.weapons.size(), PoseFightAssets::Defaults().weapons.size()) << "the shipped pose fight";

  write("posefight.json", R"({"weapons": []})");
  const PoseFightAssets fallback = PoseFightAssets::Load(dir.path() / "posefight.json");
  EXPECT_EQ(log.errors.size(), 6u);
  EXPECT_FALSE(fallback.weapons.empty()) << "the shipped pose fight";
}

}  // namespace
}  // namespace rb
