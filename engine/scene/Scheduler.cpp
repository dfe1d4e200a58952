// Resumes timed sequences and fires delayed calls on the main loop.
#include <algorithm>
#include <exception>

#include "engine/scene/SceneImpl.h"

namespace rb {

namespace {
// Float time steps add up to slightly less than the exact sum; a wait of 1 s over sixty
// frames of 1/60 s must still end on the sixtieth frame.
constexpr double kTimeSlack = 1e-5;
}  // namespace

Scheduler::~Scheduler() {
  for (auto& e : entries_)
    if (!e->dead && e->handle) e->handle.destroy();
}

SequenceHandle Scheduler::Start(Component* owner, Sequence sequence) {
  auto h = sequence.Release();
  if (!h) return {};
  std::unique_ptr<Entry> entry;
  std::shared_ptr<SequenceHandle::State> state;
  if (!spare_.empty()) {
    entry = std::move(spare_.back());
    spare_.pop_back();
    // A state nobody else holds any more can name the new sequence; one still held by a
    // handle stays done for its holder.
    if (entry->state && entry->state.use_count() == 1) {
      state = std::move(entry->state);
      *state = SequenceHandle::State{};
    }
    *entry = Entry{};
  } else {
    entry = std::make_unique<Entry>();
  }
  entry->handle = h;
  entry->owner = owner;
  entry->state = state ? std::move(state) : std::make_shared<SequenceHandle::State>();
  Entry* e = entry.get();
  entries_.push_back(std::move(entry));
  auto mine = byOwner_.find(owner);
  if (mine == byOwner_.end()) {
    if (spareOwners_.empty()) {
      mine = byOwner_.try_emplace(owner).first;
    } else {
      auto node = std::move(spareOwners_.back());
      spareOwners_.pop_back();
      node.key() = owner;
      mine = byOwner_.insert(std::move(node)).position;
    }
  } else if (mine->second.empty() && emptyOwners_ > 0 && mine->second.capacity() > 0) {
    --emptyOwners_;
  }
  mine->second.push_back(e);
  SequenceHandle handle(e->state);
  Resume(*e);  // runs up to its first wait, as the caller expects
  return handle;
}

void Scheduler::Stop(Component* owner, const SequenceHandle& handle) {
  auto it = byOwner_.find(owner);
  if (it == byOwner_.end()) return;
  for (Entry* e : it->second)
    if (!e->dead && SequenceHandle(e->state) == handle) {
      if (e->running) {
        e->stopRequested = true;
      } else {
        Finish(*e);
      }
      break;
    }
  Compact();
}

void Scheduler::StopAll(Component* owner) {
  auto it = byOwner_.find(owner);
  if (it == byOwner_.end()) return;
  // A copy, as finishing may change the owner's list; taken out of the member while it runs.
  std::vector<Entry*> list = std::move(stopScratch_);
  list.assign(it->second.begin(), it->second.end());
  for (Entry* e : list) {
    if (e->dead) continue;
    if (e->running)
      e->stopRequested = true;
    else
      Finish(*e);
  }
  list.clear();
  stopScratch_ = std::move(list);
  Compact();
}

void Scheduler::Forget(Component* owner) {
  auto it = byOwner_.find(owner);
  if (it == byOwner_.end()) return;
  if (it->second.empty() && it->second.capacity() > 0 && emptyOwners_ > 0) --emptyOwners_;
  auto node = byOwner_.extract(it);
  node.mapped().clear();
  if (spareOwners_.size() < kSpareOwners) spareOwners_.push_back(std::move(node));
}

void Scheduler::Arm(Entry& e) {
  const SequenceWait& w = e.handle.promise().wait;
  e.suspendFrame = Time::frameCount;
  if (w.kind == SequenceWait::Kind::GameTime)
    e.resumeAt = Time::time + static_cast<double>(w.seconds);
  else if (w.kind == SequenceWait::Kind::RealTime)
    e.resumeAt = Time::unscaledTime + static_cast<double>(w.seconds);
}

void Scheduler::Resume(Entry& e) {
  e.running = true;
  e.handle.promise().wait = SequenceWait{};
  e.handle.resume();
  e.running = false;
  auto& promise = e.handle.promise();
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& ex) {
      Log::Error(std::string("A timed sequence ended with an error: ") + ex.what());
    } catch (...) {
      Log::Error("A timed sequence ended with an unknown error.");
    }
    promise.error = nullptr;
    Finish(e);
    return;
  }
  if (e.handle.done() || e.stopRequested) {
    Finish(e);
    return;
  }
  Arm(e);
}

void Scheduler::Finish(Entry& e) {
  if (e.dead) return;
  e.dead = true;
  e.state->done = true;
  if (e.handle) e.handle.destroy();
  e.handle = {};
  needsCompact_ = true;
}

bool Scheduler::Ready(const Entry& e) const {
  if (e.suspendFrame >= Time::frameCount) return false;
  const SequenceWait& w = e.handle.promise().wait;
  switch (w.kind) {
    case SequenceWait::Kind::None:
    case SequenceWait::Kind::NextFrame:
      return true;
    case SequenceWait::Kind::GameTime:
      return Time::time + kTimeSlack >= e.resumeAt;
    case SequenceWait::Kind::RealTime:
      return Time::unscaledTime + kTimeSlack >= e.resumeAt;
    case SequenceWait::Kind::Condition:
      return !w.condition || w.condition();
    case SequenceWait::Kind::Async:
      return !w.operation || w.operation->isDone();
    case SequenceWait::Kind::EndOfFrame:
      return false;
  }
  return false;
}

void Scheduler::RunUpdatePhase() {
  // Sequences started while this runs are appended; they waited in this frame and are skipped.
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    Entry& e = *entries_[i];
    if (e.dead || !Ready(e)) continue;
    Resume(e);
  }
  Compact();
}

void Scheduler::RunEndOfFramePhase() {
  // Taken out of the member while it runs: a sequence resumed here may start others.
  std::vector<Entry*> due = std::move(dueScratch_);
  due.clear();
  for (auto& e : entries_)
    if (!e->dead && e->handle.promise().wait.kind == SequenceWait::Kind::EndOfFrame) due.push_back(e.get());
  for (Entry* e : due)
    if (!e->dead) Resume(*e);
  due.clear();
  dueScratch_ = std::move(due);
  Compact();
}

void Scheduler::Compact() {
  if (!needsCompact_) return;
  for (auto& e : entries_) {
    if (!e->dead) continue;
    auto it = byOwner_.find(e->owner);
    if (it == byOwner_.end()) continue;
    auto& v = it->second;
    v.erase(std::remove(v.begin(), v.end(), e.get()), v.end());
    if (v.empty()) ++emptyOwners_;
  }
  for (auto& e : entries_)
    if (e->dead) spare_.push_back(std::move(e));
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e; }), entries_.end());
  // Components come and go; the lists of those gone are dropped once they are many.
  constexpr std::size_t kMaxEmptyOwners = 256;
  if (emptyOwners_ > kMaxEmptyOwners) {
    for (auto it = byOwner_.begin(); it != byOwner_.end();) {
      const auto next = std::next(it);
      if (it->second.empty()) {
        auto node = byOwner_.extract(it);
        if (spareOwners_.size() < kSpareOwners) spareOwners_.push_back(std::move(node));
      }
      it = next;
    }
    emptyOwners_ = 0;
  }
  needsCompact_ = false;
}

// ---------------------------------------------------------------------------------------------

void Invoker::Add(Component* owner, std::string name, float delay, std::function<void()> call) {
  Call c{owner, std::move(name), Time::time + static_cast<double>(std::max(0.0f, delay)), Time::frameCount,
         std::move(call)};
  (firing_ ? adding_ : calls_).push_back(std::move(c));
}

void Invoker::Cancel(Component* owner) {
  for (auto& c : calls_)
    if (c.owner == owner) c.dead = true;
  for (auto& c : adding_)
    if (c.owner == owner) c.dead = true;
}

void Invoker::Cancel(Component* owner, std::string_view name) {
  for (auto& c : calls_)
    if (c.owner == owner && c.name == name) c.dead = true;
  for (auto& c : adding_)
    if (c.owner == owner && c.name == name) c.dead = true;
}

bool Invoker::IsInvoking(const Component* owner, std::string_view name) const {
  auto match = [&](const Call& c) { return !c.dead && c.owner == owner && c.name == name; };
  return std::any_of(calls_.begin(), calls_.end(), match) || std::any_of(adding_.begin(), adding_.end(), match);
}

void Invoker::RunDue() {
  firing_ = true;
  // Calls fire in the order they fall due; ties keep the order they were made in.
  std::vector<std::size_t> due;
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (!c.dead && c.madeInFrame < Time::frameCount && Time::time + kTimeSlack >= c.fireAt) due.push_back(i);
  }
  std::stable_sort(due.begin(), due.end(), [&](std::size_t a, std::size_t b) { return calls_[a].fireAt < calls_[b].fireAt; });
  for (std::size_t i : due) {
    if (calls_[i].dead) continue;
    calls_[i].dead = true;
    auto fn = std::move(calls_[i].call);
    if (fn) fn();
  }
  firing_ = false;
  calls_.erase(std::remove_if(calls_.begin(), calls_.end(), [](const Call& c) { return c.dead; }), calls_.end());
  for (auto& c : adding_)
    if (!c.dead) calls_.push_back(std::move(c));
  adding_.clear();
}

}  // namespace rb
