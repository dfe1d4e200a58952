/*
 * Turns authored JSON into mesh parts, and mesh parts into scene objects. The jsonread readers
 * come in two kinds: lenient ones that answer a malformed value with a fallback, and checked ones
 * that hand back a reason. MeshPart::FromJson uses both, so a colour of the wrong length keeps its
 * default while a size out of range rejects the whole part. Build then creates the child object,
 * takes its material from the cache in SharedMaterial, and fits a collider to the shape when one
 * is wanted.
 */
#include "content/MeshPart.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "platform/Physics.h"

namespace rb {

namespace jsonread {

// All or nothing: one bad element returns the whole fallback, so [1, "a", 3] never mixes authored
// and default components. Unlike Vector, it checks no range and reports no reason.
Vector3 Vec3(const json::Value& object, std::string_view key, Vector3 fallback) {
  if (!json::Has(object, key)) return fallback;
  const json::Value& v = object.find(key).value();
  if (!v.is_array() || v.size() != 3) return fallback;
  for (const auto& e : v)
    if (!e.is_number()) return fallback;
  return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
}

// Seven characters are "#" and six digits, and nine leave room for two more; "#fff" has four, so
// it keeps the fallback.
Color Colour(const json::Value& object, std::string_view key, Color fallback) {
  auto text = json::TryGet<std::string>(object, key);
  if (!text) return fallback;
  // FromHex answers white for anything malformed; a typo should not turn a part white.
  if (text->size() != 7 && text->size() != 9) return fallback;
  return Color::FromHex(text->c_str());
}

namespace {

// %g keeps messages short whatever the magnitude: 200 prints as "200" and 1e308 as "1e+308", well
// within the buffer.
std::string Shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

std::string Range(float min, float max) { return Shown(min) + " to " + Shown(max); }

}  // namespace

std::optional<std::string> Number(const json::Value& object, std::string_view key, float& target, float min,
                                  float max) {
  if (!json::Has(object, key)) return std::nullopt;
  const json::Value& v = object.find(key).value();
  if (!v.is_number()) return "'" + std::string(key) + "' is not a number";
  // Compared as a double before narrowing, because a value such as 1e308 does not fit in a float.
  const double d = v.get<double>();
  // Written as a negated "inside" test so that a NaN, which fails every comparison, is refused as
  // well.
  if (!(d >= min && d <= max)) return "'" + std::string(key) + "' is " + Shown(d) + ", outside " + Range(min, max);
  target = static_cast<float>(d);
  return std::nullopt;
}

// Each value is stored before it is tested, so on failure the offending number is already in its
// target, as are the fields before it. Callers should read into a scratch object and drop it on a
// non-null result, as NinjaValues::FromJson does.
const char* FirstOutOfRange(const json::Value& object, std::initializer_list<BoundedFloat> fields) {
  for (const BoundedFloat& f : fields) {
    *f.value = json::Get<float>(object, f.key, *f.value);
    if (!(*f.value >= f.min && *f.value <= f.max)) return f.key;
  }
  return nullptr;
}

std::optional<std::string> Vector(const json::Value& object, std::string_view key, Vector3& target, float min,
                                  float max) {
  if (!json::Has(object, key)) return std::nullopt;
  const json::Value& v = object.find(key).value();
  auto notVector = "'" + std::string(key) + "' is not a list of three numbers from " + Range(min, max);
  if (!v.is_array() || v.size() != 3) return notVector;
  // Collected here first so that a failure on a later element leaves target whole: a size of [1,
  // 300, 1] stops at 300 with the 1 written only to xyz.
  float xyz[3];
  for (std::size_t i = 0; i < 3; ++i) {
    if (!v[i].is_number()) return notVector;
    const double d = v[i].get<double>();
    if (!(d >= min && d <= max)) return "'" + std::string(key) + "' holds " + Shown(d) + ", outside " + Range(min, max);
    xyz[i] = static_cast<float>(d);
  }
  target = {xyz[0], xyz[1], xyz[2]};
  return std::nullopt;
}

}  // namespace jsonread

namespace {

// A part is seen and may be solid: thinner than a millimetre it is a degenerate collider, and
// nothing in an arena or on a gun is larger or further out than this.
constexpr float kMinSize = 0.001f;
constexpr float kMaxSize = 200.0f;
constexpr float kMaxOffset = 200.0f;

std::optional<MeshShape> ShapeNamed(std::string_view name) {
  if (name == "box") return MeshShape::Box;
  if (name == "sphere") return MeshShape::Sphere;
  if (name == "capsule") return MeshShape::Capsule;
  if (name == "cylinder") return MeshShape::Cylinder;
  if (name == "plane") return MeshShape::Plane;
  return std::nullopt;
}

}  // namespace

std::optional<MeshPart> MeshPart::FromJson(const json::Value& v, std::string* error) {
  if (!v.is_object()) {
    if (error) *error = "a part is not an object";
    return std::nullopt;
  }
  MeshPart p;
  // Read before the checked fields because their error messages start with the part's name.
  p.name = json::Get<std::string>(v, "name", p.name);
  if (auto shape = json::TryGet<std::string>(v, "shape")) {
    auto s = ShapeNamed(*shape);
    if (!s) {
      if (error) *error = "unknown shape '" + *shape + "'";
      return std::nullopt;
    }
    p.shape = *s;
  }
  p.color = jsonread::Colour(v, "color", p.color);
  p.emission = jsonread::Colour(v, "emission", p.emission);
  p.material = json::Get<std::string>(v, "material", p.material);
  p.collider = json::Get<bool>(v, "collider", p.collider);
  // All five reads run, in this order, while the list is being built; the loop then reports only
  // the first failure. Fields already written to p do not matter then, since p is dropped.
  for (auto fail : {jsonread::Vector(v, "size", p.size, kMinSize, kMaxSize),
                    jsonread::Vector(v, "position", p.position, -kMaxOffset, kMaxOffset),
                    jsonread::Vector(v, "rotation", p.rotation, -360.0f, 360.0f),
                    jsonread::Number(v, "metallic", p.metallic, 0.0f, 1.0f),
                    jsonread::Number(v, "smoothness", p.smoothness, 0.0f, 1.0f)}) {
    if (fail) {
      if (error) *error = p.name + ": " + *fail;
      return std::nullopt;
    }
  }
  return p;
}

std::shared_ptr<const Material> MeshPart::SharedMaterial() const {
  using Key = std::tuple<std::string, float, float, float, float, float, float, float, float, float>;
  static std::map<Key, std::shared_ptr<const Material>> cache;
  Key key{material, color.r, color.g, color.b, color.a, emission.r, emission.g, emission.b, metallic, smoothness};
  // Indexing inserts an empty pointer for a new key, and the reference lets the block below fill
  // that same entry. Entries are never removed, so a material outlives the parts that use it. Keys
  // compare floats exactly, so a colour that differs in the last bit gets its own material.
  auto& slot = cache[key];
  if (!slot) {
    auto m = std::make_shared<Material>();
    m->name = material;
    m->color = color;
    m->emission = emission;
    m->metallic = metallic;
    m->smoothness = smoothness;
    slot = std::move(m);
  }
  return slot;
}

GameObject& MeshPart::Build(Transform& parent, bool forceCollider) const {
  GameObject* g = parent.gameObject().scene().CreateObject(name, &parent);
  g->transform().SetLocalPosition(position);
  g->transform().SetLocalEulerAngles(rotation);
  auto* mesh = g->AddComponent<MeshRenderer>();
  mesh->shape = shape;
  mesh->size = size;
  mesh->material = SharedMaterial();
  // Either flag is enough: the arena floor is built with forceCollider and so is solid whatever
  // its JSON says.
  if (collider || forceCollider) {
    switch (shape) {
      case MeshShape::Box:
        g->AddComponent<BoxCollider>()->size = size;
        break;
      case MeshShape::Plane:
        // A plane is a floor: give it a thin slab just under its surface.
        g->AddComponent<BoxCollider>()->size = {size.x, 0.05f, size.z};
        // Half the slab's thickness down, so it spans y from -0.05 to 0 and its top is level with
        // the plane.
        g->GetComponent<BoxCollider>()->center = {0, -0.025f, 0};
        break;
      case MeshShape::Sphere:
        // size holds full extents, so the radius is half of x; y and z play no part for a sphere.
        g->AddComponent<SphereCollider>()->radius = size.x * 0.5f;
        break;
      case MeshShape::Cylinder:
        // A flat disc would make a ball of a capsule; a box of its bounds is closer.
        if (size.y < size.x) {
          g->AddComponent<BoxCollider>()->size = size;
          break;
        }
        [[fallthrough]];
      case MeshShape::Capsule: {
        auto* c = g->AddComponent<CapsuleCollider>();
        c->radius = size.x * 0.5f;
        // The height never drops below the diameter: a capsule of size {1, 0.4, 1} gets radius 0.5
        // and height 1, which is a ball.
        c->height = std::max(size.y, size.x);
        c->direction = 1;
        break;
      }
    }
  }
  return *g;
}

}  // namespace rb
