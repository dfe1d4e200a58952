#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/UiSystem.h"
#include "engine/desktop/SdlInput.h"
#include "platform/Ui.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

SDL_Event MouseButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  e.button.which = 0;
  return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Scancode sc) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = sc;
  return e;
}

// The UI's frame on a window of a chosen size, fed through the SDL event translator.
class SdlInputTest : public ::testing::Test, public test::SceneFixture {
 public:
  SdlInputTest() {
    ui.Attach(loop);
    Resize(1280, 720, 1280, 720);
    canvas = UiFactory::CreateCanvas("Canvas");
  }
  void Resize(int ww, int wh, int dw, int dh) {
    sdl.SetSizes(ui.input(), ww, wh, dw, dh);
    windowW = ww, windowH = wh, drawW = dw, drawH = dh;
  }
  // A screen pixel back to the window point the mouse would be at.
  std::pair<int, int> ToWindow(Vector2 screen) const {
    const float sx = static_cast<float>(drawW) / static_cast<float>(windowW);
    const float sy = static_cast<float>(drawH) / static_cast<float>(windowH);
    return {static_cast<int>(std::floor(screen.x / sx)), static_cast<int>(std::floor((drawH - screen.y) / sy))};
  }
  void ClickWindow(int x, int y) {
    sdl.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, x, y), ui.input());
    Step();
    sdl.Handle(MouseButton(SDL_MOUSEBUTTONUP, x, y), ui.input());
    Step();
  }

  UiSystem ui;
  SdlInput sdl;
  Canvas* canvas = nullptr;
  int windowW = 0, windowH = 0, drawW = 0, drawH = 0;
};

TEST(SdlInputMapping, WindowPointsBecomeScreenPixelsWithYUp) {
  struct Case {
    float x, y;
    int ww, wh, dw, dh;
    Vector2 expected;
  } cases[] = {
      {0, 0, 1280, 720, 1280, 720, {0.5f, 719.5f}},        // top-left pixel
      {1279, 719, 1280, 720, 1280, 720, {1279.5f, 0.5f}},  // bottom-right pixel
      {640, 360, 1280, 720, 2560, 1440, {1281, 719}},      // high DPI: two pixels per point
      {100, 50, 800, 600, 800, 600, {100.5f, 549.5f}},
  };
  for (const Case& c : cases) {
    const Vector2 s = SdlInput::WindowToScreen(c.x, c.y, c.ww, c.wh, c.dw, c.dh);
    EXPECT_NEAR(s.x, c.expected.x, 1e-4f) << c.x << "," << c.y;
    EXPECT_NEAR(s.y, c.expected.y, 1e-4f) << c.x << "," << c.y;
  }
}

TEST(SdlInputMapping, StickAxesGetADeadZoneAndYUp) {
  struct Case {
    std::int16_t x, y;
    Vector2 expected;
  } cases[] = {
      {0, 0, {0, 0}},       {3000, -3000, {0, 0}},                    // resting drift stays inside the dead zone
      {32767, 0, {1, 0}},                                             // full right
      {-32768, 0, {-1, 0}},                                           // full left
      {0, -32768, {0, 1}},                                            // pushed away from the player is up
      {0, 32767, {0, -1}},  {16384, 0, {(0.5f - 0.15f) / 0.85f, 0}},  // the range past the dead zone is stretched
  };
  for (const Case& c : cases) {
    const Vector2 v = SdlInput::StickFromAxes(c.x, c.y);
    EXPECT_NEAR(v.x, c.expected.x, 2e-3f) << c.x << "," << c.y;
    EXPECT_NEAR(v.y, c.expected.y, 2e-3f) << c.x << "," << c.y;
  }
  // A square gate's corner is still a full tilt of length 1, at 45 degrees.
  const Vector2 diagonal = SdlInput::StickFromAxes(32767, -32768);
  EXPECT_NEAR(diagonal.Magnitude(), 1.0f, 1e-3f);
  EXPECT_NEAR(diagonal.x, diagonal.y, 1e-3f);
}

TEST(SdlInputMapping, ScancodesPassThroughAndButtonsMap) {
  EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_W), Key::W);
  EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_LEFT), Key::Left);
  EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_ESCAPE), Key::Escape);
  EXPECT_EQ(SdlInput::KeyFromScancode(SDL_SCANCODE_UNKNOWN), Key::None);
  EXPECT_EQ(SdlInput::ButtonFromSdl(SDL_CONTROLLER_BUTTON_A), GamepadButton::South);
  EXPECT_EQ(SdlInput::ButtonFromSdl(SDL_CONTROLLER_BUTTON_START), GamepadButton::Start);
  EXPECT_EQ(SdlInput::ButtonFromSdl(SDL_CONTROLLER_BUTTON_DPAD_LEFT), GamepadButton::DpadLeft);
  EXPECT_FALSE(SdlInput::ButtonFromSdl(SDL_CONTROLLER_BUTTON_GUIDE).has_value());
}

TEST_F(SdlInputTest, ButtonsScaleWithTheWindowAndTakeClicksWhereTheyAreDrawn) {
  // A button right of and below the centre, in a 1280x720 layout.
  Button* button = UiFactory::CreateButton("Play", &canvas->transform(), {200, 80}, {300, -200}, {0.5f, 0.5f}, "PLAY");
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  struct Size {
    int ww, wh, dw, dh;
  } sizes[] = {{1280, 720, 1280, 720},
               {1920, 1080, 1920, 1080},
               {800, 600, 800, 600},
               {1280, 720, 2560, 1440},
               {600, 900, 600, 900}};
  for (const Size& s : sizes) {
    const std::string what = std::to_string(s.ww) + "x" + std::to_string(s.wh) + " @" + std::to_string(s.dw);
    Resize(s.ww, s.wh, s.dw, s.dh);
    Step();
    const float scale = canvas->scale();
    const Rect r = button->GetComponent<RectTransform>()->screenRect();
    EXPECT_NEAR(r.width, 200 * scale, 1e-2f) << what;
    EXPECT_NEAR(r.height, 80 * scale, 1e-2f) << what;
    EXPECT_NEAR(r.center().x, s.dw * 0.5f + 300 * scale, 1e-2f) << what;
    EXPECT_NEAR(r.center().y, s.dh * 0.5f - 200 * scale, 1e-2f) << what;

    clicks = 0;
    auto [cx, cy] = ToWindow(r.center());
    ClickWindow(cx, cy);
    EXPECT_EQ(clicks, 1) << what << ": click on the centre";
    auto [ox, oy] = ToWindow({r.xMax() + 4 * scale, r.center().y});
    ClickWindow(ox, oy);
    EXPECT_EQ(clicks, 1) << what << ": click beside the button";
    auto [ix, iy] = ToWindow({r.xMin() + 3 * scale, r.yMax() - 3 * scale});
    ClickWindow(ix, iy);
    EXPECT_EQ(clicks, 2) << what << ": click just inside the top-left corner";
  }
}

TEST_F(SdlInputTest, KeysByScancodeDriveTheJoystick) {
  Joystick* stick = UiFactory::CreateJoystick("Joystick", &canvas->transform(), 200, {150, 150}, {0, 0});
  struct Case {
    SDL_Scancode key;
    Vector2 expected;
  } cases[] = {
      {SDL_SCANCODE_W, {0, 1}},     {SDL_SCANCODE_S, {0, -1}},    {SDL_SCANCODE_A, {-1, 0}},
      {SDL_SCANCODE_D, {1, 0}},     {SDL_SCANCODE_UP, {0, 1}},    {SDL_SCANCODE_DOWN, {0, -1}},
      {SDL_SCANCODE_LEFT, {-1, 0}}, {SDL_SCANCODE_RIGHT, {1, 0}},
  };
  for (const Case& c : cases) {
    sdl.Handle(KeyEvent(SDL_KEYDOWN, c.key), ui.input());
    Step();
    EXPECT_NEAR(stick->Horizontal(), c.expected.x, 1e-4f) << SDL_GetScancodeName(c.key);
    EXPECT_NEAR(stick->Vertical(), c.expected.y, 1e-4f) << SDL_GetScancodeName(c.key);
    sdl.Handle(KeyEvent(SDL_KEYUP, c.key), ui.input());
    Step();
    EXPECT_NEAR(stick->Direction().Magnitude(), 0.0f, 1e-4f) << SDL_GetScancodeName(c.key) << " released";
  }
}

// A virtual controller through SDL's own game-controller layer: the left stick's axes and the
// d-pad arrive as controller events and drive the joystick.
TEST_F(SdlInputTest, AGameControllersLeftStickDrivesTheJoystick) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no SDL game controllers: " << SDL_GetError();
  const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 6, 15, 0);
  if (device < 0) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
  }
  Joystick* stick = UiFactory::CreateJoystick("Joystick", &canvas->transform(), 200, {150, 150}, {0, 0});
  auto pump = [&] {
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) sdl.Handle(e, ui.input());
    Step();
  };
  pump();
  ASSERT_TRUE(sdl.gamepadOpen());
  SDL_Joystick* joy = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_NE(joy, nullptr);

  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 0);
  pump();
  EXPECT_NEAR(stick->Horizontal(), 1.0f, 1e-3f);
  EXPECT_NEAR(stick->Vertical(), 0.0f, 1e-3f);

  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 0);
  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, -32768);
  pump();
  EXPECT_NEAR(stick->Horizontal(), 0.0f, 1e-3f);
  EXPECT_NEAR(stick->Vertical(), 1.0f, 1e-3f);

  SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTY, 2000);  // drift inside the dead zone
  pump();
  EXPECT_NEAR(stick->Direction().Magnitude(), 0.0f, 1e-4f);

  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
  pump();
  EXPECT_NEAR(stick->Horizontal(), -1.0f, 1e-3f);
  SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 0);

  SDL_JoystickDetachVirtual(device);
  pump();
  EXPECT_FALSE(sdl.gamepadOpen());
  EXPECT_FALSE(ui.input().snapshot().gamepadConnected);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

TEST_F(SdlInputTest, TouchesKeepTheirPhasesAndSmallFingerIds) {
  auto finger = [&](Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    sdl.Handle(e, ui.input());
  };
  finger(SDL_FINGERDOWN, 9001, 0.25f, 0.5f);
  Step();
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  EXPECT_NEAR(Input::GetTouch(0).position.x, 320.0f, 1e-3f);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 360.0f, 1e-3f);
  finger(SDL_FINGERDOWN, 77, 0.5f, 0.0f);
  finger(SDL_FINGERMOTION, 9001, 0.25f, 0.25f);
  Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_NEAR(Input::GetTouch(0).position.y, 540.0f, 1e-3f);  // up the screen
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  finger(SDL_FINGERUP, 9001, 0.25f, 0.25f);
  Step();
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
  // A mouse event SDL makes up from a touch is not a second pointer.
  SDL_Event fake = MouseButton(SDL_MOUSEBUTTONDOWN, 10, 10);
  fake.button.which = SDL_TOUCH_MOUSEID;
  sdl.Handle(fake, ui.input());
  Step();
  EXPECT_FALSE(Input::GetMouseButton(0));
}

}  // namespace
}  // namespace rb

namespace rb {
namespace {

// Two virtual controllers through SDL's game-controller layer, against a menu of two buttons:
// the first one plugged in drives the focus and presses, Start asks for the pause, a second one
// plugged in meanwhile waits its turn, and unplugging the last one reports the gamepad lost.
TEST_F(SdlInputTest, AVirtualGamepadWorksTheMenusAndASecondOneDoesNotStealControl) {
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no SDL game controllers: " << SDL_GetError();
  auto attach = [] {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test pad";
    return SDL_JoystickAttachVirtualEx(&desc);
  };
  const int first = attach();
  if (first < 0) {
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
  }
  std::vector<std::string> clicks;
  int pauses = 0;
  ui.focus().onPause = [&] { ++pauses; };
  for (auto [name, x] : {std::pair{"Play", -200.0f}, std::pair{"Shop", 200.0f}}) {
    Button* b = UiFactory::CreateButton(name, &canvas->transform(), {160, 60}, {x, 0});
    b->onClick.AddListener([&clicks, n = std::string(name)] { clicks.push_back(n); });
    b->defaultFocus = std::string(name) == "Play";
  }
  auto pump = [&] {
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) sdl.Handle(e, ui.input());
    Step();
  };
  auto joystick = [](int device) { return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device)); };
  auto press = [&](SDL_Joystick* joy, SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(joy, button, 1);
    pump();
    SDL_JoystickSetVirtualButton(joy, button, 0);
    pump();
  };
  auto focused = [] {
    GameObject* g = EventSystem::focusedGameObject();
    return g ? g->name : std::string("(none)");
  };
  pump();
  ASSERT_TRUE(sdl.gamepadOpen());
  SDL_Joystick* pad = joystick(first);
  ASSERT_NE(pad, nullptr);
  const SDL_JoystickID firstId = SDL_JoystickInstanceID(pad);
  EXPECT_EQ(sdl.controllerId(), firstId);
  EXPECT_EQ(focused(), "Play");

  press(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);  // shows the ring
  press(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  EXPECT_EQ(focused(), "Shop");
  EXPECT_TRUE(EventSystem::focusRingVisible());
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, -32768);  // the stick steps once
  pump();
  pump();
  EXPECT_EQ(focused(), "Play");
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  pump();
  press(pad, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play"}));
  press(pad, SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(pauses, 1);

  // A second controller arrives: it is not the one in use, and its buttons do nothing.
  const int second = attach();
  ASSERT_GE(second, 0);
  pump();
  SDL_Joystick* other = SDL_JoystickOpen(second);  // the test's own handle, to set its buttons
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(sdl.controllerId(), firstId);
  press(other, SDL_CONTROLLER_BUTTON_A);
  press(other, SDL_CONTROLLER_BUTTON_START);
  EXPECT_EQ(clicks.size(), 1u);
  EXPECT_EQ(pauses, 1);

  // The one in use leaves with a button held: the waiting one takes over at once (no lost
  // frame), and the held button does not stay down.
  SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, 1);
  pump();
  ASSERT_TRUE(Input::GetGamepadButton(GamepadButton::East));
  SDL_JoystickDetachVirtual(first);
  bool lost = false;
  for (int i = 0; i < 3; ++i) {
    pump();
    lost = lost || Input::gamepadLost();
  }
  EXPECT_FALSE(lost);
  EXPECT_TRUE(Input::gamepadConnected());
  EXPECT_EQ(sdl.controllerId(), SDL_JoystickInstanceID(other));
  EXPECT_FALSE(Input::GetGamepadButton(GamepadButton::East));
  press(other, SDL_CONTROLLER_BUTTON_A);
  EXPECT_EQ(clicks.size(), 2u) << "the second one works now";

  // The last one leaves: the frame after reports the gamepad lost, once.
  // Device indexes move up as devices leave: find the second one's by its instance id.
  const SDL_JoystickID otherId = SDL_JoystickInstanceID(other);
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == otherId) SDL_JoystickDetachVirtual(i);
  int lostFrames = 0;
  for (int i = 0; i < 4; ++i) {
    pump();
    lostFrames += Input::gamepadLost();
  }
  EXPECT_EQ(lostFrames, 1);
  EXPECT_FALSE(Input::gamepadConnected());
  SDL_JoystickClose(other);
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

}  // namespace
}  // namespace rb
