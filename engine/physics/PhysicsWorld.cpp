#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/FrameLoop.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/scene/SceneImpl.h"

namespace rb {

namespace {

constexpr float kMinMass = 1e-4f;
constexpr float kMinHalfExtent = 1e-3f;
// A pair starts touching once its closest points are this near; it stays touching while Bullet
// keeps any point for it, so resting contacts that hover around zero report one start only.
constexpr float kTouchDistance = 0.01f;
constexpr float kMaxRayDistance = 1e5f;
constexpr int kMaxSolverIterations = 1000;
// A kinematic body moved further than this in one step jumped rather than travelled.
constexpr float kTravelDistance = 1.0f;
constexpr float kTravelDegrees = 45.0f;

std::vector<std::pair<const Scene*, PhysicsWorld*>>& Registry() {
  static std::vector<std::pair<const Scene*, PhysicsWorld*>> worlds;
  return worlds;
}

bool SamePose(Vector3 p, Quaternion q, const PhysicsBody& b) {
  return b.hasLastPose && p == b.lastPos && q == b.lastRot;
}

float WrapPi(btScalar a) {
  float r = std::fmod(static_cast<float>(a) + Mathf::PI, 2.0f * Mathf::PI);
  if (r < 0) r += 2.0f * Mathf::PI;
  return r - Mathf::PI;
}

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

Vector3 AnyPerpendicular(Vector3 x) {
  Vector3 a = std::fabs(x.y) < 0.9f ? Vector3::Up() : Vector3::Forward();
  return (a - x * Vector3::Dot(a, x)).Normalized();
}

// Joint space in the body's local frame: X = axis, Y = the secondary axis made orthogonal.
Quaternion JointBasis(Vector3 axis, Vector3 secondary) {
  Vector3 x = axis.Normalized();
  if (x.SqrMagnitude() < 0.5f) x = Vector3::Right();
  Vector3 y = secondary - x * Vector3::Dot(x, secondary);
  y = y.SqrMagnitude() > 1e-8f ? y.Normalized() : AnyPerpendicular(x);
  Vector3 z = Vector3::Cross(x, y);
  return Quaternion::LookRotation(z, y);
}

// Bullet's world, able to tell the predictive contacts it makes for continuous bodies (points
// ahead of a fast body, solved so it stops at the surface) from touches.
class RbDynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
  bool IsPredictive(const btPersistentManifold* m) const {
    for (int i = 0; i < m_predictiveManifolds.size(); ++i)
      if (m_predictiveManifolds[i] == m) return true;
    return false;
  }
  // As Bullet's own, except that the list of last step's predictive manifolds is emptied with
  // resize(0): Bullet's clear() frees it, so every step with a fast body allocated it anew.
  void createPredictiveContacts(btScalar timeStep) override {
    for (int i = 0; i < m_predictiveManifolds.size(); ++i) m_dispatcher1->releaseManifold(m_predictiveManifolds[i]);
    m_predictiveManifolds.resize(0);
    if (m_nonStaticRigidBodies.size() > 0)
      createPredictiveContactsInternal(&m_nonStaticRigidBodies[0], m_nonStaticRigidBodies.size(), timeStep);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------------

struct PhysicsWorld::Impl final : btOverlapFilterCallback {
  struct ColliderEntry {
    Collider* collider = nullptr;
    PhysicsBody* home = nullptr;
    std::unique_ptr<PhysicsBody> own;  // its static or trigger body
    // The body found above the collider, and the versions it was found at (see HostOf).
    Rigidbody* host = nullptr;
    std::uint64_t hostHierarchy = ~std::uint64_t{0}, hostRegistrations = 0;
  };
  struct Touch {
    Collider* lo = nullptr;  // the party with the lower instance id
    Collider* hi = nullptr;
    PhysicsBody* rlo = nullptr;
    PhysicsBody* rhi = nullptr;
    float minDistance = 1e30f;
    std::array<ContactPoint, 4> points{};  // as lo sees them
    int count = 0;
    Vector3 impulseOnLo;
  };
  using PairKey = std::pair<std::uint64_t, std::uint64_t>;

  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  RbDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  PhysicsWorld* owner = nullptr;
  FrameLoop* loop = nullptr;
  std::vector<std::unique_ptr<PhysicsBody>> rigids;   // registration order
  std::vector<ColliderEntry> colliders;               // registration order
  std::vector<std::unique_ptr<PhysicsJoint>> joints;  // registration order
  std::set<PairKey> ignoredPairs;                     // collider instance ids, low first
  std::uint64_t rigidRegistrations = 0;               // bumped as bodies come and go
  std::vector<PairKey> touching;                      // sorted

  // Scratch of the step, kept so a warm step allocates nothing.
  struct Ordered {
    int depth;
    int seq;  // collection order, so equal depths keep it
    PhysicsBody* r;
    bool operator<(const Ordered& o) const { return depth != o.depth ? depth < o.depth : seq < o.seq; }
  };
  std::vector<Ordered> poseOrder, writeOrder;
  std::vector<Touch> found;                         // this step's touches, in first-seen order
  std::vector<std::pair<PairKey, int>> foundIndex;  // sorted by key: index into found
  std::vector<PairKey> nowTouching;
  std::vector<int> began;  // indices into found
  // One side of a pair that began to touch, as its components are told.
  struct Party {
    Ref<Collider> self;
    Ref<Collider> other;
    std::array<Ref<GameObject>, 2> receivers;  // the collider's object, then its body's if another
    int receiverCount = 0;
    Collision collision;
    bool trigger = false;
  };
  std::vector<Party> parties;
  std::vector<Ref<Component>> targets;
  bool structureDirty = true;
  std::uint64_t layerGeneration = ~std::uint64_t{0};
  Vector3 gravity{0, 0, 0};
  bool gravitySet = false;

  explicit Impl(PhysicsWorld* w) : owner(w) {
    world.getPairCache()->setOverlapFilterCallback(this);
    world.setGravity(btVector3(0, 0, 0));
  }

  ~Impl() override {
    for (auto& j : joints) {
      DestroyConstraint(*j);
      JointOf(*j->joint) = nullptr;
    }
    for (auto& e : colliders) {
      BodyOf(*e.collider) = nullptr;
      RegisteredOf(*e.collider) = false;
      if (e.own) RemoveFromWorld(*e.own);
    }
    for (auto& r : rigids) {
      BodyOf(*r->rigidbody) = nullptr;
      RemoveFromWorld(*r);
    }
  }

  static PhysicsBody* RecordOf(const btCollisionObject* co) {
    return co ? static_cast<PhysicsBody*>(co->getUserPointer()) : nullptr;
  }

  // Called by Bullet while it looks for new pairs: reads our data, changes nothing.
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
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

  static PairKey Key(const Collider* a, const Collider* b) {
    std::uint64_t x = a->instanceId(), y = b->instanceId();
    return x < y ? PairKey{x, y} : PairKey{y, x};
  }

  // ------------------------------------------------------------------------------------------
  // World membership

  void AddToWorld(PhysicsBody& r) {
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

  void RemoveFromWorld(PhysicsBody& r) {
    if (!r.inWorld) return;
    if (btRigidBody* body = r.rigid())
      world.removeRigidBody(body);
    else
      world.removeCollisionObject(r.co.get());
    r.inWorld = false;
  }

  void Readd(PhysicsBody& r) {
    RemoveFromWorld(r);
    AddToWorld(r);
  }

  std::unique_ptr<PhysicsBody> MakeRecord(PhysicsBody::Kind kind, GameObject* object) {
    auto r = std::make_unique<PhysicsBody>();
    r->kind = kind;
    r->object = object;
    r->shape = std::make_unique<btCompoundShape>(false);
    if (kind == PhysicsBody::Kind::Trigger) {
      r->co = std::make_unique<btCollisionObject>();
      r->co->setCollisionShape(r->shape.get());
    } else {
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r->shape.get(), btVector3(0, 0, 0));
      r->co = std::make_unique<btRigidBody>(info);
    }
    r->co->setUserPointer(r.get());
    return r;
  }

  // ------------------------------------------------------------------------------------------
  // Registration

  void Register(Rigidbody* rbc) {
    if (BodyOf(*rbc)) return;
    auto r = MakeRecord(PhysicsBody::Kind::Rigid, &rbc->gameObject());
    r->rigidbody = rbc;
    BodyOf(*rbc) = r.get();
    rigids.push_back(std::move(r));
    ApplyPendingVelocity(*rbc);
    ++rigidRegistrations;
    structureDirty = true;
  }

  void Unregister(Rigidbody* rbc) {
    PhysicsBody* r = BodyOf(*rbc);
    if (!r) return;
    for (auto& j : joints)
      if (j->bodyA == r || j->bodyB == r) DestroyConstraint(*j);
    for (auto& e : colliders) {
      if (e.home == r) {
        e.home = nullptr;
        BodyOf(*e.collider) = nullptr;
      }
      if (e.own && e.own->rigidbody == rbc) {
        e.own->rigidbody = nullptr;
        e.own->dirty = true;
      }
    }
    RemoveFromWorld(*r);
    BodyOf(*rbc) = nullptr;
    ++rigidRegistrations;
    rigids.erase(std::find_if(rigids.begin(), rigids.end(), [r](const auto& p) { return p.get() == r; }));
    structureDirty = true;
  }

  void Register(Collider* c) {
    if (RegisteredOf(*c)) return;
    RegisteredOf(*c) = true;
    colliders.push_back({c, nullptr, nullptr});
    structureDirty = true;
  }

  void Unregister(Collider* c) {
    if (!RegisteredOf(*c)) return;
    auto it = std::find_if(colliders.begin(), colliders.end(), [c](const ColliderEntry& e) { return e.collider == c; });
    assert(it != colliders.end());
    Detach(*it);
    if (it->own) RemoveFromWorld(*it->own);
    colliders.erase(it);
    RegisteredOf(*c) = false;
    // Ignored pairs do not outlive the collider, as in the engines players know.
    for (auto p = ignoredPairs.begin(); p != ignoredPairs.end();)
      p = (p->first == c->instanceId() || p->second == c->instanceId()) ? ignoredPairs.erase(p) : std::next(p);
    structureDirty = true;
  }

  void Register(Joint* j) {
    if (JointOf(*j)) return;
    auto r = std::make_unique<PhysicsJoint>();
    r->joint = j;
    JointOf(*j) = r.get();
    joints.push_back(std::move(r));
    structureDirty = true;
  }

  void Unregister(Joint* j) {
    PhysicsJoint* r = JointOf(*j);
    if (!r) return;
    DestroyConstraint(*r);
    JointOf(*j) = nullptr;
    joints.erase(std::find_if(joints.begin(), joints.end(), [r](const auto& p) { return p.get() == r; }));
  }

  // Takes the collider out of the body it is part of; the body is rebuilt before it is used.
  void Detach(ColliderEntry& e) {
    if (e.home) {
      for (auto& slot : e.home->colliders)
        if (slot == e.collider) slot = nullptr;
      e.home->dirty = true;
    }
    e.home = nullptr;
    BodyOf(*e.collider) = nullptr;
  }

  // ------------------------------------------------------------------------------------------
  // Structure: which body each collider belongs to, shapes, masses and flags

  static Rigidbody* AttachedRegistered(const Collider& c) {
    for (Transform* t = &c.transform(); t; t = t->parent())
      if (auto* r = t->gameObject().GetComponent<Rigidbody>())
        if (BodyOf(*r)) return r;
    return nullptr;
  }

  // The scene's hierarchy version, or nothing before the world is attached to a scene.
  const std::uint64_t* HierarchyVersion() const { return loop ? &loop->scene().impl().hierarchyVersion : nullptr; }

  // The registered body a collider moves with. The walk up the hierarchy runs before every step
  // and every ray cast for every collider; its answer only changes with the hierarchy, the
  // components on it or the bodies registered, so it is kept until one of those changes.
  Rigidbody* HostOf(ColliderEntry& e) {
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
  Rigidbody* OwnBodyOf(PhysicsJoint& pj) {
    const std::uint64_t* hierarchy = HierarchyVersion();
    if (!hierarchy) return pj.joint->GetComponent<Rigidbody>();
    if (pj.ownHierarchy != *hierarchy) {
      pj.own = pj.joint->GetComponent<Rigidbody>();
      pj.ownHierarchy = *hierarchy;
    }
    return pj.own;
  }

  static ColliderShapeKey KeyOf(Collider& c, const GameObject& host) {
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

  PhysicsBody& EnsureOwn(ColliderEntry& e, PhysicsBody::Kind kind) {
    if (e.own && e.own->kind != kind) {
      if (e.home == e.own.get()) Detach(e);
      RemoveFromWorld(*e.own);
      e.own.reset();
    }
    if (!e.own) e.own = MakeRecord(kind, &e.collider->gameObject());
    return *e.own;
  }

  void Home() {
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
          RemoveFromWorld(*e.own);
          e.own.reset();
        }
        want = BodyOf(*host);
      } else {
        want = &EnsureOwn(e, PhysicsBody::Kind::Static);
      }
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

  void Rebuild(PhysicsBody& r) {
    RemoveFromWorld(r);
    r.colliders.erase(std::remove(r.colliders.begin(), r.colliders.end(), nullptr), r.colliders.end());
    auto shape = std::make_unique<btCompoundShape>(r.colliders.size() > 4);
    std::vector<std::unique_ptr<btCollisionShape>> children;
    std::vector<btTransform> locals;
    std::vector<btScalar> volumes;
    r.keys.clear();
    const Transform& ht = r.object->transform();
    const Vector3 hp = ht.position();
    const Quaternion hq = ht.rotation();
    const Quaternion hinv = Quaternion::Inverse(hq);
    float minHalf = 1e30f;
    for (std::size_t i = 0; i < r.colliders.size(); ++i) {
      Collider& c = *r.colliders[i];
      r.keys.push_back(KeyOf(c, *r.object));
      BodyOf(c) = &r;
      ChildIndexOf(c) = static_cast<int>(i);
      const Vector3 s = Abs(c.transform().lossyScale());
      std::unique_ptr<btCollisionShape> child;
      btScalar volume = 0;
      switch (c.shape()) {
        case Collider::Shape::Box: {
          Vector3 he = Vector3::Scale(Abs(static_cast<BoxCollider&>(c).size), s) * 0.5f;
          he = Vector3::Max(he, Vector3::One() * kMinHalfExtent);
          auto box = std::make_unique<btBoxShape>(ToBt(he));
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
          child = std::make_unique<btSphereShape>(radius);
          volume = 4.0f / 3.0f * Mathf::PI * radius * radius * radius;
          minHalf = std::min(minHalf, radius);
          break;
        }
        case Collider::Shape::Capsule: {
          auto& cap = static_cast<CapsuleCollider&>(c);
          const int dir = std::clamp(cap.direction, 0, 2);
          const float across = dir == 0 ? std::max(s.y, s.z) : (dir == 1 ? std::max(s.x, s.z) : std::max(s.x, s.y));
          const float radius = std::max(kMinHalfExtent, std::fabs(cap.radius) * across);
          const float length = std::fabs(cap.height) * s[dir];
          const float cylinder = std::max(0.0f, length - 2.0f * radius);
          if (dir == 0)
            child = std::make_unique<btCapsuleShapeX>(radius, cylinder);
          else if (dir == 1)
            child = std::make_unique<btCapsuleShape>(radius, cylinder);
          else
            child = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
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
      for (std::size_t i = 0; i < children.size(); ++i) shape->addChildShape(locals[i], children[i].get());
    r.comFrame = single ? locals[0] : btTransform::getIdentity();
    btVector3 inertia(0, 0, 0);
    float mass = 0;
    const bool rigid = r.kind == PhysicsBody::Kind::Rigid;
    const bool kinematic = rigid && r.rigidbody->isKinematic;
    if (rigid) {
      mass = std::max(kMinMass, r.rigidbody->mass);
      if (single) {
        children[0]->calculateLocalInertia(mass, inertia);
      } else if (!children.empty()) {
        btScalar total = 0;
        for (btScalar v : volumes) total += v;
        std::vector<btScalar> masses;
        for (btScalar v : volumes) masses.push_back(mass * v / total);
        shape->calculatePrincipalAxisTransform(masses.data(), r.comFrame, inertia);
        const btTransform toBody = r.comFrame.inverse();
        for (std::size_t i = 0; i < children.size(); ++i)
          shape->updateChildTransform(static_cast<int>(i), toBody * locals[i], i + 1 == children.size());
      } else {
        inertia = btVector3(1, 1, 1) * (0.1f * mass);
      }
    }

    btCollisionObject& co = *r.co;
    co.setCollisionShape(single ? children[0].get() : shape.get());
    // The old shapes go once nothing points at them.
    r.shape.swap(shape);
    r.childShapes.swap(children);
    shape.reset();
    children.clear();

    const float friction = r.colliders.empty() ? 0.6f : r.colliders[0]->material.friction;
    const float bounce = r.colliders.empty() ? 0.0f : r.colliders[0]->material.bounciness;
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
      r.builtMass = r.rigidbody ? r.rigidbody->mass : 0.0f;
      r.builtKinematic = kinematic;
      r.builtGravity = !(rigid && r.rigidbody->useGravity);  // forces the gravity to be set below
    } else {
      co.setCollisionFlags(
          btCollisionObject::CF_NO_CONTACT_RESPONSE |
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

  void ApplyCcd(PhysicsBody& r) {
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
  void ApplyBodySettings(PhysicsBody& r) {
    Rigidbody& c = *r.rigidbody;
    btRigidBody* body = r.rigid();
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
  }

  void SyncStructure() {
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
  }

  // The nearest body above this one in the hierarchy.
  static PhysicsBody* CarrierOf(const PhysicsBody& r) {
    for (Transform* t = r.object->transform().parent(); t; t = t->parent())
      if (auto* c = t->gameObject().GetComponent<Rigidbody>())
        if (BodyOf(*c)) return BodyOf(*c);
    return nullptr;
  }

  // Game code moved these Transforms. A kinematic body travels there during the step, with
  // the velocity of the move, unless the move is too big to be travel: then it jumps. A dynamic
  // body jumps there, except one that only went along with the body above it and is jointed:
  // it follows through its joints, since jumping too would move it twice. Parents go first so
  // a jump carries down the hierarchy.
  void SyncPoses() {
    std::vector<Ordered>& order = poseOrder;
    order.clear();
    auto collect = [&order](PhysicsBody& r) {
      r.moved = r.teleported = false;
      // Nothing moved it since it agreed: it would read as the same pose and be passed over.
      if (!r.inWorld || r.Unmoved(r.object->transform())) return;
      int depth = 0;
      for (Transform* t = r.object->transform().parent(); t; t = t->parent()) ++depth;
      order.push_back({depth, static_cast<int>(order.size()), &r});
    };
    for (auto& r : rigids) collect(*r);
    for (auto& e : colliders)
      if (e.own) collect(*e.own);
    std::sort(order.begin(), order.end());  // stable through seq; std::stable_sort would allocate
    for (const Ordered& o : order) {
      PhysicsBody& r = *o.r;
      const Transform& t = r.object->transform();
      const Vector3 p = t.position();
      const Quaternion q = t.rotation();
      if (SamePose(p, q, r)) continue;
      const btTransform pose = ToBt(p, q) * r.comFrame;
      btCollisionObject& co = *r.co;
      bool jump = true;
      if (r.kind == PhysicsBody::Kind::Rigid && r.rigidbody->isKinematic) {
        jump = !r.hasLastPose || Vector3::Distance(p, r.lastPos) > kTravelDistance ||
               Quaternion::Angle(q, r.lastRot) > kTravelDegrees;
      } else if (r.isDynamic()) {
        const PhysicsBody* carrier = CarrierOf(r);
        const bool carried =
            r.hasLastPose && t.localPosition() == r.lastLocalPos && t.localRotation() == r.lastLocalRot;
        if (carried && carrier && !carrier->teleported && r.constraintCount > 0) {
          r.Agree(t);  // the step's write back puts the Transform where the joints take it
          continue;
        }
        co.activate(true);
      }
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

  // ------------------------------------------------------------------------------------------
  // Joints

  void DestroyConstraint(PhysicsJoint& j) {
    if (!j.constraint) return;
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    for (PhysicsBody* b : {j.bodyA, j.bodyB})
      if (b) --b->constraintCount;
    // The freed part must not stay asleep in mid-air.
    for (PhysicsBody* b : {j.bodyA, j.bodyB})
      if (b && b->isDynamic()) b->rigid()->activate(true);
    j.bodyA = j.bodyB = nullptr;
  }

  void Capture(PhysicsJoint& pj, Rigidbody& own, Rigidbody* connected) {
    Joint& j = *pj.joint;
    const Transform& tb = own.transform();
    const Vector3 pb = tb.position();
    const Quaternion qb = tb.rotation();
    const Quaternion invB = Quaternion::Inverse(qb);
    Vector3 axis = j.axis, secondary;
    switch (j.kind()) {
      case Joint::Kind::Configurable: {
        auto& cj = static_cast<ConfigurableJoint&>(j);
        secondary = cj.secondaryAxis;
        if (cj.configuredInWorldSpace) {
          axis = invB * axis;
          secondary = invB * secondary;
        }
        break;
      }
      case Joint::Kind::Character:
        secondary = static_cast<CharacterJoint&>(j).swingAxis;
        break;
      default:
        secondary = AnyPerpendicular(axis.Normalized());
        break;
    }
    const Quaternion basis = JointBasis(axis, secondary);
    const Vector3 anchorWorld = tb.TransformPoint(j.anchor);
    pj.frameObjB = ToBt(invB * (anchorWorld - pb), basis);
    const Quaternion frameWorld = qb * basis;
    if (connected) {
      const Transform& ta = connected->transform();
      if (j.autoConfigureConnectedAnchor) j.connectedAnchor = ta.InverseTransformPoint(anchorWorld);
      const Vector3 connectedWorld = ta.TransformPoint(j.connectedAnchor);
      const Quaternion invA = Quaternion::Inverse(ta.rotation());
      pj.frameObjA = ToBt(invA * (connectedWorld - ta.position()), invA * frameWorld);
    } else {
      if (j.autoConfigureConnectedAnchor) j.connectedAnchor = anchorWorld;
      pj.frameObjA = ToBt(j.connectedAnchor, frameWorld);
    }
    pj.captured = true;
    pj.hadConnected = connected != nullptr;
    pj.connectedAtBuild = Ref<Rigidbody>(connected);
  }

  void ApplyFrames(PhysicsJoint& j) {
    const btTransform a = j.bodyA ? j.bodyA->comFrame.inverse() * j.frameObjA : j.frameObjA;
    const btTransform b = j.bodyB->comFrame.inverse() * j.frameObjB;
    j.constraint->setFrames(a, b);
  }

  // Our angles are right-handed about the joint axes; Bullet's Euler angles of the same motion
  // run the other way, so limits swap and change sign.
  static void SetAngular(btGeneric6DofSpring2Constraint& c, int i, ConfigurableJointMotion m, float lowDeg,
                         float highDeg) {
    if (m == ConfigurableJointMotion::Locked)
      c.setLimit(3 + i, 0, 0);
    else if (m == ConfigurableJointMotion::Limited)
      c.setLimit(3 + i, -highDeg * Mathf::Deg2Rad, -lowDeg * Mathf::Deg2Rad);
    else
      c.setLimit(3 + i, 1, -1);
  }

  static void SetLinear(btGeneric6DofSpring2Constraint& c, int i, ConfigurableJointMotion m, float limit) {
    if (m == ConfigurableJointMotion::Locked)
      c.setLimit(i, 0, 0);
    else if (m == ConfigurableJointMotion::Limited)
      c.setLimit(i, -std::fabs(limit), std::fabs(limit));
    else
      c.setLimit(i, 1, -1);
  }

  void ConfigureLimits(PhysicsJoint& pj) {
    btGeneric6DofSpring2Constraint& c = *pj.constraint;
    Joint& j = *pj.joint;
    using M = ConfigurableJointMotion;
    switch (j.kind()) {
      case Joint::Kind::Fixed:
        for (int i = 0; i < 3; ++i) {
          SetLinear(c, i, M::Locked, 0);
          SetAngular(c, i, M::Locked, 0, 0);
        }
        break;
      case Joint::Kind::Hinge: {
        auto& h = static_cast<HingeJoint&>(j);
        for (int i = 0; i < 3; ++i) SetLinear(c, i, M::Locked, 0);
        SetAngular(c, 0, h.useLimits ? M::Limited : M::Free, h.limits.min, h.limits.max);
        SetAngular(c, 1, M::Locked, 0, 0);
        SetAngular(c, 2, M::Locked, 0, 0);
        break;
      }
      case Joint::Kind::Character: {
        auto& ch = static_cast<CharacterJoint&>(j);
        for (int i = 0; i < 3; ++i) SetLinear(c, i, M::Locked, 0);
        SetAngular(c, 0, M::Limited, ch.lowTwistLimit.limit, ch.highTwistLimit.limit);
        SetAngular(c, 1, M::Limited, -ch.swing1Limit.limit, ch.swing1Limit.limit);
        SetAngular(c, 2, M::Limited, -ch.swing2Limit.limit, ch.swing2Limit.limit);
        break;
      }
      case Joint::Kind::Configurable: {
        auto& cj = static_cast<ConfigurableJoint&>(j);
        SetLinear(c, 0, cj.xMotion, cj.linearLimit.limit);
        SetLinear(c, 1, cj.yMotion, cj.linearLimit.limit);
        SetLinear(c, 2, cj.zMotion, cj.linearLimit.limit);
        SetAngular(c, 0, cj.angularXMotion, cj.lowAngularXLimit.limit, cj.highAngularXLimit.limit);
        SetAngular(c, 1, cj.angularYMotion, -cj.angularYLimit.limit, cj.angularYLimit.limit);
        SetAngular(c, 2, cj.angularZMotion, -cj.angularZLimit.limit, cj.angularZLimit.limit);
        break;
      }
    }
  }

  void SyncJoints() {
    for (auto& pjp : joints) {
      PhysicsJoint& pj = *pjp;
      Joint& j = *pj.joint;
      Rigidbody* own = OwnBodyOf(pj);
      PhysicsBody* b = own ? BodyOf(*own) : nullptr;
      Rigidbody* connected = j.connectedBody.get();
      PhysicsBody* a = connected ? BodyOf(*connected) : nullptr;
      if (pj.constraint && (pj.bodyB != b || pj.connectedAtBuild.get() != connected || pj.bodyA != a))
        DestroyConstraint(pj);
      if (pj.constraint) continue;
      if (!b) {
        if (!pj.warned) Log::Error("Joint on '" + j.gameObject().name + "' needs an enabled Rigidbody on its object.");
        pj.warned = true;
        continue;
      }
      // Its connected body is gone: the part stays free, which is how a ragdoll falls apart.
      if (pj.captured && pj.hadConnected && !connected) continue;
      if (connected && !a) continue;  // waits for the connected body to be enabled
      if (connected == own) {
        if (!pj.warned) Log::Error("Joint on '" + j.gameObject().name + "' is connected to its own body.");
        pj.warned = true;
        continue;
      }
      if (!pj.captured || pj.connectedAtBuild.get() != connected) Capture(pj, *own, connected);
      pj.bodyA = a;
      pj.bodyB = b;
      btRigidBody& rigidA = a ? *a->rigid() : btTypedConstraint::getFixedBody();
      pj.constraint =
          std::make_unique<btGeneric6DofSpring2Constraint>(rigidA, *b->rigid(), pj.frameObjA, pj.frameObjB, RO_XYZ);
      ApplyFrames(pj);
      for (int axis = 0; axis < 6; ++axis) pj.constraint->setParam(BT_CONSTRAINT_STOP_ERP, jointErpValue(), axis);
      ConfigureLimits(pj);
      world.addConstraint(pj.constraint.get(), !j.enableCollision);
      if (a) ++a->constraintCount;
      ++b->constraintCount;
      if (b->isDynamic()) b->rigid()->activate(true);
    }
  }

  float jointErpValue() const { return std::clamp(owner->jointErp, 0.05f, 1.0f); }

  // Drives as an implicit spring-damper: the motor asks for the joint speed that the spring
  // and damper would settle at this step (never past the target) and may spend at most the
  // torque they would exert. Stable at any stiffness, unlike an explicit spring.
  static void Drive(btGeneric6DofSpring2Constraint& c, int i, float target, float spring, float damper, float maxForce,
                    float dt, const btVector3& wA, const btVector3& wB, bool& wake) {
    const float err = WrapPi(target - c.getAngle(i));
    const float rate = static_cast<float>((wA - wB).dot(c.getAxis(i)));
    const float ks = std::max(0.0f, spring), kd = std::max(0.0f, damper);
    const float denom = kd + ks * dt;
    const float wanted = denom > 0 ? ks * err / denom : 0.0f;
    const float cap = std::min(std::max(0.0f, maxForce), ks * std::fabs(err) + kd * std::fabs(rate - wanted));
    c.enableMotor(3 + i, true);
    c.setServo(3 + i, false);
    c.setTargetVelocity(3 + i, wanted);
    c.setMaxMotorForce(3 + i, cap);
    if (std::fabs(err) > 1e-3f || std::fabs(rate) > 1e-3f) wake = true;
  }

  void UpdateDrives(float dt) {
    for (auto& pjp : joints) {
      PhysicsJoint& pj = *pjp;
      if (!pj.constraint) continue;
      btGeneric6DofSpring2Constraint& c = *pj.constraint;
      Joint& j = *pj.joint;
      ConfigureLimits(pj);
      int iterations = 0;
      for (PhysicsBody* body : {pj.bodyA, pj.bodyB})
        if (body) iterations = std::max(iterations, body->rigidbody->solverIterations);
      c.setOverrideNumSolverIterations(iterations > 0 ? std::min(iterations, kMaxSolverIterations) : -1);
      bool wake = (pj.bodyA && pj.bodyA->moved) || pj.bodyB->moved;
      c.calculateTransforms();
      const btVector3 wA = pj.bodyA ? pj.bodyA->rigid()->getAngularVelocity() : btVector3(0, 0, 0);
      const btVector3 wB = pj.bodyB->rigid()->getAngularVelocity();
      if (j.kind() == Joint::Kind::Hinge) {
        auto& h = static_cast<HingeJoint&>(j);
        if (h.useMotor) {
          c.enableMotor(3, true);
          c.setServo(3, false);
          c.setTargetVelocity(3, -h.motor.targetVelocity * Mathf::Deg2Rad);
          c.setMaxMotorForce(3, std::max(0.0f, h.motor.force));
          wake = wake || h.motor.targetVelocity != 0.0f;
        } else if (h.useSpring) {
          Drive(c, 0, -h.spring.targetPosition * Mathf::Deg2Rad, h.spring.spring, h.spring.damper,
                std::numeric_limits<float>::max(), dt, wA, wB, wake);
        } else {
          c.enableMotor(3, false);
        }
      } else if (j.kind() == Joint::Kind::Configurable) {
        auto& cj = static_cast<ConfigurableJoint&>(j);
        // The joint-space target is the inverse of the relative rotation it asks for; Bullet
        // measures that relative rotation with the same Euler split we use for the target.
        btVector3 target;
        btGeneric6DofSpring2Constraint::matrixToEulerXYZ(
            btMatrix3x3(ToBt(Quaternion::Inverse(cj.targetRotation.Normalized()))), target);
        const bool slerp = cj.rotationDriveMode == RotationDriveMode::Slerp;
        const JointDrive* drives[3] = {slerp ? &cj.slerpDrive : &cj.angularXDrive,
                                       slerp ? &cj.slerpDrive : &cj.angularYZDrive,
                                       slerp ? &cj.slerpDrive : &cj.angularYZDrive};
        const ConfigurableJointMotion motions[3] = {cj.angularXMotion, cj.angularYMotion, cj.angularZMotion};
        for (int i = 0; i < 3; ++i) {
          const JointDrive& d = *drives[i];
          if (motions[i] == ConfigurableJointMotion::Locked || (d.positionSpring <= 0 && d.positionDamper <= 0)) {
            c.enableMotor(3 + i, false);
            continue;
          }
          Drive(c, i, static_cast<float>(target[i]), d.positionSpring, d.positionDamper, d.maximumForce, dt, wA, wB,
                wake);
        }
      }
      if (wake)
        for (PhysicsBody* body : {pj.bodyA, pj.bodyB})
          if (body && body->isDynamic()) body->rigid()->activate(true);
    }
  }

  // ------------------------------------------------------------------------------------------
  // The step

  void Step(float dt) {
    if (!(dt > 0.0f)) return;
    SyncStructure();
    SyncPoses();
    UpdateDrives(dt);
    world.getSolverInfo().m_numIterations = std::clamp(owner->solverIterations, 1, kMaxSolverIterations);
    for (auto& r : rigids) r->preStepVelocity = FromBt(r->rigid()->getLinearVelocity());
    if (owner->bulletStepProbe) owner->bulletStepProbe(true);
    world.stepSimulation(dt, 0, dt);
    if (owner->bulletStepProbe) owner->bulletStepProbe(false);
    for (auto& r : rigids) {
      if (!r->rigidbody->isKinematic) continue;
      r->preStepVelocity = FromBt(r->rigid()->getLinearVelocity());
      if (r->travelling) {
        r->co->setWorldTransform(r->travelTarget);
        r->co->setInterpolationWorldTransform(r->travelTarget);
        r->travelling = false;
      }
    }
    WriteBack();
    NotifyContacts();
  }

  // Dynamic bodies move their Transforms; parents first so a nested body lands where it was.
  void WriteBack() {
    std::vector<Ordered>& writes = writeOrder;
    writes.clear();
    for (auto& r : rigids) {
      if (!r->inWorld || !r->isDynamic()) continue;
      btRigidBody* body = r->rigid();
      const float maxSpin = std::max(0.0f, r->rigidbody->maxAngularVelocity);
      const btVector3 w = body->getAngularVelocity();
      if (w.length() > maxSpin) body->setAngularVelocity(w * (maxSpin / w.length()));
      if (!body->isActive()) continue;
      int depth = 0;
      for (Transform* t = r->object->transform().parent(); t; t = t->parent()) ++depth;
      writes.push_back({depth, static_cast<int>(writes.size()), r.get()});
    }
    std::sort(writes.begin(), writes.end());
    for (const Ordered& w : writes) {
      const btTransform pose = w.r->rigid()->getWorldTransform() * w.r->comFrame.inverse();
      w.r->object->transform().SetPositionAndRotation(FromBt(pose.getOrigin()),
                                                      FromBt(pose.getRotation()).Normalized());
    }
    for (const Ordered& w : writes) w.r->Agree(w.r->object->transform());
  }

  static Collider* ColliderAt(const PhysicsBody* r, int index) {
    if (!r || r->colliders.empty()) return nullptr;
    if (index < 0 || index >= static_cast<int>(r->colliders.size())) index = r->colliders.size() == 1 ? 0 : -1;
    return index < 0 ? nullptr : r->colliders[static_cast<std::size_t>(index)];
  }

  Touch& FoundTouch(const PairKey& key) {
    auto it = std::lower_bound(foundIndex.begin(), foundIndex.end(), key,
                               [](const std::pair<PairKey, int>& e, const PairKey& k) { return e.first < k; });
    if (it != foundIndex.end() && it->first == key) return found[static_cast<std::size_t>(it->second)];
    foundIndex.insert(it, {key, static_cast<int>(found.size())});
    return found.emplace_back();
  }

  void NotifyContacts() {
    found.clear();
    foundIndex.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m) {
      btPersistentManifold* pm = dispatcher.getManifoldByIndexInternal(m);
      if (pm->getNumContacts() == 0 || world.IsPredictive(pm)) continue;
      PhysicsBody* r0 = RecordOf(pm->getBody0());
      PhysicsBody* r1 = RecordOf(pm->getBody1());
      for (int p = 0; p < pm->getNumContacts(); ++p) {
        const btManifoldPoint& pt = pm->getContactPoint(p);
        Collider* c0 = ColliderAt(r0, pt.m_index0);
        Collider* c1 = ColliderAt(r1, pt.m_index1);
        if (!c0 || !c1) continue;
        const bool zeroIsLo = c0->instanceId() < c1->instanceId();
        Touch& t = FoundTouch(Key(c0, c1));
        t.lo = zeroIsLo ? c0 : c1;
        t.hi = zeroIsLo ? c1 : c0;
        t.rlo = zeroIsLo ? r0 : r1;
        t.rhi = zeroIsLo ? r1 : r0;
        const float distance = static_cast<float>(pt.getDistance());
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

  // ------------------------------------------------------------------------------------------
  // Queries

  struct RayCallback final : btCollisionWorld::ClosestRayResultCallback {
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

  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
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
};

// ---------------------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>(this)) {}

PhysicsWorld::~PhysicsWorld() {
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
  if (ignore ? !impl_->ignoredPairs.insert(key).second : impl_->ignoredPairs.erase(key) == 0) return;
  // Existing pairs are dropped or found again by putting the two bodies back.
  for (Collider* c : {a, b})
    if (PhysicsBody* r = BodyOf(*c)) r->readd = true;
  impl_->structureDirty = true;
}

void PhysicsWorld::ApplyPendingVelocity(Rigidbody& r) {
  if (!r.hasPendingVelocity_ || !r.body_) return;
  btRigidBody* body = r.body_->rigid();
  body->setLinearVelocity(ToBt(r.pendingVelocity_));
  body->setAngularVelocity(ToBt(r.pendingAngularVelocity_));
  r.hasPendingVelocity_ = false;
}

bool PhysicsWorld::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask) {
  return impl_->Raycast(origin, direction, hit, maxDistance, layerMask);
}

float PhysicsWorld::HingeAngle(const HingeJoint& joint) const {
  PhysicsJoint* pj = joint.joint_;
  if (!pj || !pj->constraint) return 0.0f;
  pj->constraint->calculateTransforms();
  return -static_cast<float>(pj->constraint->getAngle(0)) * Mathf::Rad2Deg;
}

}  // namespace rb
