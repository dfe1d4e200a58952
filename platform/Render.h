// What the player sees of a scene object: a mesh of a simple kind drawn with a material, a
// directional light, and per-arena looks. Rendering reads these and never changes the scene, so
// a headless run (which draws nothing) plays exactly like a windowed one.
//
// Ownership: components owned by their GameObject; materials are shared, read-only values
// (shared_ptr<const Material>) that the game swaps whole (the dead material at a knock-out).
#pragma once

#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

struct Material {
  std::string name;
  Color color = Color::White();
  float metallic = 0.0f;
  float smoothness = 0.3f;
  Color emission = Color::Clear();
};

enum class MeshShape { Box, Sphere, Capsule, Cylinder, Plane };

// Draws one mesh at its object's transform. `size` is the mesh's own extent before the
// transform's scale: box edges; sphere diameter in x; capsule/cylinder diameter in x and height
// in y (along the local y axis); plane width in x and depth in z.
class MeshRenderer : public Component {
 public:
  MeshShape shape = MeshShape::Box;
  Vector3 size{1.0f, 1.0f, 1.0f};
  Vector3 offset;  // local offset of the mesh centre
  std::shared_ptr<const Material> material;
  bool castShadows = true;
  bool receiveShadows = true;
};

// The scene's sun: a directional light along the object's forward axis.
class DirectionalLight : public Component {
 public:
  Color color = Color::White();
  float intensity = 1.0f;
  Color ambient{0.35f, 0.38f, 0.45f, 1.0f};
  bool shadows = true;
};

// The backdrop an arena puts behind everything: a vertical gradient sky and fog toward it.
class SkyBackdrop : public Component {
 public:
  Color top{0.35f, 0.55f, 0.85f, 1.0f};
  Color horizon{0.8f, 0.85f, 0.9f, 1.0f};
  Color ground{0.3f, 0.3f, 0.3f, 1.0f};
  float fogStart = 40.0f;
  float fogEnd = 120.0f;
};

}  // namespace rb
