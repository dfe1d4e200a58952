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
#include "game/ragdoll/PlayerController.h"
#include "game/ui/UiHandler.h"
#include "support/ClassWide.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

class GamepadPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no SDL game controllers: " << SDL_GetError();
    sdlUp = true;
  }
  void TearDown() override {
    if (sdlUp) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }
  static int Attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Couch pad";
    return SDL_JoystickAttachVirtualEx(&desc);
  }
  static void Detach(SDL_JoystickID id) {
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
  }
  bool sdlUp = false;
};

TEST_F(GamepadPlayTest, APadAloneStartsAFightWalksPausesAndUnpluggingPauses) {
  test::ResetClassWide();
  test::TempDir dir;
  RuntimeOptions options;
  options.dataDir = dir.path();
  options.assetsDir = AssetPaths::Find();
  options.echoLog = false;
  Runtime runtime(options);
  StartOptions start;
  start.mode = GameType::ragdoll;
  StartScene::Build(runtime.scene(), start);
  UiSystem* ui = UiSystem::Find(runtime.scene());
  ASSERT_NE(ui, nullptr);
  ui->focus().onPause = [] { UiHandler::Instance()->PauseKeyPressed(); };  // as the executable does

  const int device = Attach();
  if (device < 0) GTEST_SKIP() << "no virtual joystick: " << SDL_GetError();
  SdlInput sdl;
  auto frame = [&] {
    SDL_GameControllerUpdate();
    SDL_Event e;
    while (SDL_PollEvent(&e)) sdl.Handle(e, runtime.input());
    runtime.Frame();
  };
  auto runUntil = [&](const std::function<bool()>& done, double seconds = 20) {
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      if (done()) return true;
      frame();
    }
    return done();
  };
  auto hold = [&](SDL_Joystick* joy, SDL_GameControllerButton b, bool down) {
    SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0);
    frame();
    frame();
  };
  auto press = [&](SDL_Joystick* joy, SDL_GameControllerButton b) {
    hold(joy, b, true);
    hold(joy, b, false);
  };
  auto focusedIs = [](const Ref<Button>& b) {
    return [&b] { return b && EventSystem::focusedGameObject() == &b->gameObject(); };
  };
  frame();
  ASSERT_TRUE(sdl.gamepadOpen());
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

  auto player = [] {
    return GameManager::Instance()->currentLevelData.currentPlayers.playerDataRagdoll.playerController.get();
  };
  ASSERT_TRUE(runUntil([&] { return player() != nullptr; }, 2));
  runUntil([] { return false; }, 1);  // the fighter stands up
  const Vector3 from = player()->transform().position();
  const Vector3 facing = player()->transform().forward();
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 32767);  // right walks forwards
  runUntil([] { return false; }, 1.5);
  SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTX, 0);
  frame();
  Vector3 walked = player()->transform().position() - from;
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
  const SDL_JoystickID secondId = SDL_JoystickGetDeviceInstanceID(second);
  frame();
  EXPECT_EQ(sdl.controllerId(), padId);
  Detach(secondId);
  runUntil([] { return false; }, 0.5);
  EXPECT_FALSE(pausePopup->activeInHierarchy());
  EXPECT_TRUE(GameManager::startGame);

  // The pad in use goes: the fight pauses and waits.
  Detach(padId);
  EXPECT_TRUE(runUntil([&] { return pausePopup->activeInHierarchy(); }, 1)) << "unplugging the pad pauses";
  EXPECT_FALSE(sdl.gamepadOpen());
}

}  // namespace
}  // namespace rb
