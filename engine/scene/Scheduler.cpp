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

Scheduler::Scheduler() {
  entries_.reserve(4 * kReservedEntries);
  spare_.reserve(4 * kReservedEntries);
  heldStates_.reserve(kReservedEntries);
  dueScratch_.reserve(kReservedEntries);
  stopScratch_.reserve(kReservedEntries);
  for (std::size_t i = 0; i < kReservedEntries; ++i) {
    auto e = std::make_unique<Entry>();
    e->state = std::make_shared<SequenceHandle::State>();
    spare_.push_back(std::move(e));
  }
}

// The scene has forgotten every owner by now; their chains are not touched.
Scheduler::~Scheduler() {
  for (auto& e : entries_)
    if (!e->dead && e->handle) e->handle.destroy();
}

void Scheduler::Link(Entry& e, Component* owner) {
  e.owner = owner;
  e.prevOfOwner = owner->lastSequence_;
  e.nextOfOwner = nullptr;
  if (owner->lastSequence_)
    owner->lastSequence_->nextOfOwner = &e;
  else
    owner->firstSequence_ = &e;
  owner->lastSequence_ = &e;
  owner->startedSequences_ = true;
}

void Scheduler::Unlink(Entry& e) {
  Component* owner = e.owner;
  if (!owner) return;
  (e.prevOfOwner ? e.prevOfOwner->nextOfOwner : owner->firstSequence_) = e.nextOfOwner;
  (e.nextOfOwner ? e.nextOfOwner->prevOfOwner : owner->lastSequence_) = e.prevOfOwner;
  e.prevOfOwner = e.nextOfOwner = nullptr;
  e.owner = nullptr;
}

// A state nobody else holds any more can name a new sequence; one still held by a handle stays
// done for its holder, and waits among the held ones until its last handle lets go.
std::shared_ptr<SequenceHandle::State> Scheduler::FreeState(std::shared_ptr<SequenceHandle::State> last) {
  if (last && last.use_count() == 1) {
    *last = SequenceHandle::State{};
    return last;
  }
  for (auto it = heldStates_.begin(); it != heldStates_.end(); ++it) {
    if (it->use_count() != 1) continue;
    std::shared_ptr<SequenceHandle::State> free = std::move(*it);
    if (last)
      *it = std::move(last);
    else
      heldStates_.erase(it);
    *free = SequenceHandle::State{};
    return free;
  }
  if (last && heldStates_.size() < kReservedEntries) heldStates_.push_back(std::move(last));
  return std::make_shared<SequenceHandle::State>();
}

SequenceHandle Scheduler::Start(Component* owner, Sequence sequence) {
  auto h = sequence.Release();
  if (!h) return {};
  std::unique_ptr<Entry> entry;
  std::shared_ptr<SequenceHandle::State> state;
  if (!spare_.empty()) {
    entry = std::move(spare_.back());
    spare_.pop_back();
    state = FreeState(std::move(entry->state));
    *entry = Entry{};
  } else {
    entry = std::make_unique<Entry>();
    state = FreeState(nullptr);
  }
  entry->handle = h;
  entry->state = std::move(state);
  Entry* e = entry.get();
  entries_.push_back(std::move(entry));
  Link(*e, owner);
  SequenceHandle handle(e->state);
  Resume(*e);  // runs up to its first wait, as the caller expects
  return handle;
}

// Stopping compacts the list for an owner that has started sequences, even if none is left.
void Scheduler::Stop(Component* owner, const SequenceHandle& handle) {
  if (!owner->startedSequences_) return;
  for (Entry* e = FirstOf(owner); e; e = NextOf(*e))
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
  if (!owner->startedSequences_) return;
  // A copy, as finishing may change the owner's chain; taken out of the member while it runs.
  std::vector<Entry*> list = std::move(stopScratch_);
  list.clear();
  for (Entry* e = FirstOf(owner); e; e = NextOf(*e)) list.push_back(e);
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
  while (Entry* e = FirstOf(owner)) Unlink(*e);
  owner->startedSequences_ = false;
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
  for (auto& e : entries_)
    if (e->dead) {
      Unlink(*e);
      spare_.push_back(std::move(e));
    }
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e; }), entries_.end());
  needsCompact_ = false;
}

// ---------------------------------------------------------------------------------------------

// A fight makes a few delayed calls at a time (a knock-out, a screen); with this much room
// none of its steps grows the lists.
Invoker::Invoker() {
  constexpr std::size_t kCalls = 64;
  calls_.reserve(kCalls);
  adding_.reserve(kCalls);
  due_.reserve(kCalls);
}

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
  // Calls fire in the order they fall due; ties keep the order they were made in, which is
  // the order of their indices (std::stable_sort would take a buffer from the heap).
  std::vector<std::size_t>& due = due_;
  due.clear();
  for (std::size_t i = 0; i < calls_.size(); ++i) {
    const Call& c = calls_[i];
    if (!c.dead && c.madeInFrame < Time::frameCount && Time::time + kTimeSlack >= c.fireAt) due.push_back(i);
  }
  std::sort(due.begin(), due.end(), [&](std::size_t a, std::size_t b) {
    return calls_[a].fireAt != calls_[b].fireAt ? calls_[a].fireAt < calls_[b].fireAt : a < b;
  });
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
