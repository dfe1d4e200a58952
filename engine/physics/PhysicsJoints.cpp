// Joints as Bullet constraints: frames captured from the pose at first build, limits per
// motion, and angular drives toward the target rotation.
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/physics/PhysicsWorldImpl.h"

namespace rb {

namespace {

float WrapPi(btScalar a) {
  const float shifted = static_cast<float>(a) + Mathf::PI;
  // fmod of a value already in [0, 2 pi) is that value exactly; most errors are.
  if (shifted >= 0.0f && shifted < 2.0f * Mathf::PI) return shifted - Mathf::PI;
  float r = std::fmod(shifted, 2.0f * Mathf::PI);
  if (r < 0) r += 2.0f * Mathf::PI;
  return r - Mathf::PI;
}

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

}  // namespace

void PhysicsWorld::Impl::DestroyConstraint(PhysicsJoint& j) {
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

void PhysicsWorld::Impl::Capture(PhysicsJoint& pj, Rigidbody& own, Rigidbody* connected) {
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

void PhysicsWorld::Impl::ApplyFrames(PhysicsJoint& j) {
  const btTransform a = j.bodyA ? j.bodyA->comFrameInverse * j.frameObjA : j.frameObjA;
  const btTransform b = j.bodyB->comFrameInverse * j.frameObjB;
  j.constraint->setFrames(a, b);
}

// Our angles are right-handed about the joint axes; Bullet's Euler angles of the same motion
// run the other way, so limits swap and change sign.
void PhysicsWorld::Impl::SetAngular(DrivenConstraint& c, int i, ConfigurableJointMotion m, float lowDeg, float highDeg) {
  if (m == ConfigurableJointMotion::Locked)
    c.SetLimitIfChanged(3 + i, 0, 0);
  else if (m == ConfigurableJointMotion::Limited)
    c.SetLimitIfChanged(3 + i, -highDeg * Mathf::Deg2Rad, -lowDeg * Mathf::Deg2Rad);
  else
    c.SetLimitIfChanged(3 + i, 1, -1);
}

void PhysicsWorld::Impl::SetLinear(DrivenConstraint& c, int i, ConfigurableJointMotion m, float limit) {
  if (m == ConfigurableJointMotion::Locked)
    c.SetLimitIfChanged(i, 0, 0);
  else if (m == ConfigurableJointMotion::Limited)
    c.SetLimitIfChanged(i, -std::fabs(limit), std::fabs(limit));
  else
    c.SetLimitIfChanged(i, 1, -1);
}

void PhysicsWorld::Impl::ConfigureLimits(PhysicsJoint& pj) {
  DrivenConstraint& c = *pj.constraint;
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

void PhysicsWorld::Impl::SyncJoints() {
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
    pj.constraint.emplace(rigidA, *b->rigid(), pj.frameObjA, pj.frameObjB, RO_XYZ);
    pj.limitsSettings = ~std::uint64_t{0};  // a new constraint: the drives hand it its iterations
    ApplyFrames(pj);
    for (int axis = 0; axis < 6; ++axis) pj.constraint->setParam(BT_CONSTRAINT_STOP_ERP, jointErpValue(), axis);
    ConfigureLimits(pj);
    // Against the world's fixed body there is no pair to keep apart (that body is in no
    // collision world), so such a joint leaves both bodies' lists of linked bodies alone.
    world.addConstraint(pj.constraint.get(), !j.enableCollision && a != nullptr);
    if (a) ++a->constraintCount;
    ++b->constraintCount;
    if (b->isDynamic()) b->rigid()->activate(true);
  }
}

// Drives as an implicit spring-damper: the motor asks for the joint speed that the spring
// and damper would settle at this step (never past the target) and may spend at most the
// torque they would exert. Stable at any stiffness, unlike an explicit spring.
void PhysicsWorld::Impl::Drive(DrivenConstraint& c, int i, float target, float spring, float damper,
                               float maxForce, float dt, const btVector3& wA, const btVector3& wB, bool& wake) {
  const float err = WrapPi(target - c.getAngle(i));
  const float rate = static_cast<float>((wA - wB).dot(c.getAxis(i)));
  const float ks = std::max(0.0f, spring), kd = std::max(0.0f, damper);
  const float denom = kd + ks * dt;
  const float wanted = denom > 0 ? ks * err / denom : 0.0f;
  const float cap = std::min(std::max(0.0f, maxForce), ks * std::fabs(err) + kd * std::fabs(rate - wanted));
  c.DriveAngular(i, wanted, cap);
  if (std::fabs(err) > 1e-3f || std::fabs(rate) > 1e-3f) wake = true;
}

void PhysicsWorld::Impl::UpdateDrives(float dt) {
  // The joints' frames and angles are Bullet's own work, which its solver would do at the start
  // of the step; done here first so the drives can read the angles, and reused by the solver.
  if (owner->bulletStepProbe) owner->bulletStepProbe(true);
  for (auto& pj : joints)
    if (pj->constraint) pj->constraint->CalculateForStep();
  if (owner->bulletStepProbe) owner->bulletStepProbe(false);
  // Limits and solver iterations are pure functions of tracked fields: set again only after a
  // write.
  const std::uint64_t settings = SettingsGeneration();
  for (auto& pjp : joints) {
    PhysicsJoint& pj = *pjp;
    if (!pj.constraint) continue;
    DrivenConstraint& c = *pj.constraint;
    Joint& j = *pj.joint;
    if (pj.limitsSettings != settings) {
      ConfigureLimits(pj);
      int iterations = 0;
      for (PhysicsBody* body : {pj.bodyA, pj.bodyB})
        if (body) iterations = std::max(iterations, body->rigidbody->solverIterations.value());
      c.setOverrideNumSolverIterations(iterations > 0 ? std::min(iterations, kMaxSolverIterations) : -1);
      pj.limitsSettings = settings;
    }
    bool wake = (pj.bodyA && pj.bodyA->moved) || pj.bodyB->moved;
    const btVector3 wA = pj.bodyA ? pj.bodyA->rigid()->getAngularVelocity() : btVector3(0, 0, 0);
    const btVector3 wB = pj.bodyB->rigid()->getAngularVelocity();
    if (j.kind() == Joint::Kind::Hinge) {
      auto& h = static_cast<HingeJoint&>(j);
      if (h.useMotor) {
        c.DriveAngular(0, -h.motor.targetVelocity * Mathf::Deg2Rad, std::max(0.0f, h.motor.force));
        wake = wake || h.motor.targetVelocity != 0.0f;
      } else if (h.useSpring) {
        Drive(c, 0, -h.spring.targetPosition * Mathf::Deg2Rad, h.spring.spring, h.spring.damper,
              std::numeric_limits<float>::max(), dt, wA, wB, wake);
      } else {
        c.StopAngular(0);
      }
    } else if (j.kind() == Joint::Kind::Configurable) {
      auto& cj = static_cast<ConfigurableJoint&>(j);
      // The joint-space target is the inverse of the relative rotation it asks for; Bullet
      // measures that relative rotation with the same Euler split we use for the target.
      // The split costs an arcsine and two arctangents; most steps ask for the target of the
      // step before. Compared bit for bit: a zero's sign can flip an arctangent.
      const Quaternion wanted = cj.targetRotation;
      if (!pj.hasTargetAngles || std::memcmp(&wanted, &pj.targetAnglesOf, sizeof wanted) != 0) {
        btVector3 angles;
        btGeneric6DofSpring2Constraint::matrixToEulerXYZ(btMatrix3x3(ToBt(Quaternion::Inverse(wanted.Normalized()))),
                                                         angles);
        for (int i = 0; i < 3; ++i) pj.targetAngles[i] = static_cast<float>(angles[i]);
        pj.targetAnglesOf = wanted;
        pj.hasTargetAngles = true;
      }
      const float* target = pj.targetAngles;
      const bool slerp = cj.rotationDriveMode == RotationDriveMode::Slerp;
      const JointDrive* drives[3] = {slerp ? &cj.slerpDrive : &cj.angularXDrive,
                                     slerp ? &cj.slerpDrive : &cj.angularYZDrive,
                                     slerp ? &cj.slerpDrive : &cj.angularYZDrive};
      const ConfigurableJointMotion motions[3] = {cj.angularXMotion, cj.angularYMotion, cj.angularZMotion};
      for (int i = 0; i < 3; ++i) {
        const JointDrive& d = *drives[i];
        if (motions[i] == ConfigurableJointMotion::Locked || (d.positionSpring <= 0 && d.positionDamper <= 0)) {
          c.StopAngular(i);
          continue;
        }
        Drive(c, i, static_cast<float>(target[i]), d.positionSpring, d.positionDamper, d.maximumForce, dt, wA, wB,
              wake);
      }
    }
    if (wake)
      for (PhysicsBody* body : {pj.bodyA, pj.bodyB})
        if (body && body->builtDynamic()) body->rigid()->activate(true);
  }
}

}  // namespace rb
