// A game manager in a small authored world: a roster of bare fighters (a PlayerController or
// EnemyAI on the root, a camera target child), arenas with spawn points under one parent, a
// fence, hurdles and gun pick-ups, with the store, analytics and store review replaced by
// recording doubles. The manager's own start-up is switched off (`testing`), so each test
// builds its levels by calling SetLevel.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "game/core/GameManager.h"
#include "game/core/TimeScaleHandler.h"
#include "game/ragdoll/CharacterExtension.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/PlayerController.h"
#include "game/ui/UiHandler.h"
#include "platform/Analytics.h"
#include "platform/Review.h"
#include "support/ClassWide.h"
#include "support/MemoryStore.h"
#include "support/RecordingAnalytics.h"
#include "support/SceneFixture.h"

namespace rb::test {

// Review operations complete only when a test says so.
class ManualReview final : public StoreReview {
 public:
  // The manager and the test share each request, so a test completes one by setting its fields and
  // stepping a frame.
  std::shared_ptr<ReviewRequest> RequestReviewFlow() override {
    requests.push_back(std::make_shared<ReviewRequest>());
    return requests.back();
  }
  std::shared_ptr<ReviewLaunch> LaunchReviewFlow(const ReviewInfo& info) override {
    launchedTokens.push_back(info.token);
    launches.push_back(std::make_shared<ReviewLaunch>());
    return launches.back();
  }
  std::vector<std::shared_ptr<ReviewRequest>> requests;
  std::vector<std::shared_ptr<ReviewLaunch>> launches;
  std::vector<std::string> launchedTokens;
};

// Base for tests of the manager: by the time a test body runs, the world exists but no level has
// been built. The doubles go in before any component is created, and class-wide state is reset
// first because statics outlive a test.
class GameManagerFixture : public ::testing::Test {
 protected:
  static constexpr int kFighters = 4;
  static constexpr int kArenas = 3;
  static constexpr int kHurdles = 3;
  static constexpr int kGunsPerSide = 3;

  GameManagerFixture() {
    Store::Install(&store);
    Analytics::Install(&analytics);
    StoreReview::Install(&review);
    ResetClassWide();

    gm = fixture.Create("GameManager")->AddComponent<GameManager>();
    // Set before the first frame is stepped; a test of start-up clears it again before stepping.
    gm->testing = true;
    ui = fixture.Create("Canvas")->AddComponent<UiHandler>();
    gm->general.targetGroup = fixture.Create("TargetGroup")->AddComponent<CameraTargetGroup>();
    gm->general.ragDollCam = fixture.Create("RagdollCam");
    gm->general.ninjaCam = fixture.Create("NinjaCam");
    gm->general.poseTut = fixture.Create("PoseTut");
    gm->general.fence = fixture.Create("Fence");
    for (int i = 0; i < kHurdles; ++i) gm->general.hurdles.push_back(fixture.Create("Hurdle" + std::to_string(i)));

    for (int i = 0; i < kFighters; ++i) {
      // Entries hold templates, not live fighters; SetLevel makes the copies that livePlayer and
      // liveEnemy return.
      CharacterData entry;
      entry.playerDataRagdoll.playerController = Fighter<PlayerController>("Player" + std::to_string(i));
      entry.enemyDataRagdoll.enemyAI = Fighter<EnemyAI>("Enemy" + std::to_string(i));
      gm->characterData.push_back(entry);
    }

    environments = fixture.Create("Environments");
    // Starts switched off, so an arena appears only if the level build also switches on its
    // parent.
    environments->SetActive(false);
    for (int i = 0; i < kArenas; ++i) {
      GameObject* root = fixture.Create("Arena" + std::to_string(i), &environments->transform());
      GameObject* p = fixture.Create("PlayerPos", &root->transform());
      GameObject* e = fixture.Create("EnemyPos", &root->transform());
      // Arenas lie 10 apart in z, so spawn points differ: arena 2 has its player at (-4, 0, 20)
      // and its enemy at (4, 0, 20).
      p->transform().SetPosition({-4.0f, 0.0f, 10.0f * static_cast<float>(i)});
      e->transform().SetPosition({4.0f, 0.0f, 10.0f * static_cast<float>(i)});
      // A half turn, so that a fighter left at its default rotation fails the rotation check.
      e->transform().SetEulerAngles({0, 180, 0});
      gm->environmentData.push_back({root, &p->transform(), &e->transform()});
    }

    GameObject* guns = fixture.Create("Guns");
    gm->general.guns = guns;
    for (int i = 0; i < kGunsPerSide; ++i) {
      const GunType type = static_cast<GunType>(i + 1);
      gm->playerGuns.push_back({type, fixture.Create("PlayerGun" + std::to_string(i), &guns->transform())});
      gm->opponentGuns.push_back({type, fixture.Create("OpponentGun" + std::to_string(i), &guns->transform())});
    }
  }

  // The doubles are destroyed before the scene, which is declared first; clearing the installed
  // pointers keeps scene teardown from reaching them.
  ~GameManagerFixture() override {
    GameManager::startGame = false;
    StoreReview::Install(nullptr);
    Analytics::Install(nullptr);
    Store::Install(nullptr);
  }

  // A bare fighter: the component on the root and a camera target child.
  template <class T>
  static Template Fighter(std::string name) {
    return Template(std::move(name), [](GameObject& root) {
      T* fighter = root.AddComponent<T>();
      fighter->isPlayer = std::is_same_v<T, PlayerController>;
      // Base value to which the stored PlayerHealth is added: 100 and 25 give 125.
      fighter->myHealthInfo.myHealth = 100.0f;
      GameObject* cam = root.scene().CreateObject("TargetCam", &root.transform());
      fighter->targetCam = &cam->transform();
      root.scene().CreateObject("Body", &root.transform());
    });
  }

  // Null until a level with ragdoll fighters has been built.
  PlayerController* livePlayer() const {
    return gm->currentLevelData.currentPlayers.playerDataRagdoll.playerController.get();
  }
  EnemyAI* liveEnemy() const { return gm->currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI.get(); }
  // Counts each gun's own switch, whatever the state of the shared parent, so a gun left on under
  // a hidden parent is still noticed.
  int ActiveCount(const std::vector<CharacterGuns>& guns) const {
    int n = 0;
    for (auto& g : guns) n += g.mygun->activeSelf();
    return n;
  }
  int ActiveHurdles() const {
    int n = 0;
    for (auto& h : gm->general.hurdles) n += h->activeSelf();
    return n;
  }
  // Covers the whole test, since the recorded events are not cleared between levels.
  int CountEvents(std::string_view name) const {
    int n = 0;
    for (auto& e : analytics.events) n += e.name == name;
    return n;
  }

  SceneFixture fixture;
  MemoryStore store;
  RecordingAnalytics analytics;
  ManualReview review;
  GameManager* gm = nullptr;
  UiHandler* ui = nullptr;
  GameObject* environments = nullptr;
};

}  // namespace rb::test
