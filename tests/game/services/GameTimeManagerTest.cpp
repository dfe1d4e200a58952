/*
 * Checks how the manager takes its clock from the device and how it decides, by calendar day,
 * whether a free unlock is allowed today. The inputs are two stored date texts and a count; the
 * outputs are a stored "true" or "false", the count as it stands afterwards, and a log line that
 * tells which branch ran. The manager keeps its instance and clock flags in static members, so
 * they are reset before each test, and creating a manager sets them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/core/SharedPref.h"
#include "game/services/GameTimeManager.h"
#include "platform/Device.h"
#include "platform/Store.h"
#include "support/ClassWide.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"
#include "support/TestDevice.h"

namespace rb {
namespace {

using test::MemoryStore;
using test::TestDevice;

// The three lines name the branch taken and are compared whole, so they must match the manager's
// spelling letter for letter.
constexpr const char* kSameDayAsNextReward = "Here when the day was same as next reward day";
constexpr const char* kNotClaimDay = "Here when the day is not the same day as reward recieve day";
constexpr const char* kClaimDay = "Here when the day is same as reward recieve day";

// Today is 2026-03-14 12:00 on the test device.
class GameTimeManagerTest : public ::testing::Test {
 protected:
  GameTimeManagerTest() {
    Store::Install(&store);
    Device::Install(&device);
    // The static flags and instance outlive a test; without this, one that leaves isTimeOk false
    // would affect the next.
    test::ResetClassWide();
  }
  ~GameTimeManagerTest() override {
    Store::Install(nullptr);
    Device::Install(nullptr);
  }
  // A manager created the way authoring data would: fields set before it wakes.
  GameTimeManager* Create(bool testing = false) {
    GameObject* go = fixture.Create("GameTimeManager");
    go->SetActive(false);
    auto* manager = go->AddComponent<GameTimeManager>();
    manager->testing = testing;
    go->SetActive(true);
    return manager;
  }

  MemoryStore store;
  TestDevice device;
  test::LogCapture log;
  test::SceneFixture fixture;
};

TEST_F(GameTimeManagerTest, TheClockIsUsableAtCreationWhateverTheNetwork) {
  struct Case {
    bool reachable, testing;
  };
  for (Case c : {Case{true, false}, Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(::testing::Message() << "reachable " << c.reachable << ", testing " << c.testing);
    // Without a reset in each round, the flags and the instance left by the previous manager could
    // satisfy the checks below.
    test::ResetClassWide();
    device.reachable = c.reachable;
    GameTimeManager* manager = Create(c.testing);

    EXPECT_EQ(GameTimeManager::instance.get(), manager);
    EXPECT_TRUE(GameTimeManager::isTimeOk);
    EXPECT_FALSE(GameTimeManager::isCheckingTime);
    EXPECT_EQ(manager->isInternetAwailable, c.reachable);
    EXPECT_EQ(manager->systemtime, device.LocalNow());
    // A default LocalDateTime means that no server time was received.
    EXPECT_EQ(manager->servertime, LocalDateTime{});
    fixture.Step(2);  // the server-time step ends without undoing anything
    EXPECT_TRUE(GameTimeManager::isTimeOk);
    EXPECT_FALSE(GameTimeManager::isCheckingTime);
  }
}

TEST_F(GameTimeManagerTest, TheDecisionGoesByCalendarDay) {
  struct Case {
    const char* name;
    // Absent and empty are separate cases: nothing leaves the key out, while "" stores an empty
    // text.
    std::optional<std::string> nextReward, claim;  // nothing: key absent
    std::optional<int> count;
    const char* expected;
    int countAfter;
    const char* line;  // null: no line
  };
  // The next reward day is looked at first and allows the unlock whatever the count, even 4. On
  // the claim day the count decides: 0 or 1 gives "true", 2 or more gives "false" with no line.
  // When neither date is today the answer is "true" and the count returns to 0. Whole dates are
  // compared, so 14 February does not match 14 March.
  const Case cases[] = {
      {"fresh install", std::nullopt, std::nullopt, std::nullopt, "true", 0, kNotClaimDay},
      {"new day resets the count", "2026-03-13 09:00:00", "2026-03-13 09:00:00", 5, "true", 0, kNotClaimDay},
      {"next reward today, late in the day", "2026-03-14 23:59:59", std::nullopt, 4, "true", 4, kSameDayAsNextReward},
      {"next reward day wins over the claim day", "2026-03-14 00:00:00", "2026-03-14 01:00:00", 2, "true", 2,
       kSameDayAsNextReward},
      {"claim day, none taken", std::nullopt, "2026-03-14 06:30:00", std::nullopt, "true", 0, kClaimDay},
      {"claim day, one taken", "2026-03-15", "2026-03-14", 1, "true", 1, kClaimDay},
      {"claim day, two taken", "2026-03-15", "2026-03-14 18:00", 2, "false", 2, nullptr},
      {"claim day, three taken", "", "2026-03-14", 3, "false", 3, nullptr},
      {"same day of another month", "2026-02-14", "2025-03-14", 3, "true", 0, kNotClaimDay},
      {"unreadable texts are the earliest date", "someday", "14 March", 3, "true", 0, kNotClaimDay},
  };
  GameTimeManager* manager = Create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.values.clear();
    // Also drops whatever was logged while the manager was created, since the list is compared as
    // a whole.
    log.errors.clear();
    if (c.nextReward) store.SetString(SharedPref::DateForNextReward, *c.nextReward);
    if (c.claim) store.SetString(SharedPref::DateForClaimReward, *c.claim);
    if (c.count) store.SetInt(SharedPref::SameDayUnlockCount, *c.count);

    manager->CalculateDayForReward();
    // The fallback "unset" keeps a missing answer apart from a stored "false".
    EXPECT_EQ(store.GetString(SharedPref::CanUnlockForFree, "unset"), c.expected);
    EXPECT_EQ(store.GetInt(SharedPref::SameDayUnlockCount, 0), c.countAfter);
    if (c.line) {
      EXPECT_EQ(log.errors, std::vector<std::string>{c.line});
    } else {
      EXPECT_TRUE(log.errors.empty());
    }
  }
}

TEST_F(GameTimeManagerTest, DatesAreParsedButNothingIsDecidedBeforeTheClockIsUsable) {
  GameTimeManager* manager = Create();
  // Must follow Create(), which sets the flag to true.
  GameTimeManager::isTimeOk = false;
  store.SetString(SharedPref::DateForNextReward, "2026-03-20 08:15:00");
  store.SetString(SharedPref::DateForClaimReward, "not a date");
  store.SetInt(SharedPref::SameDayUnlockCount, 3);

  manager->CalculateDayForReward();
  EXPECT_EQ(manager->nextRewardDay, (LocalDateTime{2026, 3, 20, 8, 15, 0}));
  // A text that cannot be read gives the default date, not an error.
  EXPECT_EQ(manager->rewardReciveDay, LocalDateTime{});
  EXPECT_FALSE(store.Has(SharedPref::CanUnlockForFree));
  // Neither date is today, so a decision would have set the count to 0; the 3 shows that none was
  // made.
  EXPECT_EQ(store.GetInt(SharedPref::SameDayUnlockCount, 0), 3);
}

}  // namespace
}  // namespace rb
