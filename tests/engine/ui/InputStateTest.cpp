#include <gtest/gtest.h>

#include "engine/ui/InputState.h"

namespace rb {
namespace {

TEST(InputState, PressAndReleaseBetweenFramesShowInSuccessiveFrames) {
  InputState in;
  in.Install();
  in.MovePointer({10, 20});
  in.PressPointer(0);
  in.ReleasePointer(0);
  in.PressKey(Key::Space);
  in.ReleaseKey(Key::Space);

  in.BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), (Vector2{10, 20}));
  EXPECT_EQ(Input::mouseDelta(), (Vector2{10, 20}));
  EXPECT_FALSE(Input::GetKey(Key::Space)) << "events keep their order: the key waits behind the release";

  in.BeginFrame();
  EXPECT_FALSE(Input::GetMouseButtonDown(0));
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mouseDelta(), (Vector2{0, 0}));
  EXPECT_TRUE(Input::GetKeyDown(Key::Space));
  EXPECT_TRUE(Input::GetKey(Key::Space));

  in.BeginFrame();
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_TRUE(Input::GetKeyUp(Key::Space));
  EXPECT_FALSE(Input::GetKey(Key::Space));
  EXPECT_FALSE(in.hasPendingEvents());

  in.BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp(Key::Space));
}

TEST(InputState, TouchPhasesFollowTheFinger) {
  InputState in;
  in.Install();
  in.BeginTouch(3, {100, 100});
  in.MoveTouch(3, {130, 90});  // shows from the frame after the touch began
  in.BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{100, 100}));

  in.BeginFrame();
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  EXPECT_EQ(t.deltaPosition, (Vector2{30, -10}));
  EXPECT_EQ(t.startPosition, (Vector2{100, 100}));

  in.BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  in.EndTouch(3);
  in.BeginFrame();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  in.BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);

  // Out of range reads as an empty, canceled touch; moving a finger that is not down is ignored.
  EXPECT_EQ(Input::GetTouch(5).fingerId, -1);
  in.MoveTouch(8, {1, 1});
  in.BeginFrame();
  EXPECT_EQ(Input::touchCount(), 0);
}

TEST(InputState, TextGamepadAndNeutralDefaults) {
  {
    InputState in;
    in.Install();
    in.TypeText("a\nb\x7f");
    in.SetGamepadConnected(true);
    in.SetGamepadStick({2.0f, -0.5f});
    in.PressGamepadButton(GamepadButton::South);
    in.SetScreenSize(800, 600);
    in.BeginFrame();
    EXPECT_EQ(Input::inputString(), "ab");
    EXPECT_EQ(Input::gamepadLeftStick(), (Vector2{1.0f, -0.5f}));
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::South));
    EXPECT_EQ(Screen::width(), 800);
    in.BeginFrame();
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::South));
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::South));
  }
  // With no input state installed every query reads neutral.
  EXPECT_EQ(InputState::Current(), nullptr);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(7));
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
}

}  // namespace
}  // namespace rb
