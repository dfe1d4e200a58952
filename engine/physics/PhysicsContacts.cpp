// Which pairs Bullet may test, and the contacts that began this step, read after the step and
// told to both parties in a stable order.
#include <cmath>

#include "engine/physics/PhysicsWorldImpl.h"

namespace rb {

namespace {

// A pair starts touching once its closest points are this near; it stays touching while Bullet
// keeps any point for it, so resting contacts that hover around zero report one start only.
constexpr float kTouchDistance = 0.01f;

// A looking-ahead pair stays touching while this near, as Bullet keeps an ordinary pair's
// points only a few millimetres apart.
constexpr float kStayDistance = 0.02f;

}  // namespace

float RbDispatcher::PairLookahead(const btCollisionObject* a, const btCollisionObject* b) {
  const auto* ra = a ? static_cast<const PhysicsBody*>(a->getUserPointer()) : nullptr;
  const auto* rb = b ? static_cast<const PhysicsBody*>(b->getUserPointer()) : nullptr;
  // Called only inside a step, after the structure pass: the records' copies are current.
  if (!ra || !rb || !ra->builtDynamic() || !rb->builtDynamic()) return 0.0f;
  return std::max(0.0f, std::min(ra->lookahead, rb->lookahead));
}

btPersistentManifold* RbDispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
  btPersistentManifold* m = btCollisionDispatcher::getNewManifold(b0, b1);
  const float ahead = PairLookahead(b0, b1);
  if (ahead > m->getContactBreakingThreshold()) m->setContactBreakingThreshold(ahead);
  return m;
}

void RbDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                const btDispatcherInfo& info) {
  auto* a = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* b = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  const float ahead = PairLookahead(a, b);
  if (ahead <= 0.0f || info.m_dispatchFunc != btDispatcherInfo::DISPATCH_DISCRETE) {
    defaultNearCallback(pair, dispatcher, info);
    return;
  }
  if (!dispatcher.needsCollision(a, b)) return;
  btCollisionObjectWrapper wrapA(nullptr, a->getCollisionShape(), a, a->getWorldTransform(), -1, -1);
  btCollisionObjectWrapper wrapB(nullptr, b->getCollisionShape(), b, b->getWorldTransform(), -1, -1);
  if (!pair.m_algorithm)
    pair.m_algorithm = dispatcher.findAlgorithm(&wrapA, &wrapB, nullptr, BT_CONTACT_POINT_ALGORITHMS);
  if (!pair.m_algorithm) return;
  btManifoldResult result(&wrapA, &wrapB);
  result.m_closestPointDistanceThreshold = ahead;
  pair.m_algorithm->processCollision(&wrapA, &wrapB, info, &result);
}

// Called by Bullet while it looks for new pairs: reads our data, changes nothing.
bool PhysicsWorld::Impl::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  const PhysicsBody* a = RecordOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
  const PhysicsBody* b = RecordOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
  if (!a || !b || a == b) return false;
  if (Physics::GetIgnoreLayerCollision(a->layer, b->layer)) return false;
  const bool aTrigger = a->kind == PhysicsBody::Kind::Trigger, bTrigger = b->kind == PhysicsBody::Kind::Trigger;
  if (aTrigger || bTrigger) {
    // A trigger needs a body on one side, and never reports its own body.
    if (!a->hasRigidbody() && !b->hasRigidbody()) return false;
    if (a->rigidbody && a->rigidbody == b->rigidbody) return false;
  } else if (!a->isDynamic() && !b->isDynamic()) {
    return false;
  }
  if (!ignoredPairs.empty())
    for (const Collider* ca : a->colliders)
      for (const Collider* cb : b->colliders)
        if (ca && cb && ignoredPairs.count(Key(ca, cb))) return false;
  return true;
}

Collider* PhysicsWorld::Impl::ColliderAt(const PhysicsBody* r, int index) {
  if (!r || r->colliders.empty()) return nullptr;
  if (index < 0 || index >= static_cast<int>(r->colliders.size())) index = r->colliders.size() == 1 ? 0 : -1;
  return index < 0 ? nullptr : r->colliders[static_cast<std::size_t>(index)];
}

PhysicsWorld::Impl::Touch& PhysicsWorld::Impl::FoundTouch(const PairKey& key) {
  auto it = std::lower_bound(foundIndex.begin(), foundIndex.end(), key,
                             [](const std::pair<PairKey, int>& e, const PairKey& k) { return e.first < k; });
  if (it != foundIndex.end() && it->first == key) return found[static_cast<std::size_t>(it->second)];
  foundIndex.insert(it, {key, static_cast<int>(found.size())});
  return found.emplace_back();
}

// The lists of a step's contacts keep the room the busiest step needed. A fight has a few dozen
// touches at a time: room for several times that is made at set-up, so no step grows them.
void PhysicsWorld::Impl::ReserveContacts() {
  constexpr std::size_t kTouches = 256, kBegun = 64, kComponents = 64;
  found.reserve(kTouches);
  foundIndex.reserve(kTouches);
  touching.reserve(kTouches);
  nowTouching.reserve(kTouches);
  began.reserve(kTouches);
  parties.reserve(2 * kBegun);
  targets.reserve(kComponents);
}

void PhysicsWorld::Impl::NotifyContacts() {
  found.clear();
  foundIndex.clear();
  const int manifolds = dispatcher.getNumManifolds();
  for (int m = 0; m < manifolds; ++m) {
    btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
    if (pm->getNumContacts() == 0 || world.IsPredictive(pm)) continue;
    PhysicsBody* r0 = RecordOf(pm->getBody0());
    PhysicsBody* r1 = RecordOf(pm->getBody1());
    const float farthest = RbDispatcher::PairLookahead(pm->getBody0(), pm->getBody1()) > 0.0f ? kStayDistance : 1e30f;
    for (int p = 0; p < pm->getNumContacts(); ++p) {
      const btManifoldPoint& pt = pm->getContactPoint(p);
      Collider* c0 = ColliderAt(r0, pt.m_index0);
      Collider* c1 = ColliderAt(r1, pt.m_index1);
      const float distance = static_cast<float>(pt.getDistance());
      // Points of a pair that looks ahead may still lie far apart: not part of a touch.
      if (!c0 || !c1 || distance > farthest) continue;
      const bool zeroIsLo = c0->instanceId() < c1->instanceId();
      Touch& t = FoundTouch(Key(c0, c1));
      t.lo = zeroIsLo ? c0 : c1;
      t.hi = zeroIsLo ? c1 : c0;
      t.rlo = zeroIsLo ? r0 : r1;
      t.rhi = zeroIsLo ? r1 : r0;
      t.minDistance = std::min(t.minDistance, distance);
      // Bullet's normal points from body 1 toward body 0.
      const Vector3 normal = FromBt(pt.m_normalWorldOnB) * (zeroIsLo ? 1.0f : -1.0f);
      t.impulseOnLo += normal * static_cast<float>(pt.getAppliedImpulse());
      if (t.count < static_cast<int>(t.points.size()))
        t.points[static_cast<std::size_t>(t.count++)] = {FromBt(pt.getPositionWorldOnB()), normal, distance};
    }
  }
  // In key order, so the pairs that began are told in a stable order.
  nowTouching.clear();
  began.clear();
  for (const auto& [key, index] : foundIndex) {
    const Touch& t = found[static_cast<std::size_t>(index)];
    const bool was = std::binary_search(touching.begin(), touching.end(), key);
    if (was || t.minDistance <= kTouchDistance) nowTouching.push_back(key);
    if (!was && t.minDistance <= kTouchDistance) began.push_back(index);
  }
  touching.swap(nowTouching);
  if (began.empty()) return;

  // Every reference is taken before any game code runs, so what a handler destroys reads
  // as absent to the handlers after it.
  auto makeParty = [](Collider* self, PhysicsBody* selfBody, Collider* other, PhysicsBody* otherBody, const Touch& t,
                      bool isLo) {
    Party p;
    p.self = Ref<Collider>(self);
    p.other = Ref<Collider>(other);
    p.trigger = self->isTrigger || other->isTrigger;
    p.receivers[p.receiverCount++] = Ref<GameObject>(&self->gameObject());
    if (selfBody->rigidbody && &selfBody->rigidbody->gameObject() != &self->gameObject())
      p.receivers[p.receiverCount++] = Ref<GameObject>(&selfBody->rigidbody->gameObject());
    Collision& c = p.collision;
    c.collider = Ref<Collider>(other);
    c.rigidbody = Ref<Rigidbody>(otherBody->rigidbody);
    c.gameObject = Ref<GameObject>(otherBody->rigidbody ? &otherBody->rigidbody->gameObject() : &other->gameObject());
    const float sign = isLo ? 1.0f : -1.0f;
    c.contactCount = t.count;
    for (int i = 0; i < t.count; ++i) {
      ContactPoint cp = t.points[static_cast<std::size_t>(i)];
      cp.normal = cp.normal * sign;
      c.contacts[static_cast<std::size_t>(i)] = cp;
    }
    c.relativeVelocity = (selfBody->preStepVelocity - otherBody->preStepVelocity);
    c.impulse = t.impulseOnLo * sign;
    return p;
  };
  parties.clear();
  for (int index : began) {
    const Touch& t = found[static_cast<std::size_t>(index)];
    parties.push_back(makeParty(t.lo, t.rlo, t.hi, t.rhi, t, true));
    parties.push_back(makeParty(t.hi, t.rhi, t.lo, t.rlo, t, false));
  }
  for (Party& p : parties) {
    if (!p.self || !p.other) continue;
    for (int r = 0; r < p.receiverCount; ++r) {
      const Ref<GameObject>& receiver = p.receivers[static_cast<std::size_t>(r)];
      if (!receiver) continue;
      targets.clear();
      for (auto& comp : receiver->components()) targets.emplace_back(comp.get());
      for (auto& target : targets) {
        if (!target || !target->gameObject().activeInHierarchy() || !p.self || !p.other) continue;
        if (p.trigger)
          target->OnTriggerEnter(*p.other);
        else
          target->OnCollisionEnter(p.collision);
      }
    }
  }
  // The references go now, not at the next contact.
  parties.clear();
  targets.clear();
}

}  // namespace rb
