// What the player sees of a scene object: a mesh of a simple kind drawn with a material, a
// directional light, and per-arena looks. Rendering reads these and never changes the scene, so
// a headless run (which draws nothing) plays exactly like a windowed one.
//
// Ownership: components owned by their GameObject; materials are shared, read-only values
// (shared_ptr<const Material>) that the game swaps whole (the dead material at a knock-out).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

class Camera;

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

// A burst of short-lived glowing sparks, started afresh each time its object becomes active (or
// Play is called): the effect objects of hit reactions, muzzle flashes. Sparks leave from where
// the object stood at the start, inside a cone about its axis, and fall under their own gravity
// while they shrink and fade. Purely a look: where every spark is at a moment follows from the
// start alone, so nothing steps the burst and the renderer works the sparks out as it draws. The
// clock is game time, so slow motion slows the sparks too, unless the burst asks for the real
// clock (a hit's splash that should burst at full speed inside the hit's slow motion).
class ParticleBurst : public Component {
 public:
  int count = 12;
  float lifetime = 0.35f;  // seconds
  float speedMin = 1.5f, speedMax = 3.5f;
  Vector3 direction{0.0f, 1.0f, 0.0f};  // the cone's axis, in the object's own axes
  float spreadDegrees = 70.0f;          // the cone's half angle; 180 goes every way
  float sizeStart = 0.07f, sizeEnd = 0.0f;
  float gravity = 6.0f;  // downward, units per second squared
  float drag = 2.0f;     // per second: sparks slow down as they fly
  Color colorStart{1.0f, 0.95f, 0.6f, 1.0f};
  Color colorEnd{1.0f, 0.35f, 0.05f, 0.0f};
  // A bright ball at the start point that swells and fades over the first third of the life.
  float flashSize = 0.0f;
  Color flashColor{1.0f, 0.9f, 0.5f, 1.0f};
  bool playOnEnable = true;
  bool useUnscaledTime = false;

  void Play() {
    startTime = Now();
    origin = transform().position();
    axis = transform().rotation() * direction;
    ++plays;
  }
  // Seconds since the start on the burst's clock; it shows while this lies in [0, lifetime].
  double age() const { return Now() - startTime; }
  double Now() const { return useUnscaledTime ? Time::unscaledTime : Time::time; }
  bool playing() const { return plays > 0 && age() >= 0.0 && age() <= lifetime; }
  void OnEnable() override {
    if (playOnEnable) Play();
  }

  // Where the running burst started (world).
  double startTime = 0.0;
  Vector3 origin;
  Vector3 axis{0.0f, 1.0f, 0.0f};
  std::uint32_t plays = 0;  // also varies the sparks from one play to the next
};

// Shows what another camera sees inside the rect of the UI element it is on (an object with a
// RectTransform), over the scene and under the UI's own drawing: a picture in picture. The
// element's own image still draws on top, so a clear or framed image shows the view through it.
// Headless runs keep it as scene state and draw nothing.
class CameraView : public Component {
 public:
  Ref<Camera> source;
};

}  // namespace rb
