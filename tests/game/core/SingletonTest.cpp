// The scene-singleton lookup, the persistent singleton's first-one-wins rule, and the easing of
// the time scale with the physics step that follows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/core/PersistentSingleton.h"
#include "game/core/Singleton.h"
#include "game/core/TimeScaleHandler.h"
#include "support/ClassWide.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

struct Manager : Singleton<Manager> {
  int id = 0;
};
struct Keeper : PersistentSingleton<Keeper> {};

// Collects the error lines logged while it lives.
struct ErrorLog {
  ErrorLog() {
    Log::SetSink([this](bool isError, bool, std::string_view line) {
      if (isError) lines.emplace_back(line);
    });
  }
  ~ErrorLog() { Log::SetSink({}); }
  std::vector<std::string> lines;
};

TEST(Singleton, TheFirstOfTwoWinsAndTheDuplicateIsLoggedOnceNamingTheType) {
  test::SceneFixture f;
  ErrorLog log;
  Manager* first = f.Create("A")->AddComponent<Manager>();
  f.Create("B")->AddComponent<Manager>();
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_EQ(Manager::Instance(), first);
  EXPECT_EQ(log.lines, std::vector<std::string>{"There is more than one Manager in the scene."});
}

TEST(Singleton, ADestroyedInstanceIsReplacedByTheNextActiveOneThenByAHiddenPersistentOne) {
  test::SceneFixture f;
  ErrorLog log;
  Manager* first = f.Create("A")->AddComponent<Manager>();
  GameObject* off = f.Create("Inactive");
  off->AddComponent<Manager>();
  off->SetActive(false);  // never found
  Manager* second = f.Create("B")->AddComponent<Manager>();
  second->id = 2;
  ASSERT_EQ(Manager::Instance(), first);
  log.lines.clear();

  f.scene().Destroy(&first->gameObject());
  f.Step();
  EXPECT_EQ(Manager::Instance(), second);
  EXPECT_TRUE(log.lines.empty());

  f.scene().Destroy(&second->gameObject());
  f.Step();
  Manager* made = Manager::Instance();
  ASSERT_NE(made, nullptr);
  EXPECT_NE(&made->gameObject(), off);
  EXPECT_EQ(made->id, 0);  // created empty
  EXPECT_EQ(made->gameObject().name, "Manager");
  EXPECT_TRUE(made->gameObject().hidden);
  EXPECT_TRUE(made->gameObject().dontDestroyOnLoad);
  EXPECT_EQ(Manager::Instance(), made);
  EXPECT_TRUE(log.lines.empty());
}

TEST(PersistentSingleton, TheFirstCreatedWinsSurvivesSceneLoadsAndLaterOnesRemoveTheirObject) {
  test::SceneFixture f;
  Keeper* first = f.Create("First")->AddComponent<Keeper>();
  GameObject* later = f.Create("Later");
  later->AddComponent<Keeper>();
  f.Step();
  EXPECT_EQ(Keeper::Instance(), first);
  EXPECT_TRUE(first->gameObject().dontDestroyOnLoad);
  EXPECT_EQ(GameObject::Find("Later"), nullptr);
  f.scene().Destroy(&first->gameObject());
  f.Step();
  EXPECT_EQ(Keeper::Instance(), nullptr);  // never refilled by a lookup
}

class TimeScale : public ::testing::Test {
 protected:
  TimeScale() {
    test::ResetClassWide();
    Time::Reset();
    f.Create("TimeScaleHandler")->AddComponent<TimeScaleHandler>();
  }
  ~TimeScale() override {
    test::ResetClassWide();
    Time::Reset();
  }
  test::SceneFixture f;
};

TEST_F(TimeScale, ChangesNothingUntilATargetAndSpeedAreSet) {
  f.Step(10);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.02f);
}

// Speed 99 covers 0.9 of time scale in one frame of at least 1/110 s; faster frames take two.
TEST_F(TimeScale, EasesTowardTheTargetInRealTimeWithoutOvershootingAtEveryFrameRate) {
  const struct {
    float frameSeconds;
    float afterOne;  // the time scale after the first frame
  } cases[] = {{1.0f / 60.0f, 1.0f}, {1.0f / 90.0f, 1.0f}, {1.0f / 144.0f, 0.1f + 99.0f / 144.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frameSeconds);
    Time::timeScale = 0.1f;
    TimeScaleHandler::SetTimeScale(1.0f, 99.0f);
    f.Step(1, c.frameSeconds);
    EXPECT_NEAR(Time::timeScale, c.afterOne, 1e-5f);
    f.Step(1, c.frameSeconds);
    EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  }
  // The knock-out's slow return: 0.1 to 1 at speed 1 takes 0.9 s of real time.
  Time::timeScale = 0.1f;
  TimeScaleHandler::SetTimeScale(1.0f, 1.0f);
  f.Step(27);  // 0.45 s
  EXPECT_NEAR(Time::timeScale, 0.55f, 1e-3f);
  f.Step(28);  // 0.9 s and a frame: there, and no further
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
}

TEST_F(TimeScale, ThePhysicsStepFollowsTheTimeScale) {
  for (const auto& [scale, step] : {std::pair{0.1f, 0.002f}, std::pair{1.0f, 0.02f}, std::pair{0.0f, 0.0f}}) {
    TimeScaleHandler::SetTimeScale(scale, 99.0f);
    f.Step(2);
    EXPECT_FLOAT_EQ(Time::timeScale, scale);
    EXPECT_NEAR(Time::fixedDeltaTime, step, 1e-7f);
  }
}

TEST_F(TimeScale, WhilePausedTheScaleStaysFrozenAndEasesToTheLatestTargetAfter) {
  TimeScaleHandler::canNotSet = true;
  Time::timeScale = 0.0f;  // the pause popup's direct write
  Time::fixedDeltaTime = 0.0f;
  TimeScaleHandler::SetTimeScale(0.1f, 99.0f);
  f.Step(5);
  TimeScaleHandler::SetTimeScale(1.0f, 2.0f);
  f.Step(5);
  EXPECT_FLOAT_EQ(Time::timeScale, 0.0f);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime, 0.0f);
  TimeScaleHandler::canNotSet = false;
  f.Step(6);  // 0.1 s at speed 2
  EXPECT_NEAR(Time::timeScale, 0.2f, 1e-4f);
  f.Step(60);
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
}

}  // namespace
}  // namespace rb
