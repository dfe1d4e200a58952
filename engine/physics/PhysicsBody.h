// Engine-side records behind the physics components: one PhysicsBody per simulated Bullet object
// and one PhysicsJoint per constraint. Engine-only (includes Bullet).
//
// Ownership: PhysicsWorld owns every record. A Rigidbody owns nothing here; it holds the handle
// of its record (Rigidbody::body_) while it is registered, and a record frees its handle's slot
// when it is destroyed. Static and trigger records belong to the one
// collider they carry; a rigid record carries every solid collider that moves with its body.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/physics/ConstraintSlot.h"
#include "engine/physics/HandleTable.h"
#include "platform/Physics.h"

namespace rb {

inline btVector3 ToBt(Vector3 v) { return {v.x, v.y, v.z}; }
inline Vector3 FromBt(const btVector3& v) {
  return {static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z())};
}
inline btQuaternion ToBt(Quaternion q) { return {q.x, q.y, q.z, q.w}; }
inline Quaternion FromBt(const btQuaternion& q) {
  return {static_cast<float>(q.x()), static_cast<float>(q.y()), static_cast<float>(q.z()), static_cast<float>(q.w())};
}
inline btTransform ToBt(Vector3 p, Quaternion q) { return btTransform(ToBt(q), ToBt(p)); }

// What a collider looked like when its body was last built; a difference rebuilds the body.
struct ColliderShapeKey {
  Collider::Shape shape = Collider::Shape::Box;
  Vector3 dims;  // box size, or (radius, height, direction) before scaling
  Vector3 center;
  Vector3 scale;
  Vector3 offsetPos;  // placement relative to the body's object, when it is another object
  Quaternion offsetRot;
  float friction = 0, bounciness = 0;
  bool operator==(const ColliderShapeKey&) const = default;
};

struct PhysicsBody {
  enum class Kind { Rigid, Static, Trigger };
  PhysicsBody() = default;
  PhysicsBody(const PhysicsBody&) = delete;
  PhysicsBody& operator=(const PhysicsBody&) = delete;
  ~PhysicsBody() {
    if (ids) ids->Remove(id);
  }
  PhysicsBodyId id;  // what the components hold
  HandleTable<PhysicsBody, PhysicsBodyId>* ids = nullptr;
  Kind kind = Kind::Static;
  GameObject* object = nullptr;           // the object whose Transform the body follows
  Rigidbody* rigidbody = nullptr;         // Rigid: its component; Trigger: the body it moves with, if any
  std::unique_ptr<btCollisionObject> co;  // a btRigidBody unless Kind::Trigger
  std::unique_ptr<btCompoundShape> shape;
  std::vector<std::unique_ptr<btCollisionShape>> childShapes;
  std::vector<Collider*> colliders;  // parallel to the compound's children; null once unregistered
  std::vector<ColliderShapeKey> keys;
  btTransform comFrame = btTransform::getIdentity();  // body frame in the object's (unscaled) frame
  btTransform comFrameInverse = btTransform::getIdentity();  // kept with it: the write back needs it
  int depth = 0;  // Transforms above the object, as of depthHierarchy (the scene's hierarchy version)
  std::uint64_t depthHierarchy = ~std::uint64_t{0};
  // The nearest body above, as of the hierarchy and registrations it was found at (CarrierOf).
  PhysicsBody* carrier = nullptr;
  std::uint64_t carrierHierarchy = ~std::uint64_t{0}, carrierRegistrations = 0;
  bool dirty = true;                                  // shape, mass or flags must be rebuilt
  bool readd = false;  // broadphase pairs must be refound (layer, filter or kind changed)
  bool inWorld = false;
  bool moved = false;       // teleported or moved kinematically before this step
  bool teleported = false;  // jumped without travelling: what it carries jumps along
  int constraintCount = 0;  // joints built on this body
  bool travelling = false;  // kinematic: starts the step where it was, ends it at travelTarget
  btTransform travelTarget = btTransform::getIdentity();
  Vector3 lastPos;  // the Transform pose the body last agreed with
  Quaternion lastRot;
  Vector3 lastLocalPos;
  Quaternion lastLocalRot;
  std::uint64_t lastPoseVersion = 0;  // the Transform's worldPoseVersion at that moment
  bool hasLastPose = false;
  int layer = 0;
  // The layers of the colliders it carries, as of the last full structure pass: a ray cast
  // passes over a body none of whose colliders its mask takes.
  std::uint32_t colliderLayers = 0;
  // A sphere in the body's frame that holds its whole shape: a ray that passes outside it
  // cannot hit the body.
  btVector3 boundCenter{0, 0, 0};
  float boundRadius = std::numeric_limits<float>::infinity();
  // Rigid bodies: the settings the Bullet body was last given.
  float builtMass = -1.0f;
  bool builtKinematic = false;
  bool builtGravity = true;
  CollisionDetectionMode builtCcd = CollisionDetectionMode::Discrete;
  // Rigid bodies: the damping and freezing last given to the Bullet body, from these values.
  bool appliedSettings = false;
  float appliedDrag = 0, appliedAngularDrag = 0;
  int appliedConstraints = 0;
  // The component's maxAngularVelocity and contactLookahead, as of the last structure pass.
  float maxSpin = 50.0f;
  float lookahead = 0.0f;
  float minExtent = 0.5f;  // smallest half size of the solid shapes, for continuous sweeps
  Vector3 preStepVelocity;

  void Agree(const Transform& t) {
    lastPos = t.position();
    lastRot = t.rotation();
    lastLocalPos = t.localPosition();
    lastLocalRot = t.localRotation();
    lastPoseVersion = t.worldPoseVersion();
    hasLastPose = true;
  }
  // The Transform is where the body last agreed with it, without reading its pose. A pose that
  // is not a number never compares equal, so such a body is looked at every time, as before.
  bool Unmoved(const Transform& t) const {
    return hasLastPose && t.worldPoseVersion() == lastPoseVersion && lastPos == lastPos && lastRot == lastRot;
  }
  btRigidBody* rigid() const { return kind == Kind::Trigger ? nullptr : static_cast<btRigidBody*>(co.get()); }
  bool isDynamic() const { return kind == Kind::Rigid && rigidbody && !rigidbody->isKinematic; }
  // The same as built by the last structure pass, without a look at the component: what the
  // step does between that pass and Bullet's step may rely on it.
  bool builtDynamic() const { return kind == Kind::Rigid && rigidbody && !builtKinematic; }
  bool hasRigidbody() const { return rigidbody != nullptr; }
};

inline std::uint32_t LayerBit(int layer) { return 1u << std::clamp(layer, 0, Physics::kLayerCount - 1); }

// Bumped by every change of the layer collision matrix (Physics::IgnoreLayerCollision).
std::uint64_t LayerMatrixGeneration();

struct alignas(64) PhysicsJoint {
  PhysicsJoint() = default;
  PhysicsJoint(const PhysicsJoint&) = delete;
  PhysicsJoint& operator=(const PhysicsJoint&) = delete;
  ~PhysicsJoint() {
    if (ids) ids->Remove(id);
  }
  // What the drives read every step comes first, in one cache line; the constraint's storage
  // (well over a kilobyte) last.
  Joint* joint = nullptr;
  PhysicsBody* bodyA = nullptr;  // the connected body, null for a world anchor
  PhysicsBody* bodyB = nullptr;  // the joint's own body
  // The settings generation its limits and solver iterations were handed over at.
  std::uint64_t limitsSettings = ~std::uint64_t{0};
  // A configurable joint's target rotation split into the angles its drives aim for.
  Quaternion targetAnglesOf;
  float targetAngles[3] = {0, 0, 0};
  bool hasTargetAngles = false;
  PhysicsJointId id;  // what the joint component holds
  HandleTable<PhysicsJoint, PhysicsJointId>* ids = nullptr;
  bool captured = false;      // frames were taken from the pose at first build
  bool hadConnected = false;  // built against a body: losing it frees the part
  bool warned = false;
  Rigidbody* own = nullptr;  // the joint object's Rigidbody, as of the scene's hierarchy version
  std::uint64_t ownHierarchy = ~std::uint64_t{0};
  Ref<Rigidbody> connectedAtBuild;
  btTransform frameObjA = btTransform::getIdentity();  // in A's object frame, or the world
  btTransform frameObjB = btTransform::getIdentity();  // in B's object frame
  ConstraintSlot constraint;
};

}  // namespace rb
