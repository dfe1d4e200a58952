#pragma once
// The arena files of both fights share their frame: a non-empty "arenas" list of objects, each
// read by its own fight's reader, and the shipped file's arenas when the file is not usable.

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "content/AssetSchema.h"
#include "content/MeshPart.h"
#include "platform/Engine.h"
#include "platform/Json.h"
#include "platform/Render.h"

namespace rb::arenalist {

// Each entry of the document's "arenas" list read by `read(entry, definition)`, which returns its
// failure if any; the first failure is reported as "<label> <index> (<name>): <why>".
template <typename Definition, typename Reader>
std::optional<std::vector<Definition>> Read(const json::Value& document, const std::string& label, Reader read,
                                            std::string* error) {
  if (!json::Has(document, "arenas") || !document["arenas"].is_array() || document["arenas"].empty()) {
    if (error) *error = "no \"arenas\" list";
    return std::nullopt;
  }
  std::vector<Definition> out;
  for (const auto& v : document["arenas"]) {
    Definition a;
    if (auto f = read(v, a)) {
      if (error) *error = label + " " + std::to_string(out.size()) + " (" + a.name + "): " + *f;
      return std::nullopt;
    }
    out.push_back(std::move(a));
  }
  return out;
}

// Nothing when `at` stands on `floor`: over its top (turned parts aside) and no further than a
// step below or a jump above it. A fighter or a crate put anywhere else falls past the floor
// or hangs in the air, and the fight never ends.
inline std::optional<std::string> OnFloor(const MeshPart& floor, Vector3 at, const std::string& what) {
  const float top = floor.position.y + (floor.shape == MeshShape::Plane ? 0.0f : floor.size.y * 0.5f);
  const bool over = std::abs(at.x - floor.position.x) <= floor.size.x * 0.5f &&
                    std::abs(at.z - floor.position.z) <= floor.size.z * 0.5f;
  if (over && at.y >= top - 0.5f && at.y <= top + 3.0f) return std::nullopt;
  return what + " does not stand on the floor";
}

// The arenas of `file`, checked against `table`, through `fromJson(document, &why)`, or
// `defaults()` after an error line that starts with `what` ("Arenas", "Ninja arenas").
template <typename FromJson, typename Defaults>
auto Load(const std::filesystem::path& file, const schema::Node& table, const std::string& what, FromJson fromJson,
          Defaults defaults) {
  std::string why;
  if (auto doc = json::ParseFile(file, &why)) {
    if (auto bad = schema::FirstFatal(table, *doc))
      why = *bad;
    else if (auto arenas = fromJson(*doc, &why))
      return *arenas;
  }
  Log::Problem(what + " from '" + file.string() + "' not usable (" + why + "); using the shipped arenas.");
  return defaults();
}

// What every arena of both fights has under its root object: the sky, the sun, the floor (a
// solid part named "Floor") and the decor.
template <typename Definition>
void BuildSetting(GameObject& env, const Definition& a) {
  Scene& scene = env.scene();
  auto* sky = env.AddComponent<SkyBackdrop>();
  sky->top = a.skyTop;
  sky->horizon = a.skyHorizon;
  sky->ground = a.skyGround;
  sky->fogStart = a.fogStart;
  sky->fogEnd = a.fogEnd;
  GameObject* sun = scene.CreateObject("Sun", &env.transform());
  sun->transform().SetLocalEulerAngles(a.sunRotation);
  auto* light = sun->AddComponent<DirectionalLight>();
  light->color = a.sunColor;
  light->intensity = a.sunIntensity;
  light->ambient = a.ambient;
  a.floor.Build(env.transform(), true).name = "Floor";
  for (const MeshPart& d : a.decor) d.Build(env.transform());
}

}  // namespace rb::arenalist
