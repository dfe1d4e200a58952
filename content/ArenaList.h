#pragma once
// The arena files of both fights share their frame: a non-empty "arenas" list of objects, each
// read by its own fight's reader, and a built-in arena when the file is not usable.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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

// The arenas of `file` through `fromJson(document, &why)`, or `defaults()` after an error line
// that starts with `what` ("Arenas", "Ninja arenas").
template <typename FromJson, typename Defaults>
auto Load(const std::filesystem::path& file, const std::string& what, FromJson fromJson, Defaults defaults) {
  std::string why;
  if (auto doc = json::ParseFile(file, &why))
    if (auto arenas = fromJson(*doc, &why)) return *arenas;
  Log::Error(what + " from '" + file.string() + "' not usable (" + why + "); using the built-in arena.");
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
