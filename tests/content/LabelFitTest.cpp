// Every label of the shipped UI fits its box at the window sizes players use: the text as the
// renderer lays it out (the shipped font, wrapped at spaces) is no wider and no taller than the
// label's rectangle, and the rectangle is on screen. Each screen is shown in turn, with its texts
// at their longest (the notices, the advice, the hints of every device).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/AssetPaths.h"
#include "content/UiLayout.h"
#include "engine/desktop/DesktopFrontEnd.h"
#include "engine/desktop/GlyphAtlas.h"
#include "engine/desktop/UiBatch.h"
#include "engine/ui/InputState.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameType.h"
#include "game/shop/UpgradeHandler.h"
#include "game/ui/InputHint.h"
#include "game/ui/ScreenNotice.h"
#include "game/ui/UiHandler.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"
#include "support/ShippedUi.h"

namespace rb {
namespace {

using Shape = test::ScreenShape;

class LabelFit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!atlas.Open(DesktopFrontEnd::DefaultFonts(AssetPaths::Find()))) GTEST_SKIP() << "no font installed";
  }

  // The texts drawn now that do not fit their boxes, one line each.
  std::vector<std::string> Misfits(Scene& scene, const Shape& s) {
    std::vector<std::string> out;
    const Rect screen(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
    std::vector<UiBatch::Line> lines;
    for (const UiDrawItem& item : BuildUiDrawList(scene)) {
      if (item.kind != UiDrawItem::Kind::Text || item.text.empty() || item.color.a <= 0.0f) continue;
      const int pixels = GlyphAtlas::PixelSize(item.fontSize);
      batch.LayoutLines(item.text, pixels, std::max(item.rect.width, 1.0f), lines);
      float wide = 0.0f;
      for (const UiBatch::Line& l : lines) wide = std::max(wide, l.width);
      const float tall = atlas.MetricsFor(pixels).lineHeight * static_cast<float>(lines.size());
      // Half a pixel for rounding; a line may stand a pixel or two into the box's padding.
      const bool fits = wide <= item.rect.width + 0.5f && tall <= item.rect.height + 2.0f;
      const bool onScreen = item.rect.xMin() >= screen.xMin() - 0.5f && item.rect.xMax() <= screen.xMax() + 0.5f &&
                            item.rect.yMin() >= screen.yMin() - 0.5f && item.rect.yMax() <= screen.yMax() + 0.5f;
      if (!fits || !onScreen)
        out.push_back(item.objectName + " \"" + item.text + "\": " + std::to_string(static_cast<int>(wide)) + "x" +
                      std::to_string(static_cast<int>(tall)) + " in " +
                      std::to_string(static_cast<int>(item.rect.width)) + "x" +
                      std::to_string(static_cast<int>(item.rect.height)) + (onScreen ? "" : " off screen"));
    }
    return out;
  }

  GlyphAtlas atlas;
  UiBatch batch{atlas};
};

TEST_F(LabelFit, EveryLabelFitsItsBoxAtEveryWindowSize) {
  for (const Shape s : {Shape{1280, 720}, Shape{800, 600}, Shape{2560, 1440}}) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    test::ShippedUi built(s);
    test::SceneFixture& f = built.f;
    UiHandler* ui = built.handler;
    const auto check = [&](const std::string& what) {
      f.Step();
      for (const std::string& misfit : Misfits(f.scene(), s)) ADD_FAILURE() << size << " " << what << ": " << misfit;
    };
    ui->transScreen.targetPanel->SetActive(true);
    check("transition");
    ui->transScreen.targetPanel->SetActive(false);

    // Each mode's menu, the drawer open and the upgrade tutorial up; then its fight's controls,
    // with the hint of every device.
    ui->mainUiPanel.targetPanel->SetActive(true);
    ui->mainUiPanel.settingAnim->transform().Find("Drawer")->gameObject().SetActive(true);
    ui->mainUiPanel.upgradetut->SetActive(true);
    // As the level set-up starts the tutorial: the panel's animation moves the hint while it runs.
    ui->mainUiPanel.upgradeP->Play("UpgradeTutorial");
    ui->mainUiPanel.lvlnumber->text = "LEVEL 100";
    for (GameType mode : {GameType::ragdoll, GameType::angle, GameType::ninja}) {
      const std::string name = std::to_string(static_cast<int>(mode));
      ui->SetMainMenu(mode, true);
      check("menu of mode " + name);
      ui->SetMainMenu(mode, false);
      for (InputDevice device : {InputDevice::pointer, InputDevice::keys, InputDevice::gamepad}) {
        if (Text* hint = ui->general.joystickTut ? ui->general.joystickTut->GetComponent<Text>() : nullptr)
          hint->text = InputHint::For(device, mode).text;
        check("fight of mode " + name + ", device " + std::to_string(static_cast<int>(device)));
      }
    }
    for (const char* piece : {"poseTut", "poseRender"})
      if (Transform* t = ui->transform().Find(piece)) t->gameObject().SetActive(true);
    ui->general.startKavroFight->gameObject().SetActive(true);
    check("pose fight");
    ui->mainUiPanel.targetPanel->SetActive(false);

    // The notices at their longest, the pages where an installed game keeps them.
    for (const std::string& text :
         {std::string("NOT ENOUGH COINS: 1200 NEEDED OR 2 VIDEOS"),
          std::string(UiHandler::kNoBrowser) + "\nfile:///usr/share/ragbrawl/assets/privacy.html",
          std::string(UiHandler::kNoStoreBrowser) + "\nfile:///usr/share/ragbrawl/assets/store.html"}) {
      ui->notice->Show(text);
      check("notice");
    }
    ui->notice->panel->SetActive(false);

    for (const char* hint : {UiHandler::kUpgradeHint, UiHandler::kPoseHint, UiHandler::kNinjaHint}) {
      ui->losePopup.hint->text = hint;
      ui->losePopup.targetPanel->SetActive(true);
      check("lose screen");
      ui->losePopup.targetPanel->SetActive(false);
    }
    for (GameObject* screen :
         {ui->pause.targetPopup.get(), ui->rateUsPanel.targetPopup.get(), ui->watchAdsPanel.targetPopup.get(),
          ui->winPopup.targetPanel.get(), ui->general.policyPopup.get(), ui->skinAndStore.targetPopup.get(),
          ui->noAdsPopup.targetPopup.get(), ui->general.adNotAvailablePanel.get(),
          ui->angleFightWeaponSelector.targetPopup.get(), ui->quitPopup.targetPopup.get(),
          ui->upgradesPopup.targetPopup.get()}) {
      screen->SetActive(true);
      // The reasons under dimmed buttons, shown only while they are.
      for (Transform* t : screen->GetComponentsInChildren<Transform>(true))
        if (t->gameObject().name == "Reason") t->gameObject().SetActive(true);
      check(screen->name);
      screen->SetActive(false);
    }
  }
}

// The upgrade tutorial bobs above the upgrade buttons: all through its animation its words and
// arrow stay on screen and clear of every level and price label.
TEST(UpgradeTutorial, StandsClearOfThePricesWhileItBobs) {
  for (const Shape s : {Shape{1280, 720}, Shape{800, 600}, Shape{2560, 1440}}) {
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    test::ShippedUi built(s);
    test::SceneFixture& f = built.f;
    UiHandler* ui = built.handler;
    ui->transScreen.targetPanel->SetActive(false);
    ui->mainUiPanel.targetPanel->SetActive(true);
    ui->SetMainMenu(GameType::ragdoll, true);
    ui->mainUiPanel.upgradetut->SetActive(true);
    ui->mainUiPanel.upgradeP->Play("UpgradeTutorial");
    std::vector<RectTransform*> labels;
    for (UpgradeItemInfo* info : ui->mainUiPanel.upgradeP->gameObject().GetComponentsInChildren<UpgradeItemInfo>())
      for (Text* t : {info->upgradeII.levelTxt.get(), info->upgradeII.priceTxt.get()})
        labels.push_back(t->GetComponent<RectTransform>());
    ASSERT_EQ(labels.size(), 6u);
    const Rect screen(0, 0, static_cast<float>(s.width), static_cast<float>(s.height));
    for (int sample = 0; sample < 8; ++sample) {
      f.StepSeconds(0.13f);
      for (Transform* part : ui->mainUiPanel.upgradetut->GetComponentsInChildren<Transform>()) {
        if (!part->gameObject().GetComponent<Graphic>()) continue;
        const Rect r = part->gameObject().GetComponent<RectTransform>()->screenRect();
        const std::string what = size + " " + part->gameObject().name + " at sample " + std::to_string(sample);
        EXPECT_TRUE(r.xMin() >= screen.xMin() && r.xMax() <= screen.xMax() && r.yMin() >= screen.yMin() &&
                    r.yMax() <= screen.yMax())
            << what;
        for (RectTransform* label : labels)
          EXPECT_TRUE(Rect::Intersect(r, label->screenRect()).empty())
              << what << " covers " << label->gameObject().name;
      }
    }
  }
}

}  // namespace
}  // namespace rb
