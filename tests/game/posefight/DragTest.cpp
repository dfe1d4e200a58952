// Control circles, the drag controller and the swipe detector, driven through the input path.
#include <gtest/gtest.h>

#include "game/posefight/AssociateCollider.h"
#include "game/posefight/SwapHandler.h"
#include "support/PoseFightFixture.h"

namespace rb {
namespace {

using DragTest = test::PoseFightFixture;

TEST(DragBox, EachCoordinateIsClampedOnItsOwn) {
  struct Case {
    const char* name;
    Vector3 in, lower, upper, out;
  };
  // With lower {-1, 0, -5} and upper {1, 2, -3}, the input {50, -9, 70} gives {1, 0, -3}: x and z
  // stop at the upper corner, y at the lower. In the inverted cases x runs from 1 down to -1, so
  // -5 is below 1 and becomes 1, while 1.5 is not below it and becomes -1.
  const Case cases[] = {
      {"inside", {0.5f, 1, -4}, {-1, 0, -5}, {1, 2, -3}, {0.5f, 1, -4}},
      {"far outside, each axis to its face", {50, -9, 70}, {-1, 0, -5}, {1, 2, -3}, {1, 0, -3}},
      {"below on one axis only", {0, 1, -80}, {-1, 0, -5}, {1, 2, -3}, {0, 1, -5}},
      // An inverted axis pins the coordinate: below the lower corner takes it, all else the upper.
      {"inverted x, below", {-5, 1, -4}, {1, 0, -5}, {-1, 2, -3}, {1, 1, -4}},
      {"inverted x, not below", {1.5f, 1, -4}, {1, 0, -5}, {-1, 2, -3}, {-1, 1, -4}},
      {"inverted x, above", {9, 1, -4}, {1, 0, -5}, {-1, 2, -3}, {-1, 1, -4}},
  };
  for (const Case& c : cases) EXPECT_EQ(Draging::Clamp(c.in, c.lower, c.upper), c.out) << c.name;
}

// The player's fighter seen from its side, as while posing, with six circles handed out.
class CircleTest : public DragTest {
 protected:
  // The camera stands at x = 3 and looks along -x, so screen right is world +z and screen up is
  // world +y. The drag tests rely on this: a drag should change only y and z of an effector.
  void SetUp() override {
    fighter = BuildFighter(true);
    Transform& cam = Camera::main()->transform();
    cam.SetPosition({3.0f, 1.1f, 0.3f});
    cam.LookAt({0, 1.1f, 0.3f});
    // The order here fixes the indices in myCircles that the tests use: 2 is the neck and 4 the
    // right hand. Reordering the list breaks them.
    for (JointName jn :
         {JointName::L_Hand, JointName::L_Leg, JointName::Neck, JointName::Palvis, JointName::R_Hand, JointName::R_Leg})
      fighter->SetControlCircle(jn);
    Step(2);  // the circles move over their joints
  }
  // A circle's own position is already in screen pixels, so it can be handed to the pointer or a
  // finger without going through the camera.
  Vector2 CircleAt(int i) {
    const Vector3 p = fighter->myCircles[static_cast<std::size_t>(i)]->transform().position();
    return {p.x, p.y};
  }
  CharController* fighter = nullptr;
};

TEST_F(CircleTest, SixCirclesInARowAreSixAndDestroyingThemKeepsTheTemplate) {
  ASSERT_EQ(fighter->myCircles.size(), 6u);
  for (std::size_t i = 0; i < 6; ++i)
    for (std::size_t j = i + 1; j < 6; ++j) EXPECT_NE(fighter->myCircles[i].get(), fighter->myCircles[j].get());
  EXPECT_EQ(handler->sPOutlines.size(), 6u);
  const Vector3 hand = Camera::main()->WorldToScreenPoint(fighter->jointsData.rightWrist->position());
  EXPECT_LT(Vector2::Distance(CircleAt(4), {hand.x, hand.y}), 1.0f) << "a circle sits over its joint";

  handler->DestroyAllCircles();
  Step();
  EXPECT_TRUE(handler->sPOutlines.empty());
  // The fighter's list is not emptied by DestroyAllCircles; its entries stay and read as null once
  // the copies are gone, so code that walks myCircles has to test them.
  EXPECT_FALSE(fighter->myCircles[0]) << "the copies are gone";
  ASSERT_TRUE(handler->outLineCircleObj);
  ScreenGoFollow* next = handler->GetOutlineCircle();
  ASSERT_TRUE(next);
  EXPECT_NE(next, handler->outLineCircleObj.get()) << "a new copy, never the template";
}

TEST_F(CircleTest, DraggingMovesTheEffectorInTheBoxAndASecondPressWaitsForTheRelease) {
  Draging* drag = Draging::Instance();
  drag->xMin = {-1, 0.2f, -1};
  drag->xMax = {1, 1.8f, 0.9f};
  InputState& in = ui.input();
  Transform* effector = fighter->jointsData.rightWristEffector.get();
  // Taken before the press, because x is the camera's viewing direction and must come out of the
  // drag unchanged.
  const float x = effector->position().x;

  in.MovePointer(CircleAt(4));  // the right hand's circle
  in.PressPointer();
  Step();
  EXPECT_TRUE(ScreenGoFollow::isCircleInHold);
  // Far to the right of the screen (forward) and far up: the box's faces stop it.
  in.MovePointer(CircleAt(4) + Vector2{900, 900});
  Step(3);
  EXPECT_NEAR(effector->position().z, 0.9f, 1e-3f);
  EXPECT_NEAR(effector->position().y, 1.8f, 1e-3f);
  EXPECT_NEAR(effector->position().x, x, 1e-3f) << "the drag plane faces the camera";

  // A second finger on another circle while the first is held grabs nothing.
  in.BeginTouch(0, CircleAt(2));
  Step();
  // myId is -1 on a circle that nothing holds and becomes 1 when a pointer or finger takes it, as
  // the last press of this test shows.
  EXPECT_EQ(fighter->myCircles[2]->myId, -1);
  in.EndTouch(0);
  in.MovePointer(CircleAt(4) + Vector2{-40, -40});
  Step(2);
  // Read while the circle is still held, so that the comparison below catches a jump of the
  // effector on release.
  const Vector3 left = effector->position();
  in.ReleasePointer();
  Step(3);
  EXPECT_FALSE(ScreenGoFollow::isCircleInHold);
  EXPECT_EQ(Draging::clicked, -1);
  EXPECT_LT(Vector3::Distance(effector->position(), left), 1e-3f) << "released, it stays where the proxy left it";
  // An empty followObj shows that the release also cut the effector's tie to the proxy.
  EXPECT_FALSE(effector->gameObject().GetComponent<AssociateCollider>()->followObj);

  // Now the other circle can be taken.
  in.MovePointer(CircleAt(2));
  in.PressPointer();
  Step();
  EXPECT_EQ(fighter->myCircles[2]->myId, 1);
  // The hold flag and Draging::clicked belong to the classes and not to this scene, so the hold is
  // ended before the test is.
  in.ReleasePointer();
  Step();
}

TEST_F(CircleTest, AFingerDragsAsTheMouseDoes) {
  Draging* drag = Draging::Instance();
  // The box is wide enough that 60 pixels upward stay clear of its faces; a clamp would hide how
  // far the finger really moved the effector.
  drag->xMin = {-5, -5, -5};
  drag->xMax = {5, 5, 5};
  InputState& in = ui.input();
  Transform* effector = fighter->jointsData.neckEffector.get();
  const Vector3 before = effector->position();
  in.BeginTouch(0, CircleAt(2));
  Step();
  EXPECT_EQ(fighter->myCircles[2]->myId, 1);
  in.MoveTouch(0, CircleAt(2) + Vector2{0, 60});
  Step(3);
  EXPECT_GT(effector->position().y, before.y + 0.1f) << "up the screen is up";
  in.EndTouch(0);
  Step(2);
  EXPECT_FALSE(ScreenGoFollow::isCircleInHold);
  EXPECT_EQ(Draging::clicked, -1);
}

TEST_F(DragTest, ASwipeReportsItsWholeDirectionHorizontalFirst) {
  SwapHandler* swipe = Create("SwapHandler")->AddComponent<SwapHandler>();
  InputState& in = ui.input();
  in.BeginTouch(0, {400, 300});
  Step();
  EXPECT_TRUE(swipe->canDetectMovements);
  // The move is (3, 5). Horizontal is looked at first, so swapDir says Right although the vertical
  // part is larger, and the Up is found only in swapVerticalContinous.
  in.MoveTouch(0, {403, 305});
  Step();
  EXPECT_EQ(swipe->swapDir, SwapDirection::Right) << "3 px right beats 5 px up";
  EXPECT_EQ(swipe->swapVerticalContinous, SwapDirection::Up);
  EXPECT_EQ(swipe->curSwapState, SwapState::Moving);
  in.EndTouch(0);
  Step();
  EXPECT_FALSE(swipe->canDetectMovements);
  // The direction is cleared with the end of the touch, so it has to be read while the finger is
  // down.
  EXPECT_EQ(swipe->swapDir, SwapDirection::None);
}

}  // namespace
}  // namespace rb
