// The UI layout at several screen shapes: every button of the main menu and of each screen
// lies inside the screen, and no two buttons shown together overlap.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "content/UiLayout.h"
#include "engine/ui/InputState.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameType.h"
#include "game/core/SharedPref.h"
#include "game/ui/InputHint.h"
#include "game/ui/UiHandler.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"
#include "support/ShippedUi.h"

namespace rb {
namespace {

using Shape = test::ScreenShape;
using BuiltUi = test::ShippedUi;

// Goes by activeInHierarchy, so a button that is on itself but sits under a switched-off panel is
// left out.
std::vector<Button*> ShownButtons(Scene& scene) {
  std::vector<Button*> out;
  for (Button* b : scene.FindObjectsOfType<Button>())
    if (b->gameObject().activeInHierarchy()) out.push_back(b);
  return out;
}

// Checks the buttons active at the moment of the call, so callers set up one screen and step a
// frame first. Failures are reported per button and do not stop the rest.
void ExpectInsideAndApart(Scene& scene, const Shape& s, const std::string& what) {
  const Rect screen(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
  const std::vector<Button*> buttons = ShownButtons(scene);
  // Without this a screen with no buttons would pass, since both loops would have nothing to test.
  EXPECT_FALSE(buttons.empty()) << what;
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const Rect r = buttons[i]->GetComponent<RectTransform>()->screenRect();
    const std::string name = what + " " + buttons[i]->gameObject().name;
    // Half a pixel of slack is allowed at each edge: on a 1280 wide screen a right edge at 1280.4
    // passes and one at 1280.6 fails.
    EXPECT_GE(r.xMin(), screen.xMin() - 0.5f) << name;
    EXPECT_GE(r.yMin(), screen.yMin() - 0.5f) << name;
    EXPECT_LE(r.xMax(), screen.xMax() + 0.5f) << name;
    EXPECT_LE(r.yMax(), screen.yMax() + 0.5f) << name;
    // Starting at i + 1 tests each pair once and never a button against itself: three buttons give
    // 0-1, 0-2 and 1-2. Overlap gets no slack, unlike the screen edges.
    for (std::size_t j = i + 1; j < buttons.size(); ++j) {
      const Rect o = buttons[j]->GetComponent<RectTransform>()->screenRect();
      EXPECT_TRUE(Rect::Intersect(r, o).empty()) << name << " overlaps " << buttons[j]->gameObject().name;
    }
  }
}

TEST(UiLayoutTest, ButtonsStayOnScreenAndApartAtEveryShape) {
  for (const Shape s : {Shape{1280, 720}, Shape{1024, 768}, Shape{1920, 1080}, Shape{2340, 1080}, Shape{800, 600}}) {
    const std::string what = std::to_string(s.width) + "x" + std::to_string(s.height);
    // A new UI for each shape, so panels left on or off by one shape cannot affect the next.
    BuiltUi built(s);
    test::SceneFixture& f = built.f;
    UiHandler* handler = built.handler;
    // The transition panel is switched off by hand here, so the test need not wait for the
    // start-up to end.
    handler->transScreen.targetPanel->SetActive(false);
    handler->mainUiPanel.targetPanel->SetActive(true);
    // Every object of the menu on at once (the drawer open), then the fight's controls.
    handler->mainUiPanel.settingAnim->transform().Find("Drawer")->gameObject().SetActive(true);
    handler->SetMainMenuForRagDoll(true);
    f.Step();
    ExpectInsideAndApart(f.scene(), s, what + " menu");
    // The other modes' menus: the upgrades button where the panel was.
    handler->SetMainMenuForNinjaFight(true);
    f.Step();
    ExpectInsideAndApart(f.scene(), s, what + " ninja menu");
    // One mode's menu is closed before the next opens; otherwise the buttons of both could be
    // measured as if they were shown together.
    handler->SetMainMenuForNinjaFight(false);
    handler->SetMainMenuForAngleFight(true);
    f.Step();
    ExpectInsideAndApart(f.scene(), s, what + " pose menu");
    handler->SetMainMenuForAngleFight(false);
    handler->SetMainMenuForRagDoll(true);
    // Passing false is what leaves the menu for the fight; the call with true before it brings
    // back the fist fight's menu after the pose mode.
    handler->SetMainMenuForRagDoll(false);
    f.Step();
    ExpectInsideAndApart(f.scene(), s, what + " fight");
    // A fight shows its own controls, nothing of the menu.
    std::vector<std::string> fightButtons;
    for (Button* b : ShownButtons(f.scene())) fightButtons.push_back(b->gameObject().name);
    // The order in which the scene finds buttons does not matter here, so the names are sorted.
    // Comparing the full list also catches an extra or doubled button.
    std::sort(fightButtons.begin(), fightButtons.end());
    EXPECT_EQ(fightButtons, (std::vector<std::string>{"pause", "replay"})) << what;
    // With the main panel off, each popup below is measured on its own.
    handler->mainUiPanel.targetPanel->SetActive(false);

    for (GameObject* screen :
         {handler->pause.targetPopup.get(), handler->rateUsPanel.targetPopup.get(),
          handler->watchAdsPanel.targetPopup.get(), handler->winPopup.targetPanel.get(),
          handler->losePopup.targetPanel.get(), handler->general.policyPopup.get(),
          handler->skinAndStore.targetPopup.get(), handler->noAdsPopup.targetPopup.get(),
          handler->general.adNotAvailablePanel.get(), handler->angleFightWeaponSelector.targetPopup.get(),
          handler->upgradesPopup.targetPopup.get()}) {
      // Shown for one frame, measured and hidden again before the next, so two popups are never up
      // together.
      screen->SetActive(true);
      f.Step();
      ExpectInsideAndApart(f.scene(), s, what + " " + screen->name);
      screen->SetActive(false);
    }
  }
}

// The loading label types out once and stays whole on screen for most of the transition: it
// never loses letters once it has them, and it is complete well before the screen goes.
TEST(UiLayoutTest, TheLoadingLabelIsTypedOnceAndThenReadWhole) {
  BuiltUi built;
  test::SceneFixture& f = built.f;
  UiHandler* handler = built.handler;
  Transform* found = handler->transScreen.targetPanel->transform().Find("LoadingText");
  ASSERT_TRUE(found);
  Text* label = found->gameObject().GetComponent<Text>();
  std::string last, history;
  int frames = 0, wholeFrames = 0;
  // The panel is not asked about on the first pass, because it may only come on during the first
  // step. The cap of 600 steps ends the loop if the transition never does.
  for (int i = 0; i < 600 && (i == 0 || handler->transScreen.targetPanel->activeInHierarchy()); ++i) {
    f.Step();
    // Asked again after the step, so the frame in which the panel goes away is not counted.
    if (!handler->transScreen.targetPanel->activeInHierarchy()) break;
    ++frames;
    // With a start position of 0, rfind can match only at the front, so the result is 0 exactly
    // when the new text begins with the old. "LOA" to "LOAD" passes, "LOAD" to "LOA" fails, and
    // the empty text of the first pass matches anything.
    EXPECT_EQ(label->text.rfind(last, 0), 0u) << "went from \"" << last << "\" to \"" << label->text << "\"";
    // Only changes are recorded, which keeps the failure message to the sequence of texts.
    if (label->text != last) history += "|" + label->text;
    last = label->text;
    wholeFrames += label->text == "LOADING...";
  }
  EXPECT_GT(frames, 30);
  EXPECT_EQ(last, "LOADING...") << history;
  // More than half the frames must show the whole label: of 100 frames, 51 pass and 50 do not.
  EXPECT_GT(wholeFrames * 2, frames) << history;
}

// The fight's hint names the device the player used last, and the on-screen stick shows only for
// the pointer; hidden, it still takes the keys and the pad, and a press on its place grabs it.
TEST(UiLayoutTest, TheFightHintAndTheStickFollowTheDeviceUsedLast) {
  BuiltUi built;
  test::SceneFixture& f = built.f;
  UiSystem& ui = built.ui;
  UiHandler* handler = built.handler;
  f.StepSeconds(6.0f);  // the start-up's transition covers everything until it ends
  ASSERT_FALSE(handler->transScreen.targetPanel->activeInHierarchy());
  handler->general.policyPopup->SetActive(false);
  Joystick* stick = handler->general.joystick->GetComponent<Joystick>();
  Text* hint = handler->general.joystickTut->GetComponent<Text>();
  ASSERT_TRUE(stick && hint);
  // The stick hides by fading its pictures while its object can stay active, so both are asked.
  // One faded picture is enough to count as hidden.
  auto stickShown = [&] {
    const auto pictures = stick->gameObject().GetComponentsInChildren<Graphic>();
    EXPECT_FALSE(pictures.empty());
    bool seen = true;
    for (Graphic* g : pictures) seen = seen && g->color.a > 0.5f;
    return seen && stick->gameObject().activeInHierarchy();
  };
  InputState& in = ui.input();
  // The pad stays connected throughout, and the first case still expects the pointer's hint: being
  // connected is not the same as being used.
  in.SetGamepadConnected(true);
  auto onStick = [stick] { return stick->GetComponent<RectTransform>()->screenRect().center(); };

  struct Case {
    const char* what;
    GameType mode;
    std::function<void()> press, release;
    std::string text;
    bool shown;
    Vector2 steer;  // what the stick reads while the device is held
  };
  // The order matters, since the device used last carries over. The mouse case follows the pad so
  // the stick has to reappear, and the finger case follows a pad button so the stick is hidden
  // when touched.
  const Case cases[] = {
      {"nothing pressed yet", GameType::ragdoll, [] {}, [] {}, "DRAG TO MOVE", true, {}},
      {"a key",
       GameType::ragdoll,
       [&] { in.PressKey(Key::D); },
       [&] { in.ReleaseKey(Key::D); },
       "LEFT / RIGHT OR A / D TO WALK",
       false,
       {1, 0}},
      {"the pad's stick",
       GameType::ragdoll,
       [&] {
         in.SetGamepadStick({-1, 0});
       },
       [&] { in.SetGamepadStick({}); },
       "LEFT STICK TO WALK",
       false,
       {-1, 0}},
      {"the mouse",
       GameType::ragdoll,
       [&] {
         // The press is meant to count as pointer use without grabbing the stick, hence the zero
         // steer expected.
         in.MovePointer({640, 420}), in.PressPointer();
       },
       [&] { in.ReleasePointer(); },
       "DRAG TO MOVE",
       true,
       {}},
      {"a key in the ninja fight",
       GameType::ninja,
       [&] { in.PressKey(Key::W); },
       [&] { in.ReleaseKey(Key::W); },
       "ARROWS OR W A S D MOVE THE SWORD",
       false,
       {0, 1}},
      {"a pad button in the ninja fight",
       GameType::ninja,
       [&] { in.PressGamepadButton(GamepadButton::DpadLeft); },
       [&] { in.ReleaseGamepadButton(GamepadButton::DpadLeft); },
       "LEFT STICK MOVES THE SWORD",
       false,
       {-1, 0}},
      // The hidden stick's place: a finger there grabs it, and it shows again.
      {"a finger on the stick",
       GameType::ninja,
       [&] {
         // The place is worked out when the press runs, not when the table is built. A touch 60
         // above the centre is expected to read 0.5, half of what a held key gives.
         in.BeginTouch(0, onStick() + Vector2{0, 60});
       },
       [&] { in.EndTouch(0); },
       "DRAG TO MOVE",
       true,
       {0, 0.5f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.mode == GameType::ninja)
      handler->SetMainMenuForNinjaFight(false);
    else
      handler->SetMainMenuForRagDoll(false);
    // Pressed before the step, so the same frame has to update the hint, the pictures and the
    // reading. The direction is checked while the device is still held.
    c.press();
    f.Step();
    EXPECT_EQ(hint->text, c.text);
    EXPECT_EQ(stickShown(), c.shown);
    EXPECT_NEAR(stick->Direction().x, c.steer.x, 0.01f);
    EXPECT_NEAR(stick->Direction().y, c.steer.y, 0.01f);
    // Letting go also leaves nothing held for the next case.
    c.release();
    f.Step();
    EXPECT_EQ(hint->text, c.text) << "letting go changes no device";
  }
}

// Hiding is checked through alpha alone, and resuming must bring back the exact values recorded
// before the first fight.
TEST(UiLayoutTest, PausingHidesTheFightHintAndTheStickAndResumingShowsThemAsBefore) {
  BuiltUi built;
  test::SceneFixture& f = built.f;
  UiHandler* handler = built.handler;
  f.StepSeconds(6.0f);
  handler->general.policyPopup->SetActive(false);
  Joystick* stick = handler->general.joystick->GetComponent<Joystick>();
  Text* hint = handler->general.joystickTut->GetComponent<Text>();
  ASSERT_TRUE(stick && hint);
  const auto pictures = stick->gameObject().GetComponentsInChildren<Graphic>(true);
  ASSERT_FALSE(pictures.empty());
  // Recorded once, ahead of both modes, so an alpha lost while pausing the fist fight would still
  // show up in the ninja round.
  std::vector<float> authored;
  for (Graphic* g : pictures) authored.push_back(g->color.a);
  const float hintAlpha = hint->color.a, outlineAlpha = hint->outlineColor.a;
  // A hint that was faint from the start would make the checks for hiding it mean little.
  ASSERT_GT(hintAlpha, 0.5f);
  for (GameType mode : {GameType::ragdoll, GameType::ninja}) {
    SCOPED_TRACE(mode == GameType::ninja ? "ninja" : "fist fight");
    if (mode == GameType::ninja)
      handler->SetMainMenuForNinjaFight(false);
    else
      handler->SetMainMenuForRagDoll(false);
    f.Step();
    ASSERT_TRUE(hint->gameObject().activeInHierarchy());
    handler->HandlePausePopup(true);
    f.Step();
    EXPECT_EQ(hint->color.a, 0.0f) << "the hint shows over the pause popup";
    // The outline has a colour of its own, so fading the text alone would leave the letters' edges
    // visible.
    EXPECT_EQ(hint->outlineColor.a, 0.0f);
    for (Graphic* g : pictures) EXPECT_EQ(g->color.a, 0.0f) << g->gameObject().name;
    handler->HandlePausePopup(false);
    f.Step();
    EXPECT_EQ(hint->color.a, hintAlpha);
    EXPECT_EQ(hint->outlineColor.a, outlineAlpha);
    for (std::size_t i = 0; i < pictures.size(); ++i) EXPECT_EQ(pictures[i]->color.a, authored[i]);
  }
}

// The spacing tip shows in the first fist fights only, and never over the pause popup.
TEST(UiLayoutTest, TheSpacingTipShowsOnTheFirstFistLevelsOnly) {
  BuiltUi built;
  test::SceneFixture& f = built.f;
  UiHandler* handler = built.handler;
  f.StepSeconds(6.0f);
  handler->general.policyPopup->SetActive(false);
  InputHint* hint = handler->general.joystickTut->GetComponent<InputHint>();
  ASSERT_TRUE(hint);
  Text* tip = hint->tip.get();
  ASSERT_TRUE(tip);
  // The two middle fist cases sit on either side of the limit: kTipLevels - 1 is the last level
  // with the tip and kTipLevels the first without it. The ninja case uses level 0, so only the
  // mode can be what hides the tip.
  const struct {
    GameType mode;
    int level;
    bool shown;
  } cases[] = {{GameType::ragdoll, 0, true},
               {GameType::ragdoll, InputHint::kTipLevels - 1, true},
               {GameType::ragdoll, InputHint::kTipLevels, false},
               {GameType::ninja, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.level) + (c.mode == GameType::ninja ? " ninja" : " fist"));
    // Stored before the menu and the fight are entered, so the switch into the fight already finds
    // this level.
    built.store.SetInt(SharedPref::Level, c.level);
    // From the menu into the fight, as a player starts one.
    if (c.mode == GameType::ninja) {
      handler->SetMainMenuForNinjaFight(true);
      f.Step();
      handler->SetMainMenuForNinjaFight(false);
    } else {
      handler->SetMainMenuForRagDoll(true);
      f.Step();
      handler->SetMainMenuForRagDoll(false);
    }
    f.Step();
    // The tip's object is active even in the cases that hide it; only its alpha tells whether it
    // is seen.
    ASSERT_TRUE(tip->gameObject().activeInHierarchy());
    EXPECT_EQ(tip->color.a > 0.5f, c.shown);
    // A tip that is already hidden has nothing to lose or regain through a pause.
    if (!c.shown) continue;
    handler->HandlePausePopup(true);
    f.Step();
    EXPECT_EQ(tip->color.a, 0.0f) << "the tip shows over the pause popup";
    handler->HandlePausePopup(false);
    f.Step();
    EXPECT_GT(tip->color.a, 0.5f);
  }
}

}  // namespace
}  // namespace rb
