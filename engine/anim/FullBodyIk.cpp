// The full-body solver. Why this method: a humanoid's limbs are two-bone chains, for which the
// law of cosines gives the exact answer in one step, so every reachable target is met exactly,
// every unreachable one leaves the limb straight and aimed at it, and a solve costs the same
// each frame (no iterative chain solver to converge or to tune). What needs balancing, limbs
// pulling the body, is a few rounds of a weighted average of how far each target lies out of
// reach: a neck target bends spine and chest first (so the shoulders stand where it puts them),
// without one the spine leans toward the upper body's pull (up to maxSpineLean), then the hips
// move by whatever is left. A head target nods the neck and hands the rest to spine and chest,
// with the neck riding on the chest.
//
// A limb is placed as a body holds it: the upper bone turned so that the middle joint is a hinge
// folding the lower bone toward the upper bone's front (forearm forward, shin back). An elbow or
// knee target swivels the middle joint about the line from root to end toward itself; without
// one the animation's bend, turned with the limb, decides. When that swivel would leave the
// upper bone outside its cone or turned past its twist (a knee pointing back), the nearest swivel
// either way that keeps the limits is taken, found in steps and then halved, so the end still
// lands on its goal; a goal no swivel can reach within the limits gets the nearest placement
// inside them. The fold limit keeps the end no nearer the root than the folded limb allows.
//
// The solve works on its own copy of the skeleton's world pose (fixed arrays, no allocation)
// and writes back only the bones it moved, as local placements.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/anim/IkPass.h"
#include "platform/Ik.h"

namespace rb {

namespace {

using B = HumanBodyBones;
constexpr int kBones = kHumanBoneCount;
constexpr std::size_t Bi(B b) { return static_cast<std::size_t>(b); }

// The humanoid parent of each bone, in HumanBodyBones order (parents come first).
constexpr B kParent[kBones] = {B::LastBone,     B::Hips,         B::Spine, B::Chest,         B::Neck,          B::Chest,
                               B::LeftUpperArm, B::LeftLowerArm, B::Chest, B::RightUpperArm, B::RightLowerArm, B::Hips,
                               B::LeftUpperLeg, B::LeftLowerLeg, B::Hips,  B::RightUpperLeg, B::RightLowerLeg};

// One past the last bone below each bone: in HumanBodyBones order a bone's descendants follow
// it without a gap.
constexpr int kSubtreeEnd[kBones] = {17, 11, 11, 5, 5, 8, 8, 8, 11, 11, 11, 14, 14, 14, 17, 17, 17};

struct Limb {
  B upper, lower, end;
  IkEffector mid, tip;
  bool leg;
  bool left;
  B base;  // the bone whose frame the limb's limits are read in
};
constexpr Limb kLimbs[4] = {
    {B::LeftUpperArm, B::LeftLowerArm, B::LeftHand, IkEffector::LeftElbow, IkEffector::LeftHand, false, true, B::Chest},
    {B::RightUpperArm, B::RightLowerArm, B::RightHand, IkEffector::RightElbow, IkEffector::RightHand, false, false,
     B::Chest},
    {B::LeftUpperLeg, B::LeftLowerLeg, B::LeftFoot, IkEffector::LeftKnee, IkEffector::LeftFoot, true, true, B::Hips},
    {B::RightUpperLeg, B::RightLowerLeg, B::RightFoot, IkEffector::RightKnee, IkEffector::RightFoot, true, false,
     B::Hips},
};

// The cones' axes for the right side, in the frame of the limb's base: an upper arm ranges about
// forward and a little out (so it reaches up, down, out and across, but not straight back), a
// thigh about down and forward (high in front, a little behind).
constexpr Vector3 kShoulderConeAxis{0.42f, 0.0f, 0.91f};
constexpr Vector3 kHipConeAxis{0.1f, -0.7f, 0.7f};
// Where the lower bone goes when the middle joint folds from the rest pose, in the upper bone's
// frame: the forearm forward, the shin back.
constexpr Vector3 kElbowFold{0, 0, 1};
constexpr Vector3 kKneeFold{0, 0, -1};
// Swivel angles tried, in steps either way from the one the hints ask for, when that one is out
// of the limits.
constexpr int kSwivelSteps = 8;
constexpr float kSwivelStep = 180.0f / kSwivelSteps;
constexpr float kSwivelCos = 0.92387953f, kSwivelSin = 0.38268343f;  // of the step
static_assert(kSwivelSteps == 8, "the step's cosine and sine are for 22.5 degrees");

constexpr float kTiny = 1e-6f;

// A weight as the solve uses it: 0..1, and 0 for anything that is not a number.
float Weight(float w) { return std::isfinite(w) ? Mathf::Clamp01(w) : 0.0f; }

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Rotation by `t` of the way from identity to q (q with w >= 0 gives the short way).
Quaternion Part(Quaternion q, float t) { return Quaternion::SlerpUnclamped(Quaternion::Identity(), q, t); }

Quaternion ClampAngle(Quaternion q, float maxDegrees) {
  const float angle = Quaternion::Angle(Quaternion::Identity(), q);
  return angle > maxDegrees && angle > kTiny ? Part(q, maxDegrees / angle) : q;
}

// Any unit vector at right angles to v (unit).
Vector3 Perpendicular(Vector3 v) {
  Vector3 p = Vector3::Cross(v, std::fabs(v.y) < 0.9f ? Vector3::Up() : Vector3::Right());
  return p.Normalized();
}

// The inverse of a unit rotation, as the solve keeps its rotations.
Quaternion Conjugate(Quaternion q) { return {-q.x, -q.y, -q.z, q.w}; }

Vector3 Mirror(Vector3 v, bool left) { return left ? Vector3{-v.x, v.y, v.z} : v; }

// The rotation turning `from` toward `to` by at most the amount that leaves them `maxDegrees`
// apart; identity when they are that close already.
Quaternion Toward(Vector3 from, Vector3 to, float maxDegrees) {
  const float angle = Vector3::Angle(from, to);
  if (angle <= maxDegrees || angle < kTiny) return Quaternion::Identity();
  return Part(Quaternion::FromToRotation(from, to), (angle - maxDegrees) / angle);
}

// A limb's limits in world space for one solve.
struct LimbRange {
  Vector3 cone;       // unit axis
  float coneDegrees;  // its half angle
  float cosCone;
  Vector3 coneFold;  // the rest pose's fold direction carried to the cone's axis
  float twist;       // degrees either way
  float cosTwist;
  float maxBend;  // degrees
  Vector3 fold;   // the fold direction in the upper bone's frame
};

// The rest fold carried from the cone's axis to the upper bone's direction u (unit) by the
// shortest swing: v + k x v + k x (k x v) / (1 + c), with k = axis x u and c = axis . u.
Vector3 SwungFold(const LimbRange& r, Vector3 u) {
  const float c = Vector3::Dot(r.cone, u);
  if (c < -1.0f + 1e-4f) return -r.coneFold;
  const Vector3 k = Vector3::Cross(r.cone, u), kv = Vector3::Cross(k, r.coneFold);
  return r.coneFold + kv + Vector3::Cross(k, kv) / (1.0f + c);
}

// Signed turn (degrees) about u from the swung rest fold to the fold direction n (at right
// angles to u).
float Twist(const LimbRange& r, Vector3 u, Vector3 n) {
  const Vector3 ref = SwungFold(r, u);
  return std::atan2(Vector3::Dot(Vector3::Cross(ref, n), u), Vector3::Dot(ref, n)) * Mathf::Rad2Deg;
}

// How far the upper bone's direction u and the fold direction n (units, at right angles) lie
// outside the limits, in cosines; 0 inside.
float Violation(const LimbRange& r, Vector3 u, Vector3 n) {
  const float cone = std::max(0.0f, r.cosCone - Vector3::Dot(u, r.cone));
  return cone + std::max(0.0f, r.cosTwist - Vector3::Dot(SwungFold(r, u), n));
}

// u and n moved to the nearest placement inside the limits.
void ConfineLimb(const LimbRange& r, Vector3& u, Vector3& n) {
  u = (Toward(u, r.cone, r.coneDegrees) * u).Normalized();
  n = Vector3::ProjectOnPlane(n, u);
  const Vector3 ref = SwungFold(r, u);
  if (n.SqrMagnitude() < kTiny * kTiny) n = ref;
  n = n.Normalized();
  const float twist = Twist(r, u, n);
  if (std::fabs(twist) > r.twist) n = Quaternion::AngleAxis(std::copysign(r.twist, twist), u) * ref;
}

}  // namespace

struct FullBodyIk::Impl {
  // Bones, found through the animator once; rebound when one of them goes.
  std::array<Ref<Transform>, kBones> bones{};
  std::array<bool, kBones> found{};
  std::array<bool, kBones> directChild{};  // the transform's parent is its humanoid parent's
  bool bound = false;

  // The pose being solved, in world space.
  std::array<Transform*, kBones> t{};
  std::array<Vector3, kBones> pos{};
  std::array<Quaternion, kBones> rot{};
  std::array<Vector3, kBones> offset{};  // position in the humanoid parent's rotated frame
  std::array<Quaternion, kBones> rel{};  // rotation relative to the humanoid parent
  std::array<bool, kBones> moved{};

  // What the last solve found and wrote, to restore the bones no clip writes every frame.
  std::array<Quaternion, kBones> inputRotation{};
  std::array<Quaternion, kBones> writtenRotation{};
  std::array<bool, kBones> written{};
  Vector3 inputHips{}, writtenHips{};
  bool hipsWritten = false;

  // Per effector this solve: active, its goal (target blended by the position weight), pull.
  std::array<bool, kIkEffectorCount> active{};
  std::array<Vector3, kIkEffectorCount> goal{};
  std::array<float, kIkEffectorCount> weight{};
  std::array<float, kIkEffectorCount> pull{};
  std::array<Quaternion, kIkEffectorCount> goalRotation{};  // hands only

  bool Has(B b) const { return t[Bi(b)] != nullptr; }
  Vector3& P(B b) { return pos[Bi(b)]; }
  bool On(IkEffector e) const { return active[static_cast<std::size_t>(e)]; }
  Vector3 Goal(IkEffector e) const { return goal[static_cast<std::size_t>(e)]; }
  float Length(B b) const { return offset[Bi(b)].Magnitude(); }

  // Forward kinematics below `from`: children take their parent's new placement.
  void Propagate(B from) {
    for (int c = static_cast<int>(from) + 1; c < kSubtreeEnd[Bi(from)]; ++c) {
      const auto cb = static_cast<std::size_t>(c);
      const B up = kParent[cb];
      if (!t[cb] || !t[Bi(up)]) continue;
      pos[cb] = pos[Bi(up)] + rot[Bi(up)] * offset[cb];
      rot[cb] = rot[Bi(up)] * rel[cb];
    }
  }

  void Rotate(B b, Quaternion q) {
    const std::size_t i = Bi(b);
    rot[i] = (q * rot[i]).Normalized();
    const B up = kParent[i];
    if (up != B::LastBone && t[Bi(up)]) rel[i] = Conjugate(rot[Bi(up)]) * rot[i];
    moved[i] = true;
    Propagate(b);
  }

  // Turns bone b about its joint so that its descendant `tip` points at `toward`.
  void Aim(B b, B tip, Vector3 toward) {
    const Vector3 from = P(tip) - P(b), to = toward - P(b);
    if (from.SqrMagnitude() < kTiny || to.SqrMagnitude() < kTiny) return;
    Rotate(b, Quaternion::FromToRotation(from, to));
  }

  void MoveHips(Vector3 delta) {
    if (delta.SqrMagnitude() < 1e-14f) return;
    P(B::Hips) += delta;
    hipsMoved = true;
    Propagate(B::Hips);
  }
  bool hipsMoved = false;

  // How far effector e's goal lies beyond what its chain can reach from where the chain starts.
  Vector3 Excess(IkEffector e) {
    B root = B::LastBone;
    float reach = 0.0f;
    switch (e) {
      case IkEffector::Head:
        // The head bends the spine before it pulls (see the head chain below).
        root = On(IkEffector::Neck) ? B::Neck : B::Spine;
        reach = Length(B::Head) + (root == B::Spine ? Length(B::Chest) + Length(B::Neck) : 0.0f);
        break;
      case IkEffector::Neck:
        root = B::Spine, reach = Length(B::Chest) + Length(B::Neck);
        break;
      case IkEffector::LeftHand:
      case IkEffector::RightHand:
      case IkEffector::LeftFoot:
      case IkEffector::RightFoot:
      case IkEffector::LeftElbow:
      case IkEffector::RightElbow:
      case IkEffector::LeftKnee:
      case IkEffector::RightKnee:
        for (const Limb& l : kLimbs)
          if (l.tip == e || l.mid == e) {
            root = l.upper;
            reach = Length(l.lower) + (l.tip == e ? Length(l.end) : 0.0f);
          }
        break;
      case IkEffector::Hips:
      case IkEffector::Count:
        break;
    }
    if (root == B::LastBone || !Has(root)) return {};
    const Vector3 d = Goal(e) - P(root);
    const float m = d.Magnitude();
    return m > reach + kTiny ? d * ((m - reach) / m) : Vector3{};
  }

  // A middle joint whose limb's end has a goal only shapes the bend; it does not pull.
  bool OnlyShapes(IkEffector e) const {
    for (const Limb& l : kLimbs)
      if (l.mid == e) return On(l.tip);
    return false;
  }

  // Weighted pull of the effectors in the list; each pulling effector has its share, and a
  // lone one drags by all of its excess.
  template <std::size_t N>
  Vector3 Pull(const IkEffector (&list)[N]) {
    Vector3 sum{};
    float weights = 0.0f;
    for (IkEffector e : list) {
      const float w = pull[static_cast<std::size_t>(e)];
      if (!On(e) || w <= 0.0f || OnlyShapes(e)) continue;
      const Vector3 x = Excess(e);
      if (x.SqrMagnitude() < 1e-14f) continue;
      sum += x * w;
      weights += w;
    }
    return weights > 1.0f ? sum / weights : sum;
  }

  // Two bones from `upper`: the middle joint on the circle the lengths allow, on the side of
  // `bendHint`, the end joint on the goal or, out of reach, straight toward it.
  void TwoBone(B upper, B lower, B end, Vector3 target, Vector3 bendHint) {
    const Vector3 root = P(upper);
    // Lengths as the pose has them, so `end` may sit further down than lower's own child.
    const float a = Vector3::Distance(P(lower), root), b = Vector3::Distance(P(end), P(lower));
    Vector3 toGoal = target - root;
    float d = toGoal.Magnitude();
    Vector3 dir = d > kTiny ? toGoal / d : (P(end) - root).Normalized();
    if (dir.SqrMagnitude() < 0.5f) return;
    d = Mathf::Clamp(d, std::fabs(a - b) + kTiny, a + b);
    const float x = (a * a - b * b + d * d) / (2.0f * d);
    const float h = std::sqrt(std::max(0.0f, a * a - x * x));
    Vector3 bend = Vector3::ProjectOnPlane(bendHint, dir);
    bend = bend.SqrMagnitude() > kTiny * kTiny ? bend.Normalized() : Perpendicular(dir);
    Aim(upper, lower, root + dir * x + bend * h);
    Aim(lower, end, target);
  }

  void SetRotation(B b, Quaternion q) {
    const std::size_t i = Bi(b);
    rot[i] = q.Normalized();
    const B up = kParent[i];
    if (up != B::LastBone && t[Bi(up)]) rel[i] = Conjugate(rot[Bi(up)]) * rot[i];
    moved[i] = true;
    Propagate(b);
  }

  // Keeps a bone the solve turned within `maxDegrees` of upright over its parent.
  void Confine(B b, float maxDegrees) {
    const std::size_t i = Bi(b);
    const B up = kParent[i];
    if (!moved[i] || up == B::LastBone || !t[Bi(up)]) return;
    // Within the bound when the rotation's half angle is: |w| >= cos(max / 2), no arc cosine.
    if (std::fabs(rel[i].w) >= std::cos(0.5f * maxDegrees * Mathf::Deg2Rad)) return;
    const float angle = Quaternion::Angle(Quaternion::Identity(), rel[i]);
    if (angle < kTiny) return;
    SetRotation(b, rot[Bi(up)] * Part(rel[i], maxDegrees / angle));
  }

  LimbRange Range(const Limb& l, const IkLimits& lim) const {
    LimbRange r{};
    const Quaternion base = Has(l.base) ? rot[Bi(l.base)] : rot[Bi(B::Hips)];
    r.cone = (base * Mirror(l.leg ? kHipConeAxis : kShoulderConeAxis, l.left)).Normalized();
    r.coneDegrees = Mathf::Clamp(l.leg ? lim.hipCone : lim.shoulderCone, 0.0f, 179.0f);
    r.cosCone = std::cos(r.coneDegrees * Mathf::Deg2Rad);
    r.fold = l.leg ? kKneeFold : kElbowFold;
    r.coneFold = Quaternion::FromToRotation(base * Vector3::Down(), r.cone) * (base * r.fold);
    r.twist = Mathf::Clamp(l.leg ? lim.hipTwist : lim.shoulderTwist, 0.0f, 180.0f);
    r.cosTwist = std::cos(r.twist * Mathf::Deg2Rad);
    r.maxBend = Mathf::Clamp(l.leg ? lim.kneeBend : lim.elbowBend, 0.0f, 179.0f);
    return r;
  }

  // Places the limb: the upper bone along u with the middle joint folding toward n (at right
  // angles to u) by `bend` degrees, as a hinge.
  void PlaceLimb(const Limb& l, const LimbRange& r, Vector3 u, Vector3 n, float bend) {
    // The upper bone's -y along u, its fold axis along n.
    const Quaternion upper = Quaternion::LookRotation(r.fold.z > 0.0f ? n : -n, -u);
    SetRotation(l.upper, upper);
    SetRotation(l.lower, upper * Quaternion::AngleAxis(bend, Vector3::Cross(Vector3::Down(), r.fold)));
  }

  void SolveLimb(const Limb& l, const IkLimits& lim) {
    if (!Has(l.upper) || !Has(l.lower) || !Has(l.end)) return;
    const bool mid = On(l.mid), tip = On(l.tip);
    if (!mid && !tip) return;
    const LimbRange r = Range(l, lim);
    const Vector3 root = P(l.upper);
    const float a = Vector3::Distance(P(l.lower), root), b = Vector3::Distance(P(l.end), P(l.lower));
    if (a < kTiny || b < kTiny) return;
    const Vector3 u0 = (P(l.lower) - root) / a, s0 = (P(l.end) - P(l.lower)) / b;
    if (!tip) {
      // A middle joint alone swings the upper bone at itself; the limb keeps its fold.
      Vector3 u = Goal(l.mid) - root;
      u = u.SqrMagnitude() > kTiny * kTiny ? u.Normalized() : u0;
      Vector3 n = Quaternion::FromToRotation(u0, u) * Vector3::ProjectOnPlane(s0, u0);
      ConfineLimb(r, u, n);
      PlaceLimb(l, r, u, n, std::min(Vector3::Angle(u0, s0), r.maxBend));
      return;
    }
    Vector3 hint = Goal(l.mid) - root;
    if (!mid) {
      // The limb keeps the bend the animation gave it, turned with the limb toward the goal: a
      // foot lifted in front gets its knee up, a fist thrown forward its elbow down. A straight
      // limb bends about its upper bone's sideways axis, knees forward and elbows back.
      const Vector3 reach = P(l.end) - root, toGoal = Goal(l.tip) - root;
      const Vector3 bend = Vector3::ProjectOnPlane(P(l.lower) - root, reach);
      const Vector3 side = rot[Bi(l.upper)] * Vector3::Right();
      const Vector3 natural = Vector3::Cross(toGoal.Normalized(), side) * (l.leg ? 1.0f : -1.0f);
      hint = Quaternion::FromToRotation(reach, toGoal) * bend + natural * (0.02f * a);
    }
    // The end on the goal, no nearer the root than the fold allows and no further than the limb
    // reaches; the middle joint on the circle that leaves, swivelled toward the hint.
    const Vector3 toGoal = Goal(l.tip) - root;
    float d = toGoal.Magnitude();
    const Vector3 dir = d > kTiny ? toGoal / d : (P(l.end) - root).Normalized();
    if (dir.SqrMagnitude() < 0.5f) return;
    const float cosFold = std::cos(r.maxBend * Mathf::Deg2Rad);
    const float nearest = std::sqrt(std::max(0.0f, a * a + b * b + 2.0f * a * b * cosFold));
    d = Mathf::Clamp(d, std::max(nearest, std::fabs(a - b) + kTiny), a + b);
    const float x = (a * a - b * b + d * d) / (2.0f * d);
    const float h = std::sqrt(std::max(0.0f, a * a - x * x));
    const float cosInner = Mathf::Clamp((a * a + b * b - d * d) / (2.0f * a * b), -1.0f, 1.0f);
    const float bend = std::min(180.0f - std::acos(cosInner) * Mathf::Rad2Deg, r.maxBend);
    Vector3 w0 = Vector3::ProjectOnPlane(hint, dir);
    w0 = w0.SqrMagnitude() > kTiny * kTiny ? w0.Normalized() : Perpendicular(dir);
    const Vector3 w1 = Vector3::Cross(dir, w0);
    // At swivel phi the middle joint sits toward w; u runs to it, n is the fold at right angles.
    auto place = [&](float c, float sn, Vector3& u, Vector3& n) {
      const Vector3 w = w0 * c + w1 * sn;
      u = dir * (x / a) + w * (h / a);
      n = dir * (h / a) - w * (x / a);
    };
    auto at = [&](float phi, Vector3& u, Vector3& n) {
      place(std::cos(phi * Mathf::Deg2Rad), std::sin(phi * Mathf::Deg2Rad), u, n);
    };
    Vector3 u, n;
    at(0.0f, u, n);
    float off = Violation(r, u, n);
    if (off > 0.0f) {
      // Nearest swivel either way that keeps the limits, then halve the step toward the hint.
      float inside = 0.0f, outside = 0.0f, least = off, leastPhi = 0.0f;
      bool found = false;
      float c = 1.0f, sn = 0.0f;
      for (int k = 1; k <= kSwivelSteps && !found; ++k) {
        const float ck = c * kSwivelCos - sn * kSwivelSin;
        sn = sn * kSwivelCos + c * kSwivelSin, c = ck;
        for (float sign : {1.0f, -1.0f}) {
          const float phi = sign * kSwivelStep * static_cast<float>(k);
          place(c, sign * sn, u, n);
          const float v = Violation(r, u, n);
          if (v <= 0.0f) {
            inside = phi, outside = phi - sign * kSwivelStep, found = true;
            break;
          }
          if (v < least) least = v, leastPhi = phi;
        }
      }
      if (found) {
        for (int i = 0; i < 6; ++i) {
          const float phi = 0.5f * (inside + outside);
          at(phi, u, n);
          (Violation(r, u, n) <= 0.0f ? inside : outside) = phi;
        }
        at(inside, u, n);
      } else {
        // No swivel keeps them: the closest one, pushed inside, and the fold that brings the end
        // nearest the goal from there.
        at(leastPhi, u, n);
        ConfineLimb(r, u, n);
        const Vector3 rest = Goal(l.tip) - (root + u * a);
        const float fold = std::atan2(Vector3::Dot(rest, n), Vector3::Dot(rest, u)) * Mathf::Rad2Deg;
        PlaceLimb(l, r, u, n, Mathf::Clamp(fold, 0.0f, r.maxBend));
        return;
      }
    }
    PlaceLimb(l, r, u, n, bend);
  }

  // A hand turned to its goal's rotation, no further than the wrist allows from the forearm.
  void TurnHand(const Limb& l, Quaternion goal, float maxDegrees) {
    if (!Has(l.lower) || !Has(l.end)) return;
    const Vector3 hand = goal * Vector3::Down(), forearm = rot[Bi(l.lower)] * Vector3::Down();
    SetRotation(l.end, Toward(hand, forearm, maxDegrees) * goal);
  }
};

FullBodyIk::FullBodyIk() : impl_(std::make_unique<Impl>()) {}
FullBodyIk::~FullBodyIk() = default;

HumanBodyBones FullBodyIk::BoneOf(IkEffector which) {
  switch (which) {
    case IkEffector::Hips:
      return B::Hips;
    case IkEffector::Head:
      return B::Head;
    case IkEffector::Neck:
      return B::Neck;
    case IkEffector::LeftHand:
      return B::LeftHand;
    case IkEffector::RightHand:
      return B::RightHand;
    case IkEffector::LeftElbow:
      return B::LeftLowerArm;
    case IkEffector::RightElbow:
      return B::RightLowerArm;
    case IkEffector::LeftFoot:
      return B::LeftFoot;
    case IkEffector::RightFoot:
      return B::RightFoot;
    case IkEffector::LeftKnee:
      return B::LeftLowerLeg;
    case IkEffector::RightKnee:
      return B::RightLowerLeg;
    case IkEffector::Count:
      break;
  }
  return B::LastBone;
}

std::string_view FullBodyIk::Name(IkEffector which) {
  static constexpr std::string_view kNames[] = {"Hips",      "Head",      "Neck",       "LeftHand",
                                                "RightHand", "LeftElbow", "RightElbow", "LeftFoot",
                                                "RightFoot", "LeftKnee",  "RightKnee"};
  const auto i = static_cast<std::size_t>(which);
  return i < std::size(kNames) ? kNames[i] : std::string_view{};
}

namespace {

Animator* FindAnimator(const FullBodyIk& ik) {
  if (ik.animator) return ik.animator.get();
  if (auto* a = ik.GetComponent<Animator>()) return a;
  return ik.gameObject().GetComponentInChildren<Animator>(true);
}

}  // namespace

Transform* FullBodyIk::GetBone(IkEffector which) const {
  Animator* a = FindAnimator(*this);
  const B bone = BoneOf(which);
  return a && bone != B::LastBone ? a->GetBoneTransform(bone) : nullptr;
}

void FullBodyIk::CreateTargets(Transform* parent) {
  Transform* under = parent ? parent : &transform();
  for (int i = 0; i < kIkEffectorCount; ++i) {
    const auto which = static_cast<IkEffector>(i);
    Effector& e = effectors_[Index(which)];
    if (e.target) continue;
    GameObject* g = gameObject().scene().CreateObject(std::string(Name(which)) + " Effector", under);
    if (Transform* bone = GetBone(which)) g->transform().SetPositionAndRotation(bone->position(), bone->rotation());
    e.target = &g->transform();
  }
}

void FullBodyIk::Rebind() {
  Impl& m = *impl_;
  m.bound = true;
  Animator* a = FindAnimator(*this);
  for (int i = 0; i < kBones; ++i) {
    const auto bi = static_cast<std::size_t>(i);
    m.bones[bi] = a ? a->GetBoneTransform(static_cast<B>(i)) : nullptr;
    m.found[bi] = static_cast<bool>(m.bones[bi]);
    m.written[bi] = false;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(kBones); ++i) {
    const B up = kParent[i];
    m.directChild[i] =
        m.bones[i] && up != B::LastBone && m.bones[Bi(up)] && m.bones[i]->parent() == m.bones[Bi(up)].get();
  }
  m.hipsWritten = false;
}

void FullBodyIk::Solve() {
  Impl& m = *impl_;
  if (!m.bound || !m.found[Bi(B::Hips)]) Rebind();
  // A bone that was there and is gone: the skeleton changed shape.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kBones); ++i)
    if (m.found[i] && !m.bones[i]) {
      Rebind();
      break;
    }
  for (std::size_t i = 0; i < static_cast<std::size_t>(kBones); ++i) m.t[i] = m.bones[i].get();
  if (!m.t[Bi(B::Hips)]) return;

  // Bones that still hold what the last solve wrote were not animated since: give them back the
  // pose that solve started from, so the solver never builds on its own output.
  for (std::size_t i = 0; i < static_cast<std::size_t>(kBones); ++i) {
    if (!m.written[i] || !m.t[i]) continue;
    if (m.t[i]->localRotation() == m.writtenRotation[i]) m.t[i]->SetLocalRotation(m.inputRotation[i]);
    m.written[i] = false;
  }
  Transform& hips = *m.t[Bi(B::Hips)];
  if (m.hipsWritten && hips.localPosition() == m.writtenHips) hips.SetLocalPosition(m.inputHips);
  m.hipsWritten = false;

  bool any = false;
  for (std::size_t e = 0; e < static_cast<std::size_t>(kIkEffectorCount); ++e) {
    const Effector& fx = effectors_[e];
    const float w = Weight(fx.positionWeight);
    Transform* target = fx.target.get();
    const std::size_t bone = Bi(BoneOf(static_cast<IkEffector>(e)));
    // A target placed nowhere (not a number) would spread through the whole skeleton.
    m.active[e] = target && w > 0.0f && m.t[bone] && Finite(target->position());
    m.weight[e] = w;
    m.pull[e] = Weight(fx.pullWeight);
    any = any || m.active[e];
  }
  if (!any) return;

  for (std::size_t i = 0; i < static_cast<std::size_t>(kBones); ++i) {
    m.moved[i] = false;
    if (!m.t[i]) continue;
    m.pos[i] = m.t[i]->position();
    m.rot[i] = m.t[i]->rotation();
    m.inputRotation[i] = m.t[i]->localRotation();
    const B up = kParent[i];
    if (up != B::LastBone && m.t[Bi(up)]) {
      const Quaternion inv = Quaternion::Inverse(m.rot[Bi(up)]);
      m.offset[i] = inv * (m.pos[i] - m.pos[Bi(up)]);
      m.rel[i] = inv * m.rot[i];
    }
  }
  m.inputHips = hips.localPosition();
  m.hipsMoved = false;
  for (std::size_t e = 0; e < static_cast<std::size_t>(kIkEffectorCount); ++e)
    if (m.active[e]) {
      const Vector3 from = m.pos[Bi(BoneOf(static_cast<IkEffector>(e)))];
      m.goal[e] = Vector3::Lerp(from, effectors_[e].target->position(), m.weight[e]);
    }
  for (IkEffector e : {IkEffector::LeftHand, IkEffector::RightHand})
    if (m.On(e)) {
      const std::size_t i = Index(e);
      const Quaternion from = m.rot[Bi(BoneOf(e))];
      m.goalRotation[i] = Quaternion::Slerp(from, effectors_[i].target->rotation(), m.weight[i]);
    }

  // The body: the hips to their own goal; the spine bends to the neck's goal or, without one,
  // leans toward the upper body's pull; then the hips give way to what is still out of reach,
  // and the spine bends to the neck's goal again from where they went. The shoulders are where
  // the spine puts them before the arms' pull is read.
  using E = IkEffector;
  if (m.On(E::Hips)) m.MoveHips(m.Goal(E::Hips) - m.P(B::Hips));
  const bool spine = m.Has(B::Spine) && m.Has(B::Chest) && m.Has(B::Neck);
  auto bendToNeck = [&] {
    if (!spine || !m.On(E::Neck)) return;
    const Vector3 forward = m.rot[Bi(B::Hips)] * Vector3::Forward();
    m.TwoBone(B::Spine, B::Chest, B::Neck, m.Goal(E::Neck), m.P(B::Chest) - m.P(B::Spine) + forward * 0.01f);
    // Past the spine's bend the chest takes what it can of the rest.
    m.Confine(B::Spine, limits.spineBend);
    m.Aim(B::Chest, B::Neck, m.Goal(E::Neck));
    m.Confine(B::Chest, limits.spineBend);
  };
  bendToNeck();
  if (spine && maxSpineLean > 0.0f && !m.On(E::Neck)) {
    static constexpr IkEffector kUpper[] = {E::Head, E::LeftHand, E::RightHand, E::LeftElbow, E::RightElbow};
    const Vector3 lean = m.Pull(kUpper);
    if (lean.SqrMagnitude() > 1e-12f) {
      const Vector3 top = m.P(B::Neck) - m.P(B::Spine);
      const Quaternion q = ClampAngle(Quaternion::FromToRotation(top, top + lean), maxSpineLean);
      const Quaternion half = Part(q, 0.5f);
      m.Rotate(B::Spine, half);
      m.Rotate(B::Chest, half);
      m.Confine(B::Spine, limits.spineBend);
      m.Confine(B::Chest, limits.spineBend);
    }
  }
  const float hipsYield = m.On(E::Hips) ? 1.0f - m.weight[Index(E::Hips)] * (1.0f - m.pull[Index(E::Hips)]) : 1.0f;
  if (hipsYield > 0.0f) {
    static constexpr IkEffector kAll[] = {E::Head,       E::Neck,     E::LeftHand,  E::RightHand, E::LeftElbow,
                                          E::RightElbow, E::LeftFoot, E::RightFoot, E::LeftKnee,  E::RightKnee};
    bool dragged = false;
    for (int round = 0; round < std::max(1, bodyIterations); ++round) {
      const Vector3 drag = m.Pull(kAll) * hipsYield;
      if (drag.SqrMagnitude() < 1e-12f) break;
      m.MoveHips(drag);
      dragged = true;
    }
    if (dragged) bendToNeck();
  }

  // The head: it turns the neck.
  if (m.Has(B::Neck) && m.Has(B::Head) && m.On(E::Head)) {
    // The head shares its move: the neck nods half way toward the goal, the chest and spine take
    // the rest as one two-bone chain (the neck riding on the chest) unless a neck target holds
    // them, and a last nod points the head at whatever is left.
    const bool bendSpine = spine && !m.On(E::Neck);
    if (bendSpine) {
      const Vector3 from = m.P(B::Head) - m.P(B::Neck), to = m.Goal(E::Head) - m.P(B::Neck);
      if (from.SqrMagnitude() > kTiny && to.SqrMagnitude() > kTiny)
        m.Rotate(B::Neck, Part(Quaternion::FromToRotation(from, to), 0.5f));
      const Vector3 forward = m.rot[Bi(B::Hips)] * Vector3::Forward();
      m.TwoBone(B::Spine, B::Chest, B::Head, m.Goal(E::Head), m.P(B::Chest) - m.P(B::Spine) + forward * 0.01f);
      m.Confine(B::Spine, limits.spineBend);
      m.Confine(B::Chest, limits.spineBend);
    }
    m.Aim(B::Neck, B::Head, m.Goal(E::Head));
    m.Confine(B::Neck, limits.neckBend);
  }

  // The limbs, from wherever the body now puts their roots.
  for (const Limb& l : kLimbs) {
    m.SolveLimb(l, limits);
    if (!l.leg && m.On(l.tip)) m.TurnHand(l, m.goalRotation[Index(l.tip)], limits.wristBend);
  }

  // Write back, parents first, only what moved.
  if (m.hipsMoved) {
    Transform* up = hips.parent();
    hips.SetLocalPosition(up ? up->InverseTransformPoint(m.P(B::Hips)) : m.P(B::Hips));
    m.writtenHips = hips.localPosition();
    m.hipsWritten = true;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(kBones); ++i) {
    if (!m.moved[i]) continue;
    Transform& bone = *m.t[i];
    if (m.directChild[i])
      bone.SetLocalRotation(m.rel[i]);
    else
      bone.SetRotation(m.rot[i]);
    m.writtenRotation[i] = bone.localRotation();
    m.written[i] = true;
  }
}

void FullBodyIk::OnEnable() { IkRegistry().push_back(this); }

namespace {

void Unregister(FullBodyIk* ik) {
  auto& list = IkRegistry();
  list.erase(std::remove(list.begin(), list.end(), ik), list.end());
}

}  // namespace

void FullBodyIk::OnDestroy() { Unregister(this); }

void FullBodyIk::OnDisable() {
  Unregister(this);
  // Leave the skeleton as the animation had it, for bones no clip writes.
  Impl& m = *impl_;
  for (std::size_t i = 0; i < static_cast<std::size_t>(kBones); ++i) {
    Transform* bone = m.bones[i].get();
    if (m.written[i] && bone && bone->localRotation() == m.writtenRotation[i])
      bone->SetLocalRotation(m.inputRotation[i]);
    m.written[i] = false;
  }
  Transform* hips = m.bones[Bi(B::Hips)].get();
  if (m.hipsWritten && hips && hips->localPosition() == m.writtenHips) hips->SetLocalPosition(m.inputHips);
  m.hipsWritten = false;
}

}  // namespace rb
