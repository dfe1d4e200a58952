/*
 * Turns a JSON gun list into checked definitions, and those into scene objects: held guns with
 * their bullets, and arena pick-ups. Load parses a file and hands it to FromJson, which reads each
 * entry over the built-in gun of the same type; a failure at any stage drops the whole file in
 * favour of the built-in catalogue. BuildFighterGuns makes one aim point and passes it through
 * BuildGun to BuildBullet, so a fighter's guns and their shots share it. Guns, bullets and
 * pick-ups are switched off right after creation, before their components are added, and are
 * returned that way.
 */
#include "content/GunTemplates.h"

#include <algorithm>
#include <initializer_list>

#include "content/AssetSchema.h"
#include "content/EmbeddedAssets.h"
#include "game/ragdoll/BulletControll.h"
#include "game/ragdoll/BulletMover.h"
#include "game/ragdoll/GunHandler.h"
#include "game/ragdoll/GunTrigger.h"
#include "game/ragdoll/WeaponFinalizer.h"
#include "game/ragdoll/WeaponLookAt.h"
#include "platform/Physics.h"
#include "platform/Render.h"

namespace rb {

namespace {

// Bad values would make a gun fire every frame or a bullet vanish at once, or never fire, or
// hit for more than a fighter's health many times over.
constexpr float kMinWaitForShoot = 0.2f;
// A shot comes every waitForShoot / 2 game seconds, so the range 0.2 to 60 allows anything from a
// shot each 0.1 seconds to one each 30.
constexpr float kMaxWaitForShoot = 60.0f;
constexpr float kMinBulletTime = 0.05f;
constexpr float kMaxBulletTime = 10.0f;
constexpr float kMaxDamage = 1000.0f;

// A gun entry reads into the shipped gun of its type, so a field left out keeps the shipped
// value; reading the shipped file itself starts from a plain gun.
std::optional<GunCatalogue> Read(const json::Value& document, std::string* error, const GunCatalogue* shipped);

}  // namespace

// Linear search giving the first match, or null when the catalogue has no gun of the type. The
// pointer goes into the guns vector, so it must not be kept across a change to that vector or
// beyond the catalogue's life.
const GunDefinition* GunCatalogue::Find(GunType type) const {
  for (const auto& g : guns)
    if (g.gunType == type) return &g;
  return nullptr;
}

namespace {

// Read once, on the first call, and kept for the rest of the run. It passes null as the base
// because FromJson takes its base from here: going through FromJson would re-enter this static
// while it is still being initialised.
const GunCatalogue& Shipped() {
  static const GunCatalogue shipped =
      EmbeddedAssets::Read("guns.json", [](const json::Value& d, std::string* why) { return Read(d, why, nullptr); });
  return shipped;
}

}  // namespace

// Hands out a copy, so a caller may change its catalogue without touching the shared one.
GunCatalogue GunCatalogue::Defaults() { return Shipped(); }

// Matches the exact spelling, case included. An unknown name gives nullopt, which is distinct from
// "none", a valid type of its own.
std::optional<GunType> GunTemplates::GunTypeNamed(std::string_view name) {
  if (name == "none") return GunType::none;
  if (name == "GrenadeLauncher") return GunType::GrenadeLauncher;
  if (name == "Pistol") return GunType::Pistol;
  if (name == "ARA1") return GunType::ARA1;
  return std::nullopt;
}

std::optional<GunCatalogue> GunCatalogue::FromJson(const json::Value& document, std::string* error) {
  return Read(document, error, &Shipped());
}

namespace {

// Builds the catalogue in a local value and returns it only when every check has passed, so a
// caller never sees a half-read one. The reason for a failure goes to `error`, which may be null.
std::optional<GunCatalogue> Read(const json::Value& document, std::string* error, const GunCatalogue* shipped) {
  auto fail = [&](std::string why) -> std::optional<GunCatalogue> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!document.is_object() || !json::Has(document, "guns") || !document["guns"].is_array())
    return fail("no \"guns\" list");
  // The first failure of several checked reads, prefixed with where it is.
  auto first = [](std::initializer_list<std::optional<std::string>> reads,
                  const std::string& where) -> std::optional<std::string> {
    // All the reads in the list have already run by the time this loop looks at them, so a field
    // after the failing one may have been stored. That does no harm, as the caller then fails and
    // drops the catalogue.
    for (const auto& f : reads)
      if (f) return where + ": " + *f;
    return std::nullopt;
  };
  GunCatalogue c;
  // Only gun entries start from a shipped base. The aim and pick-up settings start from the
  // struct's own values, so a file without "aim" gets height 1.25 and range 7.
  if (json::Has(document, "aim")) {
    const auto& aim = document["aim"];
    if (auto f = first({jsonread::Number(aim, "height", c.aimHeight, 0.0f, 5.0f),
                        jsonread::Number(aim, "range", c.aimRange, 0.5f, 100.0f)},
                       "aim"))
      return fail(*f);
  }
  if (json::Has(document, "pickup")) {
    const auto& pickup = document["pickup"];
    if (auto f = first({jsonread::Number(pickup, "scale", c.pickupScale, 0.1f, 10.0f),
                        jsonread::Vector(pickup, "trigger", c.pickupTrigger, 0.1f, 10.0f)},
                       "pickup"))
      return fail(*f);
  }
  for (const auto& entry : document["guns"]) {
    auto typeName = json::TryGet<std::string>(entry, "gunType");
    auto type = typeName ? GunTemplates::GunTypeNamed(*typeName) : std::nullopt;
    if (!type) return fail("a gun without a known \"gunType\"");
    // Find returns the first match, so a second gun of the same type could never be looked up; it
    // is refused instead.
    if (c.Find(*type)) return fail("two guns of type " + *typeName);
    const GunDefinition* base = shipped ? shipped->Find(*type) : nullptr;
    // Copies the base before reading over it. A Pistol entry holding only a bullet damage of 4
    // keeps the shipped Pistol's wait, muzzle, parts and other bullet values.
    GunDefinition g = base ? *base : GunDefinition{};
    g.gunType = *type;
    // Without a "name" the type's own name is used. The name also labels this entry's error
    // messages and later names the gun's scene object.
    g.name = json::Get<std::string>(entry, "name", *typeName);
    if (auto f = first({jsonread::Number(entry, "waitForShoot", g.waitForShoot, kMinWaitForShoot, kMaxWaitForShoot),
                        jsonread::Vector(entry, "muzzle", g.muzzle, -2.0f, 2.0f)},
                       g.name))
      return fail(*f);
    if (json::Has(entry, "bullet")) {
      const auto& b = entry["bullet"];
      if (auto f = first({jsonread::Number(b, "time", g.bullet.time, kMinBulletTime, kMaxBulletTime),
                          jsonread::Number(b, "damage", g.bullet.damage, 0.0f, kMaxDamage),
                          jsonread::Number(b, "radius", g.bullet.radius, 0.01f, 1.0f)},
                         g.name + " bullet"))
        return fail(*f);
      // Colours have no failure path here: the current colour is passed as the fallback.
      g.bullet.color = jsonread::Colour(b, "color", g.bullet.color);
      g.bullet.emission = jsonread::Colour(b, "emission", g.bullet.emission);
    }
    if (json::Has(entry, "parts")) {
      if (!entry["parts"].is_array()) return fail(g.name + ": \"parts\" is not a list");
      // A "parts" list replaces the base model as a whole and is not merged with it; an empty list
      // leaves the gun with no model.
      g.parts.clear();
      for (const auto& pv : entry["parts"]) {
        std::string why;
        auto p = MeshPart::FromJson(pv, &why);
        if (!p) return fail(g.name + ": " + why);
        g.parts.push_back(*p);
      }
    }
    c.guns.push_back(std::move(g));
  }
  if (c.guns.empty()) return fail("the \"guns\" list is empty");
  return c;
}

}  // namespace

// Parsing, the schema check and FromJson each leave their reason in `why`, so whichever stage
// fails, the one log line below can tell it.
GunCatalogue GunCatalogue::Load(const std::filesystem::path& file) {
  std::string why;
  if (auto doc = json::ParseFile(file, &why)) {
    if (auto bad = schema::FirstFatal(schema::Guns(), *doc))
      why = *bad;
    else if (auto c = FromJson(*doc, &why))
      return *c;
  }
  Log::Problem("Guns from '" + file.string() + "' not usable (" + why + "); using the shipped guns.");
  return Defaults();
}

// ---------------------------------------------------------------------------------------------

namespace {

// What only shows: a glow about the shot, a tracer streak behind it and the muzzle flash, which
// bursts where the shot leaves the barrel and stays there as the shot flies on.
void BuildBulletLooks(GameObject& root, const BulletDefinition& def) {
  Scene& scene = root.scene();
  const Color glowColour{def.emission.r, def.emission.g, def.emission.b, 0.35f};
  auto glow = std::make_shared<Material>();
  glow->name = "TracerGlow";
  glow->color = glowColour;
  glow->emission = def.emission;
  auto* halo = scene.CreateObject("Glow", &root.transform())->AddComponent<MeshRenderer>();
  halo->shape = MeshShape::Sphere;
  // Twice the size of the shot itself: for a radius of 0.06 the glow is 0.24 and the shot 0.12.
  halo->size = Vector3::One() * (def.radius * 4.0f);
  halo->material = glow;
  halo->castShadows = halo->receiveShadows = false;

  // Along the barrel's axis (the shot's local z), trailing behind it.
  const float length = std::max(0.25f, def.radius * 10.0f);
  GameObject* streak = scene.CreateObject("Tracer", &root.transform());
  // The streak is centred on its own origin, so moving it back by half its length puts its front
  // end at the shot's centre. A radius of 0.06 gives length 0.6 and an offset of -0.3; radii under
  // 0.025 get the minimum length of 0.25.
  streak->transform().SetLocalPosition({0, 0, -length * 0.5f});
  // The capsule's length runs along its y axis; a quarter turn about x lays it along z.
  streak->transform().SetLocalEulerAngles({90, 0, 0});
  auto* tracer = streak->AddComponent<MeshRenderer>();
  tracer->shape = MeshShape::Capsule;
  tracer->size = {def.radius * 1.2f, length, def.radius * 1.2f};
  tracer->material = glow;
  tracer->castShadows = tracer->receiveShadows = false;

  auto* flash = scene.CreateObject("MuzzleFlash", &root.transform())->AddComponent<ParticleBurst>();
  flash->count = 10;
  flash->lifetime = 0.14f;
  flash->speedMin = 2.0f;
  flash->speedMax = 5.0f;
  flash->direction = Vector3::Forward();
  flash->spreadDegrees = 22.0f;
  flash->sizeStart = def.radius * 1.6f + 0.03f;
  flash->gravity = 0.0f;
  flash->drag = 8.0f;
  flash->colorStart = {1.0f, 0.95f, 0.7f, 1.0f};
  // Fades to fully transparent while green and blue drop faster than red, so the flash reddens as
  // it dies.
  flash->colorEnd = {def.emission.r, def.emission.g * 0.6f, def.emission.b * 0.3f, 0.0f};
  flash->flashSize = 0.22f + def.radius * 2.0f;
  flash->flashColor = {1.0f, 0.85f, 0.45f, 0.9f};
}

// The flying part of a bullet; run for the template and again for every copy of it.
void BuildBulletBody(GameObject& root, const Ref<Transform>& aim, const BulletDefinition& def) {
  // This part is never built as an object; it only serves to get the shared material. The mesh
  // goes on the root itself, next to the collider and the mover.
  MeshPart look;
  look.name = "Shot";
  look.shape = MeshShape::Sphere;
  look.size = Vector3::One() * (def.radius * 2.0f);
  look.color = def.color;
  look.emission = def.emission;
  look.material = "Tracer";
  auto* mesh = root.AddComponent<MeshRenderer>();
  mesh->shape = look.shape;
  mesh->size = look.size;
  mesh->material = look.SharedMaterial();
  mesh->castShadows = false;
  // A trigger: a shot hurts what it passes through but pushes nothing and keeps flying.
  auto* body = root.AddComponent<Rigidbody>();
  body->isKinematic = true;
  body->useGravity = false;
  body->collisionDetectionMode = CollisionDetectionMode::Continuous;
  auto* sphere = root.AddComponent<SphereCollider>();
  // Half of the mesh size set above, so the shot hits where it is seen.
  sphere->radius = def.radius;
  sphere->isTrigger = true;
  auto* mover = root.AddComponent<BulletMover>();
  mover->traget = aim;
  mover->time = def.time;
  auto* control = root.AddComponent<BulletControll>();
  control->myInfo.damage = def.damage;
  control->myInfo.hitter = true;
  BuildBulletLooks(root, def);
}

}  // namespace

GameObject& GunTemplates::BuildBullet(Transform& gunObject, Transform& aimPoint, const GunDefinition& gun) {
  Ref<Transform> aim(&aimPoint);
  const BulletDefinition def = gun.bullet;
  // The aim reference and the bullet values are captured by value, because the recipe runs again
  // for later copies, when the caller's `gun` may be gone.
  Template bulletTemplate(gun.name + "Bullet", [aim, def](GameObject& root) { BuildBulletBody(root, aim, def); });
  GameObject* bullet = gunObject.gameObject().scene().CreateObject(bulletTemplate.name(), &gunObject);
  bullet->SetActive(false);  // before its components exist, so none of them wakes
  bullet->transform().SetLocalPosition(gun.muzzle);
  // Ties the bullet to its recipe. The components are then added by the same function the recipe
  // runs, so the original and its copies are built alike.
  bullet->SetSourceTemplate(bulletTemplate);
  BuildBulletBody(*bullet, aim, def);
  return *bullet;
}

GameObject& GunTemplates::BuildGun(Transform& hand, Transform& aimPoint, const GunDefinition& gun) {
  GameObject* g = hand.gameObject().scene().CreateObject(gun.name, &hand);
  g->SetActive(false);
  for (const MeshPart& p : gun.parts) p.Build(g->transform());
  auto* handler = g->AddComponent<GunHandler>();
  handler->properties.gunType = gun.gunType;
  handler->properties.waitForShoot = gun.waitForShoot;
  // The bullet is a child of the gun, so it starts from the muzzle wherever the hand carries it.
  // It is set before MakeBulletsAhead is called.
  handler->properties.bullet = &BuildBullet(g->transform(), aimPoint, gun);
  handler->MakeBulletsAhead();
  auto* look = g->AddComponent<WeaponLookAt>();
  look->canLook = true;
  look->target = &aimPoint;
  g->AddComponent<WeaponFinalizer>();
  return *g;
}

std::vector<CharacterGuns> GunTemplates::BuildFighterGuns(Transform& hand, Transform& aimParent,
                                                          const GunCatalogue& catalogue) {
  GameObject* aim = aimParent.gameObject().scene().CreateObject("GunAim", &aimParent);
  // Local to aimParent, so the point swings round as the fighter turns: with the default values,
  // 1.25 up and 7 ahead.
  aim->transform().SetLocalPosition({0, catalogue.aimHeight, catalogue.aimRange});
  std::vector<CharacterGuns> out;
  for (const GunDefinition& gun : catalogue.guns)
    out.push_back({gun.gunType, Ref<GameObject>(&BuildGun(hand, aim->transform(), gun))});
  return out;
}

CharacterGuns GunTemplates::BuildPickup(Transform& parent, const GunDefinition& gun, const GunCatalogue& catalogue,
                                        std::string objectName) {
  Scene& scene = parent.gameObject().scene();
  GameObject* root = scene.CreateObject(std::move(objectName), &parent);
  root->SetActive(false);
  auto* trigger = root->AddComponent<BoxCollider>();
  trigger->isTrigger = true;
  trigger->size = catalogue.pickupTrigger;
  // Raised by half its height so the box stands on the parent's ground: a height of 1.8 puts the
  // centre at 0.9 and the volume from 0 to 1.8.
  trigger->center = {0, catalogue.pickupTrigger.y * 0.5f, 0};
  root->AddComponent<GunTrigger>()->gunType = gun.gunType;

  MeshPart pad;
  pad.name = "Pad";
  pad.shape = MeshShape::Cylinder;
  pad.size = {catalogue.pickupTrigger.x * 1.1f, 0.04f, catalogue.pickupTrigger.z * 1.1f};
  // Half the pad's thickness of 0.04, which rests its underside on the ground.
  pad.position = {0, 0.02f, 0};
  pad.color = gun.bullet.color;
  pad.emission = gun.bullet.emission;
  pad.material = "PickupGlow";
  pad.Build(root->transform());
  // Copied from the pad to keep its shape, material and colours; only the name, size, position and
  // opacity change.
  MeshPart beam = pad;
  beam.name = "Beam";
  beam.size = {0.08f, catalogue.pickupTrigger.y, 0.08f};
  beam.position = {0, catalogue.pickupTrigger.y * 0.5f, 0};
  beam.color.a = 0.35f;
  beam.Build(root->transform());

  // Side on, so the gun's outline shows from the fight camera.
  GameObject* model = scene.CreateObject("Model", &root->transform());
  model->transform().SetLocalPosition({0, catalogue.pickupTrigger.y * 0.6f, 0});
  model->transform().SetLocalEulerAngles({0, 90, 0});
  // Scaling the holder enlarges the parts and the gaps between them together, so the same part
  // list serves the held gun and this larger model.
  model->transform().SetLocalScale(Vector3::One() * catalogue.pickupScale);
  for (const MeshPart& p : gun.parts) p.Build(model->transform());
  return {gun.gunType, Ref<GameObject>(root)};
}

}  // namespace rb
