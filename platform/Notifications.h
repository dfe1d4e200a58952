// The local notification service: channels, notifications scheduled under explicit ids, and
// the status of an id. A notification is "scheduled" until its fire time on the device clock
// and "delivered" (shown to the player) from then on, until it is cancelled.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Service.h"

namespace rb {

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;  // the platform's default importance
  bool canBypassDnd = false;
  bool canShowBadge = false;
  bool enableLights = false;
  bool enableVibration = false;
  std::vector<std::int64_t> vibrationPattern;
  int lockScreenVisibility = 0;
};

struct Notification {
  std::string title;
  std::string text;
  std::string smallIcon;  // icon resource name; empty for none
  std::string largeIcon;
  std::chrono::system_clock::time_point fireTime{};
};

enum class NotificationStatus { Unknown, NotFound, Scheduled, Delivered };

// What the service holds under one id.
struct StoredNotification {
  int id = 0;
  std::string channel;
  Notification notification;
};

class Notifications : public Service<Notifications> {
 public:
  virtual ~Notifications() = default;

  // Registers (or updates) a channel; notifications are only sent on registered channels.
  virtual void RegisterChannel(const NotificationChannel& channel) = 0;
  // Removes every notification already delivered.
  virtual void CancelAllDisplayedNotifications() = 0;
  // Removes every notification not yet delivered.
  virtual void CancelAllScheduledNotifications() = 0;
  virtual NotificationStatus CheckScheduledNotificationStatus(int id) const = 0;
  // Removes the notification of `id`, whether scheduled or delivered.
  virtual void CancelNotification(int id) = 0;
  // Schedules `notification` under `id` on `channel`, replacing whatever `id` held.
  virtual void SendNotificationWithExplicitID(const Notification& notification, std::string_view channel, int id) = 0;

  // Inspection: the notification held under `id`, and every channel and notification held.
  virtual std::optional<StoredNotification> Find(int id) const = 0;
  virtual std::vector<StoredNotification> All() const = 0;
  virtual std::vector<NotificationChannel> Channels() const = 0;
};

}  // namespace rb
