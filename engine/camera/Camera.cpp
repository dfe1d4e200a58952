// Cameras, target groups and virtual cameras: projections and the views they ask for. The rig
// that moves cameras is engine/CameraRig.cpp.
#include "platform/Camera.h"

#include <algorithm>
#include <cmath>

#include "platform/Input.h"

namespace rb {

namespace {

// Closes the gap and keeps the order of the remaining entries. An item that isn't in the list
// changes nothing, so OnDisable and OnDestroy can both call this for the same object.
template <class T>
void Remove(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

std::vector<Camera*>& CameraList() {
  static std::vector<Camera*> list;
  return list;
}

// Half the view's height at distance 1: 60 degrees gives tan 30, about 0.577. The clamp keeps the
// result positive and finite, since callers divide by it and the tangent blows up as the full
// angle nears 180.
float TanHalfFov(float fovDegrees) { return std::tan(Mathf::Clamp(fovDegrees, 1.0f, 179.0f) * 0.5f * Mathf::Deg2Rad); }

}  // namespace

// Registries the rig walks; defined in CameraRig.cpp.
std::vector<CameraTargetGroup*>& TargetGroupRegistry();
std::vector<VirtualCamera*>& VirtualCameraRegistry();
std::vector<CameraBrain*>& BrainRegistry();

// ---------------------------------------------------------------------------------------------
// Camera

Camera* Camera::main() {
  // The first enabled camera with the tag wins at once; otherwise the earliest enabled one in the
  // list serves, and with none enabled the result is null.
  Camera* first = nullptr;
  for (Camera* c : CameraList()) {
    if (!c->isActiveAndEnabled()) continue;
    if (c->gameObject().tag == "MainCamera") return c;
    if (!first) first = c;
  }
  return first;
}

const std::vector<Camera*>& Camera::allCameras() { return CameraList(); }

// At least one pixel each way, so aspect() and the divisions in ScreenToWorldPoint never meet a
// zero.
float Camera::pixelWidth() const { return static_cast<float>(std::max(1, Screen::width())); }
float Camera::pixelHeight() const { return static_cast<float>(std::max(1, Screen::height())); }
float Camera::aspect() const { return pixelWidth() / pixelHeight(); }

Vector3 Camera::WorldToScreenPoint(Vector3 worldPoint) const {
  const Vector3 v = WorldToViewportPoint(worldPoint);
  return {v.x * pixelWidth(), v.y * pixelHeight(), v.z};
}

Vector3 Camera::WorldToViewportPoint(Vector3 worldPoint) const {
  const Transform& t = transform();
  // Undoes only rotation and position, so the object's scale plays no part. With a 90 degree view
  // and aspect 1, local (1, 0, 2) gives ndcX 0.5 and viewport x 0.75.
  const Vector3 local = Quaternion::Inverse(t.rotation()) * (worldPoint - t.position());
  const float tanHalf = TanHalfFov(fieldOfView);
  // A point on the camera's plane has no projection; keep it finite, far off the screen.
  const float z = std::fabs(local.z) < 1e-6f ? (local.z < 0 ? -1e-6f : 1e-6f) : local.z;
  const float ndcX = local.x / (z * tanHalf * aspect());
  const float ndcY = local.y / (z * tanHalf);
  // Returns the true signed depth, not the adjusted divisor. Behind the camera z is negative and x
  // and y come out mirrored, so a caller must check z before using them.
  return {(ndcX + 1.0f) * 0.5f, (ndcY + 1.0f) * 0.5f, local.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screenPoint) const {
  const float tanHalf = TanHalfFov(fieldOfView);
  const float ndcX = screenPoint.x / pixelWidth() * 2.0f - 1.0f;
  const float ndcY = screenPoint.y / pixelHeight() * 2.0f - 1.0f;
  // Depth along the view axis, not distance from the camera; at 0 every screen point lands on the
  // camera itself.
  const float z = screenPoint.z;
  const Vector3 local{ndcX * z * tanHalf * aspect(), ndcY * z * tanHalf, z};
  return transform().TransformDirection(local) + transform().position();
}

Ray Camera::ScreenPointToRay(Vector2 screenPoint) const {
  const Vector3 origin = transform().position();
  const Vector3 through = ScreenToWorldPoint({screenPoint.x, screenPoint.y, 1.0f});
  return {origin, (through - origin).Normalized()};
}

void Camera::OnEnable() { CameraList().push_back(this); }
void Camera::OnDisable() { Remove(CameraList(), this); }
void Camera::OnDestroy() { Remove(CameraList(), this); }

// ---------------------------------------------------------------------------------------------
// CameraTargetGroup

void CameraTargetGroup::SetTarget(int slot, Transform* target, float weight, float radius) {
  if (slot < 0) return;
  // Slots may be filled in any order: slot 3 on an empty list makes four entries, the first three
  // default ones.
  if (static_cast<std::size_t>(slot) >= targets.size()) targets.resize(static_cast<std::size_t>(slot) + 1);
  targets[static_cast<std::size_t>(slot)] = Target{Ref<Transform>(target), weight, radius};
}

bool CameraTargetGroup::HasTargets() const {
  for (const Target& t : targets)
    if (t.target && t.weight > 0.0f) return true;
  return false;
}

Vector3 CameraTargetGroup::Center() const {
  Vector3 sum;
  float total = 0.0f;
  for (const Target& t : targets) {
    if (!t.target || t.weight <= 0.0f) continue;
    sum += t.target->position() * t.weight;
    total += t.weight;
  }
  // Weights 1 and 3 at x = 0 and x = 4 give 12 / 4 = 3. Dividing by the total means weights
  // needn't add up to 1.
  return total > 0.0f ? sum / total : transform().position();
}

float CameraTargetGroup::BoundingRadius() const {
  const Vector3 c = Center();
  float r = 0.0f;
  for (const Target& t : targets) {
    if (!t.target || t.weight <= 0.0f) continue;
    // Weight decides only whether a target counts, not how far it reaches. In a group centred at x
    // = 3, a target at 0 with radius 1 asks for 4.
    r = std::max(r, Vector3::Distance(c, t.target->position()) + std::max(0.0f, t.radius));
  }
  return r;
}

void CameraTargetGroup::UpdatePosition() {
  if (HasTargets()) transform().SetPosition(Center());
}

void CameraTargetGroup::OnEnable() { TargetGroupRegistry().push_back(this); }
void CameraTargetGroup::OnDisable() { Remove(TargetGroupRegistry(), this); }
void CameraTargetGroup::OnDestroy() { Remove(TargetGroupRegistry(), this); }

// ---------------------------------------------------------------------------------------------
// VirtualCamera

Vector3 VirtualCamera::WantedPosition(float aspect) const {
  Transform* f = follow.get();
  if (!f) return transform().position();
  const Vector3 offset = offsetInTargetSpace ? f->rotation() * followOffset : followOffset;
  const CameraTargetGroup* group = f->gameObject().GetComponent<CameraTargetGroup>();
  if (!group || !group->HasTargets()) return f->position() + offset;

  // Stand back along the offset until the group's sphere fills the wanted share of the view.
  const float tanHalfV = TanHalfFov(fieldOfView);
  // The sideways tangent is the vertical one times the aspect. Taking the smaller fits the sphere
  // in a tall, narrow view too.
  const float tanHalf = std::min(tanHalfV, tanHalfV * std::max(aspect, 1e-3f));
  const float fill = Mathf::Clamp(groupFraming, 0.05f, 1.0f);
  // Radius 2, tangent 0.5 and fill 0.8 give 2 / 0.4 = 5. A maximum below the minimum is raised to
  // it, so the minimum wins.
  const float distance = Mathf::Clamp(group->BoundingRadius() / (tanHalf * fill), minimumDistance,
                                      std::max(minimumDistance, maximumDistance));
  Vector3 dir = offset.Normalized();
  // With a group only the offset's direction counts; a zero offset has none, so the camera stands
  // behind along the world axis.
  if (dir.SqrMagnitude() < 0.5f) dir = Vector3::Back();
  return group->Center() + dir * distance;
}

Quaternion VirtualCamera::WantedRotation(Vector3 fromPosition) const {
  Transform* aim = lookAt ? lookAt.get() : follow.get();
  if (!aim) return transform().rotation();
  const CameraTargetGroup* group = aim->gameObject().GetComponent<CameraTargetGroup>();
  // No HasTargets check is needed: Center() falls back to the group's own position.
  const Vector3 point = group ? group->Center() : aim->position();
  const Vector3 d = point - fromPosition;
  // Too close to the aim point to give a direction, so the present rotation stays.
  if (d.SqrMagnitude() < 1e-8f) return transform().rotation();
  return Quaternion::LookRotation(d);
}

void VirtualCamera::OnEnable() {
  // One counter shared by all virtual cameras: each enabling takes a higher number, so a camera
  // switched off and on again ranks as the newest.
  static std::uint64_t activations = 0;
  activationOrder_ = ++activations;
  placed_ = false;
  VirtualCameraRegistry().push_back(this);
}
void VirtualCamera::OnDisable() { Remove(VirtualCameraRegistry(), this); }
void VirtualCamera::OnDestroy() { Remove(VirtualCameraRegistry(), this); }

// ---------------------------------------------------------------------------------------------
// CameraBrain

void CameraBrain::OnEnable() { BrainRegistry().push_back(this); }
void CameraBrain::OnDisable() { Remove(BrainRegistry(), this); }
void CameraBrain::OnDestroy() { Remove(BrainRegistry(), this); }

}  // namespace rb
