// The guns of the ragdoll fight, built from assets/guns.json: the gun a fighter holds (hidden
// until a pick-up gives it) with its inactive bullet, and the pick-ups that stand in the arena.
//
// A fighter's gun is a child of its hand and points at an aim point that turns with the
// fighter; each shot copies the bullet, which flies to where the aim point was at the shot and
// is removed when its flight time is up.
//
// Ownership: everything built is owned by the scene. Definitions are plain values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/MeshPart.h"
#include "game/ragdoll/CharacterGuns.h"
#include "platform/Engine.h"
#include "platform/Json.h"

namespace rb {

struct BulletDefinition {
  float time = 0.7f;  // flight time, game seconds
  float damage = 2.5f;
  float radius = 0.06f;
  Color color{1.0f, 0.85f, 0.3f, 1.0f};
  Color emission{1.0f, 0.7f, 0.0f, 1.0f};
};

struct GunDefinition {
  GunType gunType = GunType::Pistol;
  std::string name = "Pistol";
  float waitForShoot = 2.0f;          // a shot every waitForShoot / 2 game seconds
  Vector3 muzzle{0.0f, 0.04f, 0.3f};  // where bullets start, in the gun's space (+z forward)
  std::vector<MeshPart> parts;        // the model, grip at the origin, barrel along +z
  BulletDefinition bullet;
};

struct GunCatalogue {
  // The aim point, in the space of the object it is built under (see BuildFighterGuns).
  float aimHeight = 1.25f;
  float aimRange = 7.0f;
  float pickupScale = 2.5f;  // the model on a pick-up, enlarged to be seen
  Vector3 pickupTrigger{1.0f, 1.8f, 1.0f};
  std::vector<GunDefinition> guns;

  const GunDefinition* Find(GunType type) const;

  // Reads the catalogue; a missing or malformed file gives one error line and Defaults().
  static GunCatalogue Load(const std::filesystem::path& file);
  static std::optional<GunCatalogue> FromJson(const json::Value& document, std::string* error);
  // The shipped guns.json, as built into the game. A gun entry of another file reads into the
  // shipped gun of its type, so what it leaves out keeps the shipped value.
  static GunCatalogue Defaults();
};

class GunTemplates {
 public:
  static std::optional<GunType> GunTypeNamed(std::string_view name);

  // Every gun of the catalogue under `hand`, inactive, each aiming at one shared aim point
  // ("GunAim") made under `aimParent` at aimHeight and aimRange ahead. `aimParent` must turn
  // with the fighter but is best not a direct child of the fighter's root, whose children the
  // turn-around averages (the skeleton root serves well). The result goes into
  // CharacterExtension.allCharacterGuns.
  static std::vector<CharacterGuns> BuildFighterGuns(Transform& hand, Transform& aimParent,
                                                     const GunCatalogue& catalogue);

  // One gun under `hand`, inactive, aiming at `aimPoint`, with its bullet template.
  static GameObject& BuildGun(Transform& hand, Transform& aimPoint, const GunDefinition& gun);

  // The gun's inactive bullet at its muzzle; copies of it are the shots.
  static GameObject& BuildBullet(Transform& gunObject, Transform& aimPoint, const GunDefinition& gun);

  // An arena pick-up of this gun under `parent`, inactive: a trigger volume with a GunTrigger,
  // a glowing pad and the enlarged gun model.
  static CharacterGuns BuildPickup(Transform& parent, const GunDefinition& gun, const GunCatalogue& catalogue,
                                   std::string objectName);
};

}  // namespace rb
