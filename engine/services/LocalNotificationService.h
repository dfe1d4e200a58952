// Our own local notification service, kept in the save file beside the store (tables
// `notification_channels` and `notifications`) so that what was scheduled before the app
// closed is still known at the next launch. Whether a notification is scheduled or delivered
// is read from the device clock against its fire time. Poll() logs each notification once when
// it comes due while the game runs, standing in for the system's notification shade.
//
// Ownership: borrows the Database and the Device, which must outlive it.
#pragma once

#include <map>
#include <set>
#include <string>

#include "engine/services/Database.h"
#include "platform/Device.h"
#include "platform/Notifications.h"

namespace rb {

class LocalNotificationService final : public Notifications {
 public:
  LocalNotificationService(Database& database, const Device& device);

  void RegisterChannel(const NotificationChannel& channel) override;
  void CancelAllDisplayedNotifications() override;
  void CancelAllScheduledNotifications() override;
  NotificationStatus CheckScheduledNotificationStatus(int id) const override;
  void CancelNotification(int id) override;
  void SendNotificationWithExplicitID(const Notification& notification, std::string_view channel, int id) override;

  std::optional<StoredNotification> Find(int id) const override;
  std::vector<StoredNotification> All() const override;
  std::vector<NotificationChannel> Channels() const override;

  // Once per frame: logs every notification that has come due since the last poll.
  void Poll();

 private:
  bool IsDue(const StoredNotification& n) const;
  void Load();

  Database& db_;
  const Device& device_;
  std::map<std::string, NotificationChannel, std::less<>> channels_;
  std::map<int, StoredNotification> notifications_;
  std::set<int> announced_;
};

}  // namespace rb
