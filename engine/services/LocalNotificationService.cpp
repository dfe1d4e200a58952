/*
 * Keeps notification channels and timed notifications in memory, with each change also written to
 * two SQLite tables. The constructor creates the tables and loads them into the maps; from then on
 * lookups read only the maps, while registering, sending and cancelling change table and map
 * together. A notification's state is not stored but worked out from its fire time and the device
 * clock. Poll writes one log line for a notification that has come due, and announced_ remembers
 * which ids need no further line. A channel must be registered before anything can be sent on it.
 */
#include "engine/services/LocalNotificationService.h"

#include <sstream>

#include "platform/Engine.h"

namespace rb {

namespace {

using Clock = std::chrono::system_clock;

// Fire times are kept to the millisecond, in memory as on disk, so a reload reads the same.
std::int64_t ToMillis(Clock::time_point t) {
  // The cast drops the fraction of a millisecond: 1500.7 ms becomes 1500.
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}
Clock::time_point FromMillis(std::int64_t ms) {
  return Clock::time_point(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(ms)));
}

// These bits are saved in the flags column, so changing a value would change the meaning of rows
// already on disk. A new flag needs an unused bit.
enum ChannelFlag : int { kBypassDnd = 1, kBadge = 2, kLights = 4, kVibration = 8 };

// Packs the four switches into one integer that Load takes apart with the same masks: badge and
// vibration alone give 2 + 8 = 10.
int FlagsOf(const NotificationChannel& c) {
  return (c.canBypassDnd ? kBypassDnd : 0) | (c.canShowBadge ? kBadge : 0) | (c.enableLights ? kLights : 0) |
         (c.enableVibration ? kVibration : 0);
}

std::string PatternText(const std::vector<std::int64_t>& pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(pattern[i]);
  }
  return out;
}

// Reverses PatternText. Empty text gives an empty pattern, and an entry that stoll rejects is
// skipped, so "100,,200" yields 100 and 200.
std::vector<std::int64_t> PatternFrom(const std::string& text) {
  std::vector<std::int64_t> out;
  std::stringstream in(text);
  std::string part;
  while (std::getline(in, part, ',')) {
    try {
      out.push_back(std::stoll(part));
    } catch (...) {
      // A damaged pattern only loses its bad entries.
    }
  }
  return out;
}

}  // namespace

LocalNotificationService::LocalNotificationService(Database& database, const Device& device)
    : db_(database), device_(device) {
  // The tables must exist before Load prepares its queries. IF NOT EXISTS leaves an existing table
  // as it is, so a column added to this text would not appear in a file that already has the
  // table.
  db_.Schema(
      "CREATE TABLE IF NOT EXISTS notification_channels ("
      " id TEXT PRIMARY KEY NOT NULL, name TEXT NOT NULL, description TEXT NOT NULL,"
      " importance INTEGER NOT NULL, flags INTEGER NOT NULL, vibration_pattern TEXT NOT NULL,"
      " lock_screen_visibility INTEGER NOT NULL);"
      "CREATE TABLE IF NOT EXISTS notifications ("
      " id INTEGER PRIMARY KEY NOT NULL, channel TEXT NOT NULL, title TEXT NOT NULL, text TEXT NOT NULL,"
      " small_icon TEXT NOT NULL, large_icon TEXT NOT NULL, fire_time_ms INTEGER NOT NULL);");
  Load();
}

// Column numbers here count from 0 in the order of the SELECT list, unlike bound parameters, which
// count from 1; a change to either list must keep the two in step. When a query fails, Step
// returns false and the loop just ends, leaving the map with the rows read so far.
void LocalNotificationService::Load() {
  Database::Statement channels = db_.Prepare(
      "SELECT id, name, description, importance, flags, vibration_pattern, lock_screen_visibility"
      " FROM notification_channels");
  while (channels.Step()) {
    NotificationChannel c;
    c.id = channels.ColumnText(0);
    c.name = channels.ColumnText(1);
    c.description = channels.ColumnText(2);
    c.importance = static_cast<int>(channels.ColumnInt(3));
    int flags = static_cast<int>(channels.ColumnInt(4));
    c.canBypassDnd = flags & kBypassDnd;
    c.canShowBadge = flags & kBadge;
    c.enableLights = flags & kLights;
    c.enableVibration = flags & kVibration;
    c.vibrationPattern = PatternFrom(channels.ColumnText(5));
    c.lockScreenVisibility = static_cast<int>(channels.ColumnInt(6));
    channels_[c.id] = std::move(c);
  }
  Database::Statement rows = db_.Prepare(
      "SELECT id, channel, title, text, small_icon, large_icon, fire_time_ms FROM notifications");
  while (rows.Step()) {
    StoredNotification n;
    n.id = static_cast<int>(rows.ColumnInt(0));
    n.channel = rows.ColumnText(1);
    n.notification.title = rows.ColumnText(2);
    n.notification.text = rows.ColumnText(3);
    n.notification.smallIcon = rows.ColumnText(4);
    n.notification.largeIcon = rows.ColumnText(5);
    // The fire time must be set before IsDue looks at it, and n is moved into the map only after
    // that check.
    n.notification.fireTime = FromMillis(rows.ColumnInt(6));
    // What came due while the game was closed was shown by then.
    if (IsDue(n)) announced_.insert(n.id);
    notifications_[n.id] = std::move(n);
  }
}

// The bound is inclusive: a notification set for this very instant is already due.
// CancelAllDisplayedNotifications uses the same bound.
bool LocalNotificationService::IsDue(const StoredNotification& n) const {
  return n.notification.fireTime <= device_.Now();
}

void LocalNotificationService::RegisterChannel(const NotificationChannel& channel) {
  if (channel.id.empty()) {
    Log::Error("A notification channel without an identifier cannot be registered.");
    return;
  }
  // REPLACE makes a second registration under the same id overwrite the first, as the map
  // assignment below does. The temporary Statement lives until the end of the whole expression, so
  // the references that Bind passes along stay valid up to Run.
  db_.Prepare(
         "INSERT OR REPLACE INTO notification_channels"
         " (id, name, description, importance, flags, vibration_pattern, lock_screen_visibility)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .Bind(1, channel.id)
      .Bind(2, channel.name)
      .Bind(3, channel.description)
      .Bind(4, channel.importance)
      .Bind(5, FlagsOf(channel))
      .Bind(6, PatternText(channel.vibrationPattern))
      .Bind(7, channel.lockScreenVisibility)
      .Run();
  channels_[channel.id] = channel;
}

// One reading of the clock serves both deletions, so table and map drop the same entries even if a
// fire time passes between them. Ids stay in announced_; sending under such an id again clears its
// mark.
void LocalNotificationService::CancelAllDisplayedNotifications() {
  std::int64_t now = ToMillis(device_.Now());
  db_.Prepare("DELETE FROM notifications WHERE fire_time_ms <= ?1").Bind(1, now).Run();
  std::erase_if(notifications_, [&](const auto& entry) { return ToMillis(entry.second.notification.fireTime) <= now; });
}

// The strict comparison is the exact complement of the one for displayed notifications: at now =
// 1000, a fire time of 1000 is kept here and 1001 is removed.
void LocalNotificationService::CancelAllScheduledNotifications() {
  std::int64_t now = ToMillis(device_.Now());
  db_.Prepare("DELETE FROM notifications WHERE fire_time_ms > ?1").Bind(1, now).Run();
  std::erase_if(notifications_, [&](const auto& entry) { return ToMillis(entry.second.notification.fireTime) > now; });
}

// The answer comes from the clock alone, so a notification can be Delivered before Poll has logged
// it.
NotificationStatus LocalNotificationService::CheckScheduledNotificationStatus(int id) const {
  auto it = notifications_.find(id);
  if (it == notifications_.end()) return NotificationStatus::NotFound;
  return IsDue(it->second) ? NotificationStatus::Delivered : NotificationStatus::Scheduled;
}

// An unknown id changes nothing. Dropping the mark as well lets a later notification with this id
// be announced.
void LocalNotificationService::CancelNotification(int id) {
  db_.Prepare("DELETE FROM notifications WHERE id = ?1").Bind(1, id).Run();
  notifications_.erase(id);
  announced_.erase(id);
}

void LocalNotificationService::SendNotificationWithExplicitID(const Notification& notification,
                                                              std::string_view channel, int id) {
  if (channels_.find(channel) == channels_.end()) {
    Log::Error("Notification " + std::to_string(id) + " was not sent: the channel \"" + std::string(channel) +
               "\" is not registered.");
    return;
  }
  StoredNotification n{id, std::string(channel), notification};
  // Rounded before it is stored anywhere, so the map holds the same value that Load would read
  // back from the table.
  n.notification.fireTime = FromMillis(ToMillis(notification.fireTime));
  db_.Prepare(
         "INSERT OR REPLACE INTO notifications (id, channel, title, text, small_icon, large_icon, fire_time_ms)"
         " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
      .Bind(1, id)
      .Bind(2, n.channel)
      .Bind(3, n.notification.title)
      .Bind(4, n.notification.text)
      .Bind(5, n.notification.smallIcon)
      .Bind(6, n.notification.largeIcon)
      .Bind(7, ToMillis(n.notification.fireTime))
      .Run();
  // n is moved only after the statement has run, since the bindings above read its strings.
  notifications_[id] = std::move(n);
  // A reused id counts as a new notification: without this, Poll would stay silent about the
  // replacement if the earlier one had been announced.
  announced_.erase(id);
}

std::optional<StoredNotification> LocalNotificationService::Find(int id) const {
  auto it = notifications_.find(id);
  if (it == notifications_.end()) return std::nullopt;
  return it->second;
}

// Returns copies, so a caller may cancel or send while walking the result.
std::vector<StoredNotification> LocalNotificationService::All() const {
  std::vector<StoredNotification> out;
  for (auto& [id, n] : notifications_) out.push_back(n);
  return out;
}

std::vector<NotificationChannel> LocalNotificationService::Channels() const {
  std::vector<NotificationChannel> out;
  for (auto& [id, c] : channels_) out.push_back(c);
  return out;
}

// A due notification stays in the map until it is cancelled or replaced, so the mark in announced_
// is what keeps later calls from logging it again.
void LocalNotificationService::Poll() {
  for (auto& [id, n] : notifications_) {
    if (announced_.count(id) || !IsDue(n)) continue;
    announced_.insert(id);
    Log::Info("Notification " + std::to_string(id) + " shown: " + n.notification.title + " / " + n.notification.text);
  }
}

}  // namespace rb
