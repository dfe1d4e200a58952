// One visible piece of authored content: a simple mesh (box, sphere, capsule, cylinder, plane)
// with its material, placed under a parent, optionally solid. Arenas, obstacles, pick-ups and
// guns are all assembled from these, so every object they make is something a player sees.
//
// Ownership: Build creates a child object owned by the scene. Materials are shared read-only
// values; equal authored materials share one instance.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Render.h"

namespace rb {

struct MeshPart {
  std::string name = "Part";
  MeshShape shape = MeshShape::Box;
  Vector3 size{1, 1, 1};  // as MeshRenderer reads it
  Vector3 position;       // local to the parent
  Vector3 rotation;       // local Euler angles, degrees
  Color color = Color::White();
  Color emission = Color::Clear();
  std::string material = "Matte";
  float metallic = 0.0f;
  float smoothness = 0.3f;
  bool collider = false;  // a matching solid collider (cylinders get a capsule)

  // Reads the fields present in `v`, keeping the defaults for the rest; nothing when `v` is not
  // a JSON object, names an unknown shape, or holds a number out of its range (with `error`
  // set, naming the field).
  static std::optional<MeshPart> FromJson(const json::Value& v, std::string* error = nullptr);

  // A child of `parent` carrying the mesh (and the collider when asked or authored).
  GameObject& Build(Transform& parent, bool forceCollider = false) const;

  std::shared_ptr<const Material> SharedMaterial() const;
};

// Small JSON readers shared by the content loaders: [x, y, z] and "#rrggbb".
namespace jsonread {
Vector3 Vec3(const json::Value& object, std::string_view key, Vector3 fallback);
Color Colour(const json::Value& object, std::string_view key, Color fallback);

// Checked readers: an absent field keeps `target` and gives nothing; a field that is not a
// number (a list of three numbers), or any number outside [min, max], gives the reason, naming
// the field, and leaves `target` as it was. Authored numbers out of range (1e308, -1e9) would
// otherwise build an arena or a gun whose fight never ends.
std::optional<std::string> Number(const json::Value& object, std::string_view key, float& target, float min, float max);
std::optional<std::string> Vector(const json::Value& object, std::string_view key, Vector3& target, float min,
                                  float max);

// A number field of a values object and the range it must fall in.
struct BoundedFloat {
  const char* key;
  float* value;
  float min, max;
};
// Reads the fields in order, each present one over its value (an absent one keeps it), and
// stops at the first that lands outside its range: its key, or nullptr when all are in range.
const char* FirstOutOfRange(const json::Value& object, std::initializer_list<BoundedFloat> fields);
}  // namespace jsonread

}  // namespace rb
