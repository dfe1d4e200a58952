// The shipped arenas and guns: they load without complaint, every arena has its spawn points
// facing each other along world z, its own hurdles, fence and pick-up places turned with it,
// everything built can be seen, and a bad file
// falls back to the built-in content with one error line.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <set>

#include "content/ArenaBuilder.h"
#include "content/AssetPaths.h"
#include "content/NinjaArenaBuilder.h"
#include "content/RagdollFighter.h"
#include "game/ragdoll/GunTrigger.h"
#include "game/ragdoll/HurdleController.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::LogCapture;
using test::SceneFixture;

std::vector<GameObject*> ActiveChildren(GameObject& g) {
  std::vector<GameObject*> out;
  for (Transform* t : g.transform().children())
    if (t->gameObject().activeSelf()) out.push_back(&t->gameObject());
  return out;
}

bool Visible(const GameObject& g) {
  for (MeshRenderer* m : g.GetComponentsInChildren<MeshRenderer>(true))
    if (m->material) return true;
  return false;
}

// What the level set-up does to pick arena i.
void SelectArena(const ArenaSet& set, std::size_t i) {
  for (auto& env : set.environmentData) env.ENV->SetActive(false);
  set.environmentData[i].ENV->SetActive(true);
}

TEST(ShippedArenas, LoadWithoutComplaintAndDifferInLookAndObstacles) {
  LogCapture log;
  auto arenas = ArenaBuilder::Load(AssetPaths::Find() / "arenas.json");
  GunCatalogue guns = GunCatalogue::Load(AssetPaths::Find() / "guns.json");
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  ASSERT_GE(arenas.size(), 3u);
  std::set<std::string> names;
  std::set<std::tuple<float, float, float>> floors;
  std::set<std::set<std::string>> obstacleSets;
  for (const auto& a : arenas) {
    names.insert(a.name);
    floors.insert({a.floor.color.r, a.floor.color.g, a.floor.color.b});
    std::set<std::string> hurdles;
    for (const auto& h : a.hurdles) hurdles.insert(h.name);
    EXPECT_GE(hurdles.size(), 3u) << a.name;
    obstacleSets.insert(hurdles);
    EXPECT_FALSE(a.fence.segments.empty()) << a.name;
  }
  EXPECT_EQ(names.size(), arenas.size());
  EXPECT_EQ(floors.size(), arenas.size());
  EXPECT_EQ(obstacleSets.size(), arenas.size());
  std::set<GunType> types;
  for (const auto& g : guns.guns) types.insert(g.gunType);
  EXPECT_EQ(types, (std::set<GunType>{GunType::GrenadeLauncher, GunType::Pistol, GunType::ARA1}));
}

// The box a part fills in its arena's axes, placed under a parent at `at`, turned by `turn`.
struct Box3 {
  Vector3 lo, hi;
};
Box3 BoundsOf(const MeshPart& p, Vector3 at = {}, Quaternion turn = Quaternion::Identity()) {
  const Vector3 s = p.size;
  Vector3 half = s * 0.5f;
  if (p.shape == MeshShape::Sphere) half = Vector3::One() * (s.x * 0.5f);
  if (p.shape == MeshShape::Capsule || p.shape == MeshShape::Cylinder) half.z = s.x * 0.5f;
  if (p.shape == MeshShape::Plane) half.y = 0.0f;
  const Quaternion q = turn * Quaternion::Euler(p.rotation);
  Vector3 extent;
  for (Vector3 axis : {Vector3{half.x, 0, 0}, Vector3{0, half.y, 0}, Vector3{0, 0, half.z}}) {
    const Vector3 r = q * axis;
    extent = extent + Vector3{std::fabs(r.x), std::fabs(r.y), std::fabs(r.z)};
  }
  const Vector3 c = at + turn * p.position;
  return {c - extent, c + extent};
}

bool Touch(const Box3& a, const Box3& b) {
  constexpr float e = 0.02f;
  return a.lo.x <= b.hi.x + e && b.lo.x <= a.hi.x + e && a.lo.y <= b.hi.y + e && b.lo.y <= a.hi.y + e &&
         a.lo.z <= b.hi.z + e && b.lo.z <= a.hi.z + e;
}

// The names of the parts that neither stand on the ground (the floor's top, y 0, or below) nor
// touch, through other parts, something that does. Far scenery (a moon, a peak) is backdrop.
std::vector<std::string> Floating(const std::vector<std::pair<std::string, Box3>>& parts) {
  constexpr float kBackdrop = 15.0f;
  std::vector<bool> held(parts.size());
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const Box3& b = parts[i].second;
    const Vector3 c = (b.lo + b.hi) * 0.5f;
    held[i] = b.lo.y <= 0.02f || std::hypot(c.x, c.z) > kBackdrop;
  }
  for (bool grew = true; grew;) {
    grew = false;
    for (std::size_t i = 0; i < parts.size(); ++i)
      for (std::size_t j = 0; j < parts.size() && !held[i]; ++j)
        if (held[j] && Touch(parts[i].second, parts[j].second)) held[i] = grew = true;
  }
  std::vector<std::string> out;
  for (std::size_t i = 0; i < parts.size(); ++i)
    if (!held[i]) out.push_back(parts[i].first);
  return out;
}

TEST(ShippedArenas, NothingAuthoredFloatsWhateverTheLevelShowsOfTheFenceAndTheObstacles) {
  LogCapture log;
  using Parts = std::vector<std::pair<std::string, Box3>>;
  auto add = [](Parts& to, const std::vector<MeshPart>& parts, Vector3 at = {},
                Quaternion turn = Quaternion::Identity()) {
    for (const MeshPart& p : parts) to.emplace_back(p.name, BoundsOf(p, at, turn));
  };
  for (const ArenaDefinition& a : ArenaBuilder::Load(AssetPaths::Find() / "arenas.json")) {
    SCOPED_TRACE(a.name);
    Parts base;
    add(base, {a.floor});
    add(base, a.decor);
    // A level shows either the fence or one obstacle: neither may hold up the arena's scenery.
    EXPECT_EQ(Floating(base), std::vector<std::string>{});
    Parts fenced = base;
    add(fenced, a.fence.segments);
    add(fenced, a.fence.decor);
    EXPECT_EQ(Floating(fenced), std::vector<std::string>{}) << "with the fence";
    for (const HurdleDefinition& h : a.hurdles) {
      Parts with = base;
      add(with, {h.body});
      add(with, h.decor, h.body.position, Quaternion::Euler(h.body.rotation));
      EXPECT_EQ(Floating(with), std::vector<std::string>{}) << "with the obstacle " << h.name;
    }
  }
  for (const NinjaArenaDefinition& a : NinjaArenaBuilder::Load(AssetPaths::Find() / "ninja.json")) {
    SCOPED_TRACE(a.name);
    Parts parts;
    add(parts, {a.floor});
    add(parts, a.decor);
    EXPECT_EQ(Floating(parts), std::vector<std::string>{});
  }
  EXPECT_TRUE(log.errors.empty()) << "the shipped files load as they are";
}

TEST(ShippedArenas, EachArenaShowsItsSpawnsHurdlesFenceAndPickUps) {
  SceneFixture f;
  auto arenas = ArenaBuilder::Load(AssetPaths::Find() / "arenas.json");
  GunCatalogue guns = GunCatalogue::Load(AssetPaths::Find() / "guns.json");
  ArenaSet set = ArenaBuilder::Build(f.scene(), arenas, guns);
  ASSERT_EQ(set.environmentData.size(), arenas.size());
  ASSERT_TRUE(set.fence && set.guns);
  EXPECT_FALSE(set.guns->activeSelf());
  ASSERT_GE(set.hurdles.size(), 3u);
  for (auto* side : {&set.playerGuns, &set.opponentGuns}) {
    std::set<GunType> types;
    for (auto& g : *side) {
      types.insert(g.gunType);
      ASSERT_TRUE(g.mygun);
      EXPECT_FALSE(g.mygun->activeSelf());
      EXPECT_EQ(g.mygun->transform().parent(), &set.guns->transform());
      ASSERT_NE(g.mygun->GetComponent<GunTrigger>(), nullptr);
      EXPECT_EQ(g.mygun->GetComponent<GunTrigger>()->gunType, g.gunType);
      EXPECT_TRUE(g.mygun->GetComponent<Collider>()->isTrigger);
      EXPECT_TRUE(Visible(*g.mygun));
    }
    EXPECT_EQ(types.size(), guns.guns.size());
  }

  for (std::size_t i = 0; i < arenas.size(); ++i) {
    SCOPED_TRACE(arenas[i].name);
    SelectArena(set, i);
    const EnvironmentData& env = set.environmentData[i];
    ASSERT_TRUE(env.ENV && env.playerPos && env.enemyPos);
    EXPECT_TRUE(env.ENV->activeInHierarchy());
    EXPECT_EQ(env.playerPos->parent(), &env.ENV->transform());
    const Vector3 player = env.playerPos->position(), enemy = env.enemyPos->position();
    EXPECT_GT(Vector3::Distance(player, enemy), 4.0f);
    // The fighters' turn-around tells the sides apart along world z: the spawns stand on a line
    // parallel to z, the player on the -z side, and face each other along it.
    EXPECT_NEAR(player.x, enemy.x, 1e-3f);
    EXPECT_NEAR(player.y, enemy.y, 1e-3f);
    EXPECT_LT(player.z, enemy.z);
    EXPECT_GT(Vector3::Dot(env.playerPos->forward(), Vector3::Forward()), 0.999f);
    EXPECT_GT(Vector3::Dot(env.enemyPos->forward(), Vector3::Back()), 0.999f);
    // Every other part of the arena turns with the spawns: read back in the arena root's own
    // axes, the shared obstacles and the pick-ups stand where the file puts them.
    const Transform& root = env.ENV->transform();
    auto inArena = [&root](const Transform& t) { return root.InverseTransformPoint(t.position()); };
    Transform* floor = env.ENV->transform().Find("Floor");
    ASSERT_NE(floor, nullptr);
    EXPECT_NE(floor->gameObject().GetComponent<BoxCollider>(), nullptr);
    EXPECT_TRUE(Visible(*env.ENV));

    const std::string prefix = arenas[i].name + "_";
    std::vector<GameObject*> fence = ActiveChildren(*set.fence);
    ASSERT_EQ(fence.size(), 1u);
    EXPECT_EQ(fence[0]->name, prefix + "Fence");
    const std::vector<HurdleController*> segments = fence[0]->GetComponentsInChildren<HurdleController>();
    ASSERT_EQ(segments.size(), arenas[i].fence.segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k)
      EXPECT_LT(Vector3::Distance(inArena(segments[k]->transform()), arenas[i].fence.segments[k].position), 1e-3f)
          << arenas[i].fence.segments[k].name;
    EXPECT_TRUE(Visible(*fence[0]));
    for (std::size_t j = 0; j < set.hurdles.size(); ++j) {
      GameObject* slot = set.hurdles[j].get();
      std::vector<GameObject*> shown = ActiveChildren(*slot);
      ASSERT_EQ(shown.size(), 1u) << slot->name;
      EXPECT_EQ(shown[0]->name.rfind(prefix, 0), 0u) << shown[0]->name;
      const HurdleDefinition& authored = arenas[i].hurdles[j % arenas[i].hurdles.size()];
      EXPECT_LT(Vector3::Distance(inArena(shown[0]->transform()), authored.body.position), 1e-3f) << authored.name;
      EXPECT_NE(shown[0]->GetComponent<HurdleController>(), nullptr);
      auto* solid = shown[0]->GetComponent<Collider>();
      ASSERT_NE(solid, nullptr);
      EXPECT_FALSE(solid->isTrigger);
      EXPECT_TRUE(Visible(*shown[0]));
    }
    // Each side's pick-ups stand on that side, where this arena puts them.
    for (auto& g : set.playerGuns) {
      EXPECT_LT(Vector3::Distance(inArena(g.mygun->transform()), arenas[i].playerPickup), 1e-3f);
      EXPECT_LT(Vector3::Distance(g.mygun->transform().position(), player),
                Vector3::Distance(g.mygun->transform().position(), enemy));
    }
    for (auto& g : set.opponentGuns) {
      EXPECT_LT(Vector3::Distance(inArena(g.mygun->transform()), arenas[i].opponentPickup), 1e-3f);
      EXPECT_LT(Vector3::Distance(g.mygun->transform().position(), enemy),
                Vector3::Distance(g.mygun->transform().position(), player));
    }
  }
}

// The fist fight is won by keeping just beyond the opponent's reach, stepping back as it presses
// in: an obstacle across the player's path back from the middle would cost a blow at every step
// there, so on the player's half the hurdles stand beside the fight line.
TEST(ShippedArenas, NoHurdleStandsInThePlayersWayBackFromTheMiddle) {
  SceneFixture f;
  f.UsePhysics();
  auto arenas = ArenaBuilder::Load(AssetPaths::Find() / "arenas.json");
  GunCatalogue guns = GunCatalogue::Load(AssetPaths::Find() / "guns.json");
  ArenaSet set = ArenaBuilder::Build(f.scene(), arenas, guns);
  ASSERT_EQ(set.environmentData.size(), arenas.size());
  for (std::size_t i = 0; i < arenas.size(); ++i) {
    SCOPED_TRACE(arenas[i].name);
    SelectArena(set, i);
    for (const Ref<GameObject>& slot : set.hurdles) slot->SetActive(true);
    f.Step();
    const Vector3 player = set.environmentData[i].playerPos->position();
    const Vector3 middle = (player + set.environmentData[i].enemyPos->position()) * 0.5f;
    const Vector3 along = (middle - player).Normalized();
    // From a step short of the ropes behind the player's spawn to the middle, knee to chest high.
    const Vector3 from = player - along * 3.0f;
    for (float height : {0.15f, 0.4f, 0.7f, 1.0f, 1.3f}) {
      const Vector3 origin{from.x, height, from.z};
      RaycastHit hit;
      const bool blocked = Physics::Raycast(origin, along, hit, Vector3::Distance(from, middle));
      const HurdleController* hurdle =
          blocked && hit.transform ? hit.transform->gameObject().GetComponentInParent<HurdleController>() : nullptr;
      EXPECT_EQ(hurdle, nullptr) << "at height " << height << ": " << (hurdle ? hurdle->gameObject().name : "");
    }
    for (const Ref<GameObject>& slot : set.hurdles) slot->SetActive(false);
  }
}

struct BadFile {
  const char* name;
  const char* text;  // null: no file at all
};

class BadArenaFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadArenaFile, FallsBackToTheShippedArenasWithOneError) {
  test::TempDir dir;
  const auto path = dir.path() / "arenas.json";
  if (GetParam().text) std::ofstream(path) << GetParam().text;
  LogCapture log;
  auto arenas = ArenaBuilder::Load(path);
  EXPECT_EQ(log.errors.size(), 1u);
  const auto shipped = ArenaBuilder::Load(AssetPaths::Find() / "arenas.json");
  ASSERT_EQ(arenas.size(), shipped.size());
  for (std::size_t i = 0; i < shipped.size(); ++i) {
    EXPECT_EQ(arenas[i].name, shipped[i].name);
    EXPECT_EQ(arenas[i].hurdles.size(), shipped[i].hurdles.size());
  }
  // The fallback is a whole arena.
  SceneFixture f;
  ArenaSet set = ArenaBuilder::Build(f.scene(), arenas, GunCatalogue::Defaults());
  EXPECT_GE(set.hurdles.size(), 3u);
  EXPECT_EQ(ActiveChildren(*set.fence).size(), 1u);
  EXPECT_EQ(set.playerGuns.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadArenaFile,
    ::testing::Values(BadFile{"Missing", nullptr}, BadFile{"NotJson", "{arenas: ["},
                      BadFile{"NoArenas", R"({"arenas": []})"},
                      BadFile{"NoSpawns", R"({"arenas": [{"name": "A", "floor": {"shape": "box"}}]})"},
                      BadFile{"UnknownShape", R"({"arenas": [{"name": "A", "floor": {"shape": "torus"}}]})"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(GunCatalogueFile, RejectsUnknownOrRepeatedGunsAndAnEmptyList) {
  std::string why;
  EXPECT_FALSE(GunCatalogue::FromJson(*json::Parse(R"({"guns": [{"gunType": "Bazooka"}]})"), &why));
  EXPECT_FALSE(
      GunCatalogue::FromJson(*json::Parse(R"({"guns": [{"gunType": "Pistol"}, {"gunType": "Pistol"}]})"), &why));
  EXPECT_FALSE(GunCatalogue::FromJson(*json::Parse(R"({"guns": []})"), &why));
}

// A gun entry reads into the shipped gun of its type: what it leaves out keeps the shipped value.
TEST(GunCatalogueFile, AGunThatLeavesFieldsOutKeepsTheShippedGunsValues) {
  const GunCatalogue shipped = GunCatalogue::Load(AssetPaths::Find() / "guns.json");
  std::string why;
  const auto own = GunCatalogue::FromJson(*json::Parse(R"({"guns": [{"gunType": "ARA1", "waitForShoot": 3}]})"), &why);
  ASSERT_TRUE(own) << why;
  const GunDefinition* mine = own->Find(GunType::ARA1);
  const GunDefinition* theirs = shipped.Find(GunType::ARA1);
  ASSERT_TRUE(mine && theirs);
  EXPECT_FLOAT_EQ(mine->waitForShoot, 3.0f);
  EXPECT_EQ(mine->name, theirs->name);
  EXPECT_EQ(mine->muzzle, theirs->muzzle);
  EXPECT_FLOAT_EQ(mine->bullet.damage, theirs->bullet.damage);
  ASSERT_EQ(mine->parts.size(), theirs->parts.size());
  EXPECT_EQ(mine->parts.back().name, theirs->parts.back().name);
}

// One number of a shipped file changed to what a typo or a mutated file could hold: the loader
// refuses the file with one error line naming the field and builds the shipped content, as the
// fighter loader does. Each value would otherwise give a fight that never ends, a gun that fires
// every frame or never, or a fighter or arena out of reach.
TEST(ContentRangeChecks, AnOutOfRangeNumberRejectsTheFileAndNamesTheField) {
  struct Case {
    const char* file;
    const char* pointer;
    const char* value;  // JSON text
    const char* named;  // the field the error line names, by its path in the file
  };
  const Case cases[] = {
      {"arenas.json", "/arenas/0/spawns/player/position/0", "1e308", "arenas[0].spawns.player.position[0]"},
      {"arenas.json", "/arenas/0/spawns/opponent/yaw", "-1e9", "arenas[0].spawns.opponent.yaw"},
      {"arenas.json", "/arenas/0/hurdles/0/damage", "-1e9", "arenas[0].hurdles[0].damage"},
      {"arenas.json", "/arenas/0/fence/damage", "1e308", "arenas[0].fence.damage"},
      {"arenas.json", "/arenas/0/floor/size/1", "0", "arenas[0].floor.size[1]"},
      {"arenas.json", "/arenas/0/decor/0/position", "[1, 2]", "arenas[0].decor[0].position"},
      {"arenas.json", "/arenas/0/pickups/player/2", "1e308", "arenas[0].pickups.player[2]"},
      {"arenas.json", "/arenas/0/sky/fogEnd", "-1", "arenas[0].sky.fogEnd"},
      {"arenas.json", "/arenas/0/sun/intensity", "\"bright\"", "arenas[0].sun.intensity"},
      {"guns.json", "/guns/0/waitForShoot", "0", "guns[0].waitForShoot"},
      {"guns.json", "/guns/1/waitForShoot", "1e308", "guns[1].waitForShoot"},
      {"guns.json", "/guns/0/bullet/time", "-1", "guns[0].bullet.time"},
      {"guns.json", "/guns/0/bullet/damage", "1e9", "guns[0].bullet.damage"},
      {"guns.json", "/guns/2/bullet/radius", "0", "guns[2].bullet.radius"},
      {"guns.json", "/guns/0/muzzle/2", "1e308", "guns[0].muzzle[2]"},
      {"guns.json", "/guns/0/parts/0/metallic", "2", "guns[0].parts[0].metallic"},
      {"guns.json", "/aim/range", "-1e9", "aim.range"},
      {"guns.json", "/pickup/scale", "0", "pickup.scale"},
      {"guns.json", "/pickup/trigger/0", "1e308", "pickup.trigger[0]"},
      {"fighters.json", "/fighters/0/health", "1e308", "fighters[0].health"},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.pointer + " = " + c.value);
    auto doc = json::ParseFile(AssetPaths::Find() / c.file);
    ASSERT_TRUE(doc);
    const json::Value::json_pointer at(c.pointer);
    ASSERT_TRUE(doc->contains(at)) << "the shipped file has no such field";
    (*doc)[at] = *json::Parse(c.value);
    const auto path = dir.path() / c.file;
    std::ofstream(path) << doc->dump();

    LogCapture log;
    std::string name;
    if (std::string(c.file) == "arenas.json")
      name = ArenaBuilder::Load(path).front().name;
    else if (std::string(c.file) == "guns.json")
      name = GunCatalogue::Load(path).guns.front().name;
    else
      name = FighterRoster::Load(path).fighters.front().name;
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(c.named), std::string::npos) << log.errors[0];
    EXPECT_NE(log.errors[0].find("not usable"), std::string::npos) << log.errors[0];
    const std::string builtIn = std::string(c.file) == "arenas.json" ? ArenaBuilder::Defaults().front().name
                                : std::string(c.file) == "guns.json" ? GunCatalogue::Defaults().guns.front().name
                                                                     : FighterRoster::Defaults().fighters.front().name;
    EXPECT_EQ(name, builtIn);
  }
}

}  // namespace
}  // namespace rb
