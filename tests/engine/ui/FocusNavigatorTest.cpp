#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiSystem.h"
#include "platform/Input.h"
#include "platform/Ui.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// A menu of five buttons in a cross around "Play" (the default) and a popup that covers the
// screen with a blocker, holding "Ok" (its default) and "Close" (its cancel button).
class FocusTest : public ::testing::Test, public test::SceneFixture {
 public:
  FocusTest() {
    // Bindings are static and outlive a test, so they are reset here and again in the destructor;
    // a test that rebinds keys cannot affect the next one.
    InputBindings::ResetToDefaults();
    ui.Attach(loop);
    ui.input().SetScreenSize(1280, 720);
    // Stands in for the game's pause handling: the tests only count how often it is asked for.
    ui.focus().onPause = [this] { ++pauses; };
    canvas = UiFactory::CreateCanvas("Canvas");
    menu = &UiFactory::CreateElement("Menu", &canvas->transform(), {1280, 720})->gameObject();
    auto button = [&](const char* name, Transform* parent, Vector2 offset) {
      Button* b = UiFactory::CreateButton(name, parent, {160, 60}, offset);
      // The recording listener is added first, so a test can add its own listener later and still
      // find the click in the list.
      b->onClick.AddListener([this, name] { clicks.emplace_back(name); });
      return b;
    };
    play = button("Play", &menu->transform(), {0, 0});
    play->defaultFocus = true;
    button("Up", &menu->transform(), {0, 200});
    button("Down", &menu->transform(), {0, -200});
    button("Left", &menu->transform(), {-400, 0});
    button("Right", &menu->transform(), {400, 0});
    button("FarUpRight", &menu->transform(), {500, 300});

    popup = &UiFactory::CreateImage("Popup", &canvas->transform(), {1280, 720})->gameObject();
    button("Ok", &popup->transform(), {-100, 0})->defaultFocus = true;
    button("Close", &popup->transform(), {100, 0})->cancelButton = true;
    popup->SetActive(false);
    // One frame has to run before the default button holds the focus that the tests start from.
    Step();
  }
  ~FocusTest() override { InputBindings::ResetToDefaults(); }

  // Press and release get a frame each, so a tap is seen as a key going down and then up, and is
  // never held long enough to repeat.
  void Tap(Key key) {
    ui.input().PressKey(key);
    Step();
    ui.input().ReleaseKey(key);
    Step();
  }
  std::string Focused() {
    GameObject* g = EventSystem::focusedGameObject();
    return g ? g->name : "(none)";
  }
  // Finds the ring by the object name its draw items carry. It builds a fresh draw list on every
  // call, so the result reflects the current focus.
  std::vector<Rect> RingBars() {
    std::vector<Rect> bars;
    for (const UiDrawItem& item : BuildUiDrawList(scene()))
      if (item.objectName == kFocusRingName) bars.push_back(item.rect);
    return bars;
  }

  UiSystem ui;
  Canvas* canvas = nullptr;
  GameObject* menu = nullptr;
  Button* play = nullptr;
  GameObject* popup = nullptr;
  std::vector<std::string> clicks;
  int pauses = 0;
};

TEST_F(FocusTest, TheDefaultTakesTheFocusAndDirectionsMoveToTheNearestButton) {
  EXPECT_EQ(Focused(), "Play");
  EXPECT_FALSE(EventSystem::focusRingVisible()) << "no ring before a key";
  EXPECT_TRUE(RingBars().empty());

  Tap(Key::Right);  // the first key shows where the focus is
  EXPECT_EQ(Focused(), "Play");
  ASSERT_EQ(RingBars().size(), 4u);
  const Rect playRect = play->GetComponent<RectTransform>()->screenRect();
  for (const Rect& bar : RingBars()) {  // every bar lies just outside the button
    EXPECT_TRUE(Rect::Intersect(bar, playRect).empty());
    EXPECT_LT(bar.xMin(), playRect.xMax() + 20);
    EXPECT_GT(bar.xMax(), playRect.xMin() - 20);
  }
  // The yellow lies on a dark edge drawn before it and showing on every side of every bar: the
  // ring reads on pale backgrounds too.
  std::vector<const UiDrawItem*> edges;
  const std::vector<UiDrawItem> items = BuildUiDrawList(scene());
  for (const UiDrawItem& item : items) {
    if (item.objectName == kFocusRingEdgeName) edges.push_back(&item);
    if (item.objectName != kFocusRingName) continue;
    const Rect& b = item.rect;
    const Vector2 besides[] = {{b.xMin() - 1, b.center().y},
                               {b.xMax() + 1, b.center().y},
                               {b.center().x, b.yMin() - 1},
                               {b.center().x, b.yMax() + 1}};
    for (const Vector2& p : besides) {
      const bool dark = std::any_of(edges.begin(), edges.end(), [&](const UiDrawItem* e) {
        return e->rect.Contains(p) && e->color.r + e->color.g + e->color.b < 0.6f && e->color.a > 0.5f;
      });
      EXPECT_TRUE(dark) << "no dark edge at " << p.x << "," << p.y;
    }
  }
  EXPECT_EQ(edges.size(), 4u);

  struct Step {
    Key key;
    const char* expected;
  };
  const Step steps[] = {
      {Key::D, "Right"},      {Key::Right, "Right"},  // nothing further right in its row
      {Key::W, "FarUpRight"}, {Key::Down, "Right"},   // up from Right reaches the corner one
      {Key::A, "Play"},       {Key::Left, "Left"},   {Key::Right, "Play"},
      {Key::Up, "Up"},        {Key::S, "Play"},      {Key::Down, "Down"},
  };
  for (const Step& s : steps) {
    Tap(s.key);
    EXPECT_EQ(Focused(), s.expected) << "after key " << static_cast<int>(s.key);
  }
  EXPECT_TRUE(clicks.empty()) << "moving presses nothing";

  Tap(Key::Return);
  Tap(Key::Space);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Down", "Down"}));
}

// A key held down steps once at once, again after a pause, then steadily; taps never repeat.
TEST_F(FocusTest, AHeldDirectionStepsAgainAfterAPause) {
  Tap(Key::Right);  // shows the ring on Play
  Tap(Key::Right);
  ASSERT_EQ(Focused(), "Right");
  ui.input().PressKey(Key::Left);
  Step();
  EXPECT_EQ(Focused(), "Play");
  StepSeconds(0.25f);
  EXPECT_EQ(Focused(), "Play") << "no repeat before the pause";
  // About half a second has now passed, so the first repeat falls between 0.25 and 0.5 seconds.
  // Left is the outermost button on that side, so further repeats could not move the focus past
  // it.
  StepSeconds(0.25f);
  EXPECT_EQ(Focused(), "Left");
  ui.input().ReleaseKey(Key::Left);
  Step();
  Tap(Key::Right);
  EXPECT_EQ(Focused(), "Play") << "a tap steps once";
  Tap(Key::Right);
  EXPECT_EQ(Focused(), "Right");
}

// A fight's pause button is on screen alone before the fight's own popups come up: a stray
// Enter must not pause, yet a direction from a neighbour still reaches it.
TEST_F(FocusTest, AButtonThatTakesNoFallbackFocusIsReachedOnlyByAChoice) {
  menu->SetActive(false);
  GameObject* fight = &UiFactory::CreateElement("Fight", &canvas->transform(), {1280, 720})->gameObject();
  Button* pause = UiFactory::CreateButton("Pause", &fight->transform(), {100, 60}, {500, 300});
  pause->fallbackFocus = false;
  pause->onClick.AddListener([this] { clicks.emplace_back("Pause"); });
  Step();
  Tap(Key::Return);
  // The first Return might do no more than reveal a ring; the second would press Pause if it had
  // quietly taken the focus.
  Tap(Key::Return);
  EXPECT_TRUE(clicks.empty()) << "Enter with only the pause button on screen";
  EXPECT_EQ(Focused(), "(none)");

  Button* replay = UiFactory::CreateButton("Replay", &fight->transform(), {100, 60}, {300, 300});
  replay->onClick.AddListener([this] { clicks.emplace_back("Replay"); });
  Step();
  Tap(Key::Right);
  EXPECT_EQ(Focused(), "Replay") << "an ordinary button takes the focus when nothing holds it";
  // Replay and Pause sit at the same height with x offsets 300 and 500, so Pause is the next
  // button to the right.
  Tap(Key::Right);
  EXPECT_EQ(Focused(), "Pause") << "chosen by a direction";
  Tap(Key::Return);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Pause"}));
}

TEST_F(FocusTest, APopupKeepsTheFocusAndBackClosesItBeforeThePauseIsAsked) {
  Tap(Key::Left);
  Tap(Key::Left);
  ASSERT_EQ(Focused(), "Left");

  popup->SetActive(true);
  Step();
  EXPECT_EQ(Focused(), "Ok") << "the popup's default takes the focus";
  // The popup has no button in these directions from Ok, while the covered menu has Up, Down and
  // Left there; any movement would mean the blocker was ignored.
  for (Key k : {Key::Up, Key::Down, Key::Left}) {
    Tap(k);
    EXPECT_EQ(Focused(), "Ok") << "buttons under the popup's blocker cannot be reached";
  }
  Tap(Key::Right);
  EXPECT_EQ(Focused(), "Close");

  // The close button closes the popup; Esc presses it and does not pause.
  for (GameObject* g = popup; auto* close : g->GetComponentsInChildren<Button>())
    if (close->cancelButton) close->onClick.AddListener([this] { popup->SetActive(false); });
  // The fixture's listener records "Close" before the one just added hides the popup, so both
  // effects can be checked after a single key.
  Tap(Key::Escape);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Close"}));
  EXPECT_FALSE(popup->activeSelf());
  EXPECT_EQ(pauses, 0);
  Step();
  EXPECT_EQ(Focused(), "Left") << "the focus returns to where it was before the popup";

  Tap(Key::Escape);  // nothing to close: the pause
  EXPECT_EQ(pauses, 1);
  // P asks for the pause as Escape does when there is nothing to cancel.
  Tap(Key::P);
  EXPECT_EQ(pauses, 2);
}

TEST_F(FocusTest, ThePointerHidesTheRingAKeyShowsItAndAFightJoystickTakesTheDirections) {
  Tap(Key::Down);
  EXPECT_TRUE(EventSystem::focusRingVisible());
  ui.input().MovePointer({10, 10});
  Step();
  EXPECT_FALSE(EventSystem::focusRingVisible());
  Tap(Key::Down);
  EXPECT_TRUE(EventSystem::focusRingVisible());
  EXPECT_EQ(Focused(), "Play") << "the key that brings the ring back does not move it";

  // The fight's stick comes up: the directions walk it, the focus stays and its ring hides.
  menu->SetActive(false);
  Joystick* stick = UiFactory::CreateJoystick("Joystick", &canvas->transform(), 200, {150, 150}, {0, 0});
  Button* pause = UiFactory::CreateButton("Pause", &canvas->transform(), {80, 80}, {-60, -60}, {1, 1});
  Step();
  EXPECT_EQ(Focused(), "Pause") << "the menu's buttons went away: the focus goes to what is left";
  ui.input().PressKey(Key::Left);
  Step();
  // The same key that would move the focus now pushes the stick fully left.
  EXPECT_NEAR(stick->Horizontal(), -1.0f, 1e-4f);
  EXPECT_FALSE(EventSystem::focusRingVisible());
  ui.input().ReleaseKey(Key::Left);
  Tap(Key::Return);
  EXPECT_TRUE(clicks.empty()) << "Confirm presses nothing while the stick is up";
  (void)pause;
}

TEST_F(FocusTest, ReboundKeysMoveAndPressAndTheOldOnesNoLongerDo) {
  // Set replaces the action's whole binding, so both default keys, D and Right, stop working, not
  // just one of them.
  InputBindings::Set(InputAction::MoveRight, {Key::L, Key::None, GamepadButton::DpadRight});
  InputBindings::Set(InputAction::Confirm, {Key::K, Key::None, GamepadButton::West});
  // This tap only reveals the ring. D and Right would each have moved the focus off Play if they
  // were still bound.
  Tap(Key::L);
  Tap(Key::D);
  Tap(Key::Right);
  EXPECT_EQ(Focused(), "Play");
  Tap(Key::L);
  EXPECT_EQ(Focused(), "Right");
  Tap(Key::Return);
  EXPECT_TRUE(clicks.empty());
  Tap(Key::K);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Right"}));
  // The reset applies at once: Return presses the focused button again and brings the clicks to
  // two.
  InputBindings::ResetToDefaults();
  Tap(Key::Return);
  EXPECT_EQ(clicks.size(), 2u);
}

}  // namespace
}  // namespace rb
