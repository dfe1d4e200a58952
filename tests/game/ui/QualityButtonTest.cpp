// The settings drawer's quality switch: a press turns the quality and keeps the choice; the
// label shows what is drawn, and a stored choice is what a run without a window shows.
#include "game/ui/QualityButton.h"

#include <gtest/gtest.h>

#include "platform/Store.h"
#include "platform/Ui.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

class QualityButtonTest : public ::testing::Test, public test::SceneFixture {
 protected:
  void SetUp() override {
    Store::Install(&store);
    saved = {RenderSettings::quality, RenderSettings::drawing};
  }
  void TearDown() override {
    RenderSettings::quality = saved.first;
    RenderSettings::drawing = saved.second;
    Store::Install(nullptr);
  }
  Button* Make() {
    Canvas* canvas = UiFactory::CreateCanvas("Canvas");
    Button* b = UiFactory::CreateButton("qualityBtn", &canvas->transform(), {100, 60}, {}, {0.5f, 0.5f}, "?");
    b->gameObject().AddComponent<QualityButton>();
    Step();
    return b;
  }
  std::string Label(Button* b) { return b->gameObject().GetComponentInChildren<Text>()->text; }

  test::MemoryStore store;
  std::pair<RenderQuality, bool> saved;
};

TEST_F(QualityButtonTest, APressTurnsTheQualityAndKeepsTheChoice) {
  RenderSettings::drawing = true;  // a window's renderer chose fast for a software rasterizer
  RenderSettings::quality = RenderQuality::Fast;
  Button* b = Make();
  EXPECT_EQ(Label(b), "FAST");
  EXPECT_FALSE(store.Has(RenderSettings::kStoreKey)) << "nothing is kept until the player chooses";

  b->Press();
  EXPECT_EQ(RenderSettings::quality, RenderQuality::Fine);
  EXPECT_EQ(store.GetInt(RenderSettings::kStoreKey, -1), static_cast<int>(RenderQuality::Fine));
  EXPECT_EQ(Label(b), "FINE");

  b->Press();
  EXPECT_EQ(RenderSettings::quality, RenderQuality::Fast);
  EXPECT_EQ(store.GetInt(RenderSettings::kStoreKey, -1), static_cast<int>(RenderQuality::Fast));
  EXPECT_EQ(Label(b), "FAST");
}

TEST_F(QualityButtonTest, WithoutAWindowTheStoredChoiceShows) {
  RenderSettings::drawing = false;
  RenderSettings::quality = RenderQuality::Fine;
  store.SetInt(RenderSettings::kStoreKey, static_cast<int>(RenderQuality::Fast));
  EXPECT_EQ(Label(Make()), "FAST");
}

}  // namespace
}  // namespace rb
