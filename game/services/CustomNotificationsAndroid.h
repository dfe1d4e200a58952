// Come-back reminders. At launch it clears every reminder, shown or pending, and registers the
// reminder channel; each time the app goes to the background it schedules thirteen reminders
// from 12 hours to 10 days ahead, so they always count from the player's last visit. The
// notification service delivers them while the game is closed; resuming changes nothing.
//
// Reminders 2, 3 and 4 share the id 1004, so each replaces the one before: after a pause the
// id 1004 carries row 4. An id that already reads delivered is left alone until the next launch.
#pragma once

#include <array>
#include <chrono>
#include <string>
#include <string_view>

#include "platform/Engine.h"
#include "platform/Notifications.h"

namespace rb {

class CustomNotificationsAndroid : public Component {
 public:
  static constexpr int kReminderCount = 13;
  static constexpr std::string_view kChannelId = "channel_id_getback";

  // One reminder of the series: its id, how far ahead of the pause it fires, its icons.
  struct Reminder {
    int id;
    std::chrono::hours delay;
    std::string_view smallIcon;
    std::string_view largeIcon;
  };
  static const std::array<Reminder, kReminderCount> kReminders;

  // Row by reminder, column by random pick; filled at creation.
  std::array<std::array<std::string, 2>, kReminderCount> notificationTitles;
  std::array<std::array<std::string, 2>, kReminderCount> notificationTexts;

  // The channel every reminder is sent on.
  static NotificationChannel ReminderChannel();

  void Awake() override;
  void Start() override;
  void OnApplicationPause(bool pause) override;

  // Schedules `notification` under `id`, replacing a reminder of that id still pending; an id
  // already delivered (or whose status cannot be read) keeps what it has.
  void SetNotifNew(int id, const Notification& notification, std::string_view chanel);

 private:
  void ScheduleReminders();
};

}  // namespace rb
