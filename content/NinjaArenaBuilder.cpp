/*
 * Turns the JSON description of the ninja arenas into checked definitions, and those into scene
 * objects. ReadArena checks and fills one arena at a time; FromJson hands it to the shared list
 * reader, and both Load and Defaults go through FromJson, so file and embedded data meet the same
 * rules. Build then lays the definitions out under one container and returns records whose
 * pointers lead to objects the scene owns, so a record is of use only while those objects live.
 */
#include "content/NinjaArenaBuilder.h"

#include "content/ArenaList.h"
#include "content/EmbeddedAssets.h"
#include "game/ninja/CrateDestroy.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace rb {

namespace {

using Fail = std::optional<std::string>;

// Returns nothing on success, otherwise the reason for refusal, by which time `a` may be partly
// filled. An optional key that is absent keeps the value `a` came in with. The floor has to be
// read before the spawn points and crates, because each of those is checked against it.
Fail ReadArena(const json::Value& v, NinjaArenaDefinition& a) {
  if (!v.is_object()) return "an arena is not an object";
  a.name = json::Get<std::string>(v, "name", a.name);
  if (json::Has(v, "sky")) {
    const auto& s = v["sky"];
    a.skyTop = jsonread::Colour(s, "top", a.skyTop);
    a.skyHorizon = jsonread::Colour(s, "horizon", a.skyHorizon);
    a.skyGround = jsonread::Colour(s, "ground", a.skyGround);
    a.fogStart = json::Get<float>(s, "fogStart", a.fogStart);
    a.fogEnd = json::Get<float>(s, "fogEnd", a.fogEnd);
  }
  if (json::Has(v, "sun")) {
    const auto& s = v["sun"];
    a.sunRotation = jsonread::Vec3(s, "rotation", a.sunRotation);
    a.sunColor = jsonread::Colour(s, "color", a.sunColor);
    a.sunIntensity = json::Get<float>(s, "intensity", a.sunIntensity);
    a.ambient = jsonread::Colour(s, "ambient", a.ambient);
  }
  std::string why;
  if (!json::Has(v, "floor")) return "no floor";
  auto floor = MeshPart::FromJson(v["floor"], &why);
  if (!floor) return "floor: " + why;
  a.floor = *floor;
  if (json::Has(v, "decor")) {
    if (!v["decor"].is_array()) return "\"decor\" is not a list";
    for (const auto& d : v["decor"]) {
      auto part = MeshPart::FromJson(d, &why);
      if (!part) return "decor: " + why;
      a.decor.push_back(*part);
    }
  }
  if (!json::Has(v, "player")) return "no player spawn";
  a.player = jsonread::Vec3(v, "player", a.player);
  if (!json::Has(v, "opponents") || !v["opponents"].is_array()) return "no opponent spawns";
  // A fresh definition already holds one opponent at x 3; without clearing, it would stay ahead of
  // the listed ones and shift every index.
  a.opponents.clear();
  a.strengths.clear();
  for (const auto& o : v["opponents"]) {
    const bool detailed = o.is_object();
    // An object without "at" falls through as itself and is refused by the array test below.
    const json::Value& at = detailed && json::Has(o, "at") ? o["at"] : o;
    if (!at.is_array() || at.size() != 3 || !at[0].is_number() || !at[1].is_number() || !at[2].is_number())
      return "an opponent spawn is not [x, y, z] nor {\"at\": [x, y, z], ...}";
    a.opponents.push_back({at[0].get<float>(), at[1].get<float>(), at[2].get<float>()});
    NinjaOppStrength s;
    if (detailed) {
      s.health = json::Get<float>(o, "health", s.health);
      s.damage = json::Get<float>(o, "damage", s.damage);
      s.pace = json::Get<float>(o, "pace", s.pace);
      // The ranges are negated as a whole so that a NaN, which fails every comparison, is refused
      // too.
      if (!(s.health >= 0.05f && s.health <= 10.0f) || !(s.damage >= 0.0f && s.damage <= 10.0f) ||
          !(s.pace >= 0.2f && s.pace <= 5.0f))
        return "an opponent's health, damage or pace share is out of range";
    }
    // Pushed for the plain [x, y, z] form as well, with default shares, so strengths and opponents
    // keep matching indices.
    a.strengths.push_back(s);
    if (auto f = arenalist::OnFloor(a.floor, a.opponents.back(), "an opponent spawn")) return f;
  }
  if (a.opponents.empty()) return "no opponent spawns";  // a fight with nobody to beat never ends
  if (auto f = arenalist::OnFloor(a.floor, a.player, "the player spawn")) return f;
  if (json::Has(v, "camera")) {
    const json::Value& c = v["camera"];
    a.cameraDistance = {json::Get<float>(c, "nearest", a.cameraDistance.x),
                        json::Get<float>(c, "farthest", a.cameraDistance.y)};
    // Tests the pair after defaults are merged in: "nearest" 20 alone meets the default farthest
    // of 16 and is refused.
    if (!(a.cameraDistance.x >= 1.0f && a.cameraDistance.y >= a.cameraDistance.x && a.cameraDistance.y <= 60.0f))
      return "the camera's nearest and farthest are not 1 <= nearest <= farthest <= 60";
  }
  if (json::Has(v, "crates")) {
    if (!v["crates"].is_array()) return "\"crates\" is not a list";
    for (const auto& c : v["crates"]) {
      CrateDefinition crate;
      if (!json::Has(c, "position")) return "a crate has no position";
      crate.position = jsonread::Vec3(c, "position", crate.position);
      crate.size = jsonread::Vec3(c, "size", crate.size);
      crate.color = jsonread::Colour(c, "color", crate.color);
      if (!(crate.size.x > 0.05f && crate.size.y > 0.05f && crate.size.z > 0.05f)) return "a crate is too small";
      if (auto f = arenalist::OnFloor(a.floor, crate.position, "a crate")) return f;
      a.crates.push_back(crate);
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<NinjaArenaDefinition>> NinjaArenaBuilder::FromJson(const json::Value& document,
                                                                             std::string* error) {
  return arenalist::Read<NinjaArenaDefinition>(document, "ninja arena", ReadArena, error);
}

std::vector<NinjaArenaDefinition> NinjaArenaBuilder::Load(const std::filesystem::path& file) {
  return arenalist::Load(file, schema::Ninja(), "Ninja arenas", FromJson, Defaults);
}

std::vector<NinjaArenaDefinition> NinjaArenaBuilder::Defaults() {
  // Parsed once, on the first call; each caller gets its own copy to change.
  static const std::vector<NinjaArenaDefinition> shipped = EmbeddedAssets::Read("ninja.json", FromJson);
  return shipped;
}

GameObject& NinjaArenaBuilder::BuildCrate(Transform& parent, const CrateDefinition& c) {
  Scene& scene = parent.gameObject().scene();
  GameObject* crate = scene.CreateObject("Crate", &parent);
  // The definition gives the bottom centre, but collider and planks are laid out about the middle:
  // a crate 0.8 high at y 0 gets its origin at 0.4.
  crate->transform().SetLocalPosition(c.position + Vector3{0, c.size.y * 0.5f, 0});
  auto* own = crate->AddComponent<BoxCollider>();
  // Slightly larger than the planks, so the whole box is met first: 0.8 becomes 0.832, or 0.016
  // beyond each face.
  own->size = c.size * 1.04f;
  auto* breakable = crate->AddComponent<CrateDestroy>();
  // Planks: the four walls, the lid and the bottom, each its own body once it falls.
  auto wood = std::make_shared<Material>();
  wood->name = "CrateWood";
  wood->color = c.color;
  wood->smoothness = 0.25f;
  const float t = 0.08f;
  const Vector3 s = c.size;
  struct Plank {
    Vector3 at, size;
  };
  // The lid and bottom take the full footprint and the walls fit between them without overlapping.
  // For a 0.8 cube the lid is centred at 0.36 and spans 0.32 to 0.40, the side walls are 0.64 high
  // and end at 0.32, and the last two walls are 0.64 wide to fit between the sides.
  const Plank planks[] = {
      {{0, s.y * 0.5f - t * 0.5f, 0}, {s.x, t, s.z}},
      {{0, -s.y * 0.5f + t * 0.5f, 0}, {s.x, t, s.z}},
      {{s.x * 0.5f - t * 0.5f, 0, 0}, {t, s.y - 2 * t, s.z}},
      {{-s.x * 0.5f + t * 0.5f, 0, 0}, {t, s.y - 2 * t, s.z}},
      {{0, 0, s.z * 0.5f - t * 0.5f}, {s.x - 2 * t, s.y - 2 * t, t}},
      {{0, 0, -s.z * 0.5f + t * 0.5f}, {s.x - 2 * t, s.y - 2 * t, t}},
  };
  for (const Plank& p : planks) {
    GameObject* piece = scene.CreateObject("Plank", &crate->transform());
    piece->transform().SetLocalPosition(p.at);
    auto* box = piece->AddComponent<BoxCollider>();
    // Shrunk by 3% to leave gaps, so neighbouring planks do not start out in contact when they
    // come loose.
    box->size = p.size * 0.97f;
    auto* mesh = piece->AddComponent<MeshRenderer>();
    mesh->shape = MeshShape::Box;
    mesh->size = p.size;
    mesh->material = wood;
    auto* body = piece->AddComponent<Rigidbody>();
    // Holds the plank in place against gravity and blows until this is cleared; the mass matters
    // only from then on.
    body->isKinematic = true;
    body->mass = 2.0f;
  }
  // The dark bands across the faces.
  auto band = std::make_shared<Material>();
  band->name = "CrateBand";
  band->color = {c.color.r * 0.45f, c.color.g * 0.45f, c.color.b * 0.45f, 1};
  // Every child of the crate must still be a plank with a mesh here, since the mesh is used
  // unchecked. Strips hang from the plank, not the crate, so the list being walked does not change
  // and each band moves with its plank.
  for (Transform* plank : crate->transform().children()) {
    auto* mesh = plank->gameObject().GetComponent<MeshRenderer>();
    GameObject* strip = scene.CreateObject("Band", plank);
    auto* m = strip->AddComponent<MeshRenderer>();
    m->shape = MeshShape::Box;
    // The extra 2% lifts the band clear of the plank's faces so the two do not flicker. A 0.64
    // high wall gets a strip 0.102 high, while the 0.08 thick lid is covered whole.
    m->size = {mesh->size.x * 1.02f, std::min(mesh->size.y, 0.1f) * 1.02f, mesh->size.z * 1.02f};
    m->material = band;
  }
  breakable->getBodies = true;
  // Has to follow the plank loop, when all six bodies exist.
  breakable->CollectBodies();
  return *crate;
}

std::vector<NinjaEnvironments> NinjaArenaBuilder::Build(Scene& scene, const std::vector<NinjaArenaDefinition>& arenas) {
  std::vector<NinjaEnvironments> out;
  GameObject* container = scene.CreateObject("NinjaEnvironments");
  container->transform().SetPosition(kOrigin);
  container->SetActive(false);
  for (const NinjaArenaDefinition& a : arenas) {
    GameObject* env = scene.CreateObject("NinjaENV_" + a.name, &container->transform());
    env->SetActive(false);
    arenalist::BuildSetting(*env, a);
    for (const CrateDefinition& c : a.crates) BuildCrate(env->transform(), c);

    NinjaEnvironments record;
    record.env = env;
    // floorX is in world space, unlike the local spawn positions, hence the container's x is
    // added: a floor 20 wide at x 2 gives -8 to 12.
    const float floorMiddle = kOrigin.x + a.floor.position.x;
    record.floorX = {floorMiddle - a.floor.size.x * 0.5f, floorMiddle + a.floor.size.x * 0.5f};
    GameObject* playerPos = scene.CreateObject("PlayerSpawnPoint", &env->transform());
    playerPos->transform().SetLocalPosition(a.player);
    playerPos->transform().SetLocalEulerAngles({0, 90, 0});
    record.playerSpawnPoint = &playerPos->transform();
    for (std::size_t i = 0; i < a.opponents.size(); ++i) {
      GameObject* spawn = scene.CreateObject("EnemySpawnPoint" + std::to_string(i), &env->transform());
      spawn->transform().SetLocalPosition(a.opponents[i]);
      // Facing the player's side.
      spawn->transform().SetLocalEulerAngles({0, a.opponents[i].x >= a.player.x ? -90.0f : 90.0f, 0});
      // Definitions not read from JSON may list fewer strengths than opponents, as the default one
      // does; the rest get default shares.
      const NinjaOppStrength strength = i < a.strengths.size() ? a.strengths[i] : NinjaOppStrength{};
      record.ninjaOpps.push_back({&spawn->transform(), NinjaOppType::canHoldSword, strength});
    }
    record.cameraDistance = a.cameraDistance;
    out.push_back(std::move(record));
  }
  return out;
}

}  // namespace rb
