/*
 * Schedules a series of local notifications whenever the app is paused, each at a wall-clock
 * offset from that moment. Three tables run in parallel by row: the titles, the texts, and the ids
 * with their delays and icons, so one index picks a whole reminder. Awake copies the texts into
 * per-instance arrays, Start clears the service and registers the channel, and a pause then builds
 * each notification and hands it to SetNotifNew, which decides by the id's status whether to send
 * it. Awake has to run before the first pause, or the titles and texts would be empty.
 */
#include "game/services/CustomNotificationsAndroid.h"

#include "platform/Device.h"

namespace rb {

namespace {

using namespace std::chrono_literals;

// The reminder texts, one per row; both columns of a row carry the same text.
constexpr std::array<std::string_view, CustomNotificationsAndroid::kReminderCount> kTitles = {
    "Where are you super fighter🥊??",
    "New weapons have been unlocked!",
    "“Will You fight today?” 🤔 ",
    "My super fighting hero✨",
    "Believe or Not…",
    "OMG! New opponent is quite strong💪🏻",
    "Will you miss today's fight ⚔️??",
    "Never give up 😟😟",
    "You have been away for 24 hours",
    "Feeling bored??",
    "Hi, super fighter!",
    "Did you check new skin?",
    "Do you have some time??",
};
// Row k here belongs to row k of kTitles and kReminders, so a row has to move in all three
// together. A row left out at the end would still compile and give an empty text.
constexpr std::array<std::string_view, CustomNotificationsAndroid::kReminderCount> kTexts = {
    "The audience is looking for you!",
    "Tap to open…",
    "Yes                   No                 Not sure",
    "I’m waiting for you♥️",
    "You can be the next fighting champion🏆",
    "Fight and tell him who is the boss here>>",
    "Yes                   No                 Not sure",
    "You still can fight & defeat the enemy…",
    "Tap to continue your fights 🥊",
    "Let’s fight and have great fun!!",
    "Let’s have some epic battles in the arena>>",
    "Everyone is saying, it’s awesome👌",
    "Tap to learn some new ninja moves!",
};

// The local date-time `delay` after `from`, counted on the wall clock as the player reads it,
// so a reminder a day ahead fires at the same time of day across a daylight-saving change.
std::chrono::system_clock::time_point AddLocal(const LocalDateTime& from, std::chrono::hours delay) {
  using namespace std::chrono;
  // The local fields are put on a plain day count purely for the arithmetic; ToTimePoint alone
  // turns the result into a real instant. For example, 31 January 20:30 plus 12 hours gives 1
  // February 08:30, with the month end handled by the calendar types.
  sys_seconds wall = sys_days{year{from.year} / from.month / from.day} + hours{from.hour} + minutes{from.minute} +
                     seconds{from.second};
  wall += delay;
  sys_days day = floor<days>(wall);
  year_month_day ymd{day};
  hh_mm_ss<seconds> time{wall - day};
  LocalDateTime at{static_cast<int>(ymd.year()),
                   static_cast<int>(static_cast<unsigned>(ymd.month())),
                   static_cast<int>(static_cast<unsigned>(ymd.day())),
                   static_cast<int>(time.hours().count()),
                   static_cast<int>(time.minutes().count()),
                   static_cast<int>(time.seconds().count())};
  return at.ToTimePoint();
}

}  // namespace

const std::array<CustomNotificationsAndroid::Reminder, CustomNotificationsAndroid::kReminderCount>
    CustomNotificationsAndroid::kReminders = {{
        {1002, 12h, "", ""},
        {1003, 24h, "icon_1", "icon_0"},
        {1004, 48h, "icon_1", "icon_0"},
        {1004, 48h, "icon_1", "icon_0"},
        {1004, 48h, "icon_1", "icon_0"},
        {1005, 72h, "icon_1", "icon_0"},
        {1006, 96h, "icon_1", "icon_0"},
        {1007, 120h, "icon_1", "icon_0"},
        {1008, 144h, "icon_1", "icon_0"},
        {1009, 168h, "icon_1", "icon_0"},
        {1010, 192h, "icon_1", "icon_0"},
        {1011, 216h, "icon_1", "icon_0"},
        {1012, 240h, "icon_1", "icon_0"},
    }};

NotificationChannel CustomNotificationsAndroid::ReminderChannel() {
  NotificationChannel channel;
  // The id has to equal the one ScheduleReminders passes with each notification, so both take it
  // from kChannelId.
  channel.id = std::string(kChannelId);
  channel.name = "Default Channel GetBack";
  channel.description = "Get Back Notification";
  channel.importance = 3;
  return channel;
}

void CustomNotificationsAndroid::Awake() {
  for (int row = 0; row < kReminderCount; ++row) {
    notificationTitles[row].fill(std::string(kTitles[row]));
    notificationTexts[row].fill(std::string(kTexts[row]));
  }
}

void CustomNotificationsAndroid::Start() {
  Notifications* service = Notifications::TryGet();
  // Without a service no channel is registered either; a later pause then sends nothing, because
  // SetNotifNew looks the service up again and returns.
  if (!service) {
    Log::Error("Reminders are off: there is no notification service.");
    return;
  }
  service->CancelAllDisplayedNotifications();
  service->CancelAllScheduledNotifications();
  service->RegisterChannel(ReminderChannel());
}

void CustomNotificationsAndroid::OnApplicationPause(bool pause) {
  if (pause) ScheduleReminders();
}

void CustomNotificationsAndroid::ScheduleReminders() {
  std::array<int, kReminderCount> picks{};
  // The pick indexes a row of two columns, so it has to stay 0 or 1.
  for (int& pick : picks) pick = Random::Range(0, 1);

  const Device* device = Device::TryGet();
  for (int k = 0; k < kReminderCount; ++k) {
    const Reminder& r = kReminders[k];
    LocalDateTime now = device ? device->LocalNow() : LocalDateTime::FromTimePoint(std::chrono::system_clock::now());
    Notification n;
    n.title = notificationTitles[k][picks[k]];
    n.text = notificationTexts[k][picks[k]];
    n.smallIcon = std::string(r.smallIcon);
    n.largeIcon = std::string(r.largeIcon);
    n.fireTime = AddLocal(now, r.delay);
    SetNotifNew(r.id, n, kChannelId);
  }
}

void CustomNotificationsAndroid::SetNotifNew(int id, const Notification& notification, std::string_view chanel) {
  Notifications* service = Notifications::TryGet();
  if (!service) return;
  // A pending reminder is cancelled before its id is sent again, so the new fire time takes the
  // place of the old one. Pausing at 10:00 sets 1002 for 22:00; pausing again at 18:00, with it
  // still pending, moves it to 06:00 the next day.
  switch (service->CheckScheduledNotificationStatus(id)) {
    case NotificationStatus::Scheduled:
      service->CancelNotification(id);
      service->SendNotificationWithExplicitID(notification, chanel, id);
      break;
    case NotificationStatus::NotFound:
      service->SendNotificationWithExplicitID(notification, chanel, id);
      break;
    case NotificationStatus::Delivered:
    case NotificationStatus::Unknown:
      break;
  }
}

}  // namespace rb
