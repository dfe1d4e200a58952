/*
 * Places every active brain's camera once a frame. Groups, virtual cameras and brains sit in three
 * global lists, which Update walks in that order: groups move first, then one live virtual camera
 * is picked for all brains, then each brain eases from its own saved pose toward that camera's.
 * Blend state is kept in the brain, the damped position in the virtual camera.
 */
#include "engine/camera/CameraRig.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/FrameLoop.h"
#include "platform/Camera.h"

namespace rb {

std::vector<CameraTargetGroup*>& TargetGroupRegistry() {
  static std::vector<CameraTargetGroup*> list;
  return list;
}
std::vector<VirtualCamera*>& VirtualCameraRegistry() {
  static std::vector<VirtualCamera*> list;
  return list;
}
std::vector<CameraBrain*>& BrainRegistry() {
  static std::vector<CameraBrain*> list;
  return list;
}

// One pass keeps the highest priority, and a tie goes to the larger activationOrder_: priorities
// 10, 20, 20 with orders 9, 3, 7 yield the third. Null when none is live.
VirtualCamera* CameraRig::PickLive() {
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : VirtualCameraRegistry()) {
    if (!v->isLive()) continue;
    if (!best || v->priority > best->priority)
      best = v;
    else if (v->priority == best->priority && v->activationOrder_ > best->activationOrder_)
      best = v;
  }
  return best;
}

namespace {

float SmoothStep(float t) {
  t = Mathf::Clamp01(t);
  return t * t * (3.0f - 2.0f * t);
}

}  // namespace

void CameraRig::Attach(FrameLoop& loop) {
  loop.AddHook(FrameLoop::Phase::Camera, [] { Update(); });
}

void CameraRig::Update() {
  for (CameraTargetGroup* g : TargetGroupRegistry())
    if (g->isActiveAndEnabled()) g->UpdatePosition();

  VirtualCamera* live = PickLive();
  for (CameraBrain* brain : BrainRegistry()) {
    if (!brain->isActiveAndEnabled()) continue;
    Camera* camera = brain->GetComponent<Camera>();
    Transform& t = brain->transform();
    const float dt = brain->ignoreTimeScale ? Time::unscaledDeltaTime : Time::deltaTime;

    if (live != brain->active_.get()) {
      // A negative blendTime defers to the brain's defaultBlend; zero is a real setting and cuts.
      const float blend = live ? (live->blendTime >= 0.0f ? live->blendTime : brain->defaultBlend) : 0.0f;
      // Blend from wherever the camera is now, which may be the middle of another blend.
      brain->fromPosition_ = t.position();
      brain->fromRotation_ = t.rotation();
      brain->fromFov_ = camera ? camera->fieldOfView : 60.0f;
      brain->blendElapsed_ = 0.0f;
      // A brain that has not placed its camera yet has no view to leave, so it cuts.
      brain->blendDuration_ = brain->hasView_ ? std::max(0.0f, blend) : 0.0f;
      brain->active_ = live;
      // Makes the new camera start at its wanted position instead of gliding in from a stale
      // current_.
      if (live) live->placed_ = false;
    }
    if (!live) continue;

    const float aspect = camera ? camera->aspect() : 16.0f / 9.0f;
    const Vector3 wanted = live->WantedPosition(aspect);
    if (!live->placed_ || live->positionDamping <= 0.0f) {
      live->current_ = wanted;
      live->placed_ = true;
    } else {
      // e^-3 is about 5%: most of the gap closes in positionDamping seconds, at any frame rate.
      const float k = 1.0f - std::exp(-3.0f * std::max(0.0f, dt) / live->positionDamping);
      // With positionDamping 0.5 and dt 1/60, k is 1 - e^-0.1, about 0.095.
      live->current_ = Vector3::LerpUnclamped(live->current_, wanted, k);
    }
    Vector3 position = live->current_;
    Quaternion rotation = live->WantedRotation(position);
    float fov = live->fieldOfView;

    if (brain->blendDuration_ > 0.0f && brain->blendElapsed_ < brain->blendDuration_) {
      brain->blendElapsed_ += std::max(0.0f, dt);
      // SmoothStep clamps, so a last step that overshoots blendDuration_ still ends at s = 1.
      const float s = SmoothStep(brain->blendElapsed_ / brain->blendDuration_);
      position = Vector3::LerpUnclamped(brain->fromPosition_, position, s);
      rotation = Quaternion::Slerp(brain->fromRotation_, rotation, s);
      fov = Mathf::LerpUnclamped(brain->fromFov_, fov, s);
    }
    t.SetPositionAndRotation(position, rotation);
    if (camera) camera->fieldOfView = fov;
    brain->hasView_ = true;
  }
}

}  // namespace rb
