// The mode button of the settings drawer: each tap moves to the next fight mode, stores it for
// the next launch and rebuilds the level in it.
#include <gtest/gtest.h>

#include "game/core/SharedPref.h"
#include "game/ui/GameTypeChoice.h"
#include "tests/game/core/GameManagerFixture.h"
#include "tests/game/ui/UiFixture.h"

namespace rb {
namespace {

using GameTypeChoiceTest = test::UiFixture;

TEST_F(GameTypeChoiceTest, EachTapMovesToTheNextModeStoresItAndRebuildsTheLevel) {
  test::ManualReview review;
  StoreReview::Install(&review);
  store.SetInt(SharedPref::Level, 3);  // a level that asks for the review when built after a fight
  store.SetString(SharedPref::PolicyPopupApear, "true");
  Build(true, false);  // the real start-up: the UI wires its buttons, the first level is built
  manager->gameType = GameType::ragdoll;
  StepSeconds(2.2f);
  Click("setting");
  StepSeconds(0.4f);
  Text* label = handler->mainUiPanel.settingAnim->transform()
                    .FindDeep("modeBtn")
                    ->Find("Text")
                    ->gameObject()
                    .GetComponent<Text>();
  EXPECT_EQ(label->text, "FISTS");

  struct Step {
    GameType mode;
    const char* label;
  };
  const Step steps[] = {
      {GameType::angle, "POSE"}, {GameType::ninja, "NINJA"}, {GameType::all, "MIXED"}, {GameType::ragdoll, "FISTS"}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.label);
    const std::size_t starts = analytics.events.size();
    Click("modeBtn");
    EXPECT_EQ(store.GetInt(SharedPref::GameTypeChoice, -1), static_cast<int>(s.mode));
    EXPECT_EQ(manager->gameType, s.mode);
    EXPECT_EQ(label->text, s.label);
    ASSERT_GT(analytics.events.size(), starts);
    EXPECT_EQ(analytics.events[starts].name, "level_start") << "the level is built again in the new mode";
  }
  EXPECT_EQ(GameTypeChoice::Stored(), GameType::ragdoll);
  StepSeconds(0.5f);
  EXPECT_TRUE(review.requests.empty()) << "a mode switch is no finished fight: no review";
  StoreReview::Install(nullptr);
  store.SetInt(SharedPref::GameTypeChoice, 9);
  EXPECT_EQ(GameTypeChoice::Stored(), std::nullopt) << "a stored value that is no mode is no choice";
}

}  // namespace
}  // namespace rb
