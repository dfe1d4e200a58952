/*
 * Runs the reminder component against the real notification service, with a temporary database and
 * a clock that the tests move by hand. A launch clears what earlier runs left and registers the
 * channel; a pause then schedules a series of reminders counted from that moment. The tests read
 * the result back from the service by id and compare it with the component's text tables and with
 * device.now. Launch() has to come before a pause, as it does in the game.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "engine/services/Database.h"
#include "engine/services/LocalNotificationService.h"
#include "game/services/CustomNotificationsAndroid.h"
#include "platform/Device.h"
#include "platform/Notifications.h"
#include "support/SceneFixture.h"
#include "support/TestDevice.h"

namespace rb {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::system_clock;
using Status = NotificationStatus;

// Which row each id carries after a pause, its delay and whether it has icons.
struct Expected {
  int id;
  // Index into the component's title and text tables, whose first column is the one sent.
  int row;
  std::chrono::hours delay;
  bool icons;
};
// Rows 2 and 3 are never sent: the series jumps from row 1 to row 4, and from id 1004 on the row
// is the id less 1000. After the first 12 hours the reminders are a day apart, so 1005 comes at 3
// * 24 = 72 hours. The fixed hours hold as long as no clock change falls within these ten days;
// the clock change has its own test below.
const Expected kSeries[] = {
    {1002, 0, 12h, false},  {1003, 1, 24h, true},   {1004, 4, 48h, true},   {1005, 5, 72h, true},
    {1006, 6, 96h, true},   {1007, 7, 120h, true},  {1008, 8, 144h, true},  {1009, 9, 168h, true},
    {1010, 10, 192h, true}, {1011, 11, 216h, true}, {1012, 12, 240h, true},
};

// The real notification service on a temporary save file, a test clock and a scene.
class CustomNotificationsAndroidTest : public ::testing::Test {
 protected:
  CustomNotificationsAndroidTest() {
    Device::Install(&device);
    Notifications::Install(&service);
  }
  ~CustomNotificationsAndroidTest() override {
    Device::Install(nullptr);
    Notifications::Install(nullptr);
  }
  // A component created and started, as at a launch.
  CustomNotificationsAndroid* Launch() {
    auto* c = fixture.Create("Notifications")->AddComponent<CustomNotificationsAndroid>();
    // One frame lets the component's start-up work run, so callers get it with the old reminders
    // cleared and the channel registered.
    fixture.Step();
    return c;
  }
  std::map<int, Clock::time_point> FireTimes() const {
    std::map<int, Clock::time_point> out;
    for (auto& n : service.All()) out[n.id] = n.notification.fireTime;
    return out;
  }

  // The order matters: the database file lies in dir, and the service is built from db and device.
  // Destruction runs backwards, so the scene goes first and the folder last.
  test::TempDir dir;
  test::LogCapture log;
  test::TestDevice device;
  Database db{dir.path() / "store.db"};
  LocalNotificationService service{db, device};
  test::SceneFixture fixture;
};

TEST_F(CustomNotificationsAndroidTest, LaunchClearsEverythingAndRegistersTheChannel) {
  NotificationChannel old;
  old.id = "old";
  service.RegisterChannel(old);
  // One reminder an hour past its time and one an hour ahead, so that clearing only the shown or
  // only the pending ones would leave something behind. Both use ids of the real series.
  service.SendNotificationWithExplicitID(Notification{"shown", "", "", "", device.now - 1h}, "old", 1002);
  service.SendNotificationWithExplicitID(Notification{"pending", "", "", "", device.now + 1h}, "old", 1003);
  Launch();

  EXPECT_TRUE(service.All().empty());
  // Stays default-constructed if the loop finds no match, and the id check then fails.
  NotificationChannel channel;
  for (auto& c : service.Channels())
    if (c.id == "channel_id_getback") channel = c;
  EXPECT_EQ(channel.id, "channel_id_getback");
  EXPECT_EQ(channel.name, "Default Channel GetBack");
  EXPECT_EQ(channel.description, "Get Back Notification");
  EXPECT_EQ(channel.importance, 3);
  EXPECT_FALSE(channel.canBypassDnd || channel.canShowBadge || channel.enableLights || channel.enableVibration);
  EXPECT_TRUE(channel.vibrationPattern.empty());
  EXPECT_EQ(channel.lockScreenVisibility, 0);
}

TEST_F(CustomNotificationsAndroidTest, APauseSchedulesTheSeriesFromNow) {
  CustomNotificationsAndroid* c = Launch();
  c->OnApplicationPause(true);

  auto all = service.All();
  // The loop below looks up known ids only, so this count is what catches an extra reminder.
  ASSERT_EQ(all.size(), std::size(kSeries));
  for (const Expected& e : kSeries) {
    SCOPED_TRACE(e.id);
    auto n = service.Find(e.id);
    ASSERT_TRUE(n.has_value());
    EXPECT_EQ(n->channel, "channel_id_getback");
    EXPECT_EQ(n->notification.title, c->notificationTitles[e.row][0]);
    EXPECT_EQ(n->notification.text, c->notificationTexts[e.row][0]);
    EXPECT_EQ(n->notification.fireTime, device.now + e.delay);
    EXPECT_EQ(n->notification.smallIcon, e.icons ? "icon_1" : "");
    EXPECT_EQ(n->notification.largeIcon, e.icons ? "icon_0" : "");
    EXPECT_EQ(service.CheckScheduledNotificationStatus(e.id), Status::Scheduled);
  }
  // The loop compares with the component's own tables and would pass with any wording; these two
  // lines pin the actual text of row 4.
  EXPECT_EQ(service.Find(1004)->notification.title, "Believe or Not…");
  EXPECT_EQ(service.Find(1004)->notification.text, "You can be the next fighting champion🏆");
}

TEST_F(CustomNotificationsAndroidTest, TheTablesHoldTheTextsExactlyInBothColumns) {
  CustomNotificationsAndroid* c = Launch();
  // Covers every row, including the two that the series does not send.
  for (int row = 0; row < CustomNotificationsAndroid::kReminderCount; ++row) {
    EXPECT_FALSE(c->notificationTitles[row][0].empty()) << row;
    EXPECT_EQ(c->notificationTitles[row][0], c->notificationTitles[row][1]) << row;
    EXPECT_EQ(c->notificationTexts[row][0], c->notificationTexts[row][1]) << row;
  }
  // The runs of 19 and 17 spaces are spelled out as counts because they could not be told apart by
  // eye in a literal.
  const std::string undecided = "Yes" + std::string(19, ' ') + "No" + std::string(17, ' ') + "Not sure";
  EXPECT_EQ(c->notificationTitles[0][0], "Where are you super fighter\U0001F94A??");
  EXPECT_EQ(c->notificationTitles[2][0], "\u201CWill You fight today?\u201D \U0001F914 ");
  EXPECT_EQ(c->notificationTexts[2][0], undecided);
  EXPECT_EQ(c->notificationTexts[3][0], "I\u2019m waiting for you\u2665\uFE0F");
  EXPECT_EQ(c->notificationTitles[6][0], "Will you miss today's fight \u2694\uFE0F??");
  EXPECT_EQ(c->notificationTexts[6][0], undecided);
  EXPECT_EQ(c->notificationTitles[12][0], "Do you have some time??");
  EXPECT_EQ(c->notificationTexts[12][0], "Tap to learn some new ninja moves!");
}

TEST_F(CustomNotificationsAndroidTest, LaterPausesMovePendingRemindersAndLeaveDeliveredOnes) {
  CustomNotificationsAndroid* c = Launch();
  c->OnApplicationPause(true);
  auto first = FireTimes();

  device.now += 1h;
  c->OnApplicationPause(false);  // resuming cancels nothing
  EXPECT_EQ(FireTimes(), first);
  // Pausing again replaces the pending reminders under their ids: 1002, due 12 hours after the
  // first pause, is now due 13 hours after it.
  c->OnApplicationPause(true);
  for (auto& [id, at] : FireTimes()) EXPECT_EQ(at, first[id] + 1h) << id;

  // The clock now stands exactly at the time of 1002, which already counts as delivered. The next
  // one, 1003, is still 12 hours away.
  device.now += 12h;  // 1002 (12 h after the last pause) has been shown
  ASSERT_EQ(service.CheckScheduledNotificationStatus(1002), Status::Delivered);
  auto before = FireTimes();
  c->OnApplicationPause(true);
  auto after = FireTimes();
  EXPECT_EQ(after[1002], before[1002]);
  for (const Expected& e : kSeries) {
    if (e.id == 1002) continue;
    EXPECT_EQ(after[e.id], device.now + e.delay) << e.id;
  }

  // The next launch clears the delivered one too, and the pause after it schedules all again.
  Launch()->OnApplicationPause(true);
  // at() throws if the id is missing, where [] would quietly insert an empty time.
  EXPECT_EQ(FireTimes().at(1002), device.now + 12h);
}

TEST_F(CustomNotificationsAndroidTest, DaysAheadKeepTheTimeOfDayAcrossAClockChange) {
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv. The pointer itself is
  // later tested only for null, to tell an unset variable from an empty one.
  std::string savedTz = saved ? saved : "";
  // Central European time, summer time from the last Sunday of March at 02:00.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  // Noon on the Saturday before the change. The clocks skip an hour that night, so noon on Sunday
  // is 23 real hours away, while the 12-hour reminder falls at midnight, two hours before the
  // change.
  device.now = LocalDateTime{2026, 3, 28, 12, 0, 0}.ToTimePoint();
  Launch()->OnApplicationPause(true);
  auto day = service.Find(1003)->notification.fireTime;
  auto twelveHours = service.Find(1002)->notification.fireTime;
  // Converted while the test's time zone is still set; after the restore below, the same instants
  // could read as other local times.
  LocalDateTime dayLocal = LocalDateTime::FromTimePoint(day);
  LocalDateTime twelveLocal = LocalDateTime::FromTimePoint(twelveHours);

  if (saved) {
    setenv("TZ", savedTz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
  EXPECT_EQ(dayLocal, (LocalDateTime{2026, 3, 29, 12, 0, 0}));
  EXPECT_EQ(day - device.now, 23h);
  EXPECT_EQ(twelveLocal, (LocalDateTime{2026, 3, 29, 0, 0, 0}));
}

TEST_F(CustomNotificationsAndroidTest, WithoutANotificationServiceNothingBreaks) {
  // Undoes the fixture's install before the launch, so both the launch and the pause run without a
  // service.
  Notifications::Install(nullptr);
  CustomNotificationsAndroid* c = Launch();
  c->OnApplicationPause(true);
  // Exactly one error over launch and pause together, not one for each reminder.
  EXPECT_EQ(log.CountErrors("there is no notification service"), 1);
  EXPECT_TRUE(service.All().empty());
}

}  // namespace
}  // namespace rb
