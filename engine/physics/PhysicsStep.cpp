// One fixed step: sync, Bullet's step, the write back of moved bodies, the contacts.
#include "engine/physics/PhysicsWorldImpl.h"

namespace rb {

// Component settings and moved Transforms must reach Bullet before it steps, and contacts are
// notified after WriteBack has put the solved poses into the Transforms. For kinematic bodies the
// Transform leads, and the body is set on its target afterwards. A zero, negative or NaN dt does
// nothing.
void PhysicsWorld::Impl::Step(float dt) {
  if (!(dt > 0.0f)) return;
  SyncStructure();
  SyncPoses();
  UpdateDrives(dt);
  world.getSolverInfo().m_numIterations = std::clamp(owner->solverIterations, 1, kMaxSolverIterations);
  for (auto& r : rigids) r->preStepVelocity = FromBt(r->rigid()->getLinearVelocity());
  if (owner->bulletStepProbe) owner->bulletStepProbe(true);
  // With zero substeps Bullet advances by exactly dt in one go instead of accumulating time.
  world.stepSimulation(dt, 0, dt);
  if (owner->bulletStepProbe) owner->bulletStepProbe(false);
  for (auto& r : rigids) {
    if (!r->builtKinematic) continue;
    // Bullet derives a kinematic body's velocity during the step, so the value read before it is
    // replaced.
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
void PhysicsWorld::Impl::WriteBack() {
  std::vector<Ordered>& writes = writeOrder;
  writes.clear();
  for (auto& r : rigids) {
    if (!r->inWorld || !r->builtDynamic()) continue;
    btRigidBody* body = r->rigid();
    const float maxSpin = r->maxSpin;
    const btVector3 w = body->getAngularVelocity();
    const btScalar spin = w.length();
    // Keeps the axis: a spin of 14 with maxSpin 7 is scaled by 0.5.
    if (spin > maxSpin) body->setAngularVelocity(w * (maxSpin / spin));
    if (!body->isActive()) continue;
    writes.push_back({DepthOf(*r), static_cast<int>(writes.size()), r.get()});
  }
  SortByDepth(writes);
  for (const Ordered& w : writes) {
    const btTransform pose = w.r->rigid()->getWorldTransform() * w.r->comFrameInverse;
    w.r->object->transform().SetPositionAndRotation(FromBt(pose.getOrigin()), FromBt(pose.getRotation()).Normalized());
  }
  // Otherwise the next SyncPoses would take these writes for moves by game code.
  for (const Ordered& w : writes) w.r->Agree(w.r->object->transform());
}

}  // namespace rb
