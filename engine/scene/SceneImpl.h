// The scene's private state: the registry of components, the sequence scheduler, delayed calls,
// tweens and the queue of pending destroys. Engine-only.
#pragma once

#include <coroutine>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Engine.h"
#include "platform/Sequence.h"
#include "platform/Tween.h"

namespace rb {

// Chains a scheduler entry into the list of the sequences its owner holds (Component keeps the
// first and the last), so finding a component's sequences needs no table of owners.
struct SequenceLink {
  SequenceLink* prevOfOwner = nullptr;
  SequenceLink* nextOfOwner = nullptr;
};

class Scheduler {
 public:
  struct Entry : SequenceLink {
    std::coroutine_handle<Sequence::promise_type> handle;
    Component* owner = nullptr;  // null once out of its owner's chain
    std::shared_ptr<SequenceHandle::State> state;
    double resumeAt = 0.0;           // for timed waits, on the clock of the wait
    std::uint64_t suspendFrame = 0;  // resumes at the earliest in the frame after this one
    bool dead = false;
    bool running = false;
    bool stopRequested = false;
  };

  Scheduler();
  ~Scheduler();
  SequenceHandle Start(Component* owner, Sequence sequence);
  void Stop(Component* owner, const SequenceHandle& handle);
  void StopAll(Component* owner);
  // The owner is gone for good (after StopAll): what it still names leaves its chain.
  void Forget(Component* owner);
  // Resumes every sequence whose wait is over, except end-of-frame waits.
  void RunUpdatePhase();
  void RunEndOfFramePhase();
  std::size_t size() const { return entries_.size(); }

 private:
  // The component's sequences as the scheduler has them: the finished ones stay in the chain
  // until the next compaction, as a stop or a phase may still be walking it.
  static Entry* FirstOf(const Component* owner) { return static_cast<Entry*>(owner->firstSequence_); }
  static Entry* NextOf(const Entry& e) { return static_cast<Entry*>(e.nextOfOwner); }
  void Resume(Entry& e);
  void Finish(Entry& e);
  void Arm(Entry& e);
  bool Ready(const Entry& e) const;
  void Compact();
  static void Link(Entry& e, Component* owner);
  static void Unlink(Entry& e);
  std::shared_ptr<SequenceHandle::State> FreeState(std::shared_ptr<SequenceHandle::State> last);

  std::vector<std::unique_ptr<Entry>> entries_;
  // Finished entries wait in spare_ for the next start, and a few are made with the scheduler:
  // a sequence started in the middle of a fight then allocates nothing, the first fight's
  // included.
  static constexpr std::size_t kReservedEntries = 64;
  std::vector<std::unique_ptr<Entry>> spare_;
  // States still named by a handle when their entry was taken up again; each serves a later
  // start once its last handle has let go (at most kReservedEntries are kept).
  std::vector<std::shared_ptr<SequenceHandle::State>> heldStates_;
  std::vector<Entry*> dueScratch_;
  std::vector<Entry*> stopScratch_;
  bool needsCompact_ = false;
};

class Invoker {
 public:
  Invoker();
  void Add(Component* owner, std::string name, float delay, std::function<void()> call);
  void Cancel(Component* owner);
  void Cancel(Component* owner, std::string_view name);
  bool IsInvoking(const Component* owner, std::string_view name) const;
  void RunDue();

 private:
  struct Call {
    Component* owner;
    std::string name;
    double fireAt;
    std::uint64_t madeInFrame;
    std::function<void()> call;
    bool dead = false;
  };
  std::vector<Call> calls_;
  std::vector<Call> adding_;  // calls made while RunDue is firing
  std::vector<std::size_t> due_;  // RunDue's scratch
  bool firing_ = false;
};

class TweenManager {
 public:
  TweenManager();
  void Add(std::shared_ptr<Tween::State> s);
  void Update(float scaledDelta, float unscaledDelta);
  int KillAll(const Object& target, bool complete);
  std::size_t size() const { return active_.size(); }

 private:
  std::vector<std::shared_ptr<Tween::State>> active_;
  std::vector<std::shared_ptr<Tween::State>> snapshot_;  // Update's and KillAll's copy of active_
};

struct Scene::Impl {
  using OwnedObjects = std::unordered_map<const GameObject*, std::unique_ptr<GameObject>>;
  OwnedObjects owned;
  // What destroyed objects leave behind for the next ones: the map's nodes and the names'
  // storage. A pose level's circles are destroyed with it and copied anew at the next.
  std::vector<OwnedObjects::node_type> spareNodes;
  std::vector<std::string> spareNames;
  static constexpr std::size_t kSpares = 256;
  // An empty name with room for `length` characters where it needs more than the string holds
  // in itself: a destroyed object's storage when one is kept.
  std::string TakeName(std::size_t length);
  void KeepName(std::string& name);
  std::vector<Component*> components;  // registration order; nullptr where destroyed
  std::vector<std::uint8_t> frameHooks;  // parallel to components: GameObject::kHook* bits
  // Indices into components of those whose class has its own FixedUpdate, Update, LateUpdate
  // (in that order), ascending, so walking one keeps registration order.
  static constexpr int kFrameHookCount = 3;
  std::vector<std::size_t> hooked[kFrameHookCount];
  std::size_t liveComponents = 0;
  // Bumped by every change of which components an object has (added, queued for destruction,
  // removed) and of which object is whose parent: what was found by walking up the hierarchy
  // for a component still holds while this stays the same.
  std::uint64_t hierarchyVersion = 0;
  std::vector<Component*> pendingStart;
  std::vector<Component*> startBatch;  // RunPendingStarts' scratch
  std::vector<GameObject*> destroyQueue;
  struct DelayedDestroy {
    Ref<GameObject> object;
    double at;
  };
  std::vector<DelayedDestroy> delayedDestroys;
  std::vector<Component*> componentDestroyQueue;
  std::vector<GameObject*> destroyBatch;          // FlushDestroys' scratch
  std::vector<Component*> componentDestroyBatch;  // the same for components
  std::vector<GameObject*> destroyHierarchy;      // DestroyNow's: the object and all below it
  int buildDepth = 0;
  // While a template builds, awakening waits for the whole hierarchy. Each outermost build
  // awakens the roots it added and takes them off again, so the list keeps its storage.
  std::vector<Ref<GameObject>> buildRoots;
  Scheduler scheduler;
  Invoker invoker;
  TweenManager tweens;

  void RunPendingStarts();
  void FlushDestroys();
  void CompactComponents();
  void AddToHookLists(std::size_t index, std::uint8_t hooks);
};

}  // namespace rb
