/*
 * Manages the life of a scene's physics world and passes the public calls on to Impl, which does
 * the simulating. Attach enters the scene and world in a shared list and hooks Step into the frame
 * loop; Find searches that list, which is how a static call such as RecordOf gets from a component
 * to its world. Destruction undoes both links before the Bullet objects go.
 */
#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorldImpl.h"

namespace rb {

namespace {

// Holds plain pointers and owns neither side: an entry lasts from Attach until that world's
// destructor erases it.
std::vector<std::pair<const Scene*, PhysicsWorld*>>& Registry() {
  static std::vector<std::pair<const Scene*, PhysicsWorld*>> worlds;
  return worlds;
}

}  // namespace

// The cache grows only when a pair is added to a full one; filling it with pairs of stand-in
// proxies and taking them out again leaves it empty at that size. A cache's pairs keep their
// order whatever its size, so this changes nothing the step computes.
// Fights have used up to about 100 bodies, 130 contact points and 400 joint rows in one step:
// room for some more of each.
RbSolver::RbSolver() {
  // reserve raises capacity and leaves the size at 0, so a step needing more than this still works
  // but allocates.
  constexpr int kBodies = 128, kContacts = 256, kJointRows = 512;
  m_tmpSolverBodyPool.reserve(kBodies);
  m_tmpSolverContactConstraintPool.reserve(kContacts);
  m_tmpSolverContactFrictionConstraintPool.reserve(kContacts);
  m_tmpSolverNonContactConstraintPool.reserve(kJointRows);
  m_orderTmpConstraintPool.reserve(kContacts);
  m_orderFrictionConstraintPool.reserve(kContacts);
  m_orderNonContactConstraintPool.reserve(kJointRows);
  m_tmpConstraintSizesPool.reserve(kBodies);
}

void PhysicsWorld::Impl::ReservePairs() {
  constexpr int kPairs = 1024;
  btOverlappingPairCache& cache = *world.getPairCache();
  // 48 proxies can form 48 * 47 / 2 = 1128 different pairs, just enough to reach 1024. They live
  // on the stack, so no pair may stay in the cache after the return.
  std::array<btBroadphaseProxy, 48> stand;
  for (std::size_t i = 0; i < stand.size(); ++i) {
    // The cache tells pairs apart by these ids, so each proxy needs its own.
    stand[i].m_uniqueId = static_cast<int>(i) + 1;
    // Both must match for a pair to be accepted. The constructor installs Impl's own filter only
    // after this has run, so it never sees these proxies, which have no body behind them.
    stand[i].m_collisionFilterGroup = stand[i].m_collisionFilterMask = btBroadphaseProxy::AllFilter;
  }
  int added = 0;
  for (std::size_t i = 0; i < stand.size() && added < kPairs; ++i)
    for (std::size_t k = i + 1; k < stand.size() && added < kPairs; ++k, ++added)
      cache.addOverlappingPair(&stand[i], &stand[k]);
  // Goes through all 1128 combinations; removing one of the 104 that were not added does nothing.
  for (std::size_t i = 0; i < stand.size(); ++i)
    for (std::size_t k = i + 1; k < stand.size(); ++k) cache.removeOverlappingPair(&stand[i], &stand[k], &dispatcher);
}

// Constraints go first because they refer to the bodies. Handles are emptied along the way, so
// components that outlive the world find no record.
PhysicsWorld::Impl::~Impl() {
  for (auto& j : joints) {
    DestroyConstraint(*j);
    SetJoint(*j->joint, nullptr);
  }
  for (auto& e : colliders) {
    SetBody(*e.collider, nullptr);
    RegisteredOf(*e.collider) = false;
    // A collider without a body of its own has nothing to remove here; Rigidbody records follow in
    // the last loop.
    if (e.own) RemoveFromWorld(*e.own);
  }
  for (auto& r : rigids) {
    SetBody(*r->rigidbody, nullptr);
    RemoveFromWorld(*r);
  }
}

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(this)) {}

PhysicsWorld::~PhysicsWorld() {
  // The step callback captures this world, so the loop must drop it.
  if (impl_->loop) impl_->loop->SetPhysicsStep({});
  auto& worlds = Registry();
  worlds.erase(std::remove_if(worlds.begin(), worlds.end(), [this](const auto& w) { return w.second == this; }),
               worlds.end());
}

void PhysicsWorld::Attach(FrameLoop& loop) {
  assert(!impl_->loop && "a physics world attaches to one loop");
  impl_->loop = &loop;
  Scene& scene = loop.scene();
  Registry().push_back({&scene, this});
  loop.SetPhysicsStep([this](float dt) { Step(dt); });
  // Components enabled before the world existed join now.
  const std::vector<Component*> existing = scene.impl().components;
  // Walks a copy, so a change to the scene's list during Register cannot upset the loop.
  for (Component* c : existing) {
    if (!c || !c->alive() || !c->isActiveAndEnabled()) continue;
    if (auto* r = dynamic_cast<Rigidbody*>(c)) Register(r);
    if (auto* col = dynamic_cast<Collider*>(c)) Register(col);
    if (auto* j = dynamic_cast<Joint*>(c)) Register(j);
  }
}

PhysicsWorld* PhysicsWorld::Find(const Scene& scene) {
  for (auto& [s, w] : Registry())
    if (s == &scene) return w;
  return nullptr;
}

void PhysicsWorld::Step(float dt) { impl_->Step(dt); }

std::size_t PhysicsWorld::bodyCount() const { return static_cast<std::size_t>(impl_->world.getNumCollisionObjects()); }
std::size_t PhysicsWorld::jointCount() const { return static_cast<std::size_t>(impl_->world.getNumConstraints()); }

void PhysicsWorld::Register(Rigidbody* body) { impl_->Register(body); }
void PhysicsWorld::Unregister(Rigidbody* body) { impl_->Unregister(body); }
void PhysicsWorld::Register(Collider* collider) { impl_->Register(collider); }
void PhysicsWorld::Unregister(Collider* collider) { impl_->Unregister(collider); }
void PhysicsWorld::Register(Joint* joint) { impl_->Register(joint); }
void PhysicsWorld::Unregister(Joint* joint) { impl_->Unregister(joint); }

void PhysicsWorld::Prepare() {
  if (impl_->structureDirty) impl_->SyncStructure();
}

void PhysicsWorld::IgnoreCollision(Collider* a, Collider* b, bool ignore) {
  if (!a || !b || a == b) return;
  const auto key = Impl::Key(a, b);
  // Returns when the set already says what was asked, sparing a needless re-add. The key is
  // ordered, so ids 7 and 3 give {3, 7} whichever comes first.
  if (ignore ? !impl_->ignoredPairs.insert(key).second : impl_->ignoredPairs.erase(key) == 0) return;
  // Existing pairs are dropped or found again by putting the two bodies back.
  for (Collider* c : {a, b})
    if (PhysicsBody* r = impl_->BodyOf(*c)) r->readd = true;
  // Prepare does nothing unless this is set.
  impl_->structureDirty = true;
}

void PhysicsWorld::ApplyPendingVelocity(Rigidbody& r) {
  PhysicsBody* record = impl_->BodyOf(r);
  // Without a record the velocity stays pending, flag included, for a later call.
  if (!r.hasPendingVelocity_ || !record) return;
  btRigidBody* body = record->rigid();
  body->setLinearVelocity(ToBt(r.pendingVelocity_));
  body->setAngularVelocity(ToBt(r.pendingAngularVelocity_));
  r.hasPendingVelocity_ = false;
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
  return impl_->Raycast(origin, direction, hit, maxDistance, layerMask);
}

float PhysicsWorld::HingeAngle(const HingeJoint& joint) const {
  PhysicsJoint* pj = impl_->JointOf(joint);
  if (!pj || !pj->constraint) return 0.0f;
  // Bullet caches the angles, so they are recomputed from where the bodies are now.
  pj->constraint->calculateTransforms();
  // Bullet's radians become degrees with the sign turned: 0.5 gives about -28.6.
  return -static_cast<float>(pj->constraint->getAngle(0)) * Mathf::Rad2Deg;
}

PhysicsBody* PhysicsWorld::RecordOf(const Rigidbody& body) {
  if (!body.body_) return nullptr;
  PhysicsWorld* w = Find(body.gameObject().scene());
  // The handle is looked up in the world's table, so a stale one gives null rather than a dangling
  // pointer.
  return w ? w->impl_->BodyOf(body) : nullptr;
}

}  // namespace rb
