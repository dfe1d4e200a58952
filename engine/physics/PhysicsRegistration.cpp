// Components joining and leaving the world, and their records entering and leaving Bullet's.
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include <cassert>
#include <iterator>
#include <memory>

#include "engine/physics/PhysicsWorldImpl.h"

namespace rb {

void PhysicsWorld::Impl::AddToWorld(PhysicsBody& r) {
  if (r.inWorld) return;
  const int group = btBroadphaseProxy::DefaultFilter, mask = btBroadphaseProxy::AllFilter;
  if (btRigidBody* body = r.rigid()) {
    world.addRigidBody(body, group, mask);
    // Bullet puts zero-mass bodies to sleep on entry; moving ones must stay awake.
    if (r.kind == PhysicsBody::Kind::Rigid && r.rigidbody->isKinematic)
      body->forceActivationState(DISABLE_DEACTIVATION);
  } else {
    world.addCollisionObject(r.co.get(), group, mask);
  }
  r.inWorld = true;
  r.readd = false;
}

void PhysicsWorld::Impl::RemoveFromWorld(PhysicsBody& r) {
  if (!r.inWorld) return;
  if (btRigidBody* body = r.rigid())
    world.removeRigidBody(body);
  else
    world.removeCollisionObject(r.co.get());
  r.inWorld = false;
}

void PhysicsWorld::Impl::Readd(PhysicsBody& r) {
  RemoveFromWorld(r);
  AddToWorld(r);
}

// Every record has room for a few colliders: a knock-out makes a part's trigger solid, and the
// record that takes it in, whichever one it is, then needs no more.
std::unique_ptr<PhysicsBody> PhysicsWorld::Impl::NewRecord(PhysicsBody::Kind kind) {
  constexpr std::size_t kCollidersPerRecord = 4;
  auto r = std::make_unique<PhysicsBody>();
  r->kind = kind;
  r->colliders.reserve(kCollidersPerRecord);
  r->keys.reserve(kCollidersPerRecord);
  r->childShapes.reserve(kCollidersPerRecord);
  r->shape = std::make_unique<btCompoundShape>(false);
  if (kind == PhysicsBody::Kind::Trigger)
    r->co = std::make_unique<btCollisionObject>();
  else
    r->co = std::make_unique<btRigidBody>(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, r->shape.get()));
  return r;
}

// Room made when the world is set up. A fight's steps switch colliders between trigger and
// solid (a knock-out), enable reaction joints and bring in the odd new body; with records made
// ahead and lists with room for several fighters, none of that allocates, the first fight's
// steps included. A world that grows past this keeps what it grew to: the next fights reuse it.
void PhysicsWorld::Impl::ReserveRecords() {
  constexpr std::size_t kBodies = 256, kJoints = 128, kSpareRecords = 64;
  // A fighter pair is built with some thirty joints before its fight; a reaction joint comes
  // on in the middle of it.
  constexpr std::size_t kSpareJoints = 48;
  rigids.reserve(kBodies);
  colliders.reserve(2 * kBodies);
  joints.reserve(kJoints);
  bodyIds.Reserve(3 * kBodies);
  jointIds.Reserve(kJoints);
  spareJoints.reserve(kJoints);
  spareShapes.reserve(2 * kBodies);
  // Every body and static collider may move in one step (a new arena placed, a fighter pair
  // carried at once).
  poseOrder.reserve(3 * kBodies);
  writeOrder.reserve(kBodies);
  for (auto& spare : spareBodies) spare.reserve(kBodies);
  for (std::size_t k = 0; k < spareBodies.size(); ++k)
    for (std::size_t i = 0; i < kSpareRecords; ++i)
      spareBodies[k].push_back(NewRecord(static_cast<PhysicsBody::Kind>(k)));
  for (std::size_t i = 0; i < kSpareJoints; ++i) spareJoints.push_back(std::make_unique<PhysicsJoint>());
  // Bullet's small blocks: tree nodes and proxies of bodies entering the world (two or three
  // per body: the three-opponent ninja arena holds some 190 at once), the child lists of the
  // algorithm a new pair with a compound body gets. With this many waiting, no fight's steps
  // find the lists empty.
  constexpr std::size_t kBlockSizes[] = {64, 128, 192};
  constexpr std::size_t kBlocksEach[] = {128, 512, 128};
  for (std::size_t i = 0; i < std::size(kBlockSizes); ++i) BulletBlockPool::Reserve(kBlockSizes[i], kBlocksEach[i]);
  // The islands' and the solver's lists of bodies, manifolds and constraints (half a dozen of
  // them) grow by doubling to the largest island a fight makes, a clinch joining both fighters:
  // blocks of every size they pass through wait for that growth, some 470 KB in all.
  for (std::size_t bytes = 256; bytes <= 4096; bytes += 64) BulletBlockPool::Reserve(bytes, bytes <= 2048 ? 8 : 2);
  // The islands' union of bodies, sized anew every step to the bodies in the world.
  world.getSimulationIslandManager()->getUnionFind().allocate(static_cast<int>(kBodies));
}

std::unique_ptr<PhysicsBody> PhysicsWorld::Impl::MakeRecord(PhysicsBody::Kind kind, GameObject* object) {
  std::vector<std::unique_ptr<PhysicsBody>>& spare = spareBodies[static_cast<std::size_t>(kind)];
  std::unique_ptr<PhysicsBody> r;
  if (spare.empty()) {
    r = NewRecord(kind);
  } else {
    // A record of a body gone: its shape and Bullet object are made anew where they were.
    r = std::move(spare.back());
    spare.pop_back();
    btCompoundShape* shape = r->shape.get();
    std::destroy_at(shape);
    ::new (static_cast<void*>(shape)) btCompoundShape(false);
    if (kind == PhysicsBody::Kind::Trigger) {
      btCollisionObject* co = r->co.get();
      std::destroy_at(co);
      ::new (static_cast<void*>(co)) btCollisionObject();
    } else {
      auto* body = static_cast<btRigidBody*>(r->co.get());
      std::destroy_at(body);
      ::new (static_cast<void*>(body)) btRigidBody(btRigidBody::btRigidBodyConstructionInfo(0, nullptr, shape));
    }
  }
  r->kind = kind;
  r->object = object;
  if (kind == PhysicsBody::Kind::Trigger) r->co->setCollisionShape(r->shape.get());
  r->co->setUserPointer(r.get());
  r->ids = &bodyIds;
  r->id = bodyIds.Add(r.get());
  return r;
}

// A record whose body is gone waits, out of the world and made anew but for its Bullet object,
// shapes and lists (kept for their storage), for the next body of its kind.
void PhysicsWorld::Impl::Retire(std::unique_ptr<PhysicsBody> r) {
  if (!r) return;
  RemoveFromWorld(*r);
  const PhysicsBody::Kind kind = r->kind;
  std::unique_ptr<btCollisionObject> co = std::move(r->co);
  std::unique_ptr<btCompoundShape> shape = std::move(r->shape);
  // Its children wait for any body's rebuild (its compound, still naming them, is made anew
  // before it is used again).
  for (auto& child : r->childShapes) spareShapes.push_back(std::move(child));
  std::vector<std::unique_ptr<btCollisionShape>> children = std::move(r->childShapes);
  children.clear();
  std::vector<Collider*> colliders = std::move(r->colliders);
  std::vector<ColliderShapeKey> keys = std::move(r->keys);
  colliders.clear();
  keys.clear();
  std::destroy_at(r.get());
  std::construct_at(r.get());
  r->kind = kind;
  r->co = std::move(co);
  r->shape = std::move(shape);
  r->childShapes = std::move(children);
  r->colliders = std::move(colliders);
  r->keys = std::move(keys);
  spareBodies[static_cast<std::size_t>(kind)].push_back(std::move(r));
}

void PhysicsWorld::Impl::Register(Rigidbody* rbc) {
  if (BodyOf(*rbc)) return;
  auto r = MakeRecord(PhysicsBody::Kind::Rigid, &rbc->gameObject());
  r->rigidbody = rbc;
  SetBody(*rbc, r.get());
  rigids.push_back(std::move(r));
  owner->ApplyPendingVelocity(*rbc);
  ++rigidRegistrations;
  structureDirty = true;
}

void PhysicsWorld::Impl::Unregister(Rigidbody* rbc) {
  PhysicsBody* r = BodyOf(*rbc);
  if (!r) return;
  for (auto& j : joints)
    if (j->bodyA == r || j->bodyB == r) DestroyConstraint(*j);
  for (auto& e : colliders) {
    if (e.home == r) {
      e.home = nullptr;
      SetBody(*e.collider, nullptr);
    }
    if (e.own && e.own->rigidbody == rbc) {
      e.own->rigidbody = nullptr;
      e.own->dirty = true;
    }
  }
  RemoveFromWorld(*r);
  SetBody(*rbc, nullptr);
  ++rigidRegistrations;
  auto it = std::find_if(rigids.begin(), rigids.end(), [r](const auto& p) { return p.get() == r; });
  std::unique_ptr<PhysicsBody> gone = std::move(*it);
  rigids.erase(it);
  Retire(std::move(gone));
  structureDirty = true;
}

void PhysicsWorld::Impl::Register(Collider* c) {
  if (RegisteredOf(*c)) return;
  RegisteredOf(*c) = true;
  colliders.push_back({c, nullptr, nullptr});
  structureDirty = true;
}

void PhysicsWorld::Impl::Unregister(Collider* c) {
  if (!RegisteredOf(*c)) return;
  auto it = std::find_if(colliders.begin(), colliders.end(), [c](const ColliderEntry& e) { return e.collider == c; });
  assert(it != colliders.end());
  Detach(*it);
  if (it->own) RemoveFromWorld(*it->own);
  std::unique_ptr<PhysicsBody> own = std::move(it->own);
  colliders.erase(it);
  Retire(std::move(own));
  RegisteredOf(*c) = false;
  // Ignored pairs do not outlive the collider, as in the engines players know.
  for (auto p = ignoredPairs.begin(); p != ignoredPairs.end();)
    p = (p->first == c->instanceId() || p->second == c->instanceId()) ? ignoredPairs.erase(p) : std::next(p);
  structureDirty = true;
}

void PhysicsWorld::Impl::Register(Joint* j) {
  if (JointOf(*j)) return;
  std::unique_ptr<PhysicsJoint> r;
  if (spareJoints.empty()) {
    r = std::make_unique<PhysicsJoint>();
  } else {
    r = std::move(spareJoints.back());
    spareJoints.pop_back();
  }
  r->joint = j;
  r->ids = &jointIds;
  r->id = jointIds.Add(r.get());
  SetJoint(*j, r.get());
  joints.push_back(std::move(r));
  structureDirty = true;
}

void PhysicsWorld::Impl::Unregister(Joint* j) {
  PhysicsJoint* r = JointOf(*j);
  if (!r) return;
  DestroyConstraint(*r);
  SetJoint(*j, nullptr);
  auto it = std::find_if(joints.begin(), joints.end(), [r](const auto& p) { return p.get() == r; });
  std::unique_ptr<PhysicsJoint> spare = std::move(*it);
  joints.erase(it);
  // A joint switched off and on again (a hit's reaction pose) takes a record up again: made
  // anew in place, it keeps only its storage, the constraint's included.
  std::destroy_at(spare.get());
  std::construct_at(spare.get());
  spareJoints.push_back(std::move(spare));
}

// Takes the collider out of the body it is part of; the body is rebuilt before it is used.
void PhysicsWorld::Impl::Detach(ColliderEntry& e) {
  if (e.home) {
    for (auto& slot : e.home->colliders)
      if (slot == e.collider) slot = nullptr;
    e.home->dirty = true;
  }
  e.home = nullptr;
  SetBody(*e.collider, nullptr);
}

}  // namespace rb
