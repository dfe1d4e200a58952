#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/UiSystem.h"
#include "platform/Ui.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// A scene with the UI's frame in its input phase, a 1280x720 screen and one canvas whose
// reference resolution is the screen's, so one canvas unit is one pixel until a test resizes.
class UiTest : public ::testing::Test, public test::SceneFixture {
 public:
  UiTest() {
    ui.Attach(loop);
    input().SetScreenSize(1280, 720);
    canvas = UiFactory::CreateCanvas("Canvas");
  }
  InputState& input() { return ui.input(); }
  Transform* root() { return &canvas->transform(); }

  // Mouse press in one frame, release in the next.
  void Click(Vector2 p) {
    input().MovePointer(p);
    input().PressPointer();
    Step();
    input().ReleasePointer();
    Step();
  }
  void Tap(int finger, Vector2 p) {
    input().BeginTouch(finger, p);
    Step();
    input().EndTouch(finger);
    Step();
  }

  UiSystem ui;
  Canvas* canvas = nullptr;
};

void ExpectRect(const Rect& actual, const Rect& expected, const std::string& what) {
  const float tol = 1e-3f * std::max(1.0f, std::fabs(expected.width) + std::fabs(expected.x));
  EXPECT_NEAR(actual.x, expected.x, tol) << what;
  EXPECT_NEAR(actual.y, expected.y, tol) << what;
  EXPECT_NEAR(actual.width, expected.width, tol) << what;
  EXPECT_NEAR(actual.height, expected.height, tol) << what;
}

// Records the pointer hooks a game component receives.
class PointerProbe : public Component {
 public:
  struct Seen {
    bool down;
    Vector2 position;
    GameObject* pressTarget;
    bool hitSomething;
  };
  std::vector<Seen> seen;
  void OnPointerDown(const PointerEvent& e) override {
    seen.push_back({true, e.position, e.pressTarget, e.hit != nullptr});
  }
  void OnPointerUp(const PointerEvent& e) override {
    seen.push_back({false, e.position, e.pressTarget, e.hit != nullptr});
  }
};

// ---------------------------------------------------------------------------------------------
// Layout

TEST_F(UiTest, AnchorsPivotsAndSizesFollowTheCanvasScale) {
  RectTransform* corner = UiFactory::CreateElement("Corner", root(), {100, 50}, {-10, -20}, {1, 1});
  RectTransform* dot = UiFactory::CreateElement("Dot", &corner->transform(), {20, 20}, {5, 5}, {0, 0});
  RectTransform* panel = UiFactory::CreateElement("Panel", root(), {}, {});
  panel->Stretch(10);
  RectTransform* half = UiFactory::CreateElement("Half", &panel->transform(), {}, {});
  half->anchorMin = {0, 0};
  half->anchorMax = {0.5f, 1};
  half->pivot = {0, 0};
  half->sizeDelta = {0, 0};
  half->SetAnchoredPosition({0, 0});

  struct Case {
    int w, h;
    float scale;  // reference 1280x720, width and height weighed equally (logarithmically)
  };
  const Case cases[] = {{1280, 720, 1.0f},
                        {2560, 1440, 2.0f},
                        {640, 360, 0.5f},
                        {1280, 1440, std::sqrt(2.0f)},
                        {2560, 720, std::sqrt(2.0f)}};
  for (const Case& c : cases) {
    input().SetScreenSize(c.w, c.h);
    const float s = c.scale, W = static_cast<float>(c.w), H = static_cast<float>(c.h);
    const std::string at = std::to_string(c.w) + "x" + std::to_string(c.h);
    EXPECT_NEAR(canvas->scale(), s, 1e-4f) << at;
    const Rect cornerRect{W - 110 * s, H - 70 * s, 100 * s, 50 * s};
    ExpectRect(corner->screenRect(), cornerRect, "corner " + at);
    ExpectRect(dot->screenRect(), {cornerRect.x + 5 * s, cornerRect.y + 5 * s, 20 * s, 20 * s}, "dot " + at);
    ExpectRect(panel->screenRect(), {10 * s, 10 * s, W - 20 * s, H - 20 * s}, "panel " + at);
    ExpectRect(half->screenRect(), {10 * s, 10 * s, (W - 20 * s) / 2, H - 20 * s}, "half " + at);
  }
}

TEST_F(UiTest, MovingAnElementThroughItsTransformMovesItsAnchoredPosition) {
  RectTransform* circle = UiFactory::CreateElement("Circle", root(), {40, 40});
  // Circles that follow a joint are placed in screen pixels through the Transform.
  circle->transform().SetPosition({700, 400, 0});
  EXPECT_EQ(circle->anchoredPosition(), (Vector2{60, 40}));
  ExpectRect(circle->screenRect(), {680, 380, 40, 40}, "moved");

  input().SetScreenSize(2560, 1440);  // the anchored position holds, in canvas units
  ExpectRect(circle->screenRect(), {1400 - 40, 800 - 40, 80, 80}, "resized");

  circle->SetAnchoredPosition({0, 0});
  EXPECT_EQ(circle->screenRect().center(), (Vector2{1280, 720}));
}

// ---------------------------------------------------------------------------------------------
// Raycast

TEST_F(UiTest, RaycastFindsTheTopmostActiveTarget) {
  Button* a = UiFactory::CreateButton("A", root(), {200, 100}, {0, 0}, {0.5f, 0.5f}, "Play");  // x 540..740
  Button* b = UiFactory::CreateButton("B", root(), {200, 100}, {50, 0});                       // x 590..790
  const Vector2 overlap{600, 360}, onlyA{560, 360};

  EXPECT_EQ(EventSystem::Raycast(overlap), &b->gameObject());
  // The label on A is hit first, and the press reaches the button it belongs to.
  auto hits = EventSystem::RaycastAll(onlyA);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].gameObject->name, "Text");
  EXPECT_EQ(hits[1].gameObject, &a->gameObject());
  EXPECT_GT(hits[0].depth, hits[1].depth);
  EXPECT_EQ(EventSystem::Raycast(onlyA), &a->gameObject());
  EXPECT_EQ(EventSystem::Raycast({100, 100}), nullptr);
  EXPECT_TRUE(EventSystem::RaycastAll({100, 100}).empty());

  b->gameObject().SetActive(false);
  EXPECT_EQ(EventSystem::Raycast(overlap), &a->gameObject());
  b->gameObject().SetActive(true);
  b->GetComponent<Image>()->raycastTarget = false;
  EXPECT_EQ(EventSystem::Raycast(overlap), &a->gameObject());
  b->GetComponent<Image>()->raycastTarget = true;

  // A bare image on top blocks what lies below, and takes no press itself.
  Image* blocker = UiFactory::CreateImage("Blocker", root(), {}, {});
  blocker->GetComponent<RectTransform>()->Stretch();
  blocker->color = Color::Clear();
  EXPECT_EQ(EventSystem::Raycast(overlap), nullptr);
  EXPECT_EQ(EventSystem::RaycastAll(overlap).front().gameObject, &blocker->gameObject());
  input().MovePointer({100, 100});
  Step();
  EXPECT_TRUE(EventSystem::IsPointerOverUI());
  blocker->gameObject().SetActive(false);
  EXPECT_FALSE(EventSystem::IsPointerOverUI());

  // Masks clip raycasts: only the part of a child inside its mask is hit.
  Image* window = UiFactory::CreateImage("Window", root(), {100, 100}, {-400, 0});  // x 190..290
  window->gameObject().AddComponent<Mask>();
  Image* inside = UiFactory::CreateImage("Inside", &window->transform(), {300, 50});  // x 90..390
  EXPECT_EQ(EventSystem::RaycastAll({200, 360}).front().graphic, inside);
  EXPECT_TRUE(EventSystem::RaycastAll({150, 360}).empty());

  // A canvas sorted below does not cover; sorted above, it does.
  Canvas* overlay = UiFactory::CreateCanvas("Overlay", {1280, 720}, -1);
  UiFactory::CreateImage("Cover", &overlay->transform(), {400, 400});
  EXPECT_EQ(EventSystem::Raycast(overlap), &b->gameObject());
  overlay->sortingOrder = 10;
  EXPECT_EQ(EventSystem::Raycast(overlap), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Clicks through the input path

TEST_F(UiTest, ClickThroughInputFiresListenersOnceWhenInteractable) {
  RectTransform* popup = UiFactory::CreateElement("Popup", root(), {600, 400});
  Button* button = UiFactory::CreateButton("Ok", &popup->transform(), {200, 100}, {}, {0.5f, 0.5f}, "OK");
  int clicks = 0;
  button->onClick.AddListener([&] { ++clicks; });
  const Vector2 centre{640, 360};

  input().MovePointer(centre);
  input().PressPointer();
  Step();
  EXPECT_TRUE(button->pressed());
  EXPECT_EQ(clicks, 0) << "a press alone is not a click";
  input().ReleasePointer();
  Step();
  EXPECT_FALSE(button->pressed());
  EXPECT_EQ(clicks, 1);
  Step(3);
  EXPECT_EQ(clicks, 1) << "one click per press";

  Tap(0, centre);
  EXPECT_EQ(clicks, 2) << "a touch taps like the mouse";

  // Pressing, sliding off and releasing elsewhere cancels the click (the release, coming after
  // a move, shows a frame later).
  input().PressPointer();
  Step();
  input().MovePointer({50, 50});
  input().ReleasePointer();
  Step(2);
  EXPECT_EQ(clicks, 2);

  struct Case {
    const char* what;
    std::function<void()> spoil, restore;
  };
  const Case cases[] = {
      {"not interactable", [&] { button->SetInteractable(false); }, [&] { button->SetInteractable(true); }},
      {"button component disabled", [&] { button->SetEnabled(false); }, [&] { button->SetEnabled(true); }},
      {"object inactive", [&] { button->gameObject().SetActive(false); },
       [&] { button->gameObject().SetActive(true); }},
      {"parent panel inactive", [&] { popup->gameObject().SetActive(false); },
       [&] { popup->gameObject().SetActive(true); }},
  };
  for (const Case& c : cases) {
    c.spoil();
    Click(centre);
    EXPECT_EQ(clicks, 2) << c.what;
    c.restore();
    Click(centre);
    EXPECT_EQ(clicks, 3) << c.what << ", restored";
    clicks = 2;
  }

  // Made non-interactable between press and release: no click.
  input().PressPointer();
  Step();
  button->SetInteractable(false);
  input().ReleasePointer();
  Step();
  EXPECT_EQ(clicks, 2);
  button->SetInteractable(true);

  // A listener may close the popup holding the button and add listeners; the added one waits
  // for the next click, and the closed popup takes no more clicks.
  int late = 0;
  button->onClick.AddListener([&] {
    popup->gameObject().SetActive(false);
    button->onClick.AddListener([&] { ++late; });
  });
  Click(centre);
  EXPECT_EQ(clicks, 3);
  EXPECT_EQ(late, 0);
  Click(centre);
  EXPECT_EQ(clicks, 3);
}

TEST_F(UiTest, PointerHooksReachTheGameComponentOfThePressedElement) {
  Image* circle = UiFactory::CreateImage("Circle", root(), {80, 80});
  auto* probe = circle->gameObject().AddComponent<PointerProbe>();
  // A game component on the canvas does not hear presses that an element below it takes.
  auto* canvasProbe = canvas->gameObject().AddComponent<PointerProbe>();

  input().MovePointer({650, 370});
  input().PressPointer();
  Step();
  input().MovePointer({20, 20});
  Step();
  input().ReleasePointer();
  Step();
  ASSERT_EQ(probe->seen.size(), 2u);
  EXPECT_TRUE(probe->seen[0].down);
  EXPECT_EQ(probe->seen[0].position, (Vector2{650, 370}));
  EXPECT_EQ(probe->seen[0].pressTarget, &circle->gameObject());
  EXPECT_FALSE(probe->seen[1].down) << "the release goes to the pressed element, wherever it happens";
  EXPECT_EQ(probe->seen[1].position, (Vector2{20, 20}));
  EXPECT_FALSE(probe->seen[1].hitSomething);
  EXPECT_TRUE(canvasProbe->seen.empty());

  Click({20, 20});  // nothing there
  EXPECT_EQ(probe->seen.size(), 2u);
}

TEST_F(UiTest, DriverClicksButtonsByNameThroughTheInputPath) {
  Button* play = UiFactory::CreateButton("playBtn", root(), {200, 100}, {-300, 0});
  int presses = 0;
  play->onClick.AddListener([&] { ++presses; });
  UiDriver driver(input());

  EXPECT_EQ(driver.ClickButton("playBtn"), UiDriver::Result::Queued);
  Step();
  EXPECT_EQ(presses, 0);
  Step();
  EXPECT_EQ(presses, 1);

  EXPECT_EQ(driver.ClickButton("noSuchBtn"), UiDriver::Result::NotFound);
  play->SetInteractable(false);
  EXPECT_EQ(driver.ClickButton("playBtn"), UiDriver::Result::NotInteractable);
  play->SetInteractable(true);
  Image* cover = UiFactory::CreateImage("Cover", root(), {300, 300}, {-300, 0});
  EXPECT_EQ(driver.ClickButton("playBtn"), UiDriver::Result::Covered);
  Step(3);
  EXPECT_EQ(presses, 1) << "nothing is queued for a click that cannot land";

  // Of two buttons with one name, the one a press would reach is found.
  Button* second = UiFactory::CreateButton("playBtn", root(), {100, 100}, {300, 0});
  EXPECT_EQ(UiDriver::FindButton("playBtn"), second);
  cover->gameObject().SetActive(false);
  EXPECT_EQ(UiDriver::FindButton("playBtn"), play);
}

// ---------------------------------------------------------------------------------------------
// Joystick

TEST_F(UiTest, JoystickAxesFollowTheDragClampAndReturnToZero) {
  Joystick* stick = UiFactory::CreateJoystick("Fixed Joystick", root(), 200, {-400, -200});  // centre 240,160
  const Vector2 centre{240, 160};
  RectTransform* handle = stick->handle.get();
  ASSERT_NE(handle, nullptr);

  input().BeginTouch(0, centre);
  Step();
  EXPECT_TRUE(stick->dragging());
  struct Case {
    Vector2 offset;  // pixels from the centre; the radius is 100
    Vector2 axes;
  };
  const Case cases[] = {{{50, 0}, {0.5f, 0}},
                        {{0, -100}, {0, -1}},
                        {{300, 0}, {1, 0}},
                        {{-20, 30}, {-0.2f, 0.3f}},
                        {{300, 300}, {0.70711f, 0.70711f}}};
  for (const Case& c : cases) {
    input().MoveTouch(0, centre + c.offset);
    Step();
    EXPECT_NEAR(stick->Horizontal(), c.axes.x, 1e-4f) << c.offset.x << "," << c.offset.y;
    EXPECT_NEAR(stick->Vertical(), c.axes.y, 1e-4f) << c.offset.x << "," << c.offset.y;
    EXPECT_NEAR(handle->anchoredPosition().x, c.axes.x * 100, 1e-2f);
  }
  input().EndTouch(0);
  Step();
  EXPECT_FALSE(stick->dragging());
  EXPECT_EQ(stick->Direction(), (Vector2{0, 0}));
  EXPECT_EQ(handle->anchoredPosition(), (Vector2{0, 0}));

  // A press that starts off the stick does not grab it when dragged across.
  input().BeginTouch(1, {640, 500});
  Step();
  input().MoveTouch(1, centre + Vector2{50, 0});
  Step();
  EXPECT_EQ(stick->Horizontal(), 0.0f);
  input().EndTouch(1);
  Step();

  // Deactivated while held: back to zero at once.
  input().MovePointer(centre + Vector2{80, 0});
  input().PressPointer();
  Step();
  EXPECT_NEAR(stick->Horizontal(), 0.8f, 1e-4f);
  stick->gameObject().SetActive(false);
  EXPECT_EQ(stick->Horizontal(), 0.0f);
  input().ReleasePointer();
  Step();
  stick->gameObject().SetActive(true);

  // Dead zone and single-axis sticks.
  stick->deadZone = 0.2f;
  stick->axisOptions = Joystick::AxisOptions::Horizontal;
  input().BeginTouch(2, centre);
  Step();
  input().MoveTouch(2, centre + Vector2{10, 0});
  Step();
  EXPECT_EQ(stick->Horizontal(), 0.0f);
  input().MoveTouch(2, centre + Vector2{30, 40});
  Step();
  EXPECT_NEAR(stick->Horizontal(), 0.3f, 1e-4f);
  EXPECT_EQ(stick->Vertical(), 0.0f);
  input().EndTouch(2);
  Step();
}

// The pointer's path is taken change by change, however many a frame holds: what a press hits
// is decided where it went down, not where the pointer is when the frame begins.
TEST_F(UiTest, EveryPointerChangeOfAFrameIsHitTestedWhereItHappened) {
  Joystick* stick = UiFactory::CreateJoystick("Fixed Joystick", root(), 200, {-400, -200});  // centre 240,160
  const Vector2 centre{240, 160};
  Button* left = UiFactory::CreateButton("Left", root(), {100, 100}, {200, 200});    // centre 840,560
  Button* right = UiFactory::CreateButton("Right", root(), {100, 100}, {400, 200});  // centre 1040,560
  int leftClicks = 0, rightClicks = 0;
  left->onClick.AddListener([&] { ++leftClicks; });
  right->onClick.AddListener([&] { ++rightClicks; });

  // Quick flicks that leave the ring before the next frame, by mouse and by finger: the stick is
  // taken and shows the flick for at least one frame, then lets go.
  struct Flick {
    const char* what;
    std::function<void(Vector2)> down, move;
    std::function<void()> up;
    int frames;  // a finger shows its moves from the frame after it went down
  };
  const Flick flicks[] = {
      {"mouse",
       [&](Vector2 p) {
         input().MovePointer(p);
         input().PressPointer();
       },
       [&](Vector2 p) { input().MovePointer(p); }, [&] { input().ReleasePointer(); }, 1},
      {"finger", [&](Vector2 p) { input().BeginTouch(0, p); }, [&](Vector2 p) { input().MoveTouch(0, p); },
       [&] { input().EndTouch(0); }, 2},
  };
  for (const Flick& f : flicks) {
    f.down(centre + Vector2{5, 0});
    f.move(centre + Vector2{150, 0});
    f.move(centre + Vector2{400, 30});  // far outside the ring
    Step(f.frames);
    EXPECT_TRUE(stick->dragging()) << f.what;
    EXPECT_GT(stick->Horizontal(), 0.99f) << f.what;
    f.up();
    Step(3);
    EXPECT_FALSE(stick->dragging()) << f.what;
    EXPECT_EQ(stick->Direction(), (Vector2{0, 0})) << f.what;

    // Down, out and up in one burst: still seen for a frame before it lets go.
    f.down(centre);
    f.move(centre + Vector2{0, -300});
    f.up();
    bool seen = false;
    for (int i = 0; i < 4; ++i) {
      Step();
      seen = seen || stick->Vertical() < -0.99f;
    }
    EXPECT_TRUE(seen) << f.what << ": a flick released at once";
    EXPECT_FALSE(stick->dragging()) << f.what;
  }

  // Taps on two buttons and a slide off a third, all queued before one frame: each counts where
  // it happened, in order.
  std::vector<std::string> order;
  left->onClick.AddListener([&] { order.push_back("left"); });
  right->onClick.AddListener([&] { order.push_back("right"); });
  input().MovePointer({840, 560});
  input().PressPointer();
  input().ReleasePointer();
  input().BeginTouch(1, {1040, 560});
  input().EndTouch(1);
  input().MovePointer({1040, 560});
  input().PressPointer();
  input().MovePointer({640, 100});  // slid off before letting go: no click
  input().ReleasePointer();
  Step(8);
  EXPECT_EQ(leftClicks, 1);
  EXPECT_EQ(rightClicks, 1);
  EXPECT_EQ(order, (std::vector<std::string>{"left", "right"}));
  EXPECT_FALSE(input().hasPendingEvents());
  EXPECT_FALSE(left->pressed());
  EXPECT_FALSE(right->pressed());
}

// A joystick enabled before the UI system was attached is steered too; a destroyed one drops out.
TEST(UiSystemJoysticks, JoysticksEnabledBeforeTheSystemAttachedAreSteered) {
  test::SceneFixture f;
  Joystick* first = UiFactory::CreateJoystick("First", &UiFactory::CreateCanvas("Canvas")->transform(), 200);
  UiSystem ui;
  ui.Attach(f.loop);
  ui.input().SetScreenSize(1280, 720);
  ui.input().PressKey(Key::D);
  f.Step();
  EXPECT_EQ(first->Horizontal(), 1.0f);
  Joystick* second = UiFactory::CreateJoystick("Second", first->transform().parent(), 200);
  f.scene().Destroy(&first->gameObject());
  f.Step(2);
  EXPECT_EQ(second->Horizontal(), 1.0f);
}

TEST_F(UiTest, JoystickFallsBackToKeysAndGamepadWhenNoPointerHoldsIt) {
  Joystick* stick = UiFactory::CreateJoystick("Fixed Joystick", root(), 200, {-400, -200});
  input().PressKey(Key::D);
  Step();
  EXPECT_EQ(stick->Horizontal(), 1.0f);
  input().PressKey(Key::Up);
  Step();
  EXPECT_NEAR(stick->Horizontal(), 0.70711f, 1e-4f);
  EXPECT_NEAR(stick->Vertical(), 0.70711f, 1e-4f);
  input().ReleaseKey(Key::Up);
  input().ReleaseKey(Key::D);
  Step(2);
  EXPECT_EQ(stick->Direction(), (Vector2{0, 0}));

  input().SetGamepadConnected(true);
  input().SetGamepadStick({0.3f, -0.4f});
  Step();
  EXPECT_NEAR(stick->Horizontal(), 0.3f, 1e-5f);
  EXPECT_NEAR(stick->Vertical(), -0.4f, 1e-5f);
  input().SetGamepadConnected(false);
  Step();
  EXPECT_EQ(stick->Horizontal(), 0.0f);

  // A held pointer wins over the keys.
  input().PressKey(Key::A);
  input().BeginTouch(0, {240, 160});
  Step();
  EXPECT_EQ(stick->Horizontal(), 0.0f);
  input().EndTouch(0);
  Step();
  EXPECT_EQ(stick->Horizontal(), -1.0f);

  // Letters typed into a field do not steer, and the fallback can be turned off.
  InputField* field = UiFactory::CreateInputField("Name", root(), {300, 60}, {0, 200});
  Click({640, 560});
  ASSERT_TRUE(field->isFocused());
  EXPECT_EQ(stick->Horizontal(), 0.0f);
  field->DeactivateInputField();
  Step();
  EXPECT_EQ(stick->Horizontal(), -1.0f);
  // A stick on an inactive object is not steered, and is again once it comes back.
  stick->gameObject().SetActive(false);
  Step();
  EXPECT_EQ(stick->Horizontal(), 0.0f);
  stick->gameObject().SetActive(true);
  Step();
  EXPECT_EQ(stick->Horizontal(), -1.0f);
  stick->keyboardFallback = false;
  stick->Release();
  Step();
  EXPECT_EQ(stick->Horizontal(), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Input field

TEST_F(UiTest, InputFieldTakesTypingWhileFocused) {
  InputField* field = UiFactory::CreateInputField("enterYourName", root(), {300, 60}, {0, 200}, {0.5f, 0.5f}, "PLAYER");
  std::vector<std::string> changes, ends;
  // As the menu does: every change is stored and shown upper-cased (ASCII letters).
  field->onValueChanged.AddListener([&](const std::string& v) {
    changes.push_back(v);
    std::string upper = v;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    field->SetText(upper);
  });
  field->onEndEdit.AddListener([&](const std::string& v) { ends.push_back(v); });
  Step();
  EXPECT_TRUE(field->placeholder->enabled());

  input().TypeText("x");
  Step();
  EXPECT_EQ(field->text(), "") << "not focused yet";

  const Vector2 at{640, 560};
  Click(at);
  ASSERT_TRUE(field->isFocused());
  EXPECT_EQ(EventSystem::currentSelectedGameObject(), &field->gameObject());
  input().TypeText("ab");
  Step();
  EXPECT_EQ(field->text(), "AB");
  EXPECT_EQ(changes, (std::vector<std::string>{"a", "A", "Ab", "AB"}));
  EXPECT_EQ(field->textComponent->text, "AB");
  EXPECT_FALSE(field->placeholder->enabled());

  input().TypeText("\xc3\xa9");  // one two-byte character
  Step();
  EXPECT_EQ(field->text(), "AB\xc3\xa9");
  input().PressKey(Key::Backspace);
  Step();
  input().ReleaseKey(Key::Backspace);
  Step();
  EXPECT_EQ(field->text(), "AB") << "Backspace removes a whole character";

  field->characterLimit = 3;
  input().TypeText("xyz");
  Step();
  EXPECT_EQ(field->text(), "ABX");

  input().PressKey(Key::Return);
  Step();
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends, (std::vector<std::string>{"ABX"}));
  input().ReleaseKey(Key::Return);
  input().TypeText("q");
  Step();
  EXPECT_EQ(field->text(), "ABX");

  // A press elsewhere ends the edit too.
  Click(at);
  EXPECT_TRUE(field->isFocused());
  Click({20, 20});
  EXPECT_FALSE(field->isFocused());
  EXPECT_EQ(ends.size(), 2u);

  field->SetInteractable(false);
  Click(at);
  EXPECT_FALSE(field->isFocused());

  const std::size_t told = changes.size();
  field->SetTextWithoutNotify("");
  EXPECT_TRUE(field->placeholder->enabled());
  EXPECT_EQ(changes.size(), told) << "setting the text quietly tells no listener";
}

// ---------------------------------------------------------------------------------------------
// Draw list

std::vector<std::string> Names(const std::vector<UiDrawItem>& items) {
  std::vector<std::string> out;
  for (auto& i : items) out.push_back(i.objectName);
  return out;
}

const UiDrawItem* Item(const std::vector<UiDrawItem>& items, const std::string& name) {
  for (auto& i : items)
    if (i.objectName == name) return &i;
  return nullptr;
}

TEST_F(UiTest, DrawListFollowsCanvasOrderHierarchyAndMasks) {
  Canvas* front = UiFactory::CreateCanvas("Front", {1280, 720}, 5);
  UiFactory::CreateImage("FrontImage", &front->transform(), {10, 10});
  Image* panel = UiFactory::CreateImage("Panel", root(), {600, 400});
  Image* bar = UiFactory::CreateImage("Bar", &panel->transform(), {200, 20}, {0, 150}, {0.5f, 0.5f}, "HealthBar");
  bar->type = Image::Type::Filled;
  bar->SetFillAmount(0.25f);
  UiFactory::CreateText("Label", &panel->transform(), {200, 40}, "LEVEL 1");
  Button* btn = UiFactory::CreateButton("Btn", root(), {100, 50}, {0, -250});
  btn->SetInteractable(false);
  UiFactory::CreateImage("Hidden", root(), {10, 10})->gameObject().SetActive(false);
  Image* window = UiFactory::CreateImage("Window", root(), {100, 100}, {-500, 0});  // x 90..190
  window->gameObject().AddComponent<Mask>()->showMaskGraphic = false;
  UiFactory::CreateImage("In", &window->transform(), {50, 200});
  UiFactory::CreateImage("Out", &window->transform(), {50, 50}, {300, 0});
  Canvas* under = UiFactory::CreateCanvas("Under", {1280, 720}, -1);
  UiFactory::CreateImage("UnderImage", &under->transform(), {10, 10});

  auto items = BuildUiDrawList(scene());
  EXPECT_EQ(Names(items), (std::vector<std::string>{"UnderImage", "Panel", "Bar", "Label", "Btn", "In", "FrontImage"}));

  const UiDrawItem* b = Item(items, "Bar");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->kind, UiDrawItem::Kind::Image);
  EXPECT_EQ(b->sprite, "HealthBar");
  EXPECT_EQ(b->fillAmount, 0.25f);
  ExpectRect(b->rect, {540, 500, 200, 20}, "bar");
  EXPECT_EQ(Item(items, "Panel")->fillAmount, 1.0f) << "only filled images fill";

  const UiDrawItem* label = Item(items, "Label");
  EXPECT_EQ(label->kind, UiDrawItem::Kind::Text);
  EXPECT_EQ(label->text, "LEVEL 1");
  EXPECT_EQ(label->fontSize, 24.0f);

  EXPECT_EQ(Item(items, "Btn")->color, btn->colors.disabledColor) << "white image tinted by the disabled state";

  const UiDrawItem* in = Item(items, "In");
  EXPECT_TRUE(in->clipped);
  ExpectRect(in->clip, {90, 310, 100, 100}, "mask");
  EXPECT_FALSE(Item(items, "Panel")->clipped);

  input().SetScreenSize(2560, 1440);
  items = BuildUiDrawList(scene());
  EXPECT_EQ(Item(items, "Label")->fontSize, 48.0f);
  ExpectRect(Item(items, "Bar")->rect, {1080, 1000, 400, 40}, "bar at twice the size");

  // Fill amounts stay in [0, 1].
  const float fills[][2] = {{-0.5f, 0.0f}, {1.7f, 1.0f}, {NAN, 0.0f}, {0.6f, 0.6f}};
  for (auto& f : fills) {
    bar->SetFillAmount(f[0]);
    EXPECT_EQ(bar->fillAmount(), f[1]) << f[0];
  }
}

TEST_F(UiTest, MarkersSitOverTheirObjectOrWaitAtTheScreenEdge) {
  GameObject* enemy = Create("Enemy");
  auto* marker = enemy->AddComponent<ScreenMarker>();
  marker->worldOffset = {0, 0, 0};
  marker->size = {40, 40};
  // One world unit is 100 pixels from the screen's centre; the camera looks along +z from z = -5.
  const WorldToScreen project = [](Vector3 w) { return Vector3{640 + 100 * w.x, 360 + 100 * w.y, w.z + 5}; };

  EXPECT_TRUE(BuildUiDrawList(scene()).empty()) << "no projection, no markers";

  struct Case {
    Vector3 at;
    bool offscreen;
    Vector2 centre;
    float rotation;
  };
  const Case cases[] = {
      {{1, 1, 0}, false, {740, 460}, 0},
      {{20, 0, 0}, true, {1248, 360}, 0},   // far right: held at the right edge, pointing right
      {{0, -20, 0}, true, {640, 32}, -90},  // far below
      {{1, 0, -10}, true, {32, 360}, 180},  // behind the camera, to the right: mirrored to the left
  };
  for (const Case& c : cases) {
    enemy->transform().SetPosition(c.at);
    auto items = BuildUiDrawList(scene(), project);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].kind, UiDrawItem::Kind::Marker);
    EXPECT_EQ(items[0].offscreen, c.offscreen) << c.at.x;
    EXPECT_NEAR(items[0].rect.center().x, c.centre.x, 1e-2f) << c.at.x;
    EXPECT_NEAR(items[0].rect.center().y, c.centre.y, 1e-2f) << c.at.x;
    EXPECT_NEAR(items[0].rotation, c.rotation, 1e-3f) << c.at.x;
  }

  // A marker that only points at what is out of view: gone on screen, kept at the edge.
  marker->showOnScreen = false;
  enemy->transform().SetPosition({1, 1, 0});
  EXPECT_TRUE(BuildUiDrawList(scene(), project).empty()) << "on screen";
  enemy->transform().SetPosition({20, 0, 0});
  ASSERT_EQ(BuildUiDrawList(scene(), project).size(), 1u) << "off screen";
  marker->showOnScreen = true;

  marker->clampToScreen = false;
  EXPECT_TRUE(BuildUiDrawList(scene(), project).empty());
  marker->SetEnabled(false);
  enemy->transform().SetPosition({0, 0, 0});
  EXPECT_TRUE(BuildUiDrawList(scene(), project).empty()) << "a disabled marker (a knocked-out fighter's) is gone";
}

TEST_F(UiTest, WorldLabelsStandOverTheirObjectSizedByDistanceFarOnesFirst) {
  // A pinhole camera on the z axis at z = -5: 500 pixels of focal length.
  const WorldToScreen project = [](Vector3 w) {
    const float depth = w.z + 5;
    return Vector3{640 + 500 * w.x / depth, 360 + 500 * w.y / depth, depth};
  };
  auto label = [&](std::string name, Vector3 at, std::string text) {
    GameObject* g = Create(std::move(name));
    g->transform().SetPosition(at);
    auto* t = g->AddComponent<Text>();
    t->text = std::move(text);
    t->fontSize = 0.2f;  // world units
    t->outlineColor = Color::Black();
    return t;
  };
  Text* near = label("Near", {0, 0, 0}, "PLAYER");  // 5 units away: 0.2 units are 20 pixels
  label("Far", {2, 0, 5}, "ALTON");                 // 10 units away: 10 pixels, held at the minimum
  label("Behind", {0, 0, -8}, "GONE");
  label("Empty", {1, 0, 0}, "");
  UiFactory::CreateText("CanvasText", root(), {100, 40}, "ON THE CANVAS");

  auto items = BuildUiDrawList(scene(), project);
  EXPECT_EQ(Names(items), (std::vector<std::string>{"Far", "Near", "CanvasText"}))
      << "behind the camera and empty texts are left out; the canvas comes last";
  const UiDrawItem* n = Item(items, "Near");
  EXPECT_EQ(n->kind, UiDrawItem::Kind::Text);
  EXPECT_NEAR(n->fontSize, 20.0f, 0.01f);
  EXPECT_NEAR(n->rect.center().x, 640.0f, 0.01f);
  EXPECT_NEAR(n->rect.center().y, 360.0f, 0.01f);
  EXPECT_EQ(n->outlineColor, Color::Black());
  EXPECT_EQ(Item(items, "Far")->fontSize, kWorldLabelMinPixels);
  EXPECT_TRUE(BuildUiDrawList(scene()).size() == 1u) << "without a projection only the canvas draws";

  // Two labels at one spot: the nearer moves up clear of the farther.
  label("Twin", {0, 0, 0.01f}, "PLAYER");
  items = BuildUiDrawList(scene(), project);
  const UiDrawItem* twin = Item(items, "Twin");
  n = Item(items, "Near");
  EXPECT_GT(std::fabs(twin->rect.center().y - n->rect.center().y), n->fontSize)
      << "the names do not print over each other";

  near->gameObject().SetActive(false);
  items = BuildUiDrawList(scene(), project);
  EXPECT_EQ(Item(items, "Near"), nullptr);
}

TEST_F(UiTest, TheKeptListIsReusedInPlaceAndMatchesAFreshOne) {
  Image* a = UiFactory::CreateImage("A", root(), {10, 10}, {}, {0.5f, 0.5f}, "Coin");
  UiFactory::CreateText("B", root(), {100, 40}, "A TEXT LONGER THAN SIXTEEN");
  std::vector<UiDrawItem> kept;
  BuildUiDrawList(scene(), {}, kept);
  ASSERT_EQ(kept.size(), 2u);
  const UiDrawItem* first = kept.data();
  a->gameObject().SetActive(false);
  BuildUiDrawList(scene(), {}, kept);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].objectName, "B");
  EXPECT_TRUE(kept[0].sprite.empty()) << "a reused item keeps nothing of what it held before";
  EXPECT_EQ(kept[0].text, "A TEXT LONGER THAN SIXTEEN");
  a->gameObject().SetActive(true);
  BuildUiDrawList(scene(), {}, kept);
  EXPECT_EQ(kept.data(), first) << "the same storage";
  EXPECT_EQ(Names(kept), Names(BuildUiDrawList(scene())));
  EXPECT_EQ(kept[0].sprite, "Coin");
}

}  // namespace
}  // namespace rb
