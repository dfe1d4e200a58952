/*
 * Lets one computation of a joint's frames serve both the drives and the solver. CalculateForStep
 * computes them and notes the poses and inverse masses they came from; getInfo1 then either counts
 * rows on those frames or, if anything noted has changed, leaves the work to Bullet. Limits are
 * cached by the same bitwise comparison.
 */
#include "engine/physics/DrivenConstraint.h"

#include <cstring>

namespace rb {

namespace {

// Compares all four floats of each vector, the unused one included; a difference there merely
// costs a fresh computation.
bool SameBits(const btTransform& a, const btTransform& b) {
  return std::memcmp(a.getBasis()[0].m_floats, b.getBasis()[0].m_floats, sizeof(btVector3)) == 0 &&
         std::memcmp(a.getBasis()[1].m_floats, b.getBasis()[1].m_floats, sizeof(btVector3)) == 0 &&
         std::memcmp(a.getBasis()[2].m_floats, b.getBasis()[2].m_floats, sizeof(btVector3)) == 0 &&
         std::memcmp(a.getOrigin().m_floats, b.getOrigin().m_floats, sizeof(btVector3)) == 0;
}

bool SameBits(btScalar a, btScalar b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void DrivenConstraint::CalculateForStep() {
  preparedA_ = m_rbA.getCenterOfMassTransform();
  preparedB_ = m_rbB.getCenterOfMassTransform();
  // Bullet weighs the two bodies' frames by their inverse masses, so a change of mass makes the
  // kept frames stale too.
  preparedInvMassA_ = m_rbA.getInvMass();
  preparedInvMassB_ = m_rbB.getInvMass();
  calculateTransforms(preparedA_, preparedB_);
  prepared_ = true;
}

void DrivenConstraint::SetLimitIfChanged(int axis, btScalar lo, btScalar hi) {
  const unsigned bit = 1u << axis;
  // The bit tells bounds never set from the zeros the arrays start with; without it a first call
  // with 0 and 0 would be skipped.
  if ((limitsSet_ & bit) && SameBits(limitLo_[axis], lo) && SameBits(limitHi_[axis], hi)) return;
  setLimit(axis, lo, hi);
  limitsSet_ |= bit;
  limitLo_[axis] = lo;
  limitHi_[axis] = hi;
}

void DrivenConstraint::getInfo1(btConstraintInfo1* info) {
  const bool reuse = prepared_ && SameBits(preparedA_, m_rbA.getCenterOfMassTransform()) &&
                     SameBits(preparedB_, m_rbB.getCenterOfMassTransform()) &&
                     SameBits(preparedInvMassA_, m_rbA.getInvMass()) && SameBits(preparedInvMassB_, m_rbB.getInvMass());
  // Cleared on both paths, so one preparation serves one call at most.
  prepared_ = false;
  if (!reuse) {
    btGeneric6DofSpring2Constraint::getInfo1(info);
    return;
  }
  // Bullet's own count of rows, on the frames computed for the drives.
  info->m_numConstraintRows = 0;
  info->nub = 0;
  for (int i = 0; i < 3; ++i) {
    // An axis in state 4 with its motor and spring on takes 2 + 1 + 1 = 4 rows.
    if (m_linearLimits.m_currentLimit[i] == 4)
      info->m_numConstraintRows += 2;
    else if (m_linearLimits.m_currentLimit[i] != 0)
      info->m_numConstraintRows += 1;
    if (m_linearLimits.m_enableMotor[i]) info->m_numConstraintRows += 1;
    if (m_linearLimits.m_enableSpring[i]) info->m_numConstraintRows += 1;
  }
  for (int i = 0; i < 3; ++i) {
    // Sets m_currentLimit from the axis's present angle, so it must come before the tests below.
    testAngularLimitMotor(i);
    if (m_angularLimits[i].m_currentLimit == 4)
      info->m_numConstraintRows += 2;
    else if (m_angularLimits[i].m_currentLimit != 0)
      info->m_numConstraintRows += 1;
    if (m_angularLimits[i].m_enableMotor) info->m_numConstraintRows += 1;
    if (m_angularLimits[i].m_enableSpring) info->m_numConstraintRows += 1;
  }
}

}  // namespace rb
