// The fighter's clips, authored as keyframed poses, and the controller that plays them.
//
// Angles are Euler degrees relative to the rest pose (spine up, limbs hanging down). With
// Y up and Z forward: a negative X angle swings a hanging limb forward (a positive one bends a
// knee), a positive X angle leans the spine forward, Z spreads an arm sideways (negative on
// the left, positive on the right) and Y twists.
#include "content/FighterAnimations.h"

#include <cstddef>
#include <vector>

#include "platform/Engine.h"

namespace rb {

namespace {

using B = HumanBodyBones;

constexpr std::size_t Index(B bone) { return static_cast<std::size_t>(bone); }

// A pose names the rotation of some bones and the hips' offset from their rest place.
struct Pose {
  std::array<Vector3, kHumanBoneCount> euler{};
  std::array<bool, kHumanBoneCount> set{};
  Vector3 hips{};  // offset of the hips; negative y crouches

  Pose& Bone(B bone, Vector3 degrees) {
    euler[Index(bone)] = degrees;
    set[Index(bone)] = true;
    return *this;
  }
  Pose& Hips(Vector3 offset) {
    hips = offset;
    return *this;
  }
  // This pose with the bones `top` names taken from it (and its hips offset when it has one).
  Pose Over(const Pose& top) const {
    Pose out = *this;
    for (std::size_t i = 0; i < set.size(); ++i)
      if (top.set[i]) out.Bone(static_cast<B>(i), top.euler[i]);
    if (top.hips.SqrMagnitude() > 0.0f) out.hips = top.hips;
    return out;
  }
};

// The same pose seen in a mirror across the body's middle: left and right swap, and the twist
// and sideways angles change sign.
Pose Mirror(const Pose& p) {
  Pose out;
  for (std::size_t i = 0; i < p.set.size(); ++i) {
    if (!p.set[i]) continue;
    const Vector3 e = p.euler[i];
    out.Bone(FighterSkeleton::MirrorOf(static_cast<B>(i)), {e.x, -e.y, -e.z});
  }
  out.hips = {-p.hips.x, p.hips.y, p.hips.z};
  return out;
}

struct PoseKey {
  float time;
  Pose pose;
};

// Keys every bone that any pose names (a pose that leaves it out holds it at rest) and the
// hips' position when any pose moves them.
std::shared_ptr<AnimationClip> MakeClip(std::string name, float length, bool loop, const std::vector<PoseKey>& keys,
                                        const FighterProportions& proportions) {
  auto clip = std::make_shared<AnimationClip>(std::move(name), length, loop);
  for (std::size_t i = 0; i < static_cast<std::size_t>(kHumanBoneCount); ++i) {
    bool keyed = false;
    for (const auto& k : keys) keyed = keyed || k.pose.set[i];
    if (!keyed) continue;
    std::vector<Vector3Key> curve;
    for (const auto& k : keys) curve.push_back({k.time, k.pose.set[i] ? k.pose.euler[i] : Vector3{}});
    clip->AddLocalEulerAngles(FighterSkeleton::BonePath(static_cast<B>(i)), std::move(curve));
  }
  bool movesHips = false;
  for (const auto& k : keys) movesHips = movesHips || k.pose.hips.SqrMagnitude() > 0.0f;
  if (movesHips) {
    const Vector3 rest = FighterSkeleton::RestPosition(B::Hips, proportions);
    std::vector<Vector3Key> curve;
    for (const auto& k : keys) curve.push_back({k.time, rest + k.pose.hips});
    clip->AddLocalPosition(FighterSkeleton::BonePath(B::Hips), std::move(curve));
  }
  return clip;
}

// Keys played backwards: the walk backwards is the walk forwards reversed.
std::vector<PoseKey> Reversed(const std::vector<PoseKey>& keys, float length) {
  std::vector<PoseKey> out;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) out.push_back({length - it->time, it->pose});
  return out;
}

// ---------------------------------------------------------------------------------------------
// Poses

Pose Arms(Vector3 leftUpper, Vector3 leftLower, Vector3 rightUpper, Vector3 rightLower) {
  return Pose{}
      .Bone(B::LeftUpperArm, leftUpper)
      .Bone(B::LeftLowerArm, leftLower)
      .Bone(B::RightUpperArm, rightUpper)
      .Bone(B::RightLowerArm, rightLower);
}

// Upper leg, lower leg; the foot turns back by their sum so that the sole stays flat.
Pose Legs(Vector3 leftUpper, float leftKnee, Vector3 rightUpper, float rightKnee) {
  return Pose{}
      .Bone(B::LeftUpperLeg, leftUpper)
      .Bone(B::LeftLowerLeg, {leftKnee, 0, 0})
      .Bone(B::LeftFoot, {-(leftUpper.x + leftKnee), 0, 0})
      .Bone(B::RightUpperLeg, rightUpper)
      .Bone(B::RightLowerLeg, {rightKnee, 0, 0})
      .Bone(B::RightFoot, {-(rightUpper.x + rightKnee), 0, 0});
}

Pose Torso(Vector3 spine, Vector3 chest, Vector3 neck, Vector3 head) {
  return Pose{}.Bone(B::Spine, spine).Bone(B::Chest, chest).Bone(B::Neck, neck).Bone(B::Head, head);
}

// Fists up before the face, left foot forward, knees soft.
Pose Guard() {
  return Torso({6, 0, 0}, {4, 0, 0}, {-4, 0, 0}, {-6, 0, 0})
      .Over(Arms({-45, 0, -15}, {-110, 0, 0}, {-40, 0, 15}, {-115, 0, 0}))
      .Over(Legs({-18, 0, -4}, 22, {12, 0, 4}, 20))
      .Over(Pose{}.Bone(B::LeftHand, {0, 0, 0}).Bone(B::RightHand, {0, 0, 0}))
      .Hips({0, -0.04f, 0});
}

Pose GuardBreathIn() {
  return Guard()
      .Over(Torso({6, 0, 0}, {1, 0, 0}, {-3, 0, 0}, {-5, 0, 0}))
      .Over(Arms({-48, 0, -16}, {-112, 0, 0}, {-43, 0, 16}, {-117, 0, 0}))
      .Hips({0, -0.03f, 0});
}

// Legs of the walk, left foot landing ahead; the other half of the step is its mirror.
Pose WalkContact() { return Legs({-28, 0, -4}, 10, {18, 0, 4}, 25).Hips({0, -0.06f, 0}); }
Pose WalkPassing() { return Legs({-5, 0, -4}, 15, {-15, 0, 4}, 55).Hips({0, -0.03f, 0}); }

// ---------------------------------------------------------------------------------------------
// Clips

std::vector<PoseKey> WalkKeys(float length) {
  const Pose guard = Guard();
  return {{0.0f, guard.Over(WalkContact())},
          {length * 0.25f, guard.Over(WalkPassing())},
          {length * 0.5f, guard.Over(Mirror(WalkContact()))},
          {length * 0.75f, guard.Over(Mirror(WalkPassing()))},
          {length, guard.Over(WalkContact())}};
}

// A right-handed straight punch, as the bones it moves away from the guard: wind up, fist out
// with the shoulder turned in, back to guard.
std::vector<PoseKey> PunchRightParts() {
  const Pose windUp =
      Pose{}.Bone(B::RightUpperArm, {-50, 0, 18}).Bone(B::RightLowerArm, {-122, 0, 0}).Bone(B::Chest, {4, 8, 0});
  const Pose out = Pose{}
                       .Bone(B::RightUpperArm, {-88, 0, 8})
                       .Bone(B::RightLowerArm, {-6, 0, 0})
                       .Bone(B::Chest, {6, -28, 0})
                       .Bone(B::Spine, {8, -10, 0})
                       .Bone(B::Head, {-8, 20, 0});
  const Pose recover =
      Pose{}.Bone(B::RightUpperArm, {-60, 0, 14}).Bone(B::RightLowerArm, {-80, 0, 0}).Bone(B::Chest, {5, -10, 0});
  return {{0.0f, Pose{}}, {0.1f, windUp}, {0.2f, out}, {0.36f, recover}, {0.55f, Pose{}}};
}
constexpr float kPunchLength = 0.55f, kPunchImpact = 0.2f;

// A right front kick, as the bones it moves away from the guard: chamber the knee, snap the leg
// out at hip height leaning back on the other leg, re-chamber.
std::vector<PoseKey> KickRightParts() {
  const Pose chamber = Pose{}
                           .Bone(B::RightUpperLeg, {-70, 0, 0})
                           .Bone(B::RightLowerLeg, {95, 0, 0})
                           .Bone(B::RightFoot, {10, 0, 0})
                           .Bone(B::Spine, {-6, 0, 0});
  const Pose out = Pose{}
                       .Bone(B::RightUpperLeg, {-88, 0, 0})
                       .Bone(B::RightLowerLeg, {5, 0, 0})
                       .Bone(B::RightFoot, {30, 0, 0})
                       .Bone(B::LeftUpperLeg, {6, 0, -4})
                       .Bone(B::LeftLowerLeg, {12, 0, 0})
                       .Bone(B::LeftFoot, {-18, 0, 0})
                       .Bone(B::Spine, {-18, 0, 0})
                       .Bone(B::Chest, {-4, -10, 0})
                       .Bone(B::Head, {14, 0, 0})
                       .Hips({0, -0.02f, 0});
  return {{0.0f, Pose{}}, {0.16f, chamber}, {0.3f, out}, {0.48f, chamber}, {0.75f, Pose{}}};
}
constexpr float kKickLength = 0.75f, kKickImpact = 0.3f;

std::vector<PoseKey> HitReactionKeys() {
  const Pose guard = Guard();
  const Pose snap = Torso({-14, 0, 0}, {-10, 0, 6}, {-10, 0, 0}, {-25, 0, 8})
                        .Over(Arms({-20, 0, -35}, {-60, 0, 0}, {-15, 0, 40}, {-55, 0, 0}))
                        .Hips({0, -0.06f, -0.05f});
  const Pose settle = Torso({2, 0, 0}, {0, 0, 2}, {-4, 0, 0}, {-8, 0, 0}).Hips({0, -0.05f, -0.02f});
  return {{0.0f, guard}, {0.08f, guard.Over(snap)}, {0.26f, guard.Over(settle)}, {0.5f, guard}};
}

// Knees give, the body slumps, then falls on its back with the legs out in front.
std::vector<PoseKey> KnockoutKeys(const FighterProportions& p) {
  const Pose guard = Guard();
  const Pose stagger = Torso({-15, 0, 0}, {-8, 0, 0}, {-10, 0, 0}, {-30, 0, 0})
                           .Over(Arms({0, 0, -10}, {-20, 0, 0}, {0, 0, 10}, {-20, 0, 0}))
                           .Over(Legs({-30, 0, -4}, 60, {-25, 0, 4}, 55))
                           .Hips({0, -0.15f, 0});
  const Pose kneel = Torso({20, 0, 0}, {10, 0, 0}, {10, 0, 0}, {25, 0, 0})
                         .Over(Arms({10, 0, -12}, {-10, 0, 0}, {10, 0, 12}, {-10, 0, 0}))
                         .Over(Legs({-75, 0, -6}, 130, {-70, 0, 6}, 125))
                         .Hips({0, -0.45f * p.HipsHeight(), 0.05f});
  const Pose lying = Torso({-5, 0, 0}, {0, 0, 0}, {0, 0, 0}, {10, 20, 0})
                         .Over(Arms({0, 0, -70}, {-10, 0, 0}, {0, 0, 75}, {-15, 0, 0}))
                         .Over(Legs({4, 0, -8}, 6, {0, 0, 10}, 10))
                         .Bone(B::Hips, {-85, 0, 0})
                         .Hips({0, 0.12f - p.HipsHeight(), -0.2f});
  return {{0.0f, guard},
          {0.25f, stagger},
          {0.7f, kneel},
          {1.1f, lying.Over(Pose{}.Hips({0, 0.2f - p.HipsHeight(), -0.15f}))},
          {1.4f, lying}};
}

Pose Relaxed() { return Torso({0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {-5, 0, 0}).Over(Legs({0, 0, -3}, 2, {0, 0, 3}, 2)); }

// Both arms up in a V, pumping.
std::vector<PoseKey> Victory0Keys() {
  const Pose up = Relaxed().Over(Arms({0, 0, -155}, {-15, 0, 0}, {0, 0, 155}, {-15, 0, 0})).Bone(B::Head, {-15, 0, 0});
  const Pose pump =
      Relaxed().Over(Arms({0, 0, -140}, {-45, 0, 0}, {0, 0, 140}, {-45, 0, 0})).Bone(B::Head, {-10, 0, 0});
  return {{0.0f, up}, {0.6f, pump}, {1.2f, up}};
}

// Side-to-side dance: hips sway, knees take turns, arms swing across.
std::vector<PoseKey> Victory1Keys() {
  const Pose sway = Torso({0, 12, -6}, {0, 8, -4}, {0, -6, 4}, {0, -8, 6})
                        .Over(Arms({-60, 0, -30}, {-90, 0, 0}, {20, 0, 30}, {-40, 0, 0}))
                        .Over(Legs({-10, 0, -6}, 25, {0, 0, 2}, 5))
                        .Bone(B::Hips, {0, -15, 0})
                        .Hips({-0.04f, -0.05f, 0});
  return {{0.0f, sway}, {0.5f, Mirror(sway)}, {1.0f, sway}};
}

// Right fist pumped at the sky, left hand on the hip.
std::vector<PoseKey> Victory2Keys() {
  const Pose base = Relaxed().Over(Arms({-10, 0, -35}, {-70, 0, 0}, {-150, 0, 20}, {-30, 0, 0}));
  const Pose down = base.Over(
      Pose{}.Bone(B::RightUpperArm, {-120, 0, 20}).Bone(B::RightLowerArm, {-100, 0, 0}).Bone(B::Chest, {6, 0, 0}));
  return {{0.0f, base}, {0.4f, down}, {0.8f, base}};
}

// Jumping for joy: crouch, spring up with the arms thrown up, land.
std::vector<PoseKey> Victory3Keys() {
  const Pose crouch = Relaxed()
                          .Over(Legs({-40, 0, -4}, 70, {-40, 0, 4}, 70))
                          .Over(Arms({30, 0, -10}, {-20, 0, 0}, {30, 0, 10}, {-20, 0, 0}))
                          .Bone(B::Spine, {15, 0, 0})
                          .Hips({0, -0.12f, 0});
  const Pose air = Relaxed()
                       .Over(Legs({-10, 0, -6}, 20, {-10, 0, 6}, 20))
                       .Over(Arms({0, 0, -160}, {-10, 0, 0}, {0, 0, 160}, {-10, 0, 0}))
                       .Bone(B::Head, {-15, 0, 0})
                       .Hips({0, 0.18f, 0});
  return {{0.0f, crouch}, {0.45f, air}, {1.0f, crouch}};
}

// Hunched, fists shaking low, head shaking, a stamp of the right foot.
std::vector<PoseKey> AngryKeys() {
  const Pose base = Torso({10, 0, 0}, {8, 0, 0}, {-6, 0, 0}, {-8, 12, 0})
                        .Over(Arms({-15, 0, -20}, {-70, 0, 0}, {-15, 0, 20}, {-70, 0, 0}))
                        .Over(Legs({-5, 0, -4}, 10, {5, 0, 4}, 10))
                        .Hips({0, -0.03f, 0});
  const Pose stamp = base.Over(Torso({12, 0, 0}, {10, 0, 0}, {-6, 0, 0}, {-8, -12, 0}))
                         .Over(Arms({-22, 0, -24}, {-85, 0, 0}, {-22, 0, 24}, {-85, 0, 0}))
                         .Over(Legs({-5, 0, -4}, 10, {-25, 0, 4}, 40));
  return {
      {0.0f, base}, {0.2f, stamp}, {0.4f, base}, {0.6f, base.Over(Pose{}.Bone(B::Head, {-8, -12, 0}))}, {0.8f, base}};
}

// The pose fight's charge: leaning in, long strides, arms pumping against the legs.
std::vector<PoseKey> RunKeys(float length) {
  const Pose stride = Torso({15, 0, 0}, {5, 0, 0}, {-8, 0, 0}, {-10, 0, 0})
                          .Over(Arms({35, 0, -8}, {-90, 0, 0}, {-45, 0, 8}, {-90, 0, 0}))
                          .Over(Legs({-45, 0, -3}, 20, {30, 0, 3}, 70))
                          .Hips({0, -0.05f, 0});
  const Pose flight = stride.Over(Legs({-10, 0, -3}, 40, {-5, 0, 3}, 90)).Hips({0, -0.02f, 0});
  return {{0.0f, stride},
          {length * 0.25f, flight},
          {length * 0.5f, Mirror(stride)},
          {length * 0.75f, Mirror(flight)},
          {length, stride}};
}

AnimationEvent StrikeEvent(float time, std::string_view move) {
  AnimationEvent e;
  e.time = time;
  e.functionName = std::string(FighterAnimations::kStrikeEvent);
  e.stringParameter = std::string(move);
  return e;
}

// ---------------------------------------------------------------------------------------------
// Transitions

AnimatorCondition If(std::string_view parameter) { return {AnimatorConditionMode::If, std::string(parameter), 0.0f}; }

AnimatorStateTransition On(std::string_view destination, std::string_view parameter, float duration) {
  AnimatorStateTransition t;
  t.destinationState = std::string(destination);
  t.conditions.push_back(If(parameter));
  t.duration = duration;
  return t;
}

AnimatorStateTransition AtEnd(std::string_view destination, float exitTime, float duration) {
  AnimatorStateTransition t;
  t.destinationState = std::string(destination);
  t.hasExitTime = true;
  t.exitTime = exitTime;
  t.duration = duration;
  return t;
}

AnimatorStateTransition OnAtEnd(std::string_view destination, std::string_view parameter, float exitTime,
                                float duration) {
  AnimatorStateTransition t = AtEnd(destination, exitTime, duration);
  t.conditions.push_back(If(parameter));
  return t;
}

}  // namespace

std::shared_ptr<const AnimationClip> FighterAnimations::BuildClip(std::string_view state, const FighterProportions& p) {
  const std::string name(state);
  if (state == kIdle) {
    const Pose guard = Guard();
    return MakeClip(name, 1.6f, true, {{0.0f, guard}, {0.8f, GuardBreathIn()}, {1.6f, guard}}, p);
  }
  if (state == kWalkForward) return MakeClip(name, 0.9f, true, WalkKeys(0.9f), p);
  if (state == kWalkBackward) return MakeClip(name, 1.0f, true, Reversed(WalkKeys(1.0f), 1.0f), p);
  const bool punch = state == kPunchRight || state == kPunchLeft;
  if (punch || state == kKickRight || state == kKickLeft) {
    // Both sides strike from the same guard: only the strike's own bones are mirrored.
    const bool left = state == kPunchLeft || state == kKickLeft;
    std::vector<PoseKey> keys = punch ? PunchRightParts() : KickRightParts();
    const Pose guard = Guard();
    for (auto& k : keys) k.pose = guard.Over(left ? Mirror(k.pose) : k.pose);
    auto clip = MakeClip(name, punch ? kPunchLength : kKickLength, false, keys, p);
    clip->AddEvent(StrikeEvent(punch ? kPunchImpact : kKickImpact, state));
    return clip;
  }
  if (state == kHitReaction) return MakeClip(name, 0.5f, false, HitReactionKeys(), p);
  if (state == kKnockout) return MakeClip(name, 1.4f, false, KnockoutKeys(p), p);
  if (state == kRun) return MakeClip(name, 0.6f, true, RunKeys(0.6f), p);
  if (state == kAngry) return MakeClip(name, 0.8f, true, AngryKeys(), p);
  if (state == kVictory0) return MakeClip(name, 1.2f, true, Victory0Keys(), p);
  if (state == kVictory1) return MakeClip(name, 1.0f, true, Victory1Keys(), p);
  if (state == kVictory2) return MakeClip(name, 0.8f, true, Victory2Keys(), p);
  if (state == kVictory3) return MakeClip(name, 1.0f, true, Victory3Keys(), p);
  return nullptr;
}

std::shared_ptr<const AnimatorController> FighterAnimations::BuildController(const FighterProportions& p) {
  auto c = std::make_shared<AnimatorController>();
  c->name = "Fighter";
  c->AddBool(std::string(kIdle))
      .AddBool(std::string(kWalkForward))
      .AddBool(std::string(kWalkBackward))
      .AddBool(std::string(kGoToIdle))
      .AddTrigger(std::string(kKickLeft))
      .AddTrigger(std::string(kKickRight))
      .AddTrigger(std::string(kPunchRight))
      .AddTrigger(std::string(kPunchLeft));
  for (std::string_view state : kStates) c->AddState(std::string(state), BuildClip(state, p));
  c->defaultState = std::string(kIdle);

  constexpr float kWalkFade = 0.15f, kStrikeIn = 0.06f, kStrikeOut = 0.15f;
  c->FindState(kIdle)->transitions = {On(kWalkForward, kWalkForward, kWalkFade),
                                      On(kWalkBackward, kWalkBackward, kWalkFade)};
  c->FindState(kWalkForward)->transitions = {On(kIdle, kIdle, kWalkFade), On(kWalkBackward, kWalkBackward, kWalkFade)};
  c->FindState(kWalkBackward)->transitions = {On(kIdle, kIdle, kWalkFade), On(kWalkForward, kWalkForward, kWalkFade)};
  // A strike ends into whatever the fighter is doing by then: the walking bools come back on
  // the physics step after the strike cleared them.
  for (std::string_view strike : {kKickLeft, kKickRight, kPunchRight, kPunchLeft}) {
    c->FindState(strike)->transitions = {OnAtEnd(kWalkForward, kWalkForward, 0.85f, kStrikeOut),
                                         OnAtEnd(kWalkBackward, kWalkBackward, 0.85f, kStrikeOut),
                                         AtEnd(kIdle, 0.85f, kStrikeOut)};
    c->anyStateTransitions.push_back(On(strike, strike, kStrikeIn));
  }
  c->FindState(kHitReaction)->transitions = {AtEnd(kIdle, 0.9f, 0.1f)};
  c->FindState(kRun)->transitions = {On(kIdle, kGoToIdle, 0.25f)};
  return c;
}

std::shared_ptr<const AnimatorController> FighterAnimations::SharedController(const FighterProportions& p) {
  // A handful of body shapes at most; the main thread is the only caller.
  static std::vector<std::pair<FighterProportions, std::shared_ptr<const AnimatorController>>> built;
  for (const auto& [proportions, controller] : built)
    if (proportions == p) return controller;
  return built.emplace_back(p, BuildController(p)).second;
}

Animator& FighterAnimations::AttachAnimator(GameObject& skeletonRoot, const FighterProportions& p) {
  Animator* animator = skeletonRoot.AddComponent<Animator>();
  animator->avatar = FighterSkeleton::SharedAvatar();
  animator->SetController(SharedController(p));
  return *animator;
}

}  // namespace rb
