/*
 * Checks how InputState queues raw events and hands them out frame by frame through the static
 * Input and Screen queries. Install makes a state the one those queries read, and BeginFrame moves
 * queued events into the visible snapshot. An event that would hide an earlier one in the same
 * frame is held back, together with everything behind it, so a press and release that arrive at
 * once still show as two frames. The tests therefore queue a burst first and then check it one
 * BeginFrame at a time.
 */
#include <gtest/gtest.h>

#include <vector>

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

  // Takes the move and the press, then stops at the release, because the button would otherwise go
  // down and up unseen.
  in.BeginFrame();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_TRUE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), (Vector2{10, 20}));
  // The pointer started at (0, 0), so the first move's delta equals its position.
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

  // Up edges last one frame; with nothing queued, this one clears.
  in.BeginFrame();
  EXPECT_FALSE(Input::GetKeyUp(Key::Space));
}

TEST(InputState, TouchPhasesFollowTheFinger) {
  InputState in;
  in.Install();
  in.BeginTouch(3, {100, 100});
  in.MoveTouch(3, {130, 90});  // shows from the frame after the touch began
  in.BeginFrame();
  // Touches are read by index in the current list, not by finger id: finger 3 is at index 0.
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(Input::GetTouch(0).position, (Vector2{100, 100}));

  in.BeginFrame();
  Touch t = Input::GetTouch(0);
  EXPECT_EQ(t.phase, TouchPhase::Moved);
  // From (100, 100) to (130, 90) gives (30, -10); startPosition keeps the point where the finger
  // went down.
  EXPECT_EQ(t.deltaPosition, (Vector2{30, -10}));
  EXPECT_EQ(t.startPosition, (Vector2{100, 100}));

  in.BeginFrame();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);

  in.EndTouch(3);
  in.BeginFrame();
  // A lifted finger stays listed for one frame so its Ended phase can be read, then drops out.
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

TEST(InputState, PointerChangesKeepTheirOrderAndPlaceAndALateReleaseWaits) {
  using K = InputState::PointerChange::Kind;
  InputState in;
  in.Install();
  // A mouse flick: down at the stick, out past it and let go, all before one frame.
  in.MovePointer({100, 100});
  in.PressPointer(0);
  in.MovePointer({180, 100});
  in.MovePointer({400, 120});
  in.ReleasePointer(0);
  // A finger that goes down, moves and lifts meanwhile.
  in.BeginTouch(2, {600, 300});
  in.MoveTouch(2, {650, 300});
  in.EndTouch(2);

  in.BeginFrame();
  // Copied, because the next BeginFrame replaces the snapshot's list while these rows are still
  // needed.
  const std::vector<InputState::PointerChange> first = in.snapshot().pointerChanges;
  ASSERT_EQ(first.size(), 4u);
  struct Row {
    K kind;
    int pointer;
    Vector2 position;
  };
  // Each change keeps the position it happened at: the press stays at (100, 100) although the
  // mouse has reached (400, 120) by the end of the frame.
  const Row want[] = {{K::Move, InputState::kMousePointer, {100, 100}},
                      {K::Down, InputState::kMousePointer, {100, 100}},
                      {K::Move, InputState::kMousePointer, {180, 100}},
                      {K::Move, InputState::kMousePointer, {400, 120}}};
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].kind, want[i].kind) << i;
    EXPECT_EQ(first[i].pointer, want[i].pointer) << i;
    EXPECT_EQ(first[i].position, want[i].position) << i;
  }
  EXPECT_TRUE(Input::GetMouseButton(0)) << "the release after the moves waits for the next frame";
  EXPECT_EQ(Input::touchCount(), 0) << "and everything queued after it";

  in.BeginFrame();
  // A reference is enough here, as it is read only before the next BeginFrame.
  auto& second = in.snapshot().pointerChanges;
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].kind, K::Up);
  EXPECT_EQ(second[0].position, (Vector2{400, 120}));
  EXPECT_EQ(second[1].kind, K::Down);
  EXPECT_EQ(second[1].pointer, 2);
  EXPECT_EQ(second[1].position, (Vector2{600, 300}));

  in.BeginFrame();  // the finger's move; its end waits, so the move shows for a whole frame
  ASSERT_EQ(in.snapshot().pointerChanges.size(), 1u);
  EXPECT_EQ(in.snapshot().pointerChanges[0].kind, K::Move);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);

  in.BeginFrame();
  ASSERT_EQ(in.snapshot().pointerChanges.size(), 1u);
  EXPECT_EQ(in.snapshot().pointerChanges[0].kind, K::Up);
  // The lift carries no position of its own, so it reports the finger's last one, (650, 300).
  EXPECT_EQ(in.snapshot().pointerChanges[0].position, (Vector2{650, 300}));
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

  in.BeginFrame();
  EXPECT_TRUE(in.snapshot().pointerChanges.empty());
  EXPECT_FALSE(in.hasPendingEvents());
}

TEST(InputState, TextGamepadAndNeutralDefaults) {
  {
    // The inner scope destroys the installed state, so the checks after it run with none.
    InputState in;
    in.Install();
    in.TypeText("a\nb\x7f");
    in.SetGamepadConnected(true);
    in.SetGamepadStick({2.0f, -0.5f});
    in.PressGamepadButton(GamepadButton::South);
    in.SetScreenSize(800, 600);
    in.BeginFrame();
    // Typed text drops control characters: the newline and the delete code are gone, leaving "ab".
    EXPECT_EQ(Input::inputString(), "ab");
    // Stick axes are clamped one by one: 2.0 becomes 1.0 while -0.5 is untouched, which scaling
    // the whole vector would not give.
    EXPECT_EQ(Input::gamepadLeftStick(), (Vector2{1.0f, -0.5f}));
    EXPECT_TRUE(Input::GetGamepadButtonDown(GamepadButton::South));
    EXPECT_EQ(Screen::width(), 800);
    in.BeginFrame();
    // Text and down edges belong to one frame, while a button that has not been released stays
    // held.
    EXPECT_EQ(Input::inputString(), "");
    EXPECT_TRUE(Input::GetGamepadButton(GamepadButton::South));
    EXPECT_FALSE(Input::GetGamepadButtonDown(GamepadButton::South));
  }
  // With no input state installed every query reads neutral.
  EXPECT_EQ(InputState::Current(), nullptr);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetMouseButton(7));
  // The 800x600 set on the destroyed state is gone, and the default size answers instead.
  EXPECT_EQ(Screen::width(), 1280);
  EXPECT_EQ(Screen::height(), 720);
}

}  // namespace
}  // namespace rb
