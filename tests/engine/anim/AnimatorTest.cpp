/*
 * Samples animation clips at chosen times, then drives an Animator through small controllers and
 * compares states, poses and events with values worked out by hand. Most controller tests use
 * clips that pin the arm at one position, so the arm's x tells which state is writing the pose.
 * The fixture builds a rig with a known rest pose, and the rest values matter wherever a state
 * leaves something unkeyed. A test fills the controller, hands it over, sets parameters or plays a
 * state, and then calls Advance before it reads the pose. Advance moves time directly; one test
 * goes through scene frames to cover the time scale.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::LogCapture;
using test::SceneFixture;

// ---------------------------------------------------------------------------------------------
// Clips

AnimationEvent Event(float time, std::string functionName) {
  AnimationEvent e;
  e.time = time;
  e.functionName = std::move(functionName);
  return e;
}

struct InterpolationCase {
  CurveInterpolation mode;
  float time;
  float expected;
};

TEST(AnimationClipTest, SamplesEachInterpolationBetweenKeys) {
  // The keys are 0 at 0 s, 10 at 1 s and 0 at 2 s. Constant holds the earlier key until the next
  // one is reached. Smooth is flat at these keys, so at 0.25 it gives 10 * (3 * 0.25² - 2 * 0.25³)
  // = 1.5625, where Linear gives 2.5. Times before the first key or after the last take that key's
  // value.
  const InterpolationCase cases[] = {
      {CurveInterpolation::Constant, 0.75f, 0.0f}, {CurveInterpolation::Constant, 1.0f, 10.0f},
      {CurveInterpolation::Linear, 0.25f, 2.5f},   {CurveInterpolation::Linear, 1.5f, 5.0f},
      {CurveInterpolation::Smooth, 0.5f, 5.0f},    {CurveInterpolation::Smooth, 0.25f, 1.5625f},
      {CurveInterpolation::Smooth, -1.0f, 0.0f},   {CurveInterpolation::Linear, 9.0f, 0.0f},
  };
  for (const auto& c : cases) {
    AnimationClip clip("c", 2.0f);
    clip.AddFloat("", "v", {{2.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 10.0f}}, c.mode);  // keys out of order on purpose
    EXPECT_NEAR(clip.SampleFloat(0, c.time), c.expected, 1e-4f)
        << "mode " << static_cast<int>(c.mode) << " at " << c.time;
  }
}

// Leaves the interpolation argument out, so it covers the default curve. Slopes taken simply from
// the neighbouring keys would be 0.5 at 1 s and -0.5 at 2 s and would lift the plateau to 1.125 in
// the middle; the curve has to flatten its slopes there.
TEST(AnimationClipTest, SmoothCurveNeverOvershootsAKey) {
  AnimationClip clip("c", 3.0f);
  clip.AddFloat("", "v", {{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}, {3.0f, 0.0f}});
  float highest = 0.0f;
  for (int i = 0; i <= 300; ++i) highest = std::max(highest, clip.SampleFloat(0, i / 100.0));
  EXPECT_LE(highest, 1.0f + 1e-5f);
  EXPECT_NEAR(clip.SampleFloat(0, 1.5), 1.0f, 1e-5f);  // a plateau stays flat
}

// In a 2 s loop, 5.0 is two passes plus 1.0, and -0.5 counts back from the end to 1.5. Without
// looping, the same kind of input stops at the nearer end.
TEST(AnimationClipTest, LoopsWrapAndOthersClamp) {
  AnimationClip loop("l", 2.0f, true), once("o", 2.0f, false);
  EXPECT_FLOAT_EQ(loop.WrapTime(5.0), 1.0f);
  EXPECT_FLOAT_EQ(loop.WrapTime(-0.5), 1.5f);
  EXPECT_FLOAT_EQ(once.WrapTime(5.0), 2.0f);
  EXPECT_FLOAT_EQ(once.WrapTime(-1.0), 0.0f);
}

TEST(AnimationClipTest, LinearRotationSlerpsAndEventsStayInTimeOrder) {
  AnimationClip clip("r", 1.0f);
  clip.AddLocalEulerAngles("", {{0.0f, {0, 0, 0}}, {1.0f, {0, 90, 0}}}, CurveInterpolation::Linear);
  EXPECT_LT(Quaternion::Angle(clip.SampleRotation(0, 0.5), Quaternion::Euler(0, 45, 0)), 0.05f);

  // Events are sorted by time as they are added, and events at the same time keep the order of
  // insertion: b was added before c, so it stays ahead.
  clip.AddEvent(Event(0.5f, "b")).AddEvent(Event(0.1f, "a")).AddEvent(Event(0.5f, "c"));
  ASSERT_EQ(clip.events().size(), 3u);
  EXPECT_EQ(clip.events()[0].functionName, "a");
  EXPECT_EQ(clip.events()[1].functionName, "b");
  EXPECT_EQ(clip.events()[2].functionName, "c");
}

// ---------------------------------------------------------------------------------------------
// The animator

// A component with one animatable float, like an image's fill amount.
class Gauge : public Component, public AnimatedProperties {
 public:
  // This starting value is what the animator must put back when a state does not key the property.
  float fill = 0.25f;
  // Maps a name to the index handed to the getter and setter, with -1 for an unknown name. There
  // is one property, so the accessors ignore the index.
  int FindAnimatedProperty(std::string_view property) const override { return property == "fill" ? 0 : -1; }
  float GetAnimatedProperty(int) const override { return fill; }
  void SetAnimatedProperty(int, float value) override { fill = value; }
};

// A single key holds its value for the whole clip, so length and loop affect only timing and
// events. The path is relative to the animator's object. The clip is returned as shared and
// mutable so that a test can still add events to it.
std::shared_ptr<AnimationClip> HoldArm(std::string name, Vector3 position, float length = 1.0f, bool loop = false) {
  auto clip = std::make_shared<AnimationClip>(std::move(name), length, loop);
  clip->AddLocalPosition("Arm", {{0.0f, position}});
  return clip;
}

// The default duration of 0 switches states at once, with no blend. Exit time is left alone; a
// test that needs it sets it on the returned value before adding the transition to a state.
AnimatorStateTransition To(std::string destination, std::vector<AnimatorCondition> conditions, float duration = 0.0f) {
  AnimatorStateTransition t;
  t.destinationState = std::move(destination);
  t.conditions = std::move(conditions);
  t.duration = duration;
  return t;
}

// Rig (animator) / Arm / Hand, Rig / Light, Rig / Bar (gauge).
class AnimatorTest : public ::testing::Test {
 protected:
  // Rest values are arm x = 1, hand y = -1 and gauge 0.25. They are set before any Advance, so
  // they are what the animator takes as defaults, and they differ from the values keyed in the
  // test of defaults, so a restored value can be told from a leftover one.
  AnimatorTest() {
    rig = f.Create("Rig");
    arm = f.Create("Arm", &rig->transform());
    hand = f.Create("Hand", &arm->transform());
    light = f.Create("Light", &rig->transform());
    gauge = f.Create("Bar", &rig->transform())->AddComponent<Gauge>();
    arm->transform().SetLocalPosition({1, 0, 0});
    hand->transform().SetLocalPosition({0, -1, 0});
    animator = rig->AddComponent<Animator>();
  }
  // Called after the states and transitions have been added, so the animator starts from a
  // complete controller.
  void Use() { animator->SetController(controller); }
  float ArmX() const { return arm->transform().localPosition().x; }
  std::string Current() const { return std::string(animator->GetCurrentAnimatorStateInfo().name); }

  // Declared before the scene so that it is constructed first and destroyed last, and so also
  // covers messages logged while the scene is set up and torn down.
  LogCapture log;
  SceneFixture f;
  // Plain pointers to objects that live in the scene of f; the fixture does not delete them.
  GameObject* rig;
  GameObject* arm;
  GameObject* hand;
  GameObject* light;
  Gauge* gauge;
  Animator* animator;
  std::shared_ptr<AnimatorController> controller = std::make_shared<AnimatorController>();
};

// The state added first is the one the controller starts in, hence A without any Play.
TEST_F(AnimatorTest, PlayJumpsToAStateAndUnknownNamesChangeNothing) {
  controller->AddState("A", HoldArm("a", {2, 0, 0}));
  controller->AddState("B", HoldArm("b", {3, 0, 0}));
  Use();
  animator->Advance(0.1f);
  EXPECT_EQ(Current(), "A");
  EXPECT_FLOAT_EQ(ArmX(), 2.0f);

  animator->Play("B");
  animator->Advance(0.1f);
  EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo().IsName("B"));
  EXPECT_FLOAT_EQ(ArmX(), 3.0f);

  // An unknown name logs an error and leaves the current state running.
  animator->Play("Nope");
  EXPECT_TRUE(log.HasError("Nope"));
  EXPECT_EQ(Current(), "B");
  EXPECT_FALSE(animator->HasState("Nope"));
}

// One second into a 2 s clip is a normalized time of 0.5. Playing the current state without a time
// keeps that position; passing a time jumps to it. Both show at once, without an Advance.
TEST_F(AnimatorTest, PlayWithoutATimeCarriesOnAndWithOneRestarts) {
  controller->AddState("A", HoldArm("a", {2, 0, 0}, 2.0f));
  Use();
  animator->Advance(1.0f);
  animator->Play("A");
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.5f);
  animator->Play("A", 0.25f);
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo().normalizedTime, 0.25f);
}

TEST_F(AnimatorTest, TriggerTakesAnyStateTransitionIsConsumedAndStrikeReturnsAtExitTime) {
  controller->AddTrigger("Hit");
  controller->AddState("Idle", HoldArm("idle", {0, 0, 0}));
  controller->AddState("Strike", HoldArm("strike", {5, 0, 0}, 0.5f));
  // No conditions, so exit time alone decides: 1.0 is the end of the 0.5 s strike clip.
  auto back = To("Idle", {});
  back.hasExitTime = true;
  back.exitTime = 1.0f;
  controller->FindState("Strike")->transitions.push_back(back);
  controller->anyStateTransitions.push_back(To("Strike", {{AnimatorConditionMode::If, "Hit"}}));
  Use();
  animator->Advance(0.1f);

  animator->SetTrigger("Hit");
  EXPECT_TRUE(animator->GetBool("Hit"));
  animator->Advance(0.1f);
  EXPECT_EQ(Current(), "Strike");
  EXPECT_FLOAT_EQ(ArmX(), 5.0f);
  EXPECT_FALSE(animator->GetBool("Hit"));  // consumed: the strike does not restart itself

  // At most 0.1 + 0.3 = 0.4 s of the strike has run, short of its 0.5 s, so it stays. The next 0.3
  // s passes the end and returns to Idle.
  animator->Advance(0.3f);
  EXPECT_EQ(Current(), "Strike");
  animator->Advance(0.3f);
  EXPECT_EQ(Current(), "Idle");
  EXPECT_FLOAT_EQ(ArmX(), 0.0f);

  // A trigger no transition can take stays set until reset.
  animator->Play("Strike");
  // The any-state transition leads to Strike, which is already playing, and it does not re-enter
  // its own target. Nothing takes the trigger, so nothing consumes it.
  animator->SetTrigger("Hit");
  animator->Advance(0.1f);
  EXPECT_TRUE(animator->GetBool("Hit"));
  animator->ResetTrigger("Hit");
  EXPECT_FALSE(animator->GetBool("Hit"));
}

// One parameter value and whether the transition should fire. Bools are written as 1 or 0, and
// their modes do not look at the threshold.
struct ConditionCase {
  AnimatorControllerParameterType type;
  AnimatorConditionMode mode;
  float value;
  float threshold;
  bool fires;
};

TEST_F(AnimatorTest, ConditionsCompareParametersByMode) {
  using T = AnimatorControllerParameterType;
  using M = AnimatorConditionMode;
  // Greater is strict: 0.5 against a threshold of 0.5 does not fire.
  const ConditionCase cases[] = {
      {T::Bool, M::If, 1, 0, true},
      {T::Bool, M::If, 0, 0, false},
      {T::Bool, M::IfNot, 0, 0, true},
      {T::Bool, M::IfNot, 1, 0, false},
      {T::Float, M::Greater, 0.6f, 0.5f, true},
      {T::Float, M::Greater, 0.5f, 0.5f, false},
      {T::Float, M::Less, 0.4f, 0.5f, true},
      {T::Int, M::Equals, 3, 3, true},
      {T::Int, M::Equals, 2, 3, false},
      {T::Int, M::NotEqual, 2, 3, true},
      {T::Int, M::Less, 2, 3, true},
  };
  for (const auto& c : cases) {
    // A new controller for each case, so every case begins in A with its parameter at the default,
    // whatever the case before it did.
    auto ctl = std::make_shared<AnimatorController>();
    if (c.type == T::Bool) ctl->AddBool("p");
    if (c.type == T::Float) ctl->AddFloat("p");
    if (c.type == T::Int) ctl->AddInt("p");
    ctl->AddState("A", HoldArm("a", {0, 0, 0}));
    ctl->AddState("B", HoldArm("b", {1, 0, 0}));
    ctl->FindState("A")->transitions.push_back(To("B", {{c.mode, "p", c.threshold}}));
    // Must come before the setters, since the parameter exists only once its controller is in
    // place.
    animator->SetController(ctl);
    if (c.type == T::Bool) animator->SetBool("p", c.value != 0);
    if (c.type == T::Float) animator->SetFloat("p", c.value);
    if (c.type == T::Int) animator->SetInteger("p", static_cast<int>(c.value));
    animator->Advance(0.1f);
    // One Advance is enough to see the result, because the transition has zero duration.
    EXPECT_EQ(Current() == "B", c.fires) << "type " << static_cast<int>(c.type) << " mode " << static_cast<int>(c.mode)
                                         << " value " << c.value;
  }
}

TEST_F(AnimatorTest, BoolSwitchesStatesBackAndForth) {
  controller->AddBool("Walk");
  // AddState returns the new state by reference, so its transitions can be added in the same
  // statement.
  controller->AddState("Idle", HoldArm("idle", {0, 0, 0}))
      .transitions.push_back(To("Walk", {{AnimatorConditionMode::If, "Walk"}}));
  controller->AddState("Walk", HoldArm("walk", {1, 0, 0}, 1.0f, true))
      .transitions.push_back(To("Idle", {{AnimatorConditionMode::IfNot, "Walk"}}));
  Use();
  animator->Advance(0.1f);
  EXPECT_EQ(Current(), "Idle");
  animator->SetBool("Walk", true);
  animator->Advance(0.1f);
  EXPECT_EQ(Current(), "Walk");
  // Unlike a trigger, a bool is not used up by the transition it fires. Walk is still true and its
  // only way out needs it false, so the state holds.
  animator->Advance(0.1f);
  EXPECT_EQ(Current(), "Walk");
  animator->SetBool("Walk", false);
  animator->Advance(0.1f);
  EXPECT_EQ(Current(), "Idle");
}

TEST_F(AnimatorTest, LoopingExitTimeFiresOnlyWhenAPassCrossesIt) {
  controller->AddBool("Go");
  auto t = To("B", {{AnimatorConditionMode::If, "Go"}});
  t.hasExitTime = true;
  t.exitTime = 0.5f;
  controller->AddState("A", HoldArm("a", {0, 0, 0}, 1.0f, true)).transitions.push_back(t);
  controller->AddState("B", HoldArm("b", {1, 0, 0}));
  Use();
  // This step does cross 0.5, but Go is still false. The crossing is not remembered: the condition
  // must hold in the same Advance that passes the exit time.
  animator->Advance(0.7f);
  animator->SetBool("Go", true);
  animator->Advance(0.5f);  // normalized 1.2: this pass's 0.5 is behind
  EXPECT_EQ(Current(), "A");
  animator->Advance(0.4f);  // 1.6: crosses 1.5
  EXPECT_EQ(Current(), "B");
}

TEST_F(AnimatorTest, CrossFadeBlendsPositionsAndRotationsOverItsDuration) {
  auto a = std::make_shared<AnimationClip>("a", 1.0f, true);
  a->AddLocalPosition("Arm", {{0.0f, {0, 0, 0}}}).AddLocalEulerAngles("Arm", {{0.0f, {0, 0, 0}}});
  auto b = std::make_shared<AnimationClip>("b", 1.0f, true);
  b->AddLocalPosition("Arm", {{0.0f, {2, 0, 0}}}).AddLocalEulerAngles("Arm", {{0.0f, {0, 90, 0}}});
  controller->AddState("A", a);
  controller->AddState("B", b);
  Use();
  animator->Advance(0.1f);

  // The second argument is the fade's duration and the third the normalized time at which B
  // starts.
  animator->CrossFade("B", 1.0f, 0.25f);
  animator->Advance(0.5f);
  EXPECT_TRUE(animator->IsInTransition());
  EXPECT_FLOAT_EQ(animator->transitionProgress(), 0.5f);
  EXPECT_EQ(animator->GetNextAnimatorStateInfo().name, "B");
  // B began at 0.25 and has run 0.5 s of its 1 s clip, giving 0.75. The blend weight is also one
  // half, so x is midway between 0 and 2 and the angle midway between 0 and 90.
  EXPECT_NEAR(animator->GetNextAnimatorStateInfo().normalizedTime, 0.75f, 1e-5f);
  EXPECT_NEAR(ArmX(), 1.0f, 1e-5f);
  EXPECT_LT(Quaternion::Angle(arm->transform().localRotation(), Quaternion::Euler(0, 45, 0)), 0.05f);

  // The fade ends exactly at its duration: B becomes the current state, and the info for the next
  // state goes back to an empty name.
  animator->Advance(0.5f);
  EXPECT_FALSE(animator->IsInTransition());
  EXPECT_EQ(Current(), "B");
  EXPECT_TRUE(animator->GetNextAnimatorStateInfo().name.empty());
  EXPECT_NEAR(ArmX(), 2.0f, 1e-5f);
}

TEST_F(AnimatorTest, InterruptingAFadeBlendsFromThePoseItReached) {
  controller->AddState("A", HoldArm("a", {0, 0, 0}));
  controller->AddState("B", HoldArm("b", {4, 0, 0}));
  controller->AddState("C", HoldArm("c", {0, 0, 0}));
  Use();
  animator->Advance(0.1f);
  animator->CrossFade("B", 1.0f);
  animator->Advance(0.5f);
  ASSERT_NEAR(ArmX(), 2.0f, 1e-5f);

  // The second fade starts from the pose on screen. Half of the way from 2 to C's 0 is 1; starting
  // from B would give 2 and from A would give 0, so the arm would jump at the interruption.
  animator->CrossFade("C", 1.0f);
  animator->Advance(0.5f);
  EXPECT_NEAR(ArmX(), 1.0f, 1e-5f);  // halfway from 2, not from A's 0 or B's 4
  EXPECT_EQ(animator->GetNextAnimatorStateInfo().name, "C");
}

TEST_F(AnimatorTest, EventsFireOncePerPassOfALoopInTimeOrder) {
  auto clip = HoldArm("loop", {0, 0, 0}, 1.0f, true);
  clip->AddEvent(Event(0.5f, "Tick")).AddEvent(Event(0.0f, "Start"));
  controller->AddState("A", clip);
  Use();
  std::vector<std::string> heard;
  for (const char* name : {"Tick", "Start"})
    animator->AddEventListener(name, *rig, [&](const AnimationEvent& e) { heard.push_back(e.functionName); });

  // The first step includes its own starting time, or the event at 0 would never be heard on the
  // first pass.
  animator->Advance(1.0f);  // from the very start: 0, 0.5 and 1 (the next pass's start)
  EXPECT_EQ(heard, (std::vector<std::string>{"Start", "Tick", "Start"}));

  heard.clear();
  // Later steps leave out their start and include their end, so the Start at 1 is not heard twice
  // and the Tick at exactly 2.5 is heard. 0.125 is exact in binary, so twelve steps land on 2.5
  // without drift.
  for (int i = 0; i < 12; ++i) animator->Advance(0.125f);  // 1 -> 2.5
  EXPECT_EQ(heard, (std::vector<std::string>{"Tick", "Start", "Tick"}));

  heard.clear();
  // One long step must report each pass it crosses: 3, 3.5, 4, 4.5, 5 and 5.5, but not the 2.5 it
  // starts from.
  animator->Advance(3.0f);  // 2.5 -> 5.5 in one step
  EXPECT_EQ(heard, (std::vector<std::string>{"Start", "Tick", "Start", "Tick", "Start", "Tick"}));

  heard.clear();
  // Time now stands exactly on the Tick at 5.5. A step of zero length must not repeat it.
  animator->speed = 0.0f;
  animator->Advance(1.0f);
  EXPECT_TRUE(heard.empty());
}

TEST_F(AnimatorTest, OneShotEventFiresOnceAfterThePoseIsWritten) {
  auto clip = std::make_shared<AnimationClip>("once", 1.0f, false);
  // The arm's x equals the clip time, so the position seen by the listener tells which pose had
  // been written when the event fired.
  clip->AddLocalPosition("Arm", {{0.0f, {0, 0, 0}}, {1.0f, {1, 0, 0}}}, CurveInterpolation::Linear);
  AnimationEvent hit{0.5f, "Hit", 1.5f, 7, "left"};
  clip->AddEvent(hit);
  controller->AddState("A", clip);
  Use();
  std::vector<float> armAtEvent;
  animator->AddEventListener("Hit", *rig, [&](const AnimationEvent& e) {
    EXPECT_EQ(e.intParameter, 7);
    EXPECT_EQ(e.stringParameter, "left");
    armAtEvent.push_back(ArmX());
  });
  // Five seconds of steps on a 1 s clip: time stays clamped at the end after the first second, and
  // the event must not come round again. Had the event fired before the pose was written, the arm
  // would still read 0.25.
  for (int i = 0; i < 20; ++i) animator->Advance(0.25f);
  ASSERT_EQ(armAtEvent.size(), 1u);
  EXPECT_FLOAT_EQ(armAtEvent[0], 0.5f);
}

TEST_F(AnimatorTest, ListenersGoWithTheirOwner) {
  auto clip = HoldArm("loop", {0, 0, 0}, 1.0f, true);
  clip->AddEvent(Event(0.5f, "Tick"));
  controller->AddState("A", clip);
  Use();
  GameObject* listener = f.Create("Listener");
  GameObject* other = f.Create("Other");
  int byListener = 0, byOther = 0;
  // The second argument is the owner; it ties the callback to the life of that object.
  animator->AddEventListener("Tick", *listener, [&](const AnimationEvent&) { ++byListener; });
  animator->AddEventListener("Tick", *other, [&](const AnimationEvent&) { ++byOther; });
  animator->Advance(1.0f);
  EXPECT_EQ(byListener, 1);
  EXPECT_EQ(byOther, 1);

  // Two ways to drop a callback: destroying its owner, or removing it by owner. The next Advance
  // runs from 1 to 2 and passes the Tick at 1.5, so a listener still attached would raise its
  // count to 2.
  f.scene().DestroyImmediate(listener);
  animator->RemoveEventListeners(*other);
  animator->Advance(1.0f);
  EXPECT_EQ(byListener, 1);
  EXPECT_EQ(byOther, 1);
}

// Full keys the arm, gauge and light; HandOnly keys only the hand. On entering a state, whatever
// other states key but this one does not goes back to its rest value, so no pose leaks from one
// state into the next.
TEST_F(AnimatorTest, StatesWriteDefaultsForChannelsTheyDoNotKey) {
  auto full = std::make_shared<AnimationClip>("full", 1.0f);
  full->AddLocalPosition("Arm", {{0.0f, {5, 0, 0}}})
      .AddFloat("Bar", "fill", {{0.0f, 0.9f}})
      .AddFloat("Light", std::string(kActiveProperty), {{0.0f, 0.0f}});
  auto handOnly = std::make_shared<AnimationClip>("hand", 1.0f);
  handOnly->AddLocalPosition("Arm/Hand", {{0.0f, {0, -3, 0}}});
  controller->AddState("Full", full);
  controller->AddState("HandOnly", handOnly);
  // A state may have no clip. It keys nothing, so every animated value returns to rest, the hand's
  // y to -1 included.
  controller->AddState("New State", nullptr);
  Use();
  animator->Advance(0.1f);
  EXPECT_FLOAT_EQ(ArmX(), 5.0f);
  EXPECT_FLOAT_EQ(gauge->fill, 0.9f);
  EXPECT_FALSE(light->activeSelf());

  animator->Play("HandOnly");
  animator->Advance(0.1f);
  EXPECT_FLOAT_EQ(ArmX(), 1.0f);
  EXPECT_FLOAT_EQ(hand->transform().localPosition().y, -3.0f);
  EXPECT_FLOAT_EQ(gauge->fill, 0.25f);
  EXPECT_TRUE(light->activeSelf());

  animator->Play("New State");
  animator->Advance(0.1f);
  EXPECT_FLOAT_EQ(hand->transform().localPosition().y, -1.0f);
}

struct SpeedCase {
  float animatorSpeed;
  float stateSpeed;
  float expectedNormalized;
};

// Normalized time is 1 s times both speeds, divided by the 2 s clip: 2 * 0.5 / 2 = 0.5. A product
// of 2 gives 1.0 and not 0, since normalized time counts on past each pass of a loop. A negative
// animator speed leaves the time at 0 and does not run backwards.
TEST_F(AnimatorTest, AnimatorAndStateSpeedsScaleTime) {
  const SpeedCase cases[] = {{1, 1, 0.5f},  {2, 1, 1.0f},     {0, 1, 0.0f},
                             {-1, 1, 0.0f}, {1, 0.5f, 0.25f}, {2, 0.5f, 0.5f}};
  for (const auto& c : cases) {
    auto ctl = std::make_shared<AnimatorController>();
    ctl->AddState("A", HoldArm("a", {0, 0, 0}, 2.0f, true), c.stateSpeed);
    animator->SetController(ctl);
    animator->speed = c.animatorSpeed;
    animator->Advance(1.0f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo().normalizedTime, c.expectedNormalized, 1e-5f)
        << c.animatorSpeed << " x " << c.stateSpeed;
  }
}

TEST_F(AnimatorTest, FramesAdvanceByScaledOrUnscaledTime) {
  // A ramp of one unit per second, so the arm's x reads directly as elapsed animation time.
  auto clip = std::make_shared<AnimationClip>("ramp", 10.0f);
  clip->AddLocalPosition("Arm", {{0.0f, {0, 0, 0}}, {10.0f, {10, 0, 0}}}, CurveInterpolation::Linear);
  controller->AddState("A", clip);
  Use();
  Time::timeScale = 0.0f;
  f.Step(31);  // the first frame starts the animator
  EXPECT_FLOAT_EQ(ArmX(), 0.0f);

  // Time scale is still 0, so only unscaled time can move the arm: 30 frames amount to half a
  // second.
  animator->updateMode = AnimatorUpdateMode::UnscaledTime;
  f.Step(30);
  EXPECT_NEAR(ArmX(), 0.5f, 1e-3f);
  // The time scale is static and outlives this fixture, so it is put back for the tests that
  // follow.
  Time::timeScale = 1.0f;
}

TEST_F(AnimatorTest, BoneLookupFollowsTheAvatar) {
  controller->AddState("A", nullptr);
  Use();
  EXPECT_FALSE(animator->isHuman());
  EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::LeftHand), nullptr);

  // Assigned after the controller was set and used without an Advance or a rebind: bone lookup
  // reads the avatar when asked. Paths start at the animator's object, and one that leads nowhere
  // gives null, just like a bone with no path.
  auto avatar = std::make_shared<Avatar>();
  avatar->bonePaths[static_cast<std::size_t>(HumanBodyBones::LeftHand)] = "Arm/Hand";
  avatar->bonePaths[static_cast<std::size_t>(HumanBodyBones::Head)] = "Missing";
  animator->avatar = avatar;
  EXPECT_TRUE(animator->isHuman());
  EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::LeftHand), &hand->transform());
  EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Head), nullptr);
  EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Hips), nullptr);  // unmapped
}

TEST_F(AnimatorTest, DeactivationStartsOverUnlessStateIsKept) {
  controller->AddBool("Flag");
  controller->AddState("A", HoldArm("a", {0, 0, 0}));
  controller->AddState("B", HoldArm("b", {1, 0, 0}));
  // The same steps both ways. Switched off and on again, the animator returns to its first state
  // with default parameters unless told to keep them; no Advance is needed to see either result.
  for (bool keep : {false, true}) {
    Use();
    animator->keepAnimatorStateOnDisable = keep;
    animator->Play("B");
    animator->SetBool("Flag", true);
    rig->SetActive(false);
    rig->SetActive(true);
    EXPECT_EQ(Current(), keep ? "B" : "A") << "keep " << keep;
    EXPECT_EQ(animator->GetBool("Flag"), keep);
  }
}

TEST_F(AnimatorTest, UnknownParametersReadAsDefaultAndLogOncePerName) {
  controller->AddBool("Real");
  controller->AddState("A", nullptr);
  Use();
  // Three calls with this unknown name, through a setter, a getter and a trigger, share one logged
  // error, so a mistake made every frame does not flood the log.
  animator->SetBool("Ghost", true);
  EXPECT_FALSE(animator->GetBool("Ghost"));
  animator->SetTrigger("Ghost");
  EXPECT_EQ(animator->GetInteger("Phantom"), 0);
  EXPECT_FLOAT_EQ(animator->GetFloat("Real"), 0.0f);  // a bool is not a float
  EXPECT_EQ(log.CountErrors("Ghost"), 1);
  EXPECT_EQ(log.CountErrors("Phantom"), 1);
  EXPECT_TRUE(animator->HasParameter("Real"));
  EXPECT_FALSE(animator->HasParameter("Ghost"));
}

TEST_F(AnimatorTest, BindsOnFirstEvaluationAndRebindsOnRequest) {
  auto clip = std::make_shared<AnimationClip>("late", 1.0f);
  clip->AddLocalPosition("Late", {{0.0f, {7, 0, 0}}}).AddLocalPosition("Later", {{0.0f, {8, 0, 0}}});
  controller->AddState("A", clip);
  Use();
  // Paths are resolved at the first Advance, not in SetController, so children added in between
  // are still found.
  GameObject* late = f.Create("Late", &rig->transform());  // built after the controller was set
  animator->Advance(0.1f);
  EXPECT_FLOAT_EQ(late->transform().localPosition().x, 7.0f);
  // A path with no object logs an error, while the clip's other channels go on working.
  EXPECT_TRUE(log.HasError("Later"));

  GameObject* later = f.Create("Later", &rig->transform());
  // Resolved paths are kept, so an object that appears later is not picked up by Advance alone and
  // stays at 0 until Rebind makes the animator look again.
  animator->Advance(0.1f);
  EXPECT_FLOAT_EQ(later->transform().localPosition().x, 0.0f);
  animator->Rebind();
  animator->Advance(0.1f);
  EXPECT_FLOAT_EQ(later->transform().localPosition().x, 8.0f);
}

}  // namespace
}  // namespace rb
