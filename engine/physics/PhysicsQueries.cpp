// Ray casts against the world as the components see it now.
#include "engine/physics/PhysicsWorldImpl.h"

namespace rb {

namespace {

constexpr float kMaxRayDistance = 1e5f;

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
    if (!c || !(layerMask & (1 << std::clamp(c->gameObject().layer, 0, Physics::kLayerCount - 1))))
      return m_closestHitFraction;
    hitCollider = c;
    return ClosestRayResultCallback::addSingleResult(result, normalInWorldSpace);
  }
};

bool PhysicsWorld::Impl::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
  SyncStructure();
  SyncPoses();
  world.updateAabbs();
  const Vector3 dir = direction.Normalized();
  if (dir.SqrMagnitude() < 0.5f || !(maxDistance > 0.0f)) return false;
  const float distance = std::min(maxDistance, kMaxRayDistance);
  const btVector3 from = ToBt(origin), to = ToBt(origin + dir * distance);
  RayCallback cb(from, to, layerMask);
  world.rayTest(from, to, cb);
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
