/*
 * Builds a fighter skeleton, attaches its animator and checks the pair from outside, by the
 * current state's name and by where the bones stand in the world. Most tests share one rig: Build
 * fills the skeleton and animator pointers, so it has to run before any other helper. After that a
 * test sets parameters or calls Play, then moves time on by hand with Advance, mostly in steps of
 * 0.02 s. Nothing here steps the scene itself. The last test needs no rig and asks the animation
 * library directly for controllers and clips.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/FighterAnimations.h"
#include "content/FighterSkeleton.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using B = HumanBodyBones;
using test::LogCapture;
using test::SceneFixture;

// A skeleton with its animator, standing at the origin facing +z.
class FighterRig : public ::testing::Test {
 protected:
  // May run several times in one test. Each call adds another fighter to the same scene and
  // repoints both pointers, so the helpers then read the newest one. The skeleton and the animator
  // must get the same proportions, or the clips would be made for a different body.
  void Build(const FighterProportions& p = {}) {
    GameObject* fighter = f.Create("Fighter");
    skeleton = &FighterSkeleton::Build(fighter->transform(), p);
    animator = &FighterAnimations::AttachAnimator(*skeleton, p);
  }
  Vector3 World(B bone) const { return animator->GetBoneTransform(bone)->position(); }
  std::string Current() const { return std::string(animator->GetCurrentAnimatorStateInfo().name); }
  // The pose at the state's strike moment.
  void PoseAtStrike(std::string_view state) {
    // The state must exist and have a motion, since both are dereferenced unchecked. A failed
    // ASSERT below leaves only this helper; the calling test goes on.
    const AnimationClip& clip = *animator->runtimeAnimatorController()->FindState(state)->motion;
    ASSERT_EQ(clip.events().size(), 1u);
    // Play takes the start as a fraction of the clip, hence the division: an event at 0.2 s in a
    // 0.5 s clip starts at 0.4. The zero-length Advance then poses the bones without moving past
    // that moment.
    animator->Play(state, clip.events()[0].time / clip.length());
    animator->Advance(0.0f);
  }

  // Declared before the scene fixture, so it is constructed first and destroyed after it.
  LogCapture log;
  SceneFixture f;
  GameObject* skeleton = nullptr;
  Animator* animator = nullptr;
};

TEST_F(FighterRig, SkeletonHasEveryHumanBoneWhereTheAvatarSaysAndStandsOnTheGround) {
  FighterProportions tall;
  tall.upperArmLength = 0.4f;
  tall.lowerLegLength = 0.6f;
  for (const FighterProportions& p : {FighterProportions{}, tall}) {
    Build(p);
    EXPECT_EQ(skeleton->name, FighterSkeleton::kRootName);
    for (int i = 0; i < kHumanBoneCount; ++i) {
      const auto bone = static_cast<B>(i);
      Transform* t = skeleton->transform().Find(FighterSkeleton::BonePath(bone));
      ASSERT_NE(t, nullptr) << FighterSkeleton::BonePath(bone);
      EXPECT_EQ(t->gameObject().name, FighterSkeleton::BoneName(bone));
      EXPECT_EQ(animator->GetBoneTransform(bone), t);
      // LastBone stands for "no parent"; such a bone hangs directly from the skeleton root.
      const B parent = FighterSkeleton::ParentOf(bone);
      EXPECT_EQ(t->parent(), parent == B::LastBone ? &skeleton->transform() : animator->GetBoneTransform(parent));
    }
    EXPECT_NEAR(World(B::LeftFoot).y, p.ankleHeight, 1e-5f);
    EXPECT_NEAR(World(B::RightFoot).y, p.ankleHeight, 1e-5f);
    // No time has been advanced yet, so the arm still hangs straight down and its vertical drop
    // equals both arm lengths together.
    EXPECT_NEAR(World(B::RightUpperArm).y - World(B::RightHand).y, p.upperArmLength + p.lowerArmLength, 1e-5f);
    EXPECT_LT(World(B::LeftHand).x, 0.0f);  // left is -x
    EXPECT_GT(World(B::RightHand).x, 0.0f);
    EXPECT_GT(World(B::Head).y, World(B::Neck).y);
  }
}

TEST_F(FighterRig, EveryNamedStateExistsAndKeysOnlyBonesOfTheSkeleton) {
  Build();
  const AnimatorController& c = *animator->runtimeAnimatorController();
  for (std::string_view state : FighterAnimations::kStates) {
    const AnimatorState* s = c.FindState(state);
    ASSERT_NE(s, nullptr) << state;
    // This one state has no clip, so it must be left before the checks below dereference the
    // motion.
    if (state == FighterAnimations::kNone) {
      EXPECT_EQ(s->motion, nullptr);
      continue;
    }
    ASSERT_NE(s->motion, nullptr) << state;
    EXPECT_FALSE(s->motion->curves().empty()) << state;
    for (const auto& curve : s->motion->curves())
      EXPECT_NE(skeleton->transform().Find(curve.path), nullptr) << state << " keys " << curve.path;
    // A loop must end where it starts, or it jumps every pass.
    if (s->motion->loop())
      for (std::size_t i = 0; i < s->motion->curves().size(); ++i) {
        const auto& curve = s->motion->curves()[i];
        const int n = curve.components;
        // Values lie flat, n per key. With 4 components and 5 keys there are 20 values, so last is
        // 16 and values 0 to 3 are compared with 16 to 19. A curve needs at least one key, or the
        // unsigned subtraction wraps.
        const auto last = curve.values.size() - static_cast<std::size_t>(n);
        for (int k = 0; k < n; ++k)
          EXPECT_NEAR(curve.values[static_cast<std::size_t>(k)], curve.values[last + static_cast<std::size_t>(k)],
                      1e-4f)
              << state << " " << curve.path;
      }
  }
  using T = AnimatorControllerParameterType;
  const std::pair<std::string_view, T> parameters[] = {
      {"Idle", T::Bool},        {"WalkForward", T::Bool},  {"WalkBackward", T::Bool},  {"GoToIdle", T::Bool},
      {"KickLeft", T::Trigger}, {"KickRight", T::Trigger}, {"PunchRight", T::Trigger}, {"PunchLeft", T::Trigger}};
  for (const auto& [name, type] : parameters) {
    auto it = std::find_if(c.parameters.begin(), c.parameters.end(), [&](const auto& p) { return p.name == name; });
    ASSERT_NE(it, c.parameters.end()) << name;
    EXPECT_EQ(it->type, type) << name;
  }
  EXPECT_EQ(c.defaultState, "Idle");
  EXPECT_TRUE(log.errors.empty());
}

TEST_F(FighterRig, WalkingBoolsSwitchBetweenStandingAndWalking) {
  Build();
  animator->Advance(0.02f);
  EXPECT_EQ(Current(), "Idle");
  struct Step {
    bool idle, forward, backward;
    const char* state;
  };
  // Order matters, as each row starts from the state the row before left. The last two rows go
  // from one walking direction straight to the other, with Idle off throughout.
  const Step steps[] = {{false, true, false, "WalkForward"},
                        {false, false, true, "WalkBackward"},
                        {true, false, false, "Idle"},
                        {false, false, true, "WalkBackward"},
                        {false, true, false, "WalkForward"}};
  for (const auto& s : steps) {
    animator->SetBool("Idle", s.idle);
    animator->SetBool("WalkForward", s.forward);
    animator->SetBool("WalkBackward", s.backward);
    // 20 steps make 0.4 s, which must be enough for the switch to finish.
    for (int i = 0; i < 20; ++i) animator->Advance(0.02f);
    EXPECT_EQ(Current(), s.state);
  }
}

TEST_F(FighterRig, StrikeTriggersPlayTheirStateFireTheirEventAndReturn) {
  for (const char* strike : {"KickLeft", "KickRight", "PunchRight", "PunchLeft"}) {
    Build();
    std::vector<std::string> struck;
    // The listener holds struck by reference, so this animator must not be advanced once the loop
    // pass ends; the next pass builds a fresh one.
    animator->AddEventListener(std::string(FighterAnimations::kStrikeEvent), *skeleton,
                               [&](const AnimationEvent& e) { struck.push_back(e.stringParameter); });
    animator->Advance(0.02f);
    // What the fighter does when it strikes: the walking bools go off, the trigger fires.
    animator->SetBool("WalkForward", false);
    animator->SetTrigger(strike);
    animator->Advance(0.02f);
    EXPECT_TRUE(animator->GetNextAnimatorStateInfo().IsName(strike));  // fading in
    // Starting the transition uses the trigger up, so one press cannot start the strike twice.
    EXPECT_FALSE(animator->GetBool(strike));
    for (int i = 0; i < 5; ++i) animator->Advance(0.02f);
    EXPECT_EQ(Current(), strike);
    animator->SetBool("WalkForward", true);  // walking resumes on the next physics step
    for (int i = 0; i < 60; ++i) animator->Advance(0.02f);
    // Exactly one entry: the event may not fire again during the fades or the 1.2 s that follow.
    EXPECT_EQ(struck, std::vector<std::string>{strike});
    EXPECT_EQ(Current(), "WalkForward") << strike;
  }
}

struct StrikeCase {
  const char* state;
  B striking;
  B other;
  float minReach;   // how far forward of the chest the striking limb ends, units
  float minHeight;  // above the ground
};

TEST_F(FighterRig, StrikesReachForwardWithTheirOwnLimb) {
  const StrikeCase cases[] = {{"PunchRight", B::RightHand, B::LeftHand, 0.4f, 1.2f},
                              {"PunchLeft", B::LeftHand, B::RightHand, 0.4f, 1.2f},
                              {"KickRight", B::RightFoot, B::LeftFoot, 0.6f, 0.7f},
                              {"KickLeft", B::LeftFoot, B::RightFoot, 0.6f, 0.7f}};
  for (const auto& c : cases) {
    Build();
    animator->Advance(0.02f);
    // Read before PoseAtStrike, which overwrites the guard pose.
    const float otherAtGuard = World(c.other).z;
    PoseAtStrike(c.state);
    const Vector3 limb = World(c.striking);
    // Forward is +z. Measuring from the chest keeps a lean or shift of the whole body from
    // counting as reach: with the chest at 0.1, a punching hand must pass 0.5.
    EXPECT_GT(limb.z - World(B::Chest).z, c.minReach) << c.state;
    EXPECT_GT(limb.y, c.minHeight) << c.state;
    EXPECT_LT(World(c.other).z, otherAtGuard + 0.15f) << c.state << ": the other limb stays back";
  }
}

TEST_F(FighterRig, RunGoesToIdleOnGoToIdleAndKnockoutEndsLyingDown) {
  Build();
  animator->Play("Run");
  for (int i = 0; i < 30; ++i) animator->Advance(0.02f);
  EXPECT_EQ(Current(), "Run");
  animator->SetBool("GoToIdle", true);
  for (int i = 0; i < 30; ++i) animator->Advance(0.02f);
  EXPECT_EQ(Current(), "Idle");

  // GoToIdle is still true here, so the knockout must also hold against it, for 3 s.
  animator->Play("Knockout");
  for (int i = 0; i < 150; ++i) animator->Advance(0.02f);
  EXPECT_EQ(Current(), "Knockout");
  EXPECT_LT(World(B::Hips).y, 0.3f);
  EXPECT_LT(World(B::Head).y, 0.5f);
}

TEST(FighterAnimationsShared, OneControllerPerBodyShape) {
  FighterProportions broad;
  broad.shoulderWidth = 0.5f;
  // Equal proportions must give the very same controller, while a change of shoulder width alone
  // must give another.
  EXPECT_EQ(FighterAnimations::SharedController(), FighterAnimations::SharedController());
  EXPECT_NE(FighterAnimations::SharedController(), FighterAnimations::SharedController(broad));
  EXPECT_EQ(FighterAnimations::BuildClip("Nope", {}), nullptr);
}

}  // namespace
}  // namespace rb
