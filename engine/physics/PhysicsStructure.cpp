// Which body each collider moves with, the compound shapes, masses and flags built from the
// components, and the poses taken from the Transforms before a step.
#include <cmath>
#include <limits>
#include <memory>
#include <typeinfo>

#include "engine/physics/PhysicsWorldImpl.h"

namespace rb {

namespace {

constexpr float kMinMass = 1e-4f;
constexpr float kMinHalfExtent = 1e-3f;

// A kinematic body moved further than this in one step jumped rather than travelled.
constexpr float kTravelDistance = 1.0f;
constexpr float kTravelDegrees = 45.0f;

bool SamePose(Vector3 p, Quaternion q, const PhysicsBody& b) {
  return b.hasLastPose && p == b.lastPos && q == b.lastRot;
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A shape of type S, constructed afresh in the storage of a spare one of that type if there is
// one (the newest first), else new.
template <class S, class... Args>
std::unique_ptr<S> ReusedShape(std::vector<std::unique_ptr<btCollisionShape>>& spare, Args&&... args) {
  for (auto it = spare.rbegin(); it != spare.rend(); ++it) {
    if (!*it || typeid(**it) != typeid(S)) continue;
    S* storage = static_cast<S*>(it->release());
    spare.erase(std::next(it).base());
    std::destroy_at(storage);
    return std::unique_ptr<S>(::new (static_cast<void*>(storage)) S(std::forward<Args>(args)...));
  }
  return std::make_unique<S>(std::forward<Args>(args)...);
}

}  // namespace

Rigidbody* PhysicsWorld::Impl::AttachedRegistered(const Collider& c) const {
  for (Transform* t = &c.transform(); t; t = t->parent())
    if (auto* r = t->gameObject().GetComponent<Rigidbody>())
      if (BodyOf(*r)) return r;
  return nullptr;
}

// The registered body a collider moves with. The walk up the hierarchy runs before every step
// and every ray cast for every collider; its answer only changes with the hierarchy, the
// components on it or the bodies registered, so it is kept until one of those changes.
Rigidbody* PhysicsWorld::Impl::HostOf(ColliderEntry& e) {
  const std::uint64_t* hierarchy = HierarchyVersion();
  if (!hierarchy) return AttachedRegistered(*e.collider);
  if (e.hostHierarchy != *hierarchy || e.hostRegistrations != rigidRegistrations) {
    e.host = AttachedRegistered(*e.collider);
    e.hostHierarchy = *hierarchy;
    e.hostRegistrations = rigidRegistrations;
  }
  return e.host;
}

// The joint's own body component (not necessarily registered), kept like HostOf.
Rigidbody* PhysicsWorld::Impl::OwnBodyOf(PhysicsJoint& pj) {
  const std::uint64_t* hierarchy = HierarchyVersion();
  if (!hierarchy) return pj.joint->GetComponent<Rigidbody>();
  if (pj.ownHierarchy != *hierarchy) {
    pj.own = pj.joint->GetComponent<Rigidbody>();
    pj.ownHierarchy = *hierarchy;
  }
  return pj.own;
}

ColliderShapeKey PhysicsWorld::Impl::KeyOf(Collider& c, const GameObject& host) {
  ColliderShapeKey k;
  k.shape = c.shape();
  switch (c.shape()) {
    case Collider::Shape::Box:
      k.dims = static_cast<BoxCollider&>(c).size;
      break;
    case Collider::Shape::Sphere:
      k.dims = {static_cast<SphereCollider&>(c).radius, 0, 0};
      break;
    case Collider::Shape::Capsule: {
      auto& cap = static_cast<CapsuleCollider&>(c);
      k.dims = {cap.radius, cap.height, static_cast<float>(cap.direction)};
      break;
    }
  }
  k.center = c.center;
  c.transform().MarkScaleShapesColliders();
  k.scale = c.transform().lossyScale();
  if (&c.gameObject() != &host) {
    const Transform& h = host.transform();
    Quaternion inv = Quaternion::Inverse(h.rotation());
    k.offsetPos = inv * (c.transform().position() - h.position());
    k.offsetRot = inv * c.transform().rotation();
  }
  k.friction = c.material.friction;
  k.bounciness = c.material.bounciness;
  return k;
}

PhysicsBody& PhysicsWorld::Impl::EnsureOwn(ColliderEntry& e, PhysicsBody::Kind kind) {
  if (e.own && e.own->kind != kind) {
    if (e.home == e.own.get()) Detach(e);
    Retire(std::move(e.own));
  }
  if (!e.own) e.own = MakeRecord(kind, &e.collider->gameObject());
  return *e.own;
}

void PhysicsWorld::Impl::Home() {
  posedColliders = 0;
  for (auto& r : rigids) r->colliderLayers = 0;
  for (auto& e : colliders)
    if (e.own) e.own->colliderLayers = 0;
  for (auto& e : colliders) {
    Collider* c = e.collider;
    Rigidbody* host = HostOf(e);
    PhysicsBody* want = nullptr;
    if (c->isTrigger) {
      PhysicsBody& own = EnsureOwn(e, PhysicsBody::Kind::Trigger);
      if (own.rigidbody != host) {
        own.rigidbody = host;
        own.dirty = true;
      }
      want = &own;
    } else if (host) {
      if (e.own) {
        if (e.home == e.own.get()) Detach(e);
        Retire(std::move(e.own));
      }
      want = BodyOf(*host);
    } else {
      want = &EnsureOwn(e, PhysicsBody::Kind::Static);
    }
    if (&c->gameObject() != want->object) ++posedColliders;
    want->colliderLayers |= LayerBit(c->gameObject().layer);
    if (e.home != want) {
      Detach(e);
      want->colliders.push_back(c);
      want->dirty = true;
      e.home = want;
      continue;
    }
    const int i = ChildIndexOf(*c);
    if (want->dirty || i < 0 || i >= static_cast<int>(want->keys.size()) || want->colliders[i] != c ||
        !(KeyOf(*c, *want->object) == want->keys[static_cast<std::size_t>(i)]))
      want->dirty = true;
  }
}

void PhysicsWorld::Impl::Rebuild(PhysicsBody& r) {
  RemoveFromWorld(r);
  r.colliders.erase(std::remove(r.colliders.begin(), r.colliders.end(), nullptr), r.colliders.end());
  // Out of the world nothing looks at the body's shapes: the old ones make room for the new
  // (the compound is made anew in place, the children wait to be taken up again).
  for (auto& old : r.childShapes) spareShapes.push_back(std::move(old));
  r.childShapes.clear();
  btCompoundShape& shape = *r.shape;
  std::destroy_at(&shape);
  ::new (static_cast<void*>(&shape)) btCompoundShape(r.colliders.size() > 4);
  std::vector<std::unique_ptr<btCollisionShape>>& children = rebuildChildren;
  std::vector<btTransform>& locals = rebuildLocals;
  std::vector<btScalar>& volumes = rebuildVolumes;
  children.clear();
  locals.clear();
  volumes.clear();
  r.keys.clear();
  const Transform& ht = r.object->transform();
  const Vector3 hp = ht.position();
  const Quaternion hq = ht.rotation();
  const Quaternion hinv = Quaternion::Inverse(hq);
  float minHalf = 1e30f;
  for (std::size_t i = 0; i < r.colliders.size(); ++i) {
    Collider& c = *r.colliders[i];
    r.keys.push_back(KeyOf(c, *r.object));
    SetBody(c, &r);
    ChildIndexOf(c) = static_cast<int>(i);
    const Vector3 s = Abs(c.transform().lossyScale());
    std::unique_ptr<btCollisionShape> child;
    btScalar volume = 0;
    switch (c.shape()) {
      case Collider::Shape::Box: {
        Vector3 he = Vector3::Scale(Abs(static_cast<BoxCollider&>(c).size), s) * 0.5f;
        he = Vector3::Max(he, Vector3::One() * kMinHalfExtent);
        auto box = ReusedShape<btBoxShape>(spareShapes, ToBt(he));
        const float m = std::min({he.x, he.y, he.z});
        // The margin is inside the box; keep it small next to thin boxes.
        box->setMargin(std::min(0.04f, m * 0.25f));
        volume = 8.0f * he.x * he.y * he.z;
        minHalf = std::min(minHalf, m);
        child = std::move(box);
        break;
      }
      case Collider::Shape::Sphere: {
        float radius =
            std::max(kMinHalfExtent, std::fabs(static_cast<SphereCollider&>(c).radius) * std::max({s.x, s.y, s.z}));
        child = ReusedShape<btSphereShape>(spareShapes, radius);
        volume = 4.0f / 3.0f * Mathf::PI * radius * radius * radius;
        minHalf = std::min(minHalf, radius);
        break;
      }
      case Collider::Shape::Capsule: {
        auto& cap = static_cast<CapsuleCollider&>(c);
        const int dir = std::clamp(cap.direction.value(), 0, 2);
        const float across = dir == 0 ? std::max(s.y, s.z) : (dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
        const float radius = std::max(kMinHalfExtent, std::fabs(cap.radius) * across);
        const float length = std::fabs(cap.height) * s[dir];
        const float cylinder = std::max(0.0f, length - 2.0f * radius);
        if (dir == 0)
          child = ReusedShape<btCapsuleShapeX>(spareShapes, radius, cylinder);
        else if (dir == 1)
          child = ReusedShape<btCapsuleShape>(spareShapes, radius, cylinder);
        else
          child = ReusedShape<btCapsuleShapeZ>(spareShapes, radius, cylinder);
        volume = Mathf::PI * radius * radius * cylinder + 4.0f / 3.0f * Mathf::PI * radius * radius * radius;
        minHalf = std::min(minHalf, radius);
        break;
      }
    }
    const Vector3 centerWorld = c.transform().TransformPoint(c.center);
    locals.push_back(ToBt(hinv * (centerWorld - hp), hinv * c.transform().rotation()));
    volumes.push_back(std::max<btScalar>(volume, 1e-9f));
    children.push_back(std::move(child));
  }
  r.minExtent = minHalf < 1e29f ? minHalf : 0.5f;

  // A single collider is used as it is, with the body frame on it: Bullet sweeps only convex
  // shapes, so this is what lets a lone fist or foot collide continuously.
  const bool single = children.size() == 1;
  if (!single)
    for (std::size_t i = 0; i < children.size(); ++i) shape.addChildShape(locals[i], children[i].get());
  r.comFrame = single ? locals[0] : btTransform::getIdentity();
  r.comFrameInverse = r.comFrame.inverse();
  btVector3 inertia(0, 0, 0);
  float mass = 0;
  const bool rigid = r.kind == PhysicsBody::Kind::Rigid;
  const bool kinematic = rigid && r.rigidbody->isKinematic;
  if (rigid) {
    mass = std::max(kMinMass, r.rigidbody->mass.value());
    if (single) {
      children[0]->calculateLocalInertia(mass, inertia);
    } else if (!children.empty()) {
      btScalar total = 0;
      for (btScalar v : volumes) total += v;
      std::vector<btScalar>& masses = rebuildMasses;
      masses.clear();
      for (btScalar v : volumes) masses.push_back(mass * v / total);
      shape.calculatePrincipalAxisTransform(masses.data(), r.comFrame, inertia);
      r.comFrameInverse = r.comFrame.inverse();
      const btTransform toBody = r.comFrameInverse;
      for (std::size_t i = 0; i < children.size(); ++i)
        shape.updateChildTransform(static_cast<int>(i), toBody * locals[i], i + 1 == children.size());
    } else {
      inertia = btVector3(1, 1, 1) * (0.1f * mass);
    }
  }

  btCollisionObject& co = *r.co;
  co.setCollisionShape(single ? children[0].get() : &shape);
  btVector3 lo, hi;
  co.getCollisionShape()->getAabb(btTransform::getIdentity(), lo, hi);
  const btScalar reach = (hi - lo).length() * 0.5f;
  r.boundCenter = (lo + hi) * 0.5f;
  r.boundRadius = reach < 1e30f ? reach * 1.001f + 1e-3f : std::numeric_limits<float>::infinity();
  for (auto& child : children) r.childShapes.push_back(std::move(child));
  children.clear();

  const float friction = r.colliders.empty() ? 0.6f : r.colliders[0]->material.friction.value();
  const float bounce = r.colliders.empty() ? 0.0f : r.colliders[0]->material.bounciness.value();
  // Bullet multiplies the two parties' values; the square roots make two equal materials
  // combine to the authored value.
  co.setFriction(std::sqrt(std::max(0.0f, friction)));
  co.setRestitution(std::sqrt(std::clamp(bounce, 0.0f, 1.0f)));

  if (btRigidBody* body = r.rigid()) {
    int flags =
        body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (rigid && !kinematic) {
      body->setMassProps(mass, inertia);
    } else {
      body->setMassProps(0, btVector3(0, 0, 0));
      flags |= kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT;
    }
    body->setCollisionFlags(flags);
    body->updateInertiaTensor();
    if (rigid && !kinematic)
      body->forceActivationState(ACTIVE_TAG);
    else if (kinematic)
      body->forceActivationState(DISABLE_DEACTIVATION);
    r.builtMass = r.rigidbody ? r.rigidbody->mass.value() : 0.0f;
    r.builtKinematic = kinematic;
    r.builtGravity = !(rigid && r.rigidbody->useGravity);  // forces the gravity to be set below
  } else {
    co.setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE |
                         (r.rigidbody ? btCollisionObject::CF_KINEMATIC_OBJECT : btCollisionObject::CF_STATIC_OBJECT));
    co.forceActivationState(DISABLE_DEACTIVATION);
  }

  const btTransform pose = ToBt(hp, hq) * r.comFrame;
  co.setWorldTransform(pose);
  co.setInterpolationWorldTransform(pose);
  r.Agree(ht);
  r.layer = r.object->layer;
  r.dirty = false;
  AddToWorld(r);
  if (rigid) {
    ApplyBodySettings(r);
    ApplyCcd(r);
  }
  for (auto& j : joints)
    if (j->constraint && (j->bodyA == &r || j->bodyB == &r)) ApplyFrames(*j);
}

void PhysicsWorld::Impl::ApplyCcd(PhysicsBody& r) {
  btRigidBody* body = r.rigid();
  r.builtCcd = r.rigidbody->collisionDetectionMode;
  if (r.builtCcd == CollisionDetectionMode::Continuous) {
    body->setCcdMotionThreshold(r.minExtent * 0.5f);
    body->setCcdSweptSphereRadius(r.minExtent * 0.8f);
  } else {
    body->setCcdMotionThreshold(0);
    body->setCcdSweptSphereRadius(0);
  }
}

// The settings that may change every step without a rebuild.
void PhysicsWorld::Impl::ApplyBodySettings(PhysicsBody& r) {
  Rigidbody& c = *r.rigidbody;
  btRigidBody* body = r.rigid();
  r.maxSpin = std::max(0.0f, c.maxAngularVelocity.value());
  r.lookahead = c.contactLookahead;
  if (c.collisionDetectionMode != r.builtCcd) ApplyCcd(r);
  if (c.isKinematic) return;
  const int k = c.constraints;
  // Giving Bullet the same damping and factors again changes nothing, and this runs before
  // every step and every ray cast: only a change is passed on.
  if (!(r.appliedSettings && c.drag == r.appliedDrag && c.angularDrag == r.appliedAngularDrag &&
        k == r.appliedConstraints)) {
    auto damping = [](float perSecond) { return 1.0f - std::exp(-std::max(0.0f, perSecond)); };
    body->setDamping(damping(c.drag), damping(c.angularDrag));
    body->setLinearFactor(btVector3((k & RigidbodyConstraints::FreezePositionX) ? 0 : 1,
                                    (k & RigidbodyConstraints::FreezePositionY) ? 0 : 1,
                                    (k & RigidbodyConstraints::FreezePositionZ) ? 0 : 1));
    body->setAngularFactor(btVector3((k & RigidbodyConstraints::FreezeRotationX) ? 0 : 1,
                                     (k & RigidbodyConstraints::FreezeRotationY) ? 0 : 1,
                                     (k & RigidbodyConstraints::FreezeRotationZ) ? 0 : 1));
    r.appliedSettings = true;
    r.appliedDrag = c.drag;
    r.appliedAngularDrag = c.angularDrag;
    r.appliedConstraints = k;
  }
  if (c.useGravity != r.builtGravity) {
    r.builtGravity = c.useGravity;
    if (c.useGravity) {
      body->setFlags(body->getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(ToBt(gravity));
    } else {
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      body->setGravity(btVector3(0, 0, 0));
    }
  }
  // A frozen axis carries no motion. Bullet's factors scale only what forces and the solver
  // add, so a velocity brought along from elsewhere (the travel of a body that was kinematic a
  // step ago) would go on moving the body along a frozen axis for good.
  if (k != RigidbodyConstraints::None) {
    body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
    body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
  }
}

// Every body, collider and joint is compared with what was built from it, unless nothing it is
// built from can have changed since the last such pass: no registration, no change of the
// hierarchy, of a tracked setting (platform/Tracked.h) or of the layer matrix and gravity. A
// collider placed on another object than its body's is keyed by the poses in between, which no
// generation follows: while there is one, every pass looks.
void PhysicsWorld::Impl::SyncStructure() {
  const std::uint64_t* hierarchy = HierarchyVersion();
  const std::uint64_t settings = SettingsGeneration();
  if (!structureDirty && hierarchy && *hierarchy == syncedHierarchy && settings == syncedSettings &&
      LayerMatrixGeneration() == layerGeneration && gravitySet && Physics::gravity == gravity && posedColliders == 0)
    return;
  if (LayerMatrixGeneration() != layerGeneration) {
    layerGeneration = LayerMatrixGeneration();
    for (auto& r : rigids) r->readd = true;
    for (auto& e : colliders)
      if (e.own) e.own->readd = true;
  }
  if (!gravitySet || !(Physics::gravity == gravity)) {
    gravity = Physics::gravity;
    gravitySet = true;
    world.setGravity(ToBt(gravity));  // also updates the bodies that use it
  }
  Home();
  for (auto& r : rigids) {
    Rigidbody& c = *r->rigidbody;
    if (c.mass != r->builtMass || c.isKinematic != r->builtKinematic) {
      r->dirty = true;
      r->readd = true;
    }
  }
  for (auto& r : rigids)
    if (r->dirty) Rebuild(*r);
  for (auto& e : colliders)
    if (e.own && e.own->dirty) Rebuild(*e.own);
  auto refresh = [this](PhysicsBody& r) {
    if (r.object->layer != r.layer) {
      r.layer = r.object->layer;
      r.readd = true;
    }
    if (r.readd) Readd(r);
  };
  for (auto& r : rigids) {
    ApplyBodySettings(*r);
    refresh(*r);
  }
  for (auto& e : colliders)
    if (e.own) refresh(*e.own);
  SyncJoints();
  structureDirty = false;
  syncedSettings = settings;
  syncedHierarchy = hierarchy ? *hierarchy : ~std::uint64_t{0};
}

int PhysicsWorld::Impl::DepthOf(PhysicsBody& r) const {
  const std::uint64_t* hierarchy = HierarchyVersion();
  if (!hierarchy || r.depthHierarchy != *hierarchy) {
    r.depth = 0;
    for (Transform* t = r.object->transform().parent(); t; t = t->parent()) ++r.depth;
    if (hierarchy) r.depthHierarchy = *hierarchy;
  }
  return r.depth;
}

// Parents first, in collection order within a depth. Insertion into place: the lists are short
// and come nearly in order, and std::stable_sort would allocate.
void PhysicsWorld::Impl::SortByDepth(std::vector<Ordered>& order) {
  for (std::size_t i = 1; i < order.size(); ++i) {
    const Ordered o = order[i];
    std::size_t j = i;
    for (; j > 0 && o < order[j - 1]; --j) order[j] = order[j - 1];
    order[j] = o;
  }
}

// The nearest body above this one in the hierarchy, kept like HostOf: the walk runs for every
// body a move carried, every step the fighter walks.
PhysicsBody* PhysicsWorld::Impl::CarrierOf(PhysicsBody& r) const {
  const std::uint64_t* hierarchy = HierarchyVersion();
  if (hierarchy && r.carrierHierarchy == *hierarchy && r.carrierRegistrations == rigidRegistrations) return r.carrier;
  r.carrier = nullptr;
  for (Transform* t = r.object->transform().parent(); t && !r.carrier; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<Rigidbody>()) r.carrier = BodyOf(*c);
  if (hierarchy) {
    r.carrierHierarchy = *hierarchy;
    r.carrierRegistrations = rigidRegistrations;
  }
  return r.carrier;
}

// Game code moved these Transforms. A kinematic body travels there during the step, with
// the velocity of the move, unless the move is too big to be travel: then it jumps. A dynamic
// body jumps there, except one that only went along with the body above it and is jointed:
// it follows through its joints, since jumping too would move it twice. Parents go first so
// a jump carries down the hierarchy.
void PhysicsWorld::Impl::SyncPoses() {
  std::vector<Ordered>& order = poseOrder;
  order.clear();
  auto collect = [this, &order](PhysicsBody& r) {
    r.moved = r.teleported = false;
    // Nothing moved it since it agreed: it would read as the same pose and be passed over.
    if (!r.inWorld || r.Unmoved(r.object->transform())) return;
    order.push_back({DepthOf(r), static_cast<int>(order.size()), &r});
  };
  for (auto& r : rigids) collect(*r);
  for (auto& e : colliders)
    if (e.own) collect(*e.own);
  SortByDepth(order);
  for (const Ordered& o : order) {
    PhysicsBody& r = *o.r;
    const Transform& t = r.object->transform();
    const Vector3 p = t.position();
    const Quaternion q = t.rotation();
    if (SamePose(p, q, r)) continue;
    btCollisionObject& co = *r.co;
    bool jump = true;
    if (r.kind == PhysicsBody::Kind::Rigid && r.builtKinematic) {
      jump = !r.hasLastPose || Vector3::Distance(p, r.lastPos) > kTravelDistance ||
             Quaternion::Angle(q, r.lastRot) > kTravelDegrees;
    } else if (r.builtDynamic()) {
      const PhysicsBody* carrier = CarrierOf(r);
      const bool carried = r.hasLastPose && t.localPosition() == r.lastLocalPos && t.localRotation() == r.lastLocalRot;
      if (carried && carrier && !carrier->teleported && r.constraintCount > 0) {
        r.Agree(t);  // the step's write back puts the Transform where the joints take it
        continue;
      }
      co.activate(true);
    }
    const btTransform pose = ToBt(p, q) * r.comFrame;
    if (jump) {
      co.setWorldTransform(pose);
      co.setInterpolationWorldTransform(pose);  // no travel, so no velocity
      r.travelling = false;
    } else {
      // The body starts the step where it is and ends it at the new pose, so what it drags or
      // pushes moves once. Bullet derives a kinematic body's velocity from its previous pose
      // to its current one: that previous pose is set one move back.
      const btTransform& from = co.getWorldTransform();
      const btQuaternion a = from.getRotation(), b = pose.getRotation();
      co.setInterpolationWorldTransform(btTransform(a * b.inverse() * a, from.getOrigin() * 2 - pose.getOrigin()));
      r.travelling = true;
      r.travelTarget = pose;
    }
    r.Agree(t);
    r.moved = true;
    r.teleported = jump;
  }
}

}  // namespace rb
