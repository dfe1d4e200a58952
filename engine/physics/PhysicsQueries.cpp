// Ray casts against the world as the components see it now.
#include <algorithm>
#include <cmath>

#include "engine/physics/PhysicsWorldImpl.h"

namespace rb {

namespace {

constexpr float kMaxRayDistance = 1e5f;

bool InMask(const Collider* c, int layerMask) {
  return c && (static_cast<std::uint32_t>(layerMask) & LayerBit(c->gameObject().layer));
}

// Whether the segment passes within `radius` of `center`, with room for the rounding of a long
// segment: a body is passed over only when it is surely out of reach.
bool Near(const btVector3& from, const btVector3& to, const btVector3& center, btScalar radius) {
  const btVector3 d = to - from;
  const btScalar length2 = d.length2();
  const btScalar t = length2 > 0 ? std::clamp((center - from).dot(d) / length2, btScalar(0), btScalar(1)) : 0;
  const btScalar room = radius + 1e-5f * std::sqrt(length2);
  return (from + d * t - center).length2() <= room * room;
}

}  // namespace

struct PhysicsWorld::Impl::RayCallback final : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to, int mask)
      : ClosestRayResultCallback(from, to), layerMask(mask) {}
  int layerMask;
  Collider* hitCollider = nullptr;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (!ClosestRayResultCallback::needsCollision(proxy)) return false;
    const PhysicsBody* r = RecordOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return r && (Physics::queriesHitTriggers || r->kind != PhysicsBody::Kind::Trigger);
  }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& result, bool normalInWorldSpace) override {
    const PhysicsBody* r = RecordOf(result.m_collisionObject);
    const int index = result.m_localShapeInfo ? result.m_localShapeInfo->m_triangleIndex : 0;
    Collider* c = ColliderAt(r, index);
    // Layers belong to each collider's own object.
    if (!InMask(c, layerMask)) return m_closestHitFraction;
    hitCollider = c;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }
};

// Each object is tested where it stands now, its box taken from that pose, without the
// broadphase: its boxes still cover last step's sweeps (not the poses the solver ended at, nor
// the moves made since), and bringing them up to date would reorder what the next step finds,
// so a query would change the simulation. A kinematic body that travels during the next step
// is tested where its Transform put it. A few dozen objects cost less than that update.
bool PhysicsWorld::Impl::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
  SyncStructure();
  SyncPoses();
  const Vector3 dir = direction.Normalized();
  if (dir.SqrMagnitude() < 0.5f || !(maxDistance > 0.0f)) return false;
  const float distance = std::min(maxDistance, kMaxRayDistance);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
  RayCallback cb(from, to, layerMask);
  const btTransform rayFrom(btQuaternion::getIdentity(), from), rayTo(btQuaternion::getIdentity(), to);
  const btCollisionObjectArray& objects = world.getCollisionObjectArray();
  for (int i = 0; i < objects.size() && cb.m_closestHitFraction > 0; ++i) {
    btCollisionObject* co = objects[i];
    const PhysicsBody* r = RecordOf(co);
    // A body none of whose colliders the mask takes could only give hits the callback refuses.
    if (!r || !(r->colliderLayers & static_cast<std::uint32_t>(layerMask))) continue;
    const btTransform& pose = r->travelling ? r->travelTarget : co->getWorldTransform();
    if (!Near(from, to, pose * r->boundCenter, r->boundRadius)) continue;
    if (!co->getBroadphaseHandle() || !cb.needsCollision(co->getBroadphaseHandle())) continue;
    btVector3 lo, hi, normal;
    co->getCollisionShape()->getAabb(pose, lo, hi);
    btScalar enter = cb.m_closestHitFraction;
    if (!btRayAabb(from, to, lo, hi, enter, normal)) continue;
    btCollisionWorld::rayTestSingle(rayFrom, rayTo, co, co->getCollisionShape(), pose, cb);
  }
  if (!cb.hasHit() || !cb.hitCollider) return false;
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld).Normalized();
  hit.distance = static_cast<float>(cb.m_closestHitFraction) * distance;
  hit.collider = cb.hitCollider;
  const PhysicsBody* r = RecordOf(cb.m_collisionObject);
  hit.rigidbody = r ? r->rigidbody : nullptr;
  hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &hit.collider->transform();
  return true;
}

}  // namespace rb
