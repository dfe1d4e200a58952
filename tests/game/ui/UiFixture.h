// The game's real UI (UiLayout) in a scene with the UI's frame, a 1280x720 screen, a store in
// memory and recording analytics and link services; buttons are clicked through the input path
// by name, as the autoplay bot does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/UiLayout.h"
#include "engine/ui/UiDriver.h"
#include "engine/ui/UiSystem.h"
#include "game/core/GameManager.h"
#include "game/core/TimeScaleHandler.h"
#include "game/ragdoll/CharacterExtension.h"
#include "game/ui/CoinMultiplier.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/UiHandler.h"
#include "platform/Analytics.h"
#include "platform/Review.h"
#include "support/ClassWide.h"
#include "support/MemoryStore.h"
#include "support/RecordingAnalytics.h"
#include "support/SceneFixture.h"

namespace rb::test {

class RecordingOpener final : public UrlOpener {
 public:
  bool OpenURL(std::string_view url) override {
    urls.emplace_back(url);
    return true;
  }
  std::vector<std::string> urls;
};

class UiFixture : public ::testing::Test, public SceneFixture {
 protected:
  UiFixture() {
    Store::Install(&store);
    Analytics::Install(&analytics);
    UrlOpener::Install(&opener);
    ResetStatics();
    ui.Attach(loop);
    ui.input().SetScreenSize(1280, 720);
  }
  ~UiFixture() override {
    ResetStatics();
    UrlOpener::Install(nullptr);
    Analytics::Install(nullptr);
    Store::Install(nullptr);
  }
  static void ResetStatics() { ResetClassWide(); }

  // The layout, with a game manager whose own start-up is switched off when `testing`.
  UiHandler* Build(bool withGameManager = false, bool testing = true) {
    if (withGameManager) {
      manager = Create("GameManager")->AddComponent<GameManager>();
      manager->testing = testing;
    }
    handler = UiLayout::Build(scene());
    return handler;
  }

  // A tap on the button of that name, and the frames it takes to land.
  void Click(std::string_view name) {
    ASSERT_EQ(driver.ClickButton(name), UiDriver::Result::Queued) << name;
    Step(2);
  }
  bool Shown(const Ref<GameObject>& g) const { return g && g->activeInHierarchy(); }

  MemoryStore store;
  RecordingAnalytics analytics;
  RecordingOpener opener;
  UiSystem ui;
  UiDriver driver{ui.input()};
  UiHandler* handler = nullptr;
  GameManager* manager = nullptr;
};

}  // namespace rb::test
