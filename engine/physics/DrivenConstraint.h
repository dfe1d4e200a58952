// A joint's Bullet constraint that remembers the frames it computed for the drives, so that the
// solver, asking for them again at the start of the same step, reuses them instead of computing
// them a second time. Reused only when both bodies still stand, bit for bit, where they stood
// when the drives asked; otherwise the solver computes afresh, as Bullet does. It also remembers
// the limits it was given, since the joints' settings are read again every step and rarely
// change.
#pragma once

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

namespace rb {

class DrivenConstraint final : public btGeneric6DofSpring2Constraint {
 public:
  using btGeneric6DofSpring2Constraint::btGeneric6DofSpring2Constraint;

  // Computes the frames, angles and axes from both bodies' current poses and keeps them for the
  // solver's next look at this constraint.
  void CalculateForStep();

  void getInfo1(btConstraintInfo1* info) override;

  // setLimit, skipped when the axis already has exactly these bounds (Bullet normalises angular
  // bounds on every call, which is most of what setting them costs).
  void SetLimitIfChanged(int axis, btScalar lo, btScalar hi);

  // The motor of angular axis `i` (0-2): what enableMotor, setServo, setTargetVelocity and
  // setMaxMotorForce set, written in place (the drives set them on every joint every step).
  void DriveAngular(int i, btScalar targetVelocity, btScalar maxForce) {
    btRotationalLimitMotor2& m = m_angularLimits[i];
    m.m_enableMotor = true;
    m.m_servoMotor = false;
    m.m_targetVelocity = targetVelocity;
    m.m_maxMotorForce = maxForce;
  }
  void StopAngular(int i) { m_angularLimits[i].m_enableMotor = false; }

 private:
  unsigned limitsSet_ = 0;  // one bit per axis given bounds through SetLimitIfChanged
  btScalar limitLo_[6] = {}, limitHi_[6] = {};
  bool prepared_ = false;
  btTransform preparedA_, preparedB_;
  btScalar preparedInvMassA_ = 0, preparedInvMassB_ = 0;
};

}  // namespace rb
