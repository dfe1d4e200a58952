// The controls: rebinding with conflicts swapped away, the bindings kept in the store across a
// restart, bad stored values, and the panel of the settings drawer worked by keys alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/SharedPref.h"
#include "game/ui/ControlBindings.h"
#include "game/ui/ControlsPanel.h"
#include "tests/game/ui/UiFixture.h"

namespace rb {
namespace {

using Slot = ControlBindings::Slot;

class ControlBindingsTest : public ::testing::Test {
 protected:
  ControlBindingsTest() {
    Store::Install(&store);
    InputBindings::ResetToDefaults();
  }
  ~ControlBindingsTest() override {
    InputBindings::ResetToDefaults();
    Store::Install(nullptr);
  }
  test::MemoryStore store;
};

TEST_F(ControlBindingsTest, ATakenKeyOrButtonIsSwappedAwayAndBackAndPauseMayShare) {
  struct Case {
    const char* what;
    InputAction action;
    Slot slot;
    Key key;  // Key::None: the case binds `button`
    GamepadButton button;
    InputAction other;         // the action that had it
    ActionBinding otherAfter;  // what that one has afterwards
    std::size_t moved;
  };
  const Case cases[] = {
      {"a free key",
       InputAction::Confirm,
       Slot::AltKey,
       Key::K,
       {},
       InputAction::Confirm,
       {Key::Return, Key::K, GamepadButton::South},
       0},
      {"W from move up, which takes Enter",
       InputAction::Confirm,
       Slot::Key,
       Key::W,
       {},
       InputAction::MoveUp,
       {Key::Up, Key::Return, GamepadButton::DpadUp},
       1},
      {"Esc from both back and pause",
       InputAction::MoveLeft,
       Slot::AltKey,
       Key::Escape,
       {},
       InputAction::Pause,
       {Key::A, Key::P, GamepadButton::Start},
       2},
      {"the south button from confirm",
       InputAction::Back,
       Slot::Button,
       Key::None,
       GamepadButton::South,
       InputAction::Confirm,
       {Key::W, Key::K, GamepadButton::East},
       1},
      {"Backspace shared by back with pause is no conflict",
       InputAction::Pause,
       Slot::AltKey,
       Key::Backspace,
       {},
       InputAction::Back,
       {Key::A, Key::Backspace, GamepadButton::South},
       0},
  };
  // The cases run in order, each on what the ones before left.
  for (const Case& c : cases) {
    const auto moved = c.key == Key::None ? ControlBindings::RebindButton(c.action, c.button)
                                          : ControlBindings::RebindKey(c.action, c.slot, c.key);
    EXPECT_EQ(moved.size(), c.moved) << c.what;
    EXPECT_EQ(InputBindings::Get(c.other), c.otherAfter) << c.what;
  }
  EXPECT_EQ(InputBindings::Get(InputAction::MoveLeft),
            (ActionBinding{Key::Left, Key::Escape, GamepadButton::DpadLeft}));
  EXPECT_EQ(InputBindings::Get(InputAction::Back).key, Key::A) << "back took move left's old key";

  // A restart: the platform starts from the defaults and the stored bindings come back.
  std::vector<ActionBinding> before;
  for (InputAction a : ControlBindings::Actions()) before.push_back(InputBindings::Get(a));
  InputBindings::ResetToDefaults();
  ControlBindings::Load();
  for (InputAction a : ControlBindings::Actions())
    EXPECT_EQ(InputBindings::Get(a), before[static_cast<std::size_t>(a)]) << ControlBindings::ActionName(a);

  ControlBindings::ResetToDefaults();
  InputBindings::Set(InputAction::Confirm, {Key::Z, Key::None, std::nullopt});  // not stored
  ControlBindings::Load();
  for (InputAction a : ControlBindings::Actions())
    EXPECT_EQ(InputBindings::Get(a), InputBindings::Default(a)) << "the reset was stored: " << static_cast<int>(a);
}

TEST_F(ControlBindingsTest, BadStoredValuesKeepTheDefaultsWithOneLogLine) {
  test::LogCapture log;
  store.SetInt(ControlBindings::StoreKey(InputAction::MoveUp, Slot::Key), 99999);
  store.SetInt(ControlBindings::StoreKey(InputAction::Pause, Slot::Button), 77);
  store.SetString(ControlBindings::StoreKey(InputAction::Confirm, Slot::Key), "Enter");  // wrong type
  store.SetInt(ControlBindings::StoreKey(InputAction::Screenshot, Slot::Button), -1);    // none, as stored
  ControlBindings::Load();
  EXPECT_EQ(InputBindings::Get(InputAction::MoveUp).key, Key::Up);
  EXPECT_EQ(InputBindings::Get(InputAction::Pause).button, GamepadButton::Start);
  EXPECT_EQ(InputBindings::Get(InputAction::Confirm).key, Key::Return);
  EXPECT_FALSE(InputBindings::Get(InputAction::Screenshot).button.has_value());
  EXPECT_EQ(log.errors.size(), 2u);
}

// The real layout: the panel opens from the drawer and is then worked by keys only.
class ControlsPanelTest : public test::UiFixture {
 protected:
  void Tap(Key key) {
    ui.input().PressKey(key);
    Step();
    ui.input().ReleaseKey(key);
    Step();
  }
  std::string Focused() {
    GameObject* g = EventSystem::focusedGameObject();
    if (!g) return "(none)";
    Transform* parent = g->transform().parent();
    return (parent ? parent->gameObject().name + "/" : "") + g->name;
  }
  std::string Label(const Ref<Button>& b) {
    Transform* t = b ? b->transform().Find("Text") : nullptr;
    Text* text = t ? t->gameObject().GetComponent<Text>() : nullptr;
    return text ? text->text : "(no label)";
  }
};

TEST_F(ControlsPanelTest, RebindingByKeysShowsTheSwapStoresItAndResets) {
  store.SetString(SharedPref::PolicyPopupApear, "true");
  Build();
  StepSeconds(2.2f);
  EXPECT_EQ(Focused(), "MainUi/playBtn") << "the main menu opens on play";
  auto* panel = handler->GetComponent<ControlsPanel>();
  ASSERT_NE(panel, nullptr);
  Click("setting");
  StepSeconds(0.4f);
  Click("controlsBtn");
  ASSERT_TRUE(Shown(panel->targetPopup));
  Step();
  EXPECT_EQ(Focused(), "Row0/key") << "the panel opens on its first key";
  EXPECT_EQ(Label(panel->rows[0].key), "UP");

  Tap(Key::Return);  // listen for move up's first key
  EXPECT_TRUE(panel->listening());
  EXPECT_EQ(Label(panel->rows[0].key), "...");
  Tap(Key::Down);  // taken, not a focus move
  EXPECT_FALSE(panel->listening());
  EXPECT_EQ(Focused(), "Row0/key");
  // Down was move down's: move down took Up, and the notice says so.
  EXPECT_EQ(InputBindings::Get(InputAction::MoveUp).key, Key::Down);
  EXPECT_EQ(InputBindings::Get(InputAction::MoveDown).key, Key::Up);
  EXPECT_EQ(Label(panel->rows[1].key), "UP");
  EXPECT_NE(panel->notice->text.find("MOVE DOWN (NOW UP)"), std::string::npos) << panel->notice->text;

  // Down now moves up (it is move up's key): to reach the pause row the player presses S.
  for (int i = 0; i < 6; ++i) Tap(Key::S);
  EXPECT_EQ(Focused(), "Row6/key");
  Tap(Key::D);
  Tap(Key::D);
  EXPECT_EQ(Focused(), "Row6/button");
  Tap(Key::Space);
  ASSERT_TRUE(panel->listening());
  Tap(Key::K);  // a key is no gamepad button: still listening
  EXPECT_TRUE(panel->listening());
  ui.input().SetGamepadConnected(true);
  ui.input().PressGamepadButton(GamepadButton::North);
  Step();
  ui.input().ReleaseGamepadButton(GamepadButton::North);
  Step();
  EXPECT_FALSE(panel->listening());
  EXPECT_EQ(InputBindings::Get(InputAction::Pause).button, GamepadButton::North);
  EXPECT_EQ(store.GetInt(ControlBindings::StoreKey(InputAction::Pause, Slot::Button), -5),
            static_cast<int>(GamepadButton::North));

  Tap(Key::Escape);  // back: the panel's close
  EXPECT_FALSE(Shown(panel->targetPopup));

  Click("controlsBtn");
  Click("resetBtn");
  EXPECT_EQ(InputBindings::Get(InputAction::MoveUp), InputBindings::Default(InputAction::MoveUp));
  EXPECT_EQ(store.GetInt(ControlBindings::StoreKey(InputAction::MoveUp, Slot::Key), -5), static_cast<int>(Key::Up));
  EXPECT_EQ(Label(panel->rows[0].key), "UP");
}

TEST_F(ControlsPanelTest, ListeningGivesUpAfterAWhileAndLeavesTheBindingAlone) {
  Build();
  StepSeconds(2.2f);
  auto* panel = handler->GetComponent<ControlsPanel>();
  panel->Open(true);
  Step();
  panel->Listen(InputAction::Confirm, Slot::Key);
  StepSeconds(ControlsPanel::kListenSeconds + 0.2f);
  EXPECT_FALSE(panel->listening());
  EXPECT_EQ(InputBindings::Get(InputAction::Confirm).key, Key::Return);
  Tap(Key::Escape);
  EXPECT_FALSE(Shown(panel->targetPopup)) << "the keys reach the UI again";
}

}  // namespace
}  // namespace rb
