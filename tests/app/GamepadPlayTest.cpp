// The whole game with a virtual gamepad through SDL's game-controller layer and no mouse: the
// buttons take the privacy notice and the play button, the stick walks the fighter, Start
// pauses and resumes, a second pad plugged in does nothing, and unplugging the pad in use
// mid-fight pauses the fight.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>

#include "content/AssetPaths.h"
#include "content/StartScene.h"
#include "engine/desktop/SdlInput.h"
#include "engine/runtime/Runtime.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/posefight/AssociateCollider.h"
#include "game/posefight/Draging.h"
#include "game/posefight/PadPoseControl.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ragdoll/PlayerController.h"
#include "game/ui/UiHandler.h"
#include "support/ClassWide.h"
#include "support/SceneFixture.h"
#include "support/ShippedRuntime.h"

namespace rb {
namespace {

// Drives whole games through real runtime frames and checks that input alone, with no mouse, can
// reach and play a fight. The first test attaches a virtual SDL pad, and its button and axis
// changes become SDL events that SdlInput turns into the runtime's input state. The second test
// skips SDL and writes keys straight into that input state. Both wait by running frames until a
// condition holds, because focus, popups and fighters change only as frames pass. The fixture owns
// the SDL controller subsystem and serves the pad test only.
class GamepadPlayTest : public ::testing::Test {
 protected:
  // sdlUp is set only after a successful start, so TearDown, which also runs after a skip, quits
  // only what was started.
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no SDL game controllers: " << SDL_GetError();
    sdlUp = true;
  }
  void TearDown() override {
    if (sdlUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  // Returns a device index, or a negative number on failure. Indices shift as devices come and go,
  // so callers turn it into an instance id before anything is detached.
  static int Attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Couch pad";
    return SDL_JoystickAttachVirtualEx(&desc);
  }
  // Looks up the current index of the id, since SDL detaches by index; an id no longer present
  // does nothing.
  static void Detach(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  bool sdlUp = false;
};

TEST_F(GamepadPlayTest, APadAloneStartsAFightWalksPausesAndUnpluggingPauses) {
  // Declared before the runtime, so the folder is destroyed after it.
  test::TempDir dir;
  Runtime runtime(test::ShippedRuntimeOptions(dir));
  StartOptions start;
  start.mode = GameType::ragdoll;
  StartScene::Build(runtime.scene(), start);
  UiSystem* ui = UiSystem::Find(runtime.scene());
  ASSERT_NE(ui, nullptr);
  ui->focus().onPause = [] { UiHandler::Instance()->PauseKeyPressed(); };  // as the executable does

  const int device = Attach();
  if (device < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
  SdlInput sdl;
  // The order matters: the update turns the pad's new state into events, the loop hands them to
  // the input state, and only then does the game step, so a change counts in the same frame.
  auto frame = [&] {
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) sdl.Handle(e, runtime.input());
    runtime.Frame();
  };
  // Time is counted as 60 frames a second, not by the clock: 1.5 seconds is 90 frames. The
  // condition is tested before each frame and once after the last. A condition that is always
  // false simply runs the frames out.
  auto runUntil = [&](const std::function<bool()>& done, double seconds = 20) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  };
  // Two frames after each change, so a full press takes four.
  auto hold = [&](SDL_Joystick* joy, SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0);
    frame();
    frame();
  };
  auto press = [&](SDL_Joystick* joy, SDL_GameControllerButton b) {
    hold(joy, b, true);
    hold(joy, b, false);
  };
  // Captures the reference, not the button, so a button that is still null reads as not focused
  // and is looked at again on each call. The Ref passed in must outlive the returned check.
  auto focusedIs = [](const Ref<Button>& b) {
    return [&b] { return b && EventSystem::focusedGameObject() == &b->gameObject(); };
  };
  frame();
  ASSERT_TRUE(sdl.gamepadOpen());
  // SDL finds a joystick by instance id only once it is open, so this has to follow the
  // gamepadOpen check.
  SDL_Joystick* pad = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
  ASSERT_NE(pad, nullptr);
  const SDL_JoystickID padId = SDL_JoystickInstanceID(pad);
  UiHandler* handler = UiHandler::Instance();

  // The privacy notice opens on its OK; then the menu on play.
  ASSERT_TRUE(runUntil(focusedIs(handler->general.privacyOK)));
  press(pad, SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(runUntil(focusedIs(handler->mainUiPanel.playBtn)));
  press(pad, SDL_CONTROLLER_BUTTON_A);
  ASSERT_TRUE(runUntil([] { return GameManager::startGame; }, 2));

  // Fetched afresh on each call, because the controller is null until the level has its player.
  auto player = [] {
    return GameManager::Instance()->currentLevelData.currentPlayers.playerDataRagdoll.playerController.get();
  };
  ASSERT_TRUE(runUntil([&] { return player() != nullptr; }, 2));
  runUntil([] { return false; }, 1);  // the fighter stands up
  const Vector3 from = player()->transform().position();
  // Taken before the walk, so a turn on the way cannot change the direction the distance is
  // measured along.
  const Vector3 facing = player()->transform().forward();
  // 32767 is the far end of SDL's signed 16-bit axis; the stick stays there until it is set back
  // to 0.
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);  // right walks forwards
  runUntil([] { return false; }, 1.5);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  frame();
  Vector3 walked = player()->transform().position() - from;
  // Height is dropped, so rising or sinking does not count as walking.
  walked.y = 0;
  EXPECT_GT(Vector3::Dot(walked, facing), 0.5f) << "the stick walks the fighter forwards";

  GameObject* pausePopup = handler->pause.targetPopup.get();
  ASSERT_NE(pausePopup, nullptr);
  press(pad, SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(runUntil([&] { return pausePopup->activeInHierarchy(); }, 1));
  press(pad, SDL_CONTROLLER_BUTTON_START);
  ASSERT_TRUE(runUntil([&] { return !pausePopup->activeInHierarchy(); }, 1)) << "Start again resumes";

  // A second pad plugged in mid-fight takes nothing; unplugging it changes nothing either.
  const int second = Attach();
  ASSERT_GE(second, 0);
  // The id is kept now because the index may no longer fit when the pad is detached.
  const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(second);
  frame();
  EXPECT_EQ(sdl.controllerId(), padId);
  Detach(secondId);
  // Thirty frames, so that a pause arriving late would still be caught.
  runUntil([] { return false; }, 0.5);
  EXPECT_FALSE(pausePopup->activeInHierarchy());
  EXPECT_TRUE(GameManager::startGame);

  // The pad in use goes: the fight pauses and waits.
  Detach(padId);
  EXPECT_TRUE(runUntil([&] { return pausePopup->activeInHierarchy(); }, 1)) << "unplugging the pad pauses";
  EXPECT_FALSE(sdl.gamepadOpen());
}

// The pose fight by keys alone: the weapon by Enter, Tab to a circle, Enter grabs it, the
// arrows drag its effector through the drag controller, Enter lets go, and the FIGHT! button
// is reached and pressed by keys.
TEST(PoseFightByKeys, ACircleIsGrabbedDraggedAndLetGoAndTheFightConfirmed) {
  test::TempDir dir;
  Runtime runtime(test::ShippedRuntimeOptions(dir));
  StartOptions start;
  start.mode = GameType::angle;
  StartScene::Build(runtime.scene(), start);
  InputState& input = runtime.input();
  auto runUntil = [&](const std::function<bool()>& done, double seconds = 20) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      runtime.Frame();
    }
    return done();
  };
  // Press and release each get their own frame; both within one frame could leave the game seeing
  // no key down.
  auto tap = [&](Key k) {
    input.PressKey(k);
    runtime.Frame();
    input.ReleaseKey(k);
    runtime.Frame();
  };
  UiHandler* ui = UiHandler::Instance();
  auto focusedIs = [](const Ref<Button>& b) {
    return [&b] { return b && EventSystem::focusedGameObject() == &b->gameObject(); };
  };
  ASSERT_TRUE(runUntil(focusedIs(ui->general.privacyOK)));
  tap(Key::Return);
  ASSERT_TRUE(runUntil(focusedIs(ui->mainUiPanel.playBtnAngleFight)));
  tap(Key::Return);
  ASSERT_TRUE(runUntil(focusedIs(ui->angleFightWeaponSelector.simpleWeapon), 15))
      << (EventSystem::focusedGameObject() ? EventSystem::focusedGameObject()->name : "(none)") << " popup "
      << ui->angleFightWeaponSelector.targetPopup->activeInHierarchy();
  tap(Key::Return);
  // Collected anew on each call, leaving out null and disabled circles.
  auto circles = [&] {
    std::vector<ScreenGoFollow*> shown;
    for (auto& c : ui->sPOutlines)
      if (c && c->isActiveAndEnabled()) shown.push_back(c.get());
    return shown;
  };
  ASSERT_TRUE(runUntil([&] { return !circles().empty() && ui->general.startKavroFight->isActiveAndEnabled(); }, 5));
  for (int i = 0; i < 120; ++i) runtime.Frame();  // the player looks at the pose a while
  tap(Key::Tab);
  GameObject* focused = EventSystem::focusedGameObject();
  ASSERT_NE(focused, nullptr);
  ScreenGoFollow* circle = focused->GetComponent<ScreenGoFollow>();
  ASSERT_NE(circle, nullptr) << "Tab puts the focus on a circle, not " << focused->name;
  tap(Key::Tab);
  EXPECT_NE(EventSystem::focusedGameObject(), &circle->gameObject()) << "Tab steps on to the next circle";
  // From here on the test uses the second circle Tab reached, not the first.
  circle = EventSystem::focusedGameObject()->GetComponent<ScreenGoFollow>();
  ASSERT_NE(circle, nullptr);
  ASSERT_TRUE(circle->assCol);
  auto* pad = ui->GetComponent<PadPoseControl>();
  ASSERT_NE(pad, nullptr);

  tap(Key::Return);
  EXPECT_TRUE(pad->holding());
  EXPECT_TRUE(ScreenGoFollow::isCircleInHold) << "grabbed through the circle's own press hook";
  // Measured on the collider tied to the circle, so the check is about the joint and not the
  // marker on screen.
  const Vector3 before = circle->assCol->transform().position();
  Draging* drag = Draging::Instance();
  // The key stays down for 20 frames, since the drag builds up frame by frame.
  input.PressKey(Key::Up);
  for (int i = 0; i < 20; ++i) runtime.Frame();
  input.ReleaseKey(Key::Up);
  runtime.Frame();
  const Vector3 after = circle->assCol->transform().position();
  EXPECT_GT(after.y - before.y, 0.05f) << "the up arrow lifts the held joint";
  // Clamping leaves a position within the limits unchanged, so equality shows that the cursor
  // stayed between xMin and xMax.
  EXPECT_EQ(Draging::Clamp(drag->cursorPosition, drag->xMin, drag->xMax), drag->cursorPosition)
      << "inside the drag box, as with the pointer";
  tap(Key::Return);
  runtime.Frame();
  EXPECT_FALSE(pad->holding());
  EXPECT_FALSE(ScreenGoFollow::isCircleInHold);
  // This state is static, so it is checked apart from the pad's own holding flag.
  EXPECT_EQ(Draging::clicked, -1) << "the drag controller let go";
  EXPECT_FALSE(Draging::padPointer.has_value());

  // To the FIGHT! button (bottom right) by arrows, and press it.
  for (int i = 0; i < 12 && !focusedIs(ui->general.startKavroFight)(); ++i) tap(i % 2 ? Key::Down : Key::Right);
  // The loop above taps Right and Down in turn, Right first, and stops as soon as the button has
  // focus or after 12 taps, so this tells the two endings apart.
  ASSERT_TRUE(focusedIs(ui->general.startKavroFight)());
  tap(Key::Return);
  EXPECT_TRUE(GameManager::startKavroFight);
}

}  // namespace
}  // namespace rb
