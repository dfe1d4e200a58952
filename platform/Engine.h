// The game's object model: scene objects with transforms and components, references that go
// stale when their target is destroyed, templates, time, randomness and the log.
//
// Ownership: the Scene owns every GameObject; a GameObject owns its components (its Transform
// first). Anything held across calls is a Ref<T>, which reads empty once its target is gone.
// Raw pointers returned here are valid for the duration of the current call only.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/Math.h"
#include "platform/Tracked.h"
#include "platform/SmallBlockPool.h"

namespace rb {

class GameObject;
class Component;
class Transform;
class Scene;
class Sequence;
class SequenceHandle;
struct SequenceLink;
struct Collision;
class Collider;
struct PointerEvent;

// A list in the object pool's blocks, for the lists a scene object makes anew each time it is
// built (its components, a pose fighter's circles): the next one takes the last one's storage.
template <class T>
using PooledList = std::vector<T, BlockAllocator<T, ObjectBlockPool>>;

// ---------------------------------------------------------------------------------------------
// Identity and stale-able references

class Object {
 public:
  struct Life {
    bool alive = true;
  };
  Object() : life_(std::allocate_shared<Life>(BlockAllocator<Life, ObjectBlockPool>{})) {}
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Objects and components come and go in a fight (a reaction's joint, an effect's source, a
  // pose level's circles): their storage is kept by size and handed to the next one. The
  // virtual destructor gives delete the size of the whole object.
  static void* operator new(std::size_t bytes) { return ObjectBlockPool::Allocate(bytes); }
  static void operator delete(void* p, std::size_t bytes) noexcept { ObjectBlockPool::Free(p, bytes); }
  static void* operator new(std::size_t bytes, std::align_val_t a) { return ::operator new(bytes, a); }
  static void operator delete(void* p, std::size_t, std::align_val_t a) noexcept { ::operator delete(p, a); }

  std::string name;

  // True until the object is actually destroyed (end of frame, or DestroyImmediate).
  bool alive() const { return life_->alive; }
  const std::shared_ptr<Life>& life() const { return life_; }
  std::uint64_t instanceId() const { return id_; }

  // Makes sure `count` objects can be made without a heap block for their life records.
  static void ReserveLives(std::size_t count);

 protected:
  void MarkDead() { life_->alive = false; }

 private:
  friend class Scene;
  std::shared_ptr<Life> life_;
  std::uint64_t id_ = NextId();
  static std::uint64_t NextId();
};

// A reference to a scene object or component that reads as empty once its target has been
// destroyed. Copyable, comparable, cheap.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : ptr_(target), life_(target ? target->life() : nullptr) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : ptr_(other.get()), life_(other.get() ? other.get()->life() : nullptr) {}

  T* get() const { return life_ && life_->alive ? ptr_ : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  bool operator==(const T* p) const { return get() == p; }
  void Reset() {
    ptr_ = nullptr;
    life_.reset();
  }

 private:
  T* ptr_ = nullptr;
  std::shared_ptr<Object::Life> life_;
};

// ---------------------------------------------------------------------------------------------
// Components

class Component : public Object {
 public:
  ~Component() override;

  // Makes sure `count` components of type T can be added without a heap block: for what a
  // fight adds in its middle, made ready when the fighter is built.
  template <class T>
  static void Reserve(std::size_t count) {
    ObjectBlockPool::Reserve(sizeof(T), count);
    ReserveLives(count);
  }

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  // Hooks, in the order the engine calls them. Override only what is needed.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnPointerDown(const PointerEvent&) {}
  virtual void OnPointerUp(const PointerEvent&) {}
  // The app went to the background (true) or came back (false).
  virtual void OnApplicationPause(bool) {}
  virtual void OnApplicationQuit() {}

  // Timed sequences: owned by this component, ended when it is destroyed or its object is
  // deactivated. The sequence runs at once up to its first wait.
  SequenceHandle StartCoroutine(Sequence sequence);
  void StopCoroutine(const SequenceHandle& handle);
  void StopAllCoroutines();

  // Delayed calls by name, in game time.
  void Invoke(std::string methodName, float delaySeconds, std::function<void()> call);
  void CancelInvoke();
  void CancelInvoke(std::string_view methodName);
  bool IsInvoking(std::string_view methodName) const;

  template <class T>
  T* GetComponent() const;

 private:
  friend class GameObject;
  friend class Scene;
  friend class FrameLoop;
  friend class Scheduler;
  GameObject* gameObject_ = nullptr;
  // The first and last of the timed sequences this component owns, chained through the
  // scheduler's entries: the engine finds them with no lookup and no list of its own.
  SequenceLink* firstSequence_ = nullptr;
  SequenceLink* lastSequence_ = nullptr;
  bool startedSequences_ = false;  // since it last left the scheduler for good
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not since
  bool destroyQueued_ = false;
  bool isTransform_ = false;
  std::size_t registryIndex_ = static_cast<std::size_t>(-1);
};

// Position, rotation and scale relative to a parent, with ordered children. The world pose is
// cached: every local change and re-parenting drops the cache of the transform and of everything
// below it. Each cached value is composed from the parent's cached ones by one fixed formula, so
// a read gives the same bits whatever was cached before it.
class Transform final : public Component {
 public:
  Transform* parent() const { return parent_; }
  // Keeps the world placement when worldPositionStays is true.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const { return children_.at(static_cast<std::size_t>(index)); }
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsLastSibling();
  Transform* Find(std::string_view childName) const;      // direct children, or "a/b" paths
  Transform* FindDeep(std::string_view childName) const;  // any descendant
  Transform* root();

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  void SetLocalPosition(Vector3 p) {
    localPosition_ = p;
    WorldChanged();
  }
  void SetLocalRotation(Quaternion q) {
    localRotation_ = q.Normalized();
    WorldAndFrameChanged();
  }
  void SetLocalScale(Vector3 s) {
    // Collider shapes are built at their world scale: a change above a collider is a change of
    // settings, and so of what the physics world must compare before its next step.
    if (scaleShapesColliders_ && !(localScale_ == s)) BumpSettingsGeneration();
    localScale_ = s;
    WorldAndScaleChanged();
  }
  // The physics world marks the transforms a collider's shape took its scale from: the collider's
  // own and every one above it. The mark stays; a re-parented transform is marked again when
  // its colliders are looked at anew.
  void MarkScaleShapesColliders() const {
    for (const Transform* t = this; t; t = t->parent_) t->scaleShapesColliders_ = true;
  }
  Vector3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vector3 e) {
    localRotation_ = Quaternion::Euler(e);
    WorldAndFrameChanged();
  }

  // Cached reads are inline; a read after a change computes the pose out of line.
  Vector3 position() const { return (worldValid_ & kWorldPosition) ? worldPosition_ : RefreshWorldPosition(); }
  Quaternion rotation() const {
    if (!(worldValid_ & kWorldRotation)) RefreshWorldRotation();
    return worldRotation_;
  }
  Vector3 lossyScale() const { return (worldValid_ & kWorldScale) ? worldScale_ : RefreshWorldScale(); }
  // A number that changes whenever the world pose may have moved (a local change of this
  // transform or of one above it, or re-parenting) and never returns to an earlier value: the
  // engine's physics compares it to skip the bodies nobody moved. Only a transform with something
  // cached hears of the next change above it, so the version is handed out with the rotation
  // cached.
  std::uint64_t worldPoseVersion() const {
    if (!(worldValid_ & kWorldRotation)) RefreshWorldRotation();
    return worldVersion_;
  }
  void SetPosition(Vector3 p);
  void SetRotation(Quaternion q);
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  Vector3 eulerAngles() const { return rotation().EulerAngles(); }
  void SetEulerAngles(Vector3 e) { SetRotation(Quaternion::Euler(e)); }

  Vector3 forward() const { return rotation() * Vector3::Forward(); }
  Vector3 right() const { return rotation() * Vector3::Right(); }
  Vector3 up() const { return rotation() * Vector3::Up(); }

  // Through the world frame, scale and all: a point in this transform's space to the world's and
  // back. A scale axis near 0 flattens the point on the way back instead of dividing by it.
  Vector3 TransformPoint(Vector3 local) const { return position() + frame().linear * local; }
  Vector3 InverseTransformPoint(Vector3 world) const { return frame().inverse * (world - position()); }
  Vector3 TransformDirection(Vector3 local) const { return rotation() * local; }
  Vector3 InverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
  void Translate(Vector3 delta, bool worldSpace = false);
  void Rotate(Vector3 eulerDegrees, bool worldSpace = false);
  void LookAt(Vector3 worldPoint, Vector3 up = Vector3::Up());

 private:
  friend class GameObject;
  friend class Scene;
  // The world's linear map of this transform (parent's times local rotation times local scale)
  // and its inverse, where a scale axis near 0 maps to 0.
  struct Frame {
    Matrix3x3 linear;
    Matrix3x3 inverse;
  };

  // Which parts of the cached world pose are current. A current position implies the rotation
  // is and the parent's position and frame are; a current rotation, frame or scale implies the
  // parent's is. So a transform with none of some parts current has none of them current below
  // it either, and dropping those parts stops there. The frame does not depend on positions and
  // the scale on neither positions nor rotations: a move keeps both, a turn keeps the scale.
  enum : std::uint8_t {
    kWorldRotation = 1,
    kWorldPosition = 2,
    kWorldScale = 4,
    kWorldFrame = 8,
    kWorldPose = kWorldRotation | kWorldPosition,
    kWorldTurn = kWorldPose | kWorldFrame,
    kWorldAll = kWorldTurn | kWorldScale
  };
  void WorldChanged() {
    if (worldValid_ & kWorldPose) DropWorldCache(kWorldPose);
  }
  void WorldAndFrameChanged() {
    if (worldValid_ & kWorldTurn) DropWorldCache(kWorldTurn);
  }
  void WorldAndScaleChanged() {
    if (worldValid_) DropWorldCache(kWorldAll);
  }
  const Frame& frame() const {
    if (!(worldValid_ & kWorldFrame)) RefreshWorldFrame();
    return worldFrame_;
  }
  void DropWorldCache(std::uint8_t parts);
  void RefreshWorldRotation() const;
  Vector3 RefreshWorldPosition() const;
  Vector3 RefreshWorldScale() const;
  void RefreshWorldFrame() const;

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{};
  Quaternion localRotation_{};
  Vector3 localScale_{1, 1, 1};
  mutable std::uint8_t worldValid_ = 0;
  mutable bool scaleShapesColliders_ = false;
  std::uint64_t worldVersion_ = 0;
  mutable Vector3 worldPosition_{};
  mutable Quaternion worldRotation_{};
  mutable Vector3 worldScale_{1, 1, 1};
  mutable Frame worldFrame_{};
};

// dynamic_cast<T*> of a component, remembered per dynamic type. Every GetComponent casts each
// component of the object, and the library's cast compares type names as strings on every
// miss; yet its answer depends on the component's dynamic type alone: null, or the T part at an
// offset fixed by that type (a component class has a single Component base). Kept per thread,
// so a scene used on another thread cannot race with it.
template <class T>
T* ComponentCast(Component* c) {
  if constexpr (std::is_base_of_v<T, Component>) {
    return c;
  } else {
    struct Entry {
      const std::type_info* type = nullptr;
      std::int32_t offset = 0;  // kNot: not a T
    };
    static constexpr std::int32_t kNot = INT32_MIN;
    static thread_local Entry cache[64];
    const std::type_info* type = &typeid(*c);
    Entry& e = cache[(reinterpret_cast<std::uintptr_t>(type) * 0x9E3779B97F4A7C15u) >> 58];
    if (e.type != type) {
      T* t = dynamic_cast<T*>(c);
      e.type = type;
      e.offset =
          t ? static_cast<std::int32_t>(reinterpret_cast<const char*>(t) - reinterpret_cast<const char*>(c)) : kNot;
      return t;
    }
    return e.offset == kNot ? nullptr : reinterpret_cast<T*>(reinterpret_cast<char*>(c) + e.offset);
  }
}

// ---------------------------------------------------------------------------------------------
// Templates: a builder that makes a hierarchy. Instantiating runs the builder, so every
// reference inside the copy points into the copy.

class Template {
 public:
  using Builder = std::function<void(GameObject& root)>;
  Template() = default;
  Template(std::string name, Builder builder);

  bool valid() const { return static_cast<bool>(data_); }
  const std::string& name() const;
  GameObject* Instantiate(Transform* parent = nullptr) const;
  GameObject* Instantiate(Vector3 position, Quaternion rotation, Transform* parent = nullptr) const;

 private:
  friend GameObject* Instantiate(const GameObject* original, Transform* parent);
  GameObject* Build(Transform* parent, const Vector3* position, const Quaternion* rotation, bool active,
                    std::string rootName) const;
  struct Data {
    std::string name;
    Builder builder;
  };
  std::shared_ptr<const Data> data_;
};

// ---------------------------------------------------------------------------------------------
// Scene objects

class GameObject final : public Object {
 public:
  ~GameObject() override;

  Transform& transform() const { return *transform_; }
  Scene& scene() const { return *scene_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);

  std::string tag;
  Tracked<int> layer = 0;  // tracked: the physics world rebuilds a body's pairs when it changes
  // Hidden objects are the engine's own helpers: skipped by name lookups and renderers.
  bool hidden = false;
  bool dontDestroyOnLoad = false;

  // The template this object was built from; instantiating the object rebuilds from it.
  const Template& sourceTemplate() const { return sourceTemplate_; }
  void SetSourceTemplate(Template t) { sourceTemplate_ = std::move(t); }

  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = owned.get();
    AttachComponent(std::move(owned), FrameHooksOf<T>());
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (!c->destroyQueued_)
        if (auto* t = ComponentCast<T>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  // The same into a list the caller keeps (emptied first), so a lookup made on every contact
  // allocates nothing once the list has grown.
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    out.clear();
    for (auto& c : components_)
      if (!c->destroyQueued_)
        if (auto* t = ComponentCast<T>(c.get())) out.push_back(t);
  }
  // GetComponents without the list: for walks that run every frame or every pointer event.
  template <class T, class F>
  void ForEachComponent(F&& visit) const {
    for (auto& c : components_)
      if (!c->destroyQueued_)
        if (auto* t = ComponentCast<T>(c.get())) visit(t);
  }
  // Depth first, this object included; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitHierarchy(includeInactive, [&](GameObject& g) {
      if (!found) found = g.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    GetComponentsInChildren(out, includeInactive);
    return out;
  }
  // The same into a list the caller keeps (emptied first): a walk made in the middle of a fight
  // allocates nothing once the list has grown.
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    out.clear();
    VisitHierarchy(includeInactive, [&out](GameObject& g) {
      g.ForEachComponent<T>([&out](T* t) { out.push_back(t); });
      return true;
    });
  }
  template <class T>
  T* GetComponentInParent() const;

  using ComponentList = PooledList<std::unique_ptr<Component>>;
  const ComponentList& components() const { return components_; }

  // Active objects only, by exact name, searching the whole scene.
  static GameObject* Find(std::string_view name);

 private:
  friend class Scene;
  friend class Component;
  friend class Transform;
  GameObject() = default;
  // Which of the per-frame hooks a component class has its own version of; the frame loop walks
  // only those components for each hook. A class that declares the name in some other way
  // (overloads, private) counts as having its own.
  enum : std::uint8_t { kHookFixedUpdate = 1, kHookUpdate = 2, kHookLateUpdate = 4 };
  template <class T>
  static constexpr std::uint8_t FrameHooksOf() {
    using Inherited = void (Component::*)();
    constexpr bool fixed = requires { requires std::is_same_v<decltype(&T::FixedUpdate), Inherited>; };
    constexpr bool update = requires { requires std::is_same_v<decltype(&T::Update), Inherited>; };
    constexpr bool late = requires { requires std::is_same_v<decltype(&T::LateUpdate), Inherited>; };
    return static_cast<std::uint8_t>((fixed ? 0 : kHookFixedUpdate) | (update ? 0 : kHookUpdate) |
                                     (late ? 0 : kHookLateUpdate));
  }
  void AttachComponent(std::unique_ptr<Component> component, std::uint8_t frameHooks);
  // fn returns false to stop the walk.
  void VisitHierarchy(bool includeInactive, const std::function<bool(GameObject&)>& fn) const;
  bool VisitHierarchyImpl(bool includeInactive, const std::function<bool(GameObject&)>& fn) const;
  void UpdateActiveInHierarchy(bool parentActive);

  Scene* scene_ = nullptr;
  Transform* transform_ = nullptr;
  ComponentList components_;
  Template sourceTemplate_;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyQueued_ = false;
};

// Inline: the physics sync and most components ask for it many times a step.
inline Transform& Component::transform() const { return gameObject_->transform(); }

template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}

template <class T>
T* GameObject::GetComponentInParent() const {
  for (Transform* t = transform_; t; t = t->parent())
    if (auto* c = t->gameObject().GetComponent<T>()) return c;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The scene: owns every object, runs the hooks. Exactly one is current at a time.

class Scene {
 public:
  struct Impl;
  Scene();
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  static Scene& Current();
  static bool HasCurrent();
  void MakeCurrent();

  GameObject* CreateObject(std::string name, Transform* parent = nullptr);

  // Destroyed at the end of the frame in which it was asked (or after a delay in game time).
  void Destroy(GameObject* object, float delaySeconds = 0.0f);
  void Destroy(Component* component);
  // Destroyed now: for the rare case where the end of the frame is too late.
  void DestroyImmediate(GameObject* object);

  const std::vector<GameObject*>& rootObjects() const { return roots_; }
  std::size_t objectCount() const;

  template <class T>
  std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
    std::vector<T*> out;
    for (GameObject* root : roots_)
      for (T* t : root->GetComponentsInChildren<T>(includeInactive))
        if (includeInactive || t->enabled()) out.push_back(t);
    return out;
  }
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    auto all = FindObjectsOfType<T>(includeInactive);
    return all.empty() ? nullptr : all.front();
  }
  GameObject* Find(std::string_view name) const;

  // Destroys every object not marked dontDestroyOnLoad (a fresh scene).
  void UnloadObjects();

  Impl& impl() { return *impl_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Transform;
  friend class Template;
  void Register(Component* c, std::uint8_t frameHooks);
  void Awaken(Component* c);
  void AwakenHierarchy(GameObject* g);
  void AddRoot(GameObject* g);
  void RemoveRoot(GameObject* g);
  void DestroyNow(GameObject* g);
  void DestroyComponentNow(Component* c);
  // A component leaving play: its sequences end, its delayed calls too when it goes for good,
  // and it hears OnDisable if it heard OnEnable.
  void Retire(Component* c, bool cancelDelayedCalls);

  std::unique_ptr<Impl> impl_;
  std::vector<GameObject*> roots_;
};

// Shows or hides what a reference names: the object itself, or a component's object. An empty
// reference is skipped, so optional parts of a layout can be switched without a check each.
template <class T>
void Show(const Ref<T>& target, bool value) {
  if (T* t = target.get()) {
    if constexpr (std::is_same_v<T, GameObject>)
      t->SetActive(value);
    else
      t->gameObject().SetActive(value);
  }
}

// Shorthands on the current scene.
inline void Destroy(GameObject* object, float delaySeconds = 0.0f) { Scene::Current().Destroy(object, delaySeconds); }
inline void Destroy(Component* component) { Scene::Current().Destroy(component); }
// A copy of an object that was built from a template (the template's builder runs again).
GameObject* Instantiate(const GameObject* original, Transform* parent);
inline GameObject* Instantiate(const GameObject* original) { return Instantiate(original, nullptr); }

// ---------------------------------------------------------------------------------------------
// Time: written by the engine once per frame and per physics step.

struct Time {
  static inline float timeScale = 1.0f;
  static inline float fixedDeltaTime = 0.02f;
  // Scaled seconds of this frame (the physics step inside the physics-step hook).
  static inline float deltaTime = 0.0f;
  static inline float unscaledDeltaTime = 0.0f;
  static inline double time = 0.0;          // scaled seconds since start
  static inline double unscaledTime = 0.0;  // real seconds since start, on the engine's clock
  static inline std::uint64_t frameCount = 0;
  static inline bool inFixedTimeStep = false;
  static void Reset();
};

// One random source for the whole game.
struct Random {
  static void InitState(std::uint64_t seed);
  // Both bounds included.
  static int Range(int minInclusive, int maxInclusive);
  // Uniform in [min, max], both ends possible.
  static float Range(float minInclusive, float maxInclusive);
  static float Value();  // [0, 1]
  static std::uint64_t Next();
};

// Two-level log: info and error lines, all of them kept in the log file. Most lines are the
// game's own diagnostics (many of them at the error level) and stay out of the terminal of a
// default run; a line "shown" also reaches that terminal because whoever started the game has to
// know or act: the start line, progress that cannot be saved, a file that cannot be used.
struct Log {
  using Sink = std::function<void(bool isError, bool shown, std::string_view line)>;
  static void Info(std::string_view message);
  static void Error(std::string_view message);
  // The same levels, shown on the terminal too.
  static void ShownInfo(std::string_view message);
  static void Problem(std::string_view message);  // at the error level
  static void SetSink(Sink sink);                 // empty restores the default (standard error)
};

}  // namespace rb
