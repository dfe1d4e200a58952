// The main camera and the virtual-camera rig.
//
// A Camera is the eye the scene is drawn from: a perspective projection from its object's
// position along its forward (+z) axis, with projections from world points to screen pixels and
// back (screen pixels have the origin at the bottom-left corner and y up, as in Input.h).
//
// The rig: a CameraBrain on the camera's object drives it from the virtual cameras. Every
// frame, after the tweens, the engine picks the live virtual camera (active and enabled, the
// highest priority; among equals the one activated last), places the brain's camera on it, and
// on a change of live camera blends from the previous view over a short time. So switching a
// view is just activating one virtual camera object and deactivating the others. A virtual
// camera follows a transform at an offset and looks at one; a CameraTargetGroup in either slot
// makes it frame every transform of the group instead (the fight camera keeps both fighters in
// view). Headless runs keep the rig (it is scene state the game reads); they only draw nothing.
//
// Ownership: all three are components owned by their GameObjects; references between them are
// Refs and read empty once the target is destroyed.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Engine.h"
#include "platform/Math.h"

namespace rb {

struct Ray {
  Vector3 origin;
  Vector3 direction;  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera final : public Component {
 public:
  float fieldOfView = 60.0f;  // vertical, degrees
  float nearClipPlane = 0.1f;
  float farClipPlane = 500.0f;

  // The camera the game sees through: the first enabled camera in an active object tagged
  // "MainCamera", failing that the first enabled camera; nullptr when there is none.
  static Camera* main();
  // Every enabled camera in an active object, in the order they were enabled.
  static const std::vector<Camera*>& allCameras();

  // The screen's size (Screen::width and height).
  float pixelWidth() const;
  float pixelHeight() const;
  float aspect() const;

  // Pixels x, y and z the depth along the camera's forward axis (0 or less: behind the camera,
  // where x and y come out mirrored through the screen's centre).
  Vector3 WorldToScreenPoint(Vector3 worldPoint) const;
  // The inverse: the point at depth z (along the forward axis) under screen pixel (x, y).
  Vector3 ScreenToWorldPoint(Vector3 screenPoint) const;
  // Viewport coordinates: (0, 0) the bottom-left corner, (1, 1) the top-right, z the depth.
  Vector3 WorldToViewportPoint(Vector3 worldPoint) const;
  // From the camera's position through a screen pixel.
  Ray ScreenPointToRay(Vector2 screenPoint) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

// A set of transforms framed together. The rig moves this object to the group's weighted
// centre each frame (before placing the virtual cameras). A virtual camera that follows the
// group's object frames the whole group; one that only looks at it turns toward the centre.
class CameraTargetGroup final : public Component {
 public:
  struct Target {
    Ref<Transform> target;
    float weight = 1.0f;  // 0 leaves the slot out
    float radius = 1.0f;  // how much room around the point to keep in view
  };
  // Slots are positions in this list (the game points slot 0 at one fighter, slot 1 at the other).
  std::vector<Target> targets;

  // Points a slot at a transform, growing the list with empty slots when needed.
  void SetTarget(int slot, Transform* target, float weight = 1.0f, float radius = 1.0f);
  // Whether any slot holds a live transform with a positive weight.
  bool HasTargets() const;
  // Weighted centre of the live targets; this object's position when there are none.
  Vector3 Center() const;
  // Radius of a sphere about Center() that holds every live target's sphere.
  float BoundingRadius() const;
  // Moves this object to Center(); the rig calls it once per frame.
  void UpdatePosition();

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
};

class VirtualCamera final : public Component {
 public:
  // Among live virtual cameras the highest priority wins.
  int priority = 10;
  // Where the camera stands: followOffset from this transform (in world axes, or in the
  // transform's own axes when offsetInTargetSpace is set). None: the camera stands where its
  // own object stands.
  Ref<Transform> follow;
  // What the camera turns toward. None: it keeps its own object's rotation (or, when it
  // follows, looks at the followed point).
  Ref<Transform> lookAt;
  Vector3 followOffset{0.0f, 3.0f, -8.0f};
  bool offsetInTargetSpace = false;
  float fieldOfView = 60.0f;
  // Seconds to close most (about 95%) of the way to the wanted position; 0 moves rigidly.
  float positionDamping = 0.0f;
  // Seconds of the blend when this camera goes live; below 0 uses the brain's default.
  float blendTime = -1.0f;

  // Framing a target group (as the followed transform): the camera keeps its
  // offset's direction and stands far enough back that the group's bounding sphere fills
  // `groupFraming` of the smaller of the view's height and width, within these distances.
  float groupFraming = 0.6f;
  float minimumDistance = 3.0f;
  float maximumDistance = 40.0f;

  // Whether the rig counts this camera: enabled in an active object.
  bool isLive() const { return isActiveAndEnabled(); }

  // The view this camera asks for now (position, rotation, field of view), before damping.
  // The rig calls these; tests read them.
  Vector3 WantedPosition(float aspect) const;
  Quaternion WantedRotation(Vector3 fromPosition) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class CameraRig;
  std::uint64_t activationOrder_ = 0;
  bool placed_ = false;  // whether `current_` has been set since it last went live
  Vector3 current_{};    // damped position
};

// On the camera's object: drives its Camera and Transform from the live virtual camera.
class CameraBrain final : public Component {
 public:
  float defaultBlend = 0.6f;     // seconds; 0 cuts
  bool ignoreTimeScale = false;  // blend and damp in real rather than game time

  // The live virtual camera after the last rig update; may be empty.
  VirtualCamera* activeVirtualCamera() const { return active_.get(); }
  bool isBlending() const { return blendDuration_ > 0.0f && blendElapsed_ < blendDuration_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class CameraRig;
  Ref<VirtualCamera> active_;
  Vector3 fromPosition_{};
  Quaternion fromRotation_{};
  float fromFov_ = 60.0f;
  float blendElapsed_ = 0.0f;
  float blendDuration_ = 0.0f;
  bool hasView_ = false;
};

}  // namespace rb
