// The inside of PhysicsWorld, shared by the files that implement it. Engine-private: only
// engine/physics includes it. One Impl holds the Bullet world and our records; its work is split
// by subject:
//   PhysicsWorld.cpp         the public face, attaching to a loop, lifetime
//   PhysicsRegistration.cpp  components joining and leaving, world membership of records
//   PhysicsStructure.cpp     which body each collider belongs to, shapes, masses, flags, poses
//   PhysicsJoints.cpp        constraints built from joints, their limits and angular drives
//   PhysicsStep.cpp          one fixed step and the write back of moved bodies
//   PhysicsContacts.cpp      pair filtering and the contacts that began, told to components
//   PhysicsQueries.cpp       ray casts
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/physics/BulletBlockPool.h"
#include "engine/physics/PhysicsBody.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/FrameLoop.h"
#include "engine/scene/SceneImpl.h"

namespace rb {

inline constexpr int kMaxSolverIterations = 1000;

// Bullet's world, able to tell the predictive contacts it makes for continuous bodies (points
// ahead of a fast body, solved so it stops at the surface) from touches.
class RbDynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  // The lists of constraints have room for a few fighters' joints from the start, so a joint
  // switched on in the middle of the first fight does not grow them.
  RbDynamicsWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                  btCollisionConfiguration* config)
      : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
    constexpr int kConstraints = 128;
    m_constraints.reserve(kConstraints);
    m_sortedConstraints.reserve(kConstraints);
  }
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

// Bullet's dispatcher, keeping the contacts of a pair of bodies that look ahead (see
// Rigidbody::contactLookahead) while they are that far apart, where Bullet would drop them.
class RbDispatcher final : public btCollisionDispatcher {
 public:
  // With room in the list of contact manifolds for the most pairs a fight has touching.
  explicit RbDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
    constexpr int kManifolds = 1024;
    m_manifoldsPtr.reserve(kManifolds);
  }
  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
  // How far ahead the pair looks: the smaller lookahead of two dynamic bodies, else 0.
  static float PairLookahead(const btCollisionObject* a, const btCollisionObject* b);
  // Bullet's own near callback, told to find the closest points of such a pair that far apart.
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
};

// Bullet's solver, with room in its working lists made at set-up: they keep the room they grow
// to, but growing in the middle of the first fight's steps would take it from the heap there.
class RbSolver final : public btSequentialImpulseConstraintSolver {
 public:
  RbSolver();
};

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

  // First of the members: Bullet's blocks come from the pool from the world's first one on.
  struct PoolInstalled {
    PoolInstalled() { BulletBlockPool::Install(); }
  } poolInstalled;
  btDefaultCollisionConfiguration config;
  RbDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  RbSolver solver;
  RbDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};

  PhysicsWorld* owner = nullptr;
  FrameLoop* loop = nullptr;
  // The slots behind the components' handles; declared before the records, which free their
  // slots as they go.
  HandleTable<PhysicsBody, PhysicsBodyId> bodyIds;
  HandleTable<PhysicsJoint, PhysicsJointId> jointIds;
  std::vector<std::unique_ptr<PhysicsBody>> rigids;   // registration order
  std::vector<ColliderEntry> colliders;               // registration order
  std::vector<std::unique_ptr<PhysicsJoint>> joints;  // registration order
  std::vector<std::unique_ptr<PhysicsJoint>> spareJoints;  // records of joints gone, as new
  std::array<std::vector<std::unique_ptr<PhysicsBody>>, 3> spareBodies;  // by kind, see Retire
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
  int DepthOf(PhysicsBody& r) const;
  static void SortByDepth(std::vector<Ordered>& order);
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
  // Scratch of a body's rebuild (PhysicsStructure.cpp).
  std::vector<std::unique_ptr<btCollisionShape>> rebuildChildren;
  std::vector<btTransform> rebuildLocals;
  std::vector<btScalar> rebuildVolumes, rebuildMasses;
  std::vector<std::unique_ptr<btCollisionShape>> spareShapes;  // children of bodies rebuilt or gone
  std::vector<Ref<Component>> targets;
  bool structureDirty = true;
  // What the last full structure pass saw (SyncStructure).
  std::uint64_t syncedSettings = ~std::uint64_t{0}, syncedHierarchy = ~std::uint64_t{0};
  int posedColliders = 0;  // colliders keyed by their placement on their body's object
  std::uint64_t layerGeneration = ~std::uint64_t{0};
  Vector3 gravity{0, 0, 0};
  bool gravitySet = false;

  explicit Impl(PhysicsWorld* w) : owner(w) {
    ReservePairs();
    ReserveContacts();
    ReserveRecords();
    world.getPairCache()->setOverlapFilterCallback(this);
    dispatcher.setNearCallback(&RbDispatcher::NearCallback);
    world.setGravity(btVector3(0, 0, 0));
  }

  ~Impl() override;

  // Grows the broadphase's pair cache once at set-up, so bodies coming close mid-fight never
  // find it full (PhysicsWorld.cpp).
  void ReservePairs();

  static PhysicsBody* RecordOf(const btCollisionObject* co) {
    return co ? static_cast<PhysicsBody*>(co->getUserPointer()) : nullptr;
  }

  PhysicsBody* BodyOf(const Rigidbody& r) const { return bodyIds.Get(BodyIdOf(r)); }
  PhysicsBody* BodyOf(const Collider& c) const { return bodyIds.Get(BodyIdOf(c)); }
  PhysicsJoint* JointOf(const Joint& j) const { return jointIds.Get(JointIdOf(j)); }
  static void SetBody(Rigidbody& r, const PhysicsBody* b) { SetBodyId(r, b ? b->id : PhysicsBodyId{}); }
  static void SetBody(Collider& c, const PhysicsBody* b) { SetBodyId(c, b ? b->id : PhysicsBodyId{}); }
  static void SetJoint(Joint& j, const PhysicsJoint* pj) { SetJointId(j, pj ? pj->id : PhysicsJointId{}); }

  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;

  static PairKey Key(const Collider* a, const Collider* b) {
    std::uint64_t x = a->instanceId(), y = b->instanceId();
    return x < y ? PairKey{x, y} : PairKey{y, x};
  }

  // ------------------------------------------------------------------------------------------
  // World membership (PhysicsRegistration.cpp)

  void AddToWorld(PhysicsBody& r);
  void RemoveFromWorld(PhysicsBody& r);
  void Readd(PhysicsBody& r);
  static std::unique_ptr<PhysicsBody> NewRecord(PhysicsBody::Kind kind);
  std::unique_ptr<PhysicsBody> MakeRecord(PhysicsBody::Kind kind, GameObject* object);
  void ReserveRecords();
  void Retire(std::unique_ptr<PhysicsBody> r);

  // ------------------------------------------------------------------------------------------
  // Registration (PhysicsRegistration.cpp)

  void Register(Rigidbody* rbc);
  void Unregister(Rigidbody* rbc);
  void Register(Collider* c);
  void Unregister(Collider* c);
  void Register(Joint* j);
  void Unregister(Joint* j);
  void Detach(ColliderEntry& e);

  // ------------------------------------------------------------------------------------------
  // Structure: which body each collider belongs to, shapes, masses, flags and poses
  // (PhysicsStructure.cpp)

  Rigidbody* AttachedRegistered(const Collider& c) const;

  // The scene's hierarchy version, or nothing before the world is attached to a scene.
  const std::uint64_t* HierarchyVersion() const { return loop ? &loop->scene().impl().hierarchyVersion : nullptr; }

  Rigidbody* HostOf(ColliderEntry& e);
  Rigidbody* OwnBodyOf(PhysicsJoint& pj);
  static ColliderShapeKey KeyOf(Collider& c, const GameObject& host);
  PhysicsBody& EnsureOwn(ColliderEntry& e, PhysicsBody::Kind kind);
  void Home();
  void Rebuild(PhysicsBody& r);
  void ApplyCcd(PhysicsBody& r);
  void ApplyBodySettings(PhysicsBody& r);
  void SyncStructure();
  PhysicsBody* CarrierOf(PhysicsBody& r) const;
  void SyncPoses();

  // ------------------------------------------------------------------------------------------
  // Joints (PhysicsJoints.cpp)

  void DestroyConstraint(PhysicsJoint& j);
  void Capture(PhysicsJoint& pj, Rigidbody& own, Rigidbody* connected);
  void ApplyFrames(PhysicsJoint& j);
  static void SetAngular(DrivenConstraint& c, int i, ConfigurableJointMotion m, float lowDeg, float highDeg);
  static void SetLinear(DrivenConstraint& c, int i, ConfigurableJointMotion m, float limit);
  void ConfigureLimits(PhysicsJoint& pj);
  void SyncJoints();

  float jointErpValue() const { return std::clamp(owner->jointErp, 0.05f, 1.0f); }

  static void Drive(DrivenConstraint& c, int i, float target, float spring, float damper, float maxForce,
                    float dt, const btVector3& wA, const btVector3& wB, bool& wake);
  void UpdateDrives(float dt);

  // ------------------------------------------------------------------------------------------
  // The step (PhysicsStep.cpp) and its contacts (PhysicsContacts.cpp, with the pair filter above)

  void Step(float dt);
  void WriteBack();
  static Collider* ColliderAt(const PhysicsBody* r, int index);
  Touch& FoundTouch(const PairKey& key);
  void ReserveContacts();
  void NotifyContacts();

  // ------------------------------------------------------------------------------------------
  // Queries (PhysicsQueries.cpp)

  struct RayCallback;
  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask);
};

}  // namespace rb
