// The physics components' own methods: they read and push their Bullet body through the handle
// of the record the world keeps for them, and register with the world of their scene while enabled.
#include <array>
#include <cstdint>

#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"

namespace rb {

namespace {

// Bit b of entry a is set while layers a and b ignore each other; IgnoreLayerCollision writes both
// directions, so the table stays symmetric.
std::array<std::uint32_t, Physics::kLayerCount> ignoredLayers{};
std::uint64_t layerGeneration = 0;

// Guards both the array index and the shift by a layer number, which must stay below 32.
bool ValidLayer(int layer) { return layer >= 0 && layer < Physics::kLayerCount; }

PhysicsWorld* WorldOf(const Component& c) { return PhysicsWorld::Find(c.gameObject().scene()); }

// The woken Bullet body a force or torque goes to, after the world has taken in what changed;
// none for a kinematic body or one the world does not hold.
btRigidBody* AwakeToPush(Rigidbody& r) {
  // A body without a record is turned away before Prepare, so a push on it is dropped, not kept
  // for later as a velocity is.
  if (!PhysicsWorld::RecordOf(r) || r.isKinematic) return nullptr;
  if (PhysicsWorld* w = WorldOf(r)) w->Prepare();
  PhysicsBody* body = PhysicsWorld::RecordOf(r);  // found again: the world may have rebuilt
  if (!body) return nullptr;
  btRigidBody* b = body->rigid();
  // A sleeping body is not integrated, so without this the push would have no effect until
  // something else woke it.
  b->activate(true);
  return b;
}

}  // namespace

// Rises with every accepted IgnoreLayerCollision call, even one that changes no bit, so a
// differing saved value means the matrix may have changed.
std::uint64_t LayerMatrixGeneration() { return layerGeneration; }

// ---------------------------------------------------------------------------------------------
// Rigidbody

void Rigidbody::OnEnable() {
  if (PhysicsWorld* w = WorldOf(*this)) w->Register(this);
}

void Rigidbody::OnDisable() {
  if (PhysicsWorld* w = WorldOf(*this)) w->Unregister(this);
}

Vector3 Rigidbody::velocity() const {
  const PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  // Without a record the answer is the velocity waiting to be applied, so a value just set reads
  // back.
  return body ? FromBt(body->rigid()->getLinearVelocity()) : pendingVelocity_;
}

void Rigidbody::SetVelocity(Vector3 v) {
  PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  if (!body) {
    pendingVelocity_ = v;
    // One flag covers both the linear and the angular pending velocity.
    hasPendingVelocity_ = true;
    return;
  }
  // Once a record exists, a kinematic body ignores velocities set on it.
  if (isKinematic) return;
  body->rigid()->setLinearVelocity(ToBt(v));
  body->rigid()->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
  const PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  return body ? FromBt(body->rigid()->getAngularVelocity()) : pendingAngularVelocity_;
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
  PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  if (!body) {
    pendingAngularVelocity_ = w;
    hasPendingVelocity_ = true;
    return;
  }
  if (isKinematic) return;
  body->rigid()->setAngularVelocity(ToBt(w));
  body->rigid()->activate(true);
}

Vector3 Rigidbody::position() const { return transform().position(); }

Quaternion Rigidbody::rotation() const { return transform().rotation(); }

// The mass centre need not be the Transform's origin: comFrame holds its place relative to the
// Transform. Without a record the origin stands in for it.
Vector3 Rigidbody::worldCenterOfMass() const {
  const Transform& t = transform();
  const PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  if (!body) return t.position();
  // From the Transform, which may have moved since the last step.
  return FromBt((ToBt(t.position(), t.rotation()) * body->comFrame).getOrigin());
}

// Moves the Transform at once and leaves the Bullet body alone here.
void Rigidbody::MovePosition(Vector3 p) { transform().SetPosition(p); }

void Rigidbody::MoveRotation(Quaternion q) { transform().SetRotation(q); }

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
  btRigidBody* b = AwakeToPush(*this);
  if (!b) return;
  const btVector3 f = ToBt(force);
  switch (mode) {
    case ForceMode::Force:
      b->applyCentralForce(f);
      break;
    case ForceMode::Acceleration:
      // Bullet takes a force, and dividing by the inverse mass makes one: an acceleration of 3 on
      // a body of mass 2 (inverse 0.5) becomes a force of 6.
      b->applyCentralForce(f / b->getInvMass());
      break;
    case ForceMode::Impulse:
      b->applyCentralImpulse(f);
      break;
    case ForceMode::VelocityChange:
      // setLinearVelocity does not apply the linear factor itself, so it is multiplied in here to
      // keep locked axes still.
      b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor());
      break;
  }
}

// Turns the force from the body's own axes to world axes; the rotation leaves its length as it
// was.
void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) { AddForce(transform().rotation() * force, mode); }

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
  btRigidBody* b = AwakeToPush(*this);
  if (!b) return;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force:
      b->applyTorque(t);
      break;
    case ForceMode::Impulse:
      b->applyTorqueImpulse(t);
      break;
    // These two ignore the inertia by definition: they are changes of spin.
    case ForceMode::Acceleration:
      // Bullet has no call for an angular acceleration, so one step's worth is added to the spin
      // directly: 10 with a step of 0.02 adds 0.2. The angular factor keeps locked axes from
      // turning.
      b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor() * Time::fixedDeltaTime);
      break;
    case ForceMode::VelocityChange:
      b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
      break;
  }
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 worldPoint, ForceMode mode) {
  btRigidBody* b = AwakeToPush(*this);
  if (!b) return;
  // Bullet wants the lever arm from the mass centre in world axes. It is taken after AwakeToPush,
  // since a rebuild there may give the record another comFrame.
  const btVector3 rel = ToBt(worldPoint - worldCenterOfMass());
  const btVector3 f = ToBt(force);
  // The mass, or 0 for a body of infinite mass, so that the two modes scaled by it push with
  // nothing instead of dividing by zero.
  const btScalar m = b->getInvMass() > 0 ? 1 / b->getInvMass() : 0;
  switch (mode) {
    case ForceMode::Force:
      b->applyForce(f, rel);
      break;
    case ForceMode::Acceleration:
      b->applyForce(f * m, rel);
      break;
    case ForceMode::Impulse:
      b->applyImpulse(f, rel);
      break;
    case ForceMode::VelocityChange:
      // The mass cancels in the linear part, so the centre gains exactly `force` in speed on
      // unlocked axes; the spin gained still depends on mass and inertia.
      b->applyImpulse(f * m, rel);
      break;
  }
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
  const PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  if (!body) return pendingVelocity_;
  // Despite Bullet's name for it, the argument is an offset from the mass centre in world axes;
  // the result is the linear velocity plus spin cross offset.
  return FromBt(body->rigid()->getVelocityInLocalPoint(ToBt(worldPoint - worldCenterOfMass())));
}

bool Rigidbody::IsSleeping() const {
  const PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  // A body without a record counts as awake.
  return body && body->rigid()->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
  PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  if (body && !isKinematic) body->rigid()->activate(true);
}

void Rigidbody::Sleep() {
  PhysicsBody* body = PhysicsWorld::RecordOf(*this);
  if (!body || isKinematic) return;
  btRigidBody* b = body->rigid();
  // The velocities are cleared first, or the body would carry on with its old motion when next
  // woken.
  b->setLinearVelocity(btVector3(0, 0, 0));
  b->setAngularVelocity(btVector3(0, 0, 0));
  // Bullet ignores this change for a body whose deactivation is disabled.
  b->setActivationState(ISLAND_SLEEPING);
}

// ---------------------------------------------------------------------------------------------
// Colliders and joints

Rigidbody* Collider::attachedRigidbody() const {
  // Starts at the collider's own object and climbs, so the nearest active body wins. One that is
  // disabled is passed over and the search goes on to its ancestors.
  for (Transform* t = &transform(); t; t = t->parent())
    if (auto* r = t->gameObject().GetComponent<Rigidbody>())
      if (r->isActiveAndEnabled()) return r;
  return nullptr;
}

void Collider::OnEnable() {
  if (PhysicsWorld* w = WorldOf(*this)) w->Register(this);
}

void Collider::OnDisable() {
  if (PhysicsWorld* w = WorldOf(*this)) w->Unregister(this);
}

void Joint::OnEnable() {
  if (PhysicsWorld* w = WorldOf(*this)) w->Register(this);
}

void Joint::OnDisable() {
  if (PhysicsWorld* w = WorldOf(*this)) w->Unregister(this);
}

float HingeJoint::angle() const {
  PhysicsWorld* w = WorldOf(*this);
  // Reads 0 while the scene has no physics world.
  return w ? w->HingeAngle(*this) : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Queries and filters

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
  // Asked first, so that Scene::Current is not called when there is no scene; the ray then simply
  // hits nothing.
  if (!Scene::HasCurrent()) return false;
  PhysicsWorld* w = PhysicsWorld::Find(Scene::Current());
  return w && w->Raycast(origin, direction, hit, maxDistance, layerMask);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask) {
  RaycastHit hit;
  return Raycast(origin, direction, hit, maxDistance, layerMask);
}

void Physics::IgnoreLayerCollision(int layerA, int layerB, bool ignore) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) {
    Log::Error("IgnoreLayerCollision: layers must be between 0 and 31.");
    return;
  }
  // Layers 3 and 8 set bit 8 of entry 3 and bit 3 of entry 8. For a layer paired with itself both
  // rounds write the same bit, which does no harm.
  for (auto [a, b] : {std::pair{layerA, layerB}, std::pair{layerB, layerA}}) {
    const std::uint32_t bit = 1u << b;
    ignoredLayers[static_cast<std::size_t>(a)] = ignore ? (ignoredLayers[static_cast<std::size_t>(a)] | bit)
                                                        : (ignoredLayers[static_cast<std::size_t>(a)] & ~bit);
  }
  // Reached only by valid calls, so a rejected one leaves the generation as it was.
  ++layerGeneration;
}

bool Physics::GetIgnoreLayerCollision(int layerA, int layerB) {
  if (!ValidLayer(layerA) || !ValidLayer(layerB)) return false;
  // One direction is enough because the table is symmetric.
  return (ignoredLayers[static_cast<std::size_t>(layerA)] >> layerB) & 1u;
}

void Physics::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b) return;
  // The world is looked up from the first collider's scene only; without one the request is
  // dropped.
  if (PhysicsWorld* w = WorldOf(*a)) w->IgnoreCollision(a, b, ignore);
}

}  // namespace rb
