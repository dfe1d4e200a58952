/*
 * Exercises local notifications kept in a save file, moving time by hand instead of waiting. The
 * tests send notifications stamped relative to device.now, move that clock, then ask the service
 * for a status or poll it. Reopening the database and service on the same file separates what was
 * stored from what only lived in memory. A status needs no polling, because it follows from the
 * fire time and the clock; Poll is what logs a notification that has come due.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/services/Database.h"
#include "engine/services/LocalNotificationService.h"
#include "support/SceneFixture.h"
#include "support/TestDevice.h"

namespace rb {
namespace {

using namespace std::chrono_literals;
using Status = NotificationStatus;

Notification Reminder(std::string title, std::chrono::system_clock::time_point at) {
  return Notification{std::move(title), "text of " + title, "icon_1", "icon_0", at};
}

// The service on a save file that can be reopened, with a clock the test moves.
class LocalNotificationServiceTest : public ::testing::Test {
 protected:
  // The channel is registered here and not in Open(), so after a later Open() it can only have
  // come from the save file.
  LocalNotificationServiceTest() {
    Open();
    service->RegisterChannel(channel);
  }
  // The service is built on *db, so it has to go first, and the old database is gone before
  // another one opens the same path.
  void Open() {
    service.reset();
    db.reset();
    db = std::make_unique<Database>(dir.path() / "store.db");
    service = std::make_unique<LocalNotificationService>(*db, device);
  }
  // Counts from the clock at the moment of the call, so the same offset gives a later time once
  // device.now has moved. A negative offset gives a time already past.
  std::chrono::system_clock::time_point In(std::chrono::system_clock::duration d) const { return device.now + d; }

  // Members are destroyed in reverse order, so the folder outlives the database file in it, and
  // the device outlives the service that uses it.
  test::TempDir dir;
  test::LogCapture log;
  test::TestDevice device;
  // Filled by position: 3 is the importance, the one true flag is enableVibration, and the last 1
  // is lockScreenVisibility. The reopen test reads these back, so a change here must be matched
  // there.
  NotificationChannel channel{"channel_id_getback",
                              "Default Channel GetBack",
                              "Get Back Notification",
                              3,
                              false,
                              false,
                              false,
                              true,
                              {0, 250, 100},
                              1};
  std::unique_ptr<Database> db;
  std::unique_ptr<LocalNotificationService> service;
};

TEST_F(LocalNotificationServiceTest, StatusFollowsTheDeviceClock) {
  EXPECT_EQ(service->CheckScheduledNotificationStatus(1002), Status::NotFound);
  service->SendNotificationWithExplicitID(Reminder("a", In(12h)), channel.id, 1002);
  EXPECT_EQ(service->CheckScheduledNotificationStatus(1002), Status::Scheduled);

  // One millisecond short of 12h is still scheduled, and the next step lands exactly on the fire
  // time and counts as delivered, so the boundary belongs to the delivered side.
  device.now += 12h - 1ms;
  EXPECT_EQ(service->CheckScheduledNotificationStatus(1002), Status::Scheduled);
  device.now += 1ms;
  EXPECT_EQ(service->CheckScheduledNotificationStatus(1002), Status::Delivered);
  device.now += 48h;
  EXPECT_EQ(service->CheckScheduledNotificationStatus(1002), Status::Delivered);
}

TEST_F(LocalNotificationServiceTest, NotificationsAndChannelsSurviveAReopen) {
  // The odd 123ms would be lost if times were stored in whole seconds, and the comparison after
  // the reopen is exact.
  auto at = In(26h + 123ms);
  Notification sent{"Believe or Not…", "You can be the next fighting champion🏆", "", "", at};
  service->SendNotificationWithExplicitID(sent, channel.id, 1004);
  // Sent and cancelled before the reopen, so it would come back if the cancellation had not
  // reached the file.
  service->SendNotificationWithExplicitID(Reminder("gone", In(1h)), channel.id, 1005);
  service->CancelNotification(1005);
  Open();

  auto found = service->Find(1004);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->channel, channel.id);
  EXPECT_EQ(found->notification.title, sent.title);
  EXPECT_EQ(found->notification.text, sent.text);
  EXPECT_EQ(found->notification.smallIcon, "");
  EXPECT_EQ(found->notification.fireTime, at);
  EXPECT_EQ(service->CheckScheduledNotificationStatus(1005), Status::NotFound);
  EXPECT_EQ(service->All().size(), 1u);

  auto channels = service->Channels();
  ASSERT_EQ(channels.size(), 1u);
  EXPECT_EQ(channels[0].name, channel.name);
  EXPECT_EQ(channels[0].description, channel.description);
  EXPECT_EQ(channels[0].importance, 3);
  EXPECT_TRUE(channels[0].enableVibration);
  EXPECT_FALSE(channels[0].canShowBadge);
  EXPECT_EQ(channels[0].vibrationPattern, channel.vibrationPattern);
  EXPECT_EQ(channels[0].lockScreenVisibility, 1);

  // What came due while the game was closed reads as delivered at the next launch.
  device.now = at;
  Open();
  EXPECT_EQ(service->CheckScheduledNotificationStatus(1004), Status::Delivered);
}

TEST_F(LocalNotificationServiceTest, CancellingRemovesOnlyWhatWasAsked) {
  service->SendNotificationWithExplicitID(Reminder("shown", In(1h)), channel.id, 1);
  service->SendNotificationWithExplicitID(Reminder("pending", In(3h)), channel.id, 2);
  service->SendNotificationWithExplicitID(Reminder("later", In(5h)), channel.id, 3);
  // At +2h, id 1 (+1h) is already delivered while 2 (+3h) and 3 (+5h) are still pending.
  device.now += 2h;

  // Drops the delivered record itself, so id 1 turns from Delivered to NotFound.
  service->CancelAllDisplayedNotifications();
  EXPECT_EQ(service->CheckScheduledNotificationStatus(1), Status::NotFound);
  EXPECT_EQ(service->CheckScheduledNotificationStatus(2), Status::Scheduled);

  service->CancelNotification(3);
  EXPECT_EQ(service->CheckScheduledNotificationStatus(3), Status::NotFound);
  EXPECT_EQ(service->CheckScheduledNotificationStatus(2), Status::Scheduled);

  // In() uses the moved clock, so this one is an hour overdue when sent. It is accepted and counts
  // as delivered, which is why the next call must leave it alone.
  service->SendNotificationWithExplicitID(Reminder("shown too", In(-1h)), channel.id, 4);
  service->CancelAllScheduledNotifications();
  EXPECT_EQ(service->CheckScheduledNotificationStatus(2), Status::NotFound);
  EXPECT_EQ(service->CheckScheduledNotificationStatus(4), Status::Delivered);

  Open();  // the cancellations reached the file
  ASSERT_EQ(service->All().size(), 1u);
  EXPECT_EQ(service->All()[0].id, 4);
}

TEST_F(LocalNotificationServiceTest, SendingReplacesTheIdAndNeedsARegisteredChannel) {
  service->SendNotificationWithExplicitID(Reminder("first", In(1h)), channel.id, 7);
  // A second send under the same id overwrites the first, leaving one entry with the newer title.
  service->SendNotificationWithExplicitID(Reminder("second", In(2h)), channel.id, 7);
  ASSERT_EQ(service->All().size(), 1u);
  EXPECT_EQ(service->Find(7)->notification.title, "second");

  // An unregistered channel stores nothing and logs one error.
  service->SendNotificationWithExplicitID(Reminder("nowhere", In(1h)), "no_such_channel", 8);
  EXPECT_EQ(service->CheckScheduledNotificationStatus(8), Status::NotFound);
  EXPECT_EQ(log.CountErrors("\"no_such_channel\" is not registered"), 1);
}

TEST_F(LocalNotificationServiceTest, PollAnnouncesEachNotificationOnceWhenItComesDue) {
  service->SendNotificationWithExplicitID(Reminder("soon", In(1h)), channel.id, 1);
  service->Poll();
  EXPECT_FALSE(log.HasInfo("Notification 1 shown"));
  device.now += 1h;
  service->Poll();
  service->Poll();
  // Needs a count, since two polls ran after the notification came due and only the first may log
  // it.
  EXPECT_EQ(
      std::count_if(log.infos.begin(), log.infos.end(),
                    [](const std::string& l) { return l.find("Notification 1 shown: soon") != std::string::npos; }),
      1);
}

}  // namespace
}  // namespace rb
