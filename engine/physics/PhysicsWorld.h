// The physics of one scene on Bullet 3: keeps a simulated body for every Rigidbody and static or
// trigger collider, a constraint for every joint, steps them once per fixed step and tells the
// components about the contacts that began.
//
// Install (the runtime owns it, declared after the FrameLoop so it is destroyed first):
//   FrameLoop loop;
//   PhysicsWorld physics;
//   physics.Attach(loop);   // loop.SetPhysicsStep -> Step(fixedDeltaTime)
// The loop then runs, per fixed step: every FixedUpdate, Step (sync, one Bullet step, pose write
// back, contact notifications). Components find the world through their scene (Find).
//
// Ownership: the world owns every Bullet object and the engine records behind the components
// (PhysicsBody.h); components hold a handle (PhysicsId) to their record, which reads as absent
// once the record is gone. Nothing here calls
// game code while Bullet steps: contacts are collected after the step and delivered in a stable
// order (by instance ids), so a seeded run repeats exactly.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/Physics.h"

namespace rb {

class FrameLoop;
struct PhysicsBody;

class PhysicsWorld {
 public:
  PhysicsWorld();
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // Binds the world to the loop's scene, takes over its physics step and picks up the physics
  // components already enabled in that scene. Once only.
  void Attach(FrameLoop& loop);
  // One fixed step of dt game seconds (the loop calls it after every FixedUpdate).
  void Step(float dt);

  // The world attached to this scene, or null.
  static PhysicsWorld* Find(const Scene& scene);

  // Velocity solver iterations per step; joints between bodies with a higher
  // Rigidbody::solverIterations get that many.
  int solverIterations = 20;
  // Error reduction of the joints' locked and limited axes: higher holds chains tighter.
  float jointErp = 0.8f;
  // Profiling: called with true just before Bullet's own work inside Step and with false just
  // after it, so the engine's share of a step can be told from Bullet's. Twice a step: around
  // the joints' frames and angles (computed before Bullet's step for the drives, and reused by
  // its solver in place of its own) and around Bullet's step. Empty in the game.
  std::function<void(bool begin)> bulletStepProbe;

  std::size_t bodyCount() const;   // simulated objects in the Bullet world
  std::size_t jointCount() const;  // constraints in the Bullet world

  // Used by the components and Physics (engine side of platform/Physics.h).
  void Register(Rigidbody* body);
  void Unregister(Rigidbody* body);
  void Register(Collider* collider);
  void Unregister(Collider* collider);
  void Register(Joint* joint);
  void Unregister(Joint* joint);
  // Builds what was added or changed since the last step, so a body can be read or pushed now.
  void Prepare();
  void IgnoreCollision(Collider* a, Collider* b, bool ignore);
  bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask);
  float HingeAngle(const HingeJoint& joint) const;
  // The record behind a body's handle, through the world of its scene; null once it is gone.
  static PhysicsBody* RecordOf(const Rigidbody& body);

 private:
  struct Impl;
  // The components' engine fields, for Impl (friendship does not reach nested classes' helpers).
  static PhysicsBodyId BodyIdOf(const Rigidbody& r) { return r.body_; }
  static PhysicsBodyId BodyIdOf(const Collider& c) { return c.body_; }
  static void SetBodyId(Rigidbody& r, PhysicsBodyId id) { r.body_ = id; }
  static void SetBodyId(Collider& c, PhysicsBodyId id) { c.body_ = id; }
  static int& ChildIndexOf(Collider& c) { return c.childIndex_; }
  static bool& RegisteredOf(Collider& c) { return c.registered_; }
  static PhysicsJointId JointIdOf(const Joint& j) { return j.joint_; }
  static void SetJointId(Joint& j, PhysicsJointId id) { j.joint_ = id; }
  void ApplyPendingVelocity(Rigidbody& r);
  std::unique_ptr<Impl> impl_;
};

}  // namespace rb
