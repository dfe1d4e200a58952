/*
 * Turns a list of arena descriptions in JSON into checked definitions, and those into scene
 * objects. The readers at the top return an empty optional on success or the reason for failure,
 * and that reason travels up with the place it came from put in front. Building then runs in three
 * passes: the slots and pick-ups shared by all arenas, each arena's root with its variants for
 * those slots, and lastly the show and hide lists, which need every variant to exist. The first
 * arena is switched on only after that.
 */
#include "content/ArenaBuilder.h"

#include <algorithm>
#include <initializer_list>

#include "content/ArenaList.h"
#include "content/EmbeddedAssets.h"
#include "game/ragdoll/ArenaLayout.h"
#include "game/ragdoll/HurdleController.h"
#include "game/ragdoll/RingBounds.h"
#include "platform/Render.h"

namespace rb {

namespace {

using Fail = std::optional<std::string>;

// Limits of what an arena may author. Spawns and pick-ups stand on a floor of a few metres;
// an obstacle's damage is of the order of a fighter's strike (their loader allows up to 1000).
constexpr float kMaxPlace = 50.0f;
constexpr float kMaxDamage = 1000.0f;
constexpr float kMaxFog = 10000.0f;
constexpr float kMaxIntensity = 10.0f;

// The first failure of several checked reads, prefixed with where it is.
Fail First(std::initializer_list<Fail> reads, const std::string& where = {}) {
  // The reads are arguments, so all of them have already run, in the order written, before the
  // loop looks at the first result. A later field may therefore be filled in although an earlier
  // one failed; only the earliest failure is reported.
  for (const Fail& f : reads)
    if (f) return where.empty() ? *f : where + ": " + *f;
  return std::nullopt;
}

// A missing list is fine and leaves `out` as it was; a key that holds something other than a list
// is a failure. Parts read before a bad one stay in `out`, which does no harm because the caller
// gives up the whole definition.
Fail ReadParts(const json::Value& owner, std::string_view key, std::vector<MeshPart>& out) {
  if (!json::Has(owner, key)) return std::nullopt;
  const json::Value& list = owner.find(key).value();
  if (!list.is_array()) return std::string("\"") + std::string(key) + "\" is not a list";
  for (const auto& v : list) {
    std::string why;
    auto p = MeshPart::FromJson(v, &why);
    if (!p) return why;
    out.push_back(*p);
  }
  return std::nullopt;
}

// The position must be written in the file: without this check a spawn could silently keep the
// default place from ArenaDefinition.
Fail ReadSpawn(const json::Value& spawns, std::string_view key, SpawnDefinition& out) {
  if (!json::Has(spawns, key)) return "no \"" + std::string(key) + "\" spawn";
  const json::Value& s = spawns.find(key).value();
  if (!json::Has(s, "position")) return "the " + std::string(key) + " spawn has no position";
  return First({jsonread::Vector(s, "position", out.position, -kMaxPlace, kMaxPlace),
                jsonread::Number(s, "yaw", out.yaw, -360.0f, 360.0f)},
               "the " + std::string(key) + " spawn");
}

// Fills `a` in place and stops at the first failure, leaving it half read; arenalist::Read then
// drops it. The sky and sun blocks are optional and keep the struct's defaults, while floor,
// spawns, fence, hurdles and pick-up places must be present.
Fail ReadArena(const json::Value& v, ArenaDefinition& a) {
  if (!v.is_object()) return "an arena is not an object";
  // Read before anything that can fail, because arenalist::Read puts a.name into the error text.
  a.name = json::Get<std::string>(v, "name", a.name);
  if (json::Has(v, "sky")) {
    const auto& s = v["sky"];
    a.skyTop = jsonread::Colour(s, "top", a.skyTop);
    a.skyHorizon = jsonread::Colour(s, "horizon", a.skyHorizon);
    a.skyGround = jsonread::Colour(s, "ground", a.skyGround);
    if (auto f = First({jsonread::Number(s, "fogStart", a.fogStart, 0.0f, kMaxFog),
                        jsonread::Number(s, "fogEnd", a.fogEnd, 0.0f, kMaxFog)},
                       "sky"))
      return f;
  }
  if (json::Has(v, "sun")) {
    const auto& s = v["sun"];
    a.sunColor = jsonread::Colour(s, "color", a.sunColor);
    a.ambient = jsonread::Colour(s, "ambient", a.ambient);
    if (auto f = First({jsonread::Vector(s, "rotation", a.sunRotation, -360.0f, 360.0f),
                        jsonread::Number(s, "intensity", a.sunIntensity, 0.0f, kMaxIntensity)},
                       "sun"))
      return f;
  }
  if (!json::Has(v, "floor")) return "no floor";
  std::string why;
  auto floor = MeshPart::FromJson(v["floor"], &why);
  if (!floor) return "floor: " + why;
  // Must be stored before the spawns are checked, since OnFloor measures against it.
  a.floor = *floor;
  if (!json::Has(v, "spawns")) return "no spawns";
  if (auto f = ReadSpawn(v["spawns"], "player", a.player)) return f;
  if (auto f = ReadSpawn(v["spawns"], "opponent", a.opponent)) return f;
  // Floor and spawns are compared in the arena's own axes, before any turn. A box floor at height
  // -0.5 and 1 thick has its top at 0, so a spawn height from -0.5 to 3 passes.
  for (auto [spawn, what] : {std::pair{&a.player, "the player spawn"}, std::pair{&a.opponent, "the opponent spawn"}})
    if (auto f = arenalist::OnFloor(a.floor, spawn->position, what)) return f;
  if (auto f = ReadParts(v, "decor", a.decor)) return "decor: " + *f;
  if (!json::Has(v, "fence")) return "no fence";
  const auto& fence = v["fence"];
  if (auto f = First({jsonread::Number(fence, "damage", a.fence.damage, 0.0f, kMaxDamage)}, "fence")) return f;
  a.fence.getOpp = json::Get<bool>(fence, "getOpp", a.fence.getOpp);
  if (auto f = ReadParts(fence, "segments", a.fence.segments)) return "fence: " + *f;
  if (auto f = ReadParts(fence, "decor", a.fence.decor)) return "fence: " + *f;
  // Build takes the first segment as the start of the ring's rectangle, so it relies on there
  // being at least one.
  if (a.fence.segments.empty()) return "the fence has no segments";
  if (!json::Has(v, "hurdles") || !v["hurdles"].is_array() || v["hurdles"].empty()) return "no hurdles";
  for (const auto& h : v["hurdles"]) {
    HurdleDefinition d;
    d.name = json::Get<std::string>(h, "name", d.name);
    if (auto f = First({jsonread::Number(h, "damage", d.damage, 0.0f, kMaxDamage)}, "hurdle " + d.name)) return f;
    d.getOpp = json::Get<bool>(h, "getOpp", d.getOpp);
    if (!json::Has(h, "body")) return "hurdle " + d.name + " has no body";
    auto body = MeshPart::FromJson(h["body"], &why);
    if (!body) return "hurdle " + d.name + ": " + why;
    d.body = *body;
    if (auto f = ReadParts(h, "decor", d.decor)) return "hurdle " + d.name + ": " + *f;
    a.hurdles.push_back(std::move(d));
  }
  if (!json::Has(v, "pickups")) return "no pick-up places";
  const auto& p = v["pickups"];
  if (!json::Has(p, "player") || !json::Has(p, "opponent")) return "pick-up places need player and opponent";
  return First({jsonread::Vector(p, "player", a.playerPickup, -kMaxPlace, kMaxPlace),
                jsonread::Vector(p, "opponent", a.opponentPickup, -kMaxPlace, kMaxPlace)},
               "pick-up places");
}

GameObject& BuildSpawn(Transform& env, const char* name, const SpawnDefinition& s, Color mark) {
  GameObject* g = env.gameObject().scene().CreateObject(name, &env);
  g->transform().SetLocalPosition(s.position);
  // The yaw adds to the turn of the "Environments" root: the default player yaw of 90 with the
  // fight line's -90 gives 0, facing world +z, and the opponent's -90 gives -180, facing -z.
  g->transform().SetLocalEulerAngles({0, s.yaw, 0});
  // A painted ring on the floor where the fighter starts.
  MeshPart ring;
  ring.name = "Mark";
  ring.shape = MeshShape::Cylinder;
  ring.size = {1.2f, 0.01f, 1.2f};
  // Half of the ring's height, so that its underside lies at the spawn's height.
  ring.position = {0, 0.005f, 0};
  ring.color = mark;
  ring.material = "FloorPaint";
  ring.Build(g->transform());
  return *g;
}

// Returns the solid body itself, which carries the HurdleController. Decor hangs under it, so
// naming or switching the returned object covers the whole obstacle.
GameObject& BuildObstacle(Transform& parent, const MeshPart& body, const std::vector<MeshPart>& decor, float damage,
                          bool getOpp) {
  GameObject& g = body.Build(parent, true);
  auto* hurdle = g.AddComponent<HurdleController>();
  hurdle->myInfo.damage = damage;
  hurdle->getOpp = getOpp;
  for (const MeshPart& d : decor) d.Build(g.transform());
  return g;
}

}  // namespace

// One arena that fails rejects the whole document, not just that entry.
std::optional<std::vector<ArenaDefinition>> ArenaBuilder::FromJson(const json::Value& document, std::string* error) {
  return arenalist::Read<ArenaDefinition>(document, "arena", ReadArena, error);
}

// The schema check happens only on this path; a direct call of FromJson gets ReadArena's checks
// alone.
std::vector<ArenaDefinition> ArenaBuilder::Load(const std::filesystem::path& file) {
  return arenalist::Load(file, schema::Arenas(), "Arenas", FromJson, Defaults);
}

std::vector<ArenaDefinition> ArenaBuilder::Defaults() {
  // Parsed once, on the first call; callers get copies they may change.
  static const std::vector<ArenaDefinition> shipped = EmbeddedAssets::Read("arenas.json", FromJson);
  return shipped;
}

ArenaSet ArenaBuilder::Build(Scene& scene, const std::vector<ArenaDefinition>& arenas, const GunCatalogue& guns) {
  ArenaSet set;
  const Quaternion fightLine = FightLine();
  // Every root that holds arena-space parts is turned, so the parts keep the file's numbers.
  auto turnedRoot = [&scene, fightLine](const char* name) {
    GameObject* g = scene.CreateObject(name);
    g->transform().SetRotation(fightLine);
    return g;
  };
  GameObject* environments = turnedRoot("Environments");
  set.environments = environments;

  // Shared slots first, all switched off; the layouts decide which variant each slot shows.
  GameObject* fence = turnedRoot("Fence");
  set.fence = fence;
  GameObject* hurdlesRoot = turnedRoot("Hurdles");
  std::size_t slotCount = 0;
  for (const auto& a : arenas) slotCount = std::max(slotCount, a.hurdles.size());
  for (std::size_t j = 0; j < slotCount; ++j) {
    GameObject* slot = scene.CreateObject("Hurdle" + std::to_string(j), &hurdlesRoot->transform());
    slot->SetActive(false);
    set.hurdles.emplace_back(slot);
  }
  // Not turned like the other roots: the layouts place pick-ups by world poses that already
  // include the fight line.
  GameObject* gunsRoot = scene.CreateObject("Guns");
  gunsRoot->SetActive(false);
  set.guns = gunsRoot;
  for (const GunDefinition& g : guns.guns) {
    set.playerGuns.push_back(GunTemplates::BuildPickup(gunsRoot->transform(), g, guns, "PlayerGun_" + g.name));
    set.opponentGuns.push_back(GunTemplates::BuildPickup(gunsRoot->transform(), g, guns, "OpponentGun_" + g.name));
  }

  // Per arena: its root and its variants of the shared obstacles.
  std::vector<std::vector<Ref<GameObject>>> variants(arenas.size());
  std::vector<ArenaLayout*> layouts;
  for (std::size_t i = 0; i < arenas.size(); ++i) {
    const ArenaDefinition& a = arenas[i];
    GameObject* env = scene.CreateObject("ENV_" + a.name, &environments->transform());
    // Switched off before its ArenaLayout exists, so the layout first acts when its lists are
    // complete.
    env->SetActive(false);
    arenalist::BuildSetting(*env, a);
    GameObject& playerPos = BuildSpawn(env->transform(), "PlayerPos", a.player, {0.25f, 0.5f, 1.0f, 1});
    GameObject& enemyPos = BuildSpawn(env->transform(), "EnemyPos", a.opponent, {1.0f, 0.3f, 0.25f, 1});
    set.environmentData.push_back(
        {Ref<GameObject>(env), Ref<Transform>(&playerPos.transform()), Ref<Transform>(&enemyPos.transform())});

    GameObject* fenceVariant = scene.CreateObject(a.name + "_Fence", &fence->transform());
    fenceVariant->SetActive(false);
    for (const MeshPart& s : a.fence.segments)
      BuildObstacle(fenceVariant->transform(), s, {}, a.fence.damage, a.fence.getOpp);
    for (const MeshPart& d : a.fence.decor) d.Build(fenceVariant->transform());
    variants[i].emplace_back(fenceVariant);

    // An arena with fewer hurdles than there are slots repeats its own.
    for (std::size_t j = 0; j < slotCount && !a.hurdles.empty(); ++j) {
      // With four slots, an arena of two hurdles fills them 0, 1, 0, 1. The loop's empty check
      // keeps the remainder from dividing by zero.
      const HurdleDefinition& h = a.hurdles[j % a.hurdles.size()];
      GameObject& g = BuildObstacle(set.hurdles[j]->transform(), h.body, h.decor, h.damage, h.getOpp);
      g.name = a.name + "_" + h.name;
      g.SetActive(false);
      variants[i].emplace_back(&g);
    }

    // Placements are world poses: the pick-up places and the pick-ups' side-on turn follow the
    // fight line like everything else.
    // The fighters' walks stay within the fence: the rectangle its segments stand on.
    auto* ring = env->AddComponent<RingBounds>();
    // Spans the segments' centres, not their sizes. Centres at x -5 and 5, z -3 and 3 give a
    // centre of 0 and half extents of 5 and 3. No fight line is applied, so the numbers stay in
    // arena axes.
    Vector3 lo = a.fence.segments.front().position, hi = lo;
    for (const MeshPart& s : a.fence.segments) {
      lo = {std::min(lo.x, s.position.x), 0, std::min(lo.z, s.position.z)};
      hi = {std::max(hi.x, s.position.x), 0, std::max(hi.z, s.position.z)};
    }
    ring->center = (lo + hi) * 0.5f;
    // The second component holds the half depth along z, not a height.
    ring->halfExtents = {(hi.x - lo.x) * 0.5f, (hi.z - lo.z) * 0.5f};
    if (ring->halfExtents.x < 1.0f || ring->halfExtents.y < 1.0f) {  // a fence that encloses nothing: the floor
      ring->center = {a.floor.position.x, 0, a.floor.position.z};
      ring->halfExtents = {a.floor.size.x * 0.5f, a.floor.size.z * 0.5f};
    }

    auto* layout = env->AddComponent<ArenaLayout>();
    // Every gun of a side gets the same place. The default player pick-up at (-1.5, 0, 0) turns to
    // (0, 0, -1.5) in the world.
    for (auto& gun : set.playerGuns)
      layout->placements.push_back({&gun.mygun->transform(), fightLine * a.playerPickup, fightLine});
    for (auto& gun : set.opponentGuns)
      layout->placements.push_back({&gun.mygun->transform(), fightLine * a.opponentPickup, fightLine});
    layouts.push_back(layout);
  }
  // Each layout shows its own arena's variants and hides those of all the others. With three
  // arenas and four slots, an arena has five variants, its fence and four hurdles, so each layout
  // lists five shown and ten hidden.
  for (std::size_t i = 0; i < layouts.size(); ++i)
    for (std::size_t k = 0; k < variants.size(); ++k)
      for (auto& v : variants[k]) (k == i ? layouts[i]->shown : layouts[i]->hidden).push_back(v);

  // Comes last, because switching the root on makes its layout use the lists filled above.
  if (!set.environmentData.empty()) set.environmentData.front().ENV->SetActive(true);
  return set;
}

}  // namespace rb
