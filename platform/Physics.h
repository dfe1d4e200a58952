// Rigid bodies, colliders, triggers, joints, ray casts and contact notifications.
//
// Ownership: every class here is a component owned by its GameObject. The physics world (an
// engine object installed by the runtime) keeps one simulated body per Rigidbody and one per
// collider that has no Rigidbody on its object or above it (a static collider). Bodies, shapes
// and constraints are (re)built lazily before the next physics step, so a component may be
// added and then configured in the same call, as templates do.
//
// Poses: before each step the world reads every body's Transform; a Transform moved by game
// code teleports a dynamic body and moves a kinematic one (with the velocity of that move).
// After the step, dynamic bodies write their world pose back to their Transform. A kinematic
// move too big to be travel (over 1 unit or 45 degrees in one step) is a teleport too, and
// what hangs below it jumps along; a jointed dynamic body that only went along with a moving
// body above it follows through its joints instead, so it is not moved twice.
//
// Contacts: after each step the world collects the collider pairs that began touching in that
// step and calls, on both parties, every component of the collider's object (and of its
// rigidbody's object when that is another one) with OnCollisionEnter, or OnTriggerEnter when
// either collider is a trigger. Calls come in a stable order, never while the world steps.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "platform/Engine.h"
#include "platform/Tracked.h"

namespace rb {

class Rigidbody;
class Collider;
class Joint;

// A handle to the physics world's record behind a component: the index of a slot in the world's
// table and the slot's generation when the record was made. Once the record is gone the slot's
// generation moves on and the handle reads as absent, so a component never holds a pointer into
// the world. Generation 0 is the empty handle.
template <class Tag>
struct PhysicsId {
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  explicit operator bool() const { return generation != 0; }
  bool operator==(const PhysicsId&) const = default;
};
using PhysicsBodyId = PhysicsId<struct PhysicsBodyTag>;    // one simulated body
using PhysicsJointId = PhysicsId<struct PhysicsJointTag>;  // one constraint and its drive

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Continuous sweeps the body between steps so small fast parts (fists, feet) cannot pass
// through thin objects.
enum class CollisionDetectionMode { Discrete, Continuous };

// Bit flags for Rigidbody::constraints.
struct RigidbodyConstraints {
  static constexpr int None = 0;
  static constexpr int FreezePositionX = 2;
  static constexpr int FreezePositionY = 4;
  static constexpr int FreezePositionZ = 8;
  static constexpr int FreezeRotationX = 16;
  static constexpr int FreezeRotationY = 32;
  static constexpr int FreezeRotationZ = 64;
  static constexpr int FreezePosition = 14;
  static constexpr int FreezeRotation = 112;
  static constexpr int FreezeAll = 126;
};

// ---------------------------------------------------------------------------------------------
// Rigid bodies

class Rigidbody final : public Component {
 public:
  // What the body is built from: a change is picked up before the next step or ray cast.
  Tracked<float> mass = 1.0f;
  Tracked<float> drag = 0.0f;          // linear damping per second
  Tracked<float> angularDrag = 0.05f;  // angular damping per second
  Tracked<bool> useGravity = true;
  Tracked<bool> isKinematic = false;
  Tracked<int> constraints = RigidbodyConstraints::None;
  Tracked<CollisionDetectionMode> collisionDetectionMode = CollisionDetectionMode::Discrete;
  // Extra solver iterations for the joints touching this body; 0 keeps the world's count.
  Tracked<int> solverIterations = 0;
  // Spin is clamped to this many radians per second after each step.
  Tracked<float> maxAngularVelocity = 50.0f;
  // Metres: two dynamic bodies that both set it start their contact while still this far apart
  // (the smaller of the two), so parts that cover more than their own depth in one step stop
  // at the other's surface instead of landing inside it. 0 keeps only touching contacts.
  Tracked<float> contactLookahead = 0.0f;

  Vector3 velocity() const;
  void SetVelocity(Vector3 v);
  Vector3 angularVelocity() const;  // radians per second, world axes
  void SetAngularVelocity(Vector3 w);

  // The body's pose is its Transform's world pose.
  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 worldCenterOfMass() const;

  // For kinematic bodies: reach this pose by the end of the next step, with the velocity of
  // that motion (pushes what it touches). A dynamic body is teleported.
  void MovePosition(Vector3 p);
  void MoveRotation(Quaternion q);

  void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
  void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
  void AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode = ForceMode::Force);
  Vector3 GetPointVelocity(Vector3 worldPoint) const;

  bool IsSleeping() const;
  void WakeUp();
  void Sleep();

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  PhysicsBodyId body_;
  Vector3 pendingVelocity_{}, pendingAngularVelocity_{};
  bool hasPendingVelocity_ = false;
};

// ---------------------------------------------------------------------------------------------
// Colliders

struct PhysicMaterial {
  Tracked<float> friction = 0.6f;
  Tracked<float> bounciness = 0.0f;
};

class Collider : public Component {
 public:
  enum class Shape { Box, Sphere, Capsule };

  Tracked<bool> isTrigger = false;
  Tracked<Vector3> center{};
  PhysicMaterial material;

  Shape shape() const { return shape_; }
  // The body this collider moves with: the nearest Rigidbody on its object or above it.
  Rigidbody* attachedRigidbody() const;

  void OnEnable() override;
  void OnDisable() override;

 protected:
  explicit Collider(Shape s) : shape_(s) {}

 private:
  friend class PhysicsWorld;
  Shape shape_;
  PhysicsBodyId body_;  // the body it is a shape of
  int childIndex_ = 0;
  bool registered_ = false;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  Tracked<Vector3> size = Vector3{1, 1, 1};
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(Shape::Sphere) {}
  Tracked<float> radius = 0.5f;
};

class CapsuleCollider final : public Collider {
 public:
  CapsuleCollider() : Collider(Shape::Capsule) {}
  Tracked<float> radius = 0.5f;
  Tracked<float> height = 2.0f;  // end to end, caps included
  Tracked<int> direction = 1;    // 0 = X, 1 = Y, 2 = Z
};

// ---------------------------------------------------------------------------------------------
// Joints. A joint sits on the object of the body it moves and links it to connectedBody, or
// to a fixed point in the world when connectedBody is empty. Anchors are in the local space
// of their object (connectedAnchor in world space when there is no connected body). Bodies
// linked by a joint do not collide with each other unless enableCollision is set.

constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct JointDrive {
  float positionSpring = 0.0f;  // torque per radian of error
  float positionDamper = 0.0f;  // torque per radian per second of relative spin
  float maximumForce = std::numeric_limits<float>::max();
};

// Limits and motions are tracked (platform/Tracked.h): the world hands them to a joint's
// constraint again only after one of them, or another tracked setting, was written.
struct SoftJointLimit {
  Tracked<float> limit = 0.0f;  // degrees for angles, units for distances
};

struct JointLimits {
  Tracked<float> min = 0.0f, max = 0.0f;  // degrees
};

struct JointSpring {
  float spring = 0.0f, damper = 0.0f;
  float targetPosition = 0.0f;  // degrees
};

struct JointMotor {
  float targetVelocity = 0.0f;  // degrees per second
  float force = 0.0f;
};

enum class ConfigurableJointMotion { Locked, Limited, Free };
enum class RotationDriveMode { XYAndZ, Slerp };

class Joint : public Component {
 public:
  enum class Kind { Hinge, Configurable, Character, Fixed };

  Tracked<Ref<Rigidbody>> connectedBody;
  Vector3 anchor{};
  Vector3 axis{1, 0, 0};
  // Filled in from the current placement when the joint is built, if autoConfigure is set.
  Vector3 connectedAnchor{};
  bool autoConfigureConnectedAnchor = true;
  bool enableCollision = false;

  Kind kind() const { return kind_; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  explicit Joint(Kind k) : kind_(k) {}

 private:
  friend class PhysicsWorld;
  Kind kind_;
  PhysicsJointId joint_;
};

// One rotation axis. Angles are measured about `axis` by the right-hand rule of
// Quaternion::AngleAxis, for the body relative to its connected body, from the pose at build.
class HingeJoint final : public Joint {
 public:
  HingeJoint() : Joint(Kind::Hinge) {}
  Tracked<bool> useLimits = false;
  JointLimits limits;
  bool useSpring = false;
  JointSpring spring;
  bool useMotor = false;
  JointMotor motor;

  float angle() const;  // degrees
};

// Every axis configurable. Joint space: X = axis, Y = secondaryAxis (made orthogonal),
// Z = X x Y. The angular drives turn the body toward targetRotation, which is read in joint
// space relative to the pose at build: identity holds that pose, and a body whose local
// rotation should become L (from start S) takes targetRotation = J^-1 (L^-1 S) J.
class ConfigurableJoint final : public Joint {
 public:
  ConfigurableJoint() : Joint(Kind::Configurable) {}
  Vector3 secondaryAxis{0, 1, 0};
  Tracked<ConfigurableJointMotion> xMotion = ConfigurableJointMotion::Free;
  Tracked<ConfigurableJointMotion> yMotion = ConfigurableJointMotion::Free;
  Tracked<ConfigurableJointMotion> zMotion = ConfigurableJointMotion::Free;
  Tracked<ConfigurableJointMotion> angularXMotion = ConfigurableJointMotion::Free;
  Tracked<ConfigurableJointMotion> angularYMotion = ConfigurableJointMotion::Free;
  Tracked<ConfigurableJointMotion> angularZMotion = ConfigurableJointMotion::Free;
  SoftJointLimit linearLimit;
  SoftJointLimit lowAngularXLimit, highAngularXLimit;
  SoftJointLimit angularYLimit, angularZLimit;  // symmetric, below 90 degrees
  Quaternion targetRotation = Quaternion::Identity();
  RotationDriveMode rotationDriveMode = RotationDriveMode::XYAndZ;
  JointDrive angularXDrive, angularYZDrive, slerpDrive;
  // axis and secondaryAxis are world directions instead of local ones.
  bool configuredInWorldSpace = false;
};

// A ball joint with a twist range about `axis` and two swing ranges.
class CharacterJoint final : public Joint {
 public:
  CharacterJoint() : Joint(Kind::Character) {}
  Vector3 swingAxis{0, 1, 0};
  SoftJointLimit lowTwistLimit{-20.0f}, highTwistLimit{70.0f};
  SoftJointLimit swing1Limit{40.0f}, swing2Limit{40.0f};
};

class FixedJoint final : public Joint {
 public:
  FixedJoint() : Joint(Kind::Fixed) {}
};

// ---------------------------------------------------------------------------------------------
// Contacts and queries

struct ContactPoint {
  Vector3 point;
  Vector3 normal;  // points from the other party toward this one
  float separation = 0.0f;
};

// What one party of a contact learns about the other.
struct Collision {
  Ref<Collider> collider;    // the other collider
  Ref<Rigidbody> rigidbody;  // the other's body, empty for a static collider
  Ref<GameObject> gameObject;  // the other body's object, else the other collider's
  std::array<ContactPoint, 4> contacts{};
  int contactCount = 0;
  Vector3 relativeVelocity;  // this party's velocity relative to the other's, before the hit
  Vector3 impulse;           // total impulse the contact gave this party during the step

  Transform* transform() const { return gameObject ? &gameObject->transform() : nullptr; }
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Collider* collider = nullptr;    // valid for the current call only
  Rigidbody* rigidbody = nullptr;  // attached body, or null
  // The rigidbody's transform when there is one, else the collider's.
  Transform* transform = nullptr;
};

struct Physics {
  static constexpr int kLayerCount = 32;
  static constexpr int IgnoreRaycastLayer = 2;
  static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);
  static constexpr int AllLayers = ~0;

  static inline Vector3 gravity{0.0f, -9.81f, 0.0f};
  static inline bool queriesHitTriggers = true;

  // Nearest hit along the ray within maxDistance, among objects whose layer is in layerMask.
  static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers);
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance, RaycastHit& hit,
                      int layerMask = DefaultRaycastLayers) {
    return Raycast(origin, direction, hit, maxDistance, layerMask);
  }
  static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                      int layerMask = DefaultRaycastLayers);

  // Objects on these layers stop colliding (and stop reporting contacts).
  static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
  static bool GetIgnoreLayerCollision(int layerA, int layerB);
  // These two colliders stop colliding with each other. A body with several colliders stops
  // colliding with the other body as a whole.
  static void IgnoreCollision(Collider* a, Collider* b, bool ignore = true);
};

}  // namespace rb
