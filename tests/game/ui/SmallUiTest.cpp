// The typewriter label and the camera-facing sign that shows itself for a while.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/ui/LoadingTextChanger.h"
#include "game/ui/UiLookAtCam.h"
#include "platform/Camera.h"
#include "platform/Ui.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// Steps small scenes frame by frame and checks what a typing label and a camera-facing sign show.
// The label test records each change of text, then checks that a typer without texts changes
// nothing. The sign tests share a fixture that puts a tagged main camera at z -10. Each pass of
// their loops adds its own component and destroys it at the end, so one case cannot act on the
// next.
TEST(LoadingTextChangerTest, TypesEachTextAndClearsInTheStepOfThePreviousLastCharacter) {
  test::SceneFixture f;
  GameObject* g = f.Create("Loading");
  Text* label = g->AddComponent<Text>();
  label->text = "authored";
  auto* typer = g->AddComponent<LoadingTextChanger>();
  typer->t = label;
  typer->texts = {"AB", "", "C"};
  typer->wait = 0.1f;

  std::vector<std::string> shown;
  for (int i = 0; i < 60; ++i) {
    f.Step();
    // Only changes are recorded, so the cleared label and the empty second text fold into the one
    // "" between "A" and "C".
    if (shown.empty() || shown.back() != label->text) shown.push_back(label->text);
  }
  // "AB" is never drawn: the next text clears the label in the step that completes it.
  EXPECT_EQ(shown, (std::vector<std::string>{"", "A", "", "C"}));

  GameObject* untouched = f.Create("Untouched");
  Text* other = untouched->AddComponent<Text>();
  other->text = "authored";
  untouched->AddComponent<LoadingTextChanger>()->t = other;
  f.Step(3);
  EXPECT_EQ(other->text, "authored") << "no texts leave the label as authored";
}

class UiLookAtCamTest : public ::testing::Test {
 protected:
  UiLookAtCamTest() {
    GameObject* cam = f.Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    cam->transform().SetPosition({0, 0, -10});
    sign = f.Create("Sign");
  }
  test::SceneFixture f;
  GameObject* sign = nullptr;
};

TEST_F(UiLookAtCamTest, FacesTheCameraOrTheWayItLooks) {
  // The camera lies on the sign's negative z side, so facing it gives -1, while sharing its view
  // direction gives +1.
  for (const auto& [reverse, z] : {std::pair{false, -1.0f}, std::pair{true, 1.0f}}) {
    auto* look = sign->AddComponent<UiLookAtCam>();
    look->reverse = reverse;
    f.Step();
    EXPECT_NEAR(sign->transform().forward().z, z, 1e-4f) << "reverse " << reverse;
    f.scene().Destroy(look);
    f.Step();
  }
}

TEST_F(UiLookAtCamTest, ShowForShortTimeShowsAfterASecondAndHidesWhenAsked) {
  for (const bool disableAfterTime : {true, false}) {
    SCOPED_TRACE(disableAfterTime);
    sign->SetActive(false);
    auto* look = sign->AddComponent<UiLookAtCam>();
    look->DisableAfterTime = disableAfterTime;
    look->ShowForShortTime(2.0f);
    f.StepSeconds(0.9f);
    EXPECT_FALSE(sign->activeSelf());
    f.StepSeconds(0.2f);
    EXPECT_TRUE(sign->activeSelf());
    f.StepSeconds(1.0f);
    // Showing it again by other means restarts the hide timer from then.
    sign->SetActive(false);
    sign->SetActive(true);
    // Shown again at about 2.1 s, the sign must survive the check at 3.6 s. The first timer would
    // have hidden it at 3 s (1 s wait plus 2 s), the restarted one does so at about 4.1 s.
    f.StepSeconds(1.5f);
    EXPECT_TRUE(sign->activeSelf());
    f.StepSeconds(0.7f);
    EXPECT_EQ(sign->activeSelf(), !disableAfterTime);
    f.scene().Destroy(look);
    f.Step();
  }
}

}  // namespace
}  // namespace rb
