// Scene objects, components and transforms: creation, activation, hook order and destruction.
#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>

#include "engine/scene/SceneImpl.h"
#include "platform/Sequence.h"

namespace rb {

namespace {
Scene* currentScene = nullptr;

// A world rotation is kept normalized, so its conjugate undoes it without the four divisions of
// an inverse; what it is multiplied into is normalized afterwards anyway.
Quaternion Undo(Quaternion unit) { return {-unit.x, -unit.y, -unit.z, unit.w}; }

// Room for an object's transform and three more components from the start: most objects have
// no more, and the list then takes one block from the pool instead of growing three times.
constexpr std::size_t kComponentsAhead = 4;
}  // namespace

// ---------------------------------------------------------------------------------------------
// Object

Object::~Object() { life_->alive = false; }

// Records made all at once and dropped: their blocks wait in the pool's list, beside any that
// were waiting already.
void Object::ReserveLives(std::size_t count) {
  std::vector<std::shared_ptr<Life>> held;
  held.reserve(count);
  for (std::size_t i = 0; i < count; ++i) held.push_back(std::allocate_shared<Life>(BlockAllocator<Life, ObjectBlockPool>{}));
}

std::uint64_t Object::NextId() {
  static std::atomic<std::uint64_t> next{1};
  return next++;
}

// ---------------------------------------------------------------------------------------------
// Component

Component::~Component() = default;

bool Component::isActiveAndEnabled() const { return enabled_ && gameObject_->activeInHierarchy(); }

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  if (!gameObject_->activeInHierarchy() || !awoken_ || destroyQueued_) return;
  if (value && !enabledCalled_) {
    enabledCalled_ = true;
    OnEnable();
    if (!started_) gameObject_->scene().impl().pendingStart.push_back(this);
  } else if (!value && enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

SequenceHandle Component::StartCoroutine(Sequence sequence) {
  if (!gameObject_->activeInHierarchy()) {
    Log::Error("Coroutine couldn't be started because the game object '" + gameObject_->name + "' is inactive!");
    return {};
  }
  return gameObject_->scene().impl().scheduler.Start(this, std::move(sequence));
}

void Component::StopCoroutine(const SequenceHandle& handle) { gameObject_->scene().impl().scheduler.Stop(this, handle); }

void Component::StopAllCoroutines() { gameObject_->scene().impl().scheduler.StopAll(this); }

void Component::Invoke(std::string methodName, float delaySeconds, std::function<void()> call) {
  gameObject_->scene().impl().invoker.Add(this, std::move(methodName), delaySeconds, std::move(call));
}

void Component::CancelInvoke() { gameObject_->scene().impl().invoker.Cancel(this); }

void Component::CancelInvoke(std::string_view methodName) {
  gameObject_->scene().impl().invoker.Cancel(this, methodName);
}

bool Component::IsInvoking(std::string_view methodName) const {
  return gameObject_->scene().impl().invoker.IsInvoking(this, methodName);
}

// ---------------------------------------------------------------------------------------------
// Transform

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  for (Transform* p = newParent; p; p = p->parent_) {
    if (p == this) {
      Log::Error("Cannot parent '" + gameObject().name + "' under its own descendant.");
      return;
    }
  }
  Vector3 wp = position();
  Quaternion wr = rotation();
  Vector3 ws = lossyScale();
  Scene& scene = gameObject().scene();
  ++scene.impl().hierarchyVersion;
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else {
    scene.RemoveRoot(&gameObject());
  }
  parent_ = newParent;
  WorldAndScaleChanged();
  if (parent_) {
    parent_->children_.push_back(this);
  } else {
    scene.AddRoot(&gameObject());
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::One();
    auto div = [](float a, float b) { return std::fabs(b) > 1e-9f ? a / b : a; };
    SetLocalScale({div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)});
  }
  gameObject().UpdateActiveInHierarchy(parent_ ? parent_->gameObject().activeInHierarchy() : true);
}

int Transform::GetSiblingIndex() const {
  const auto& sib = parent_ ? parent_->children_ : std::vector<Transform*>{};
  if (!parent_) {
    const auto& roots = gameObject().scene().rootObjects();
    for (std::size_t i = 0; i < roots.size(); ++i)
      if (&roots[i]->transform() == this) return static_cast<int>(i);
    return 0;
  }
  auto it = std::find(sib.begin(), sib.end(), this);
  return static_cast<int>(it - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& sib = parent_->children_;
  sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  index = std::clamp(index, 0, static_cast<int>(sib.size()));
  sib.insert(sib.begin() + index, this);
}

void Transform::SetAsLastSibling() { SetSiblingIndex(parent_ ? static_cast<int>(parent_->children_.size()) : 0); }

Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : at->children_)
      if (c->gameObject().name == part) {
        next = c;
        break;
      }
    if (!next) return nullptr;
    at = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(at);
}

Transform* Transform::FindDeep(std::string_view childName) const {
  for (Transform* c : children_) {
    if (c->gameObject().name == childName) return c;
    if (Transform* d = c->FindDeep(childName)) return d;
  }
  return nullptr;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

void Transform::DropWorldCache(std::uint8_t parts) {
  // Only a transform whose rotation is cached can have handed out its version since the last
  // change (worldPoseVersion caches it), so the version moves when the pose is dropped.
  if (worldValid_ & parts & kWorldPose) ++worldVersion_;
  worldValid_ &= static_cast<std::uint8_t>(~parts);
  for (Transform* c : children_)
    if (c->worldValid_ & parts) c->DropWorldCache(parts);
}

void Transform::RefreshWorldRotation() const {
  worldRotation_ = parent_ ? (parent_->rotation() * localRotation_).Normalized() : localRotation_;
  worldValid_ |= kWorldRotation;
}

// Composed from the parent's cached position and frame, one level of arithmetic however deep the
// transform sits. The parent's values are themselves cached or computed by this same formula, so
// the result depends on the chain's local values alone, never on what happened to be cached.
Vector3 Transform::RefreshWorldPosition() const {
  if (!(worldValid_ & kWorldRotation)) RefreshWorldRotation();
  worldPosition_ = parent_ ? parent_->position() + parent_->frame().linear * localPosition_ : localPosition_;
  worldValid_ |= kWorldPosition;
  return worldPosition_;
}

void Transform::RefreshWorldFrame() const {
  const Matrix3x3 turn = Matrix3x3::Rotation(localRotation_);
  Matrix3x3 local = turn;
  Matrix3x3 localInverse = turn.Transposed();
  // Most parts are not scaled, and scaling by exactly 1 would change no bit: skipped.
  if (!(localScale_ == Vector3::One())) {
    // A flattened axis has no way back: it contributes 0 rather than a division by (nearly) 0.
    auto reciprocal = [](float s) { return std::fabs(s) > 1e-9f ? 1.0f / s : 0.0f; };
    local = local.ScaledColumns(localScale_);
    localInverse =
        localInverse.ScaledRows({reciprocal(localScale_.x), reciprocal(localScale_.y), reciprocal(localScale_.z)});
  }
  if (parent_) {
    const Frame& up = parent_->frame();
    worldFrame_.linear = up.linear * local;
    worldFrame_.inverse = localInverse * up.inverse;
  } else {
    worldFrame_.linear = local;
    worldFrame_.inverse = localInverse;
  }
  worldValid_ |= kWorldFrame;
}

Vector3 Transform::RefreshWorldScale() const {
  worldScale_ = parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
  worldValid_ |= kWorldScale;
  return worldScale_;
}

void Transform::SetPosition(Vector3 p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  WorldChanged();
}

void Transform::SetRotation(Quaternion q) {
  localRotation_ = (parent_ ? Undo(parent_->rotation()) * q : q).Normalized();
  WorldAndFrameChanged();
}

// Both locals from the parent's pose, which they do not change, then one drop of what is below:
// the same values as setting them one after the other, with one walk of the children.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  localRotation_ = (parent_ ? Undo(parent_->rotation()) * q : q).Normalized();
  WorldAndFrameChanged();
}

void Transform::Translate(Vector3 delta, bool worldSpace) {
  SetPosition(position() + (worldSpace ? delta : rotation() * delta));
}

void Transform::Rotate(Vector3 e, bool worldSpace) {
  Quaternion q = Quaternion::Euler(e);
  if (worldSpace)
    SetRotation(q * rotation());
  else
    SetLocalRotation(localRotation_ * q);
}

void Transform::LookAt(Vector3 worldPoint, Vector3 up) {
  Vector3 d = worldPoint - position();
  if (d.SqrMagnitude() > 1e-12f) SetRotation(Quaternion::LookRotation(d, up));
}

// ---------------------------------------------------------------------------------------------
// GameObject

GameObject::~GameObject() = default;

void GameObject::AttachComponent(std::unique_ptr<Component> component, std::uint8_t frameHooks) {
  Component* c = component.get();
  c->gameObject_ = this;
  ++scene_->impl().hierarchyVersion;
  components_.push_back(std::move(component));
  scene_->Register(c, frameHooks);
  if (activeInHierarchy_ && scene_->impl().buildDepth == 0) scene_->Awaken(c);
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  Transform* p = transform_->parent();
  UpdateActiveInHierarchy(p ? p->gameObject().activeInHierarchy() : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  Scene::Impl& impl = scene_->impl();
  if (now) {
    if (impl.buildDepth == 0)
      for (std::size_t i = 0; i < components_.size(); ++i) scene_->Awaken(components_[i].get());
  } else {
    for (std::size_t i = 0; i < components_.size(); ++i) {
      // Delayed calls run on the clock, not on the object: an inactive one keeps them.
      scene_->Retire(components_[i].get(), false);
    }
  }
  // Children may be re-ordered by the hooks above; walk a copy (on the stack, for the usual few:
  // switching an effect or a bullet on and off should allocate nothing).
  const std::vector<Transform*>& children = transform_->children_;
  const std::size_t n = children.size();
  constexpr std::size_t kOnStack = 16;
  std::array<Transform*, kOnStack> few;
  std::vector<Transform*> many;
  Transform** kids = few.data();
  if (n > kOnStack) {
    many = children;
    kids = many.data();
  } else {
    std::copy(children.begin(), children.end(), kids);
  }
  for (std::size_t i = 0; i < n; ++i) kids[i]->gameObject().UpdateActiveInHierarchy(activeInHierarchy_);
}

void GameObject::VisitHierarchy(bool includeInactive, const std::function<bool(GameObject&)>& fn) const {
  VisitHierarchyImpl(includeInactive, fn);
}

bool GameObject::VisitHierarchyImpl(bool includeInactive, const std::function<bool(GameObject&)>& fn) const {
  if (!includeInactive && !activeInHierarchy_) return true;
  if (destroyQueued_) return true;
  if (!fn(const_cast<GameObject&>(*this))) return false;
  for (Transform* c : transform_->children_)
    if (!c->gameObject().VisitHierarchyImpl(includeInactive, fn)) return false;
  return true;
}

GameObject* GameObject::Find(std::string_view objectName) { return Scene::Current().Find(objectName); }

// ---------------------------------------------------------------------------------------------
// Scene

Scene::Scene() : impl_(std::make_unique<Impl>()) {
  if (!currentScene) currentScene = this;
  // A knock-out destroys a fighter's joints at once, in the middle of a fight step, and a hit
  // brings in new components to start: the queues start with room for several fighters' worth.
  constexpr std::size_t kQueued = 256;
  impl_->destroyQueue.reserve(kQueued);
  impl_->destroyBatch.reserve(kQueued);
  impl_->componentDestroyQueue.reserve(kQueued);
  impl_->componentDestroyBatch.reserve(kQueued);
  impl_->pendingStart.reserve(kQueued);
  impl_->startBatch.reserve(kQueued);
  impl_->destroyHierarchy.reserve(kQueued);
  impl_->buildRoots.reserve(kQueued);
  impl_->spareNodes.reserve(Impl::kSpares);
  impl_->spareNames.reserve(Impl::kSpares);
  // The registry holds the destroyed components' empty places until half of it is empty: a
  // fight's scene has reached past 4,096 places, grown in steps at the first levels.
  constexpr std::size_t kRegistryPlaces = 8192, kHookedPlaces = 512;
  impl_->components.reserve(kRegistryPlaces);
  impl_->frameHooks.reserve(kRegistryPlaces);
  for (auto& list : impl_->hooked) list.reserve(kHookedPlaces);
  // A fight's hits, sounds and reactions each start a sequence: frames of the common sizes wait
  // in the pool before the first fight, so even its first hits take none from the heap.
  constexpr std::size_t kFrameSizes = 512, kFramesEach = 32;
  for (std::size_t bytes = 64; bytes <= kFrameSizes; bytes += 64) SmallBlockPool::Reserve(bytes, kFramesEach);
}

Scene::~Scene() {
  // Destroy everything while the scene is still whole, so OnDestroy hooks can run safely.
  Scene* previous = currentScene;
  currentScene = this;
  std::vector<GameObject*> roots = roots_;
  for (GameObject* g : roots) DestroyNow(g);
  impl_->owned.clear();
  currentScene = (previous == this) ? nullptr : previous;
}

Scene& Scene::Current() {
  assert(currentScene && "no scene");
  return *currentScene;
}

bool Scene::HasCurrent() { return currentScene != nullptr; }

void Scene::MakeCurrent() { currentScene = this; }

GameObject* Scene::CreateObject(std::string objectName, Transform* parent) {
  auto owned = std::unique_ptr<GameObject>(new GameObject());
  GameObject* g = owned.get();
  g->name = std::move(objectName);
  g->scene_ = this;
  g->components_.reserve(kComponentsAhead);
  if (impl_->spareNodes.empty()) {
    impl_->owned.emplace(g, std::move(owned));
  } else {
    Impl::OwnedObjects::node_type node = std::move(impl_->spareNodes.back());
    impl_->spareNodes.pop_back();
    node.key() = g;
    node.mapped() = std::move(owned);
    impl_->owned.insert(std::move(node));
  }
  auto t = std::make_unique<Transform>();
  t->isTransform_ = true;
  g->transform_ = t.get();
  g->activeInHierarchy_ = parent ? parent->gameObject().activeInHierarchy() : true;
  if (parent) {
    g->transform_->parent_ = parent;
    parent->children_.push_back(g->transform_);
  } else {
    AddRoot(g);
  }
  g->AttachComponent(std::move(t), 0);  // the frame loop never runs a transform's hooks
  return g;
}

std::string Scene::Impl::TakeName(std::size_t length) {
  if (spareNames.empty() || length <= std::string().capacity()) return {};
  std::string name = std::move(spareNames.back());
  spareNames.pop_back();
  name.clear();
  return name;
}

// Only names too long to sit inside the string itself are worth keeping.
void Scene::Impl::KeepName(std::string& name) {
  if (name.capacity() > std::string().capacity() && spareNames.size() < spareNames.capacity())
    spareNames.push_back(std::move(name));
}

void Scene::Register(Component* c, std::uint8_t frameHooks) {
  c->registryIndex_ = impl_->components.size();
  impl_->components.push_back(c);
  impl_->frameHooks.push_back(frameHooks);
  impl_->AddToHookLists(c->registryIndex_, frameHooks);
  ++impl_->liveComponents;
}

void Scene::Impl::AddToHookLists(std::size_t index, std::uint8_t hooks) {
  for (int h = 0; h < kFrameHookCount; ++h)
    if (hooks & (1u << h)) hooked[h].push_back(index);
}

void Scene::Awaken(Component* c) {
  if (c->destroyQueued_) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    c->Awake();
  }
  // Awake may have deactivated or destroyed the object.
  if (!c->gameObject_->activeInHierarchy_ || c->destroyQueued_) return;
  if (c->enabled_ && !c->enabledCalled_) {
    c->enabledCalled_ = true;
    c->OnEnable();
  }
  if (!c->started_) impl_->pendingStart.push_back(c);
}

void Scene::AwakenHierarchy(GameObject* g) {
  if (!g->activeInHierarchy_ || g->destroyQueued_) return;
  for (std::size_t i = 0; i < g->components_.size(); ++i) Awaken(g->components_[i].get());
  std::vector<Transform*> kids = g->transform_->children_;
  for (Transform* k : kids) AwakenHierarchy(&k->gameObject());
}

void Scene::AddRoot(GameObject* g) { roots_.push_back(g); }

void Scene::RemoveRoot(GameObject* g) { roots_.erase(std::remove(roots_.begin(), roots_.end(), g), roots_.end()); }

std::size_t Scene::objectCount() const { return impl_->owned.size(); }

void Scene::Destroy(GameObject* object, float delaySeconds) {
  if (!object || !object->alive() || object->destroyQueued_) return;
  if (delaySeconds > 0.0f) {
    impl_->delayedDestroys.push_back({Ref<GameObject>(object), Time::time + delaySeconds});
    return;
  }
  object->destroyQueued_ = true;
  impl_->destroyQueue.push_back(object);
}

void Scene::Destroy(Component* component) {
  if (!component || !component->alive() || component->destroyQueued_) return;
  if (component->isTransform_) {
    Log::Error("Destroying the transform component is not allowed; destroy the object instead.");
    return;
  }
  impl_->componentDestroyQueue.push_back(component);
  component->destroyQueued_ = true;
  ++impl_->hierarchyVersion;
}

void Scene::DestroyImmediate(GameObject* object) {
  if (!object || !object->alive()) return;
  DestroyNow(object);
}

// Runs the hooks of a whole hierarchy going away, then frees it.
void Scene::DestroyNow(GameObject* g) {
  ++impl_->hierarchyVersion;
  // The hierarchy's list is the impl's, taken out while in use (an OnDestroy may destroy
  // another object now): objects that come and go in a fight allocate nothing for it.
  std::vector<GameObject*> all = std::move(impl_->destroyHierarchy);
  all.clear();
  all.push_back(g);
  for (std::size_t i = 0; i < all.size(); ++i)
    for (Transform* c : all[i]->transform_->children_) all.push_back(&c->gameObject());
  for (GameObject* x : all) x->destroyQueued_ = true;
  for (GameObject* x : all) {
    for (std::size_t i = 0; i < x->components_.size(); ++i) {
      Retire(x->components_[i].get(), true);
    }
  }
  for (GameObject* x : all)
    for (std::size_t i = 0; i < x->components_.size(); ++i) {
      Component* c = x->components_[i].get();
      if (c->awoken_) c->OnDestroy();
      // OnDestroy may start sequences on itself; they end with it.
      impl_->scheduler.StopAll(c);
      impl_->scheduler.Forget(c);
      impl_->invoker.Cancel(c);
    }
  if (Transform* p = g->transform_->parent_) {
    auto& sib = p->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), g->transform_), sib.end());
  } else {
    RemoveRoot(g);
  }
  for (GameObject* x : all) {
    for (auto& c : x->components_) {
      c->MarkDead();
      if (c->registryIndex_ < impl_->components.size()) {
        impl_->components[c->registryIndex_] = nullptr;
        --impl_->liveComponents;
      }
    }
    x->MarkDead();
  }
  auto& pending = impl_->pendingStart;
  pending.erase(std::remove_if(pending.begin(), pending.end(), [](Component* c) { return !c->alive(); }), pending.end());
  // Free children before parents so no freed transform is touched.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    auto node = impl_->owned.extract(*it);
    if (node.empty()) continue;
    impl_->KeepName(node.mapped()->name);
    node.mapped().reset();
    if (impl_->spareNodes.size() < impl_->spareNodes.capacity()) impl_->spareNodes.push_back(std::move(node));
  }
  ++impl_->hierarchyVersion;  // again: the hooks above may have looked while it was half gone
  all.clear();
  impl_->destroyHierarchy = std::move(all);
}

void Scene::Retire(Component* c, bool cancelDelayedCalls) {
  impl_->scheduler.StopAll(c);
  if (cancelDelayedCalls) impl_->invoker.Cancel(c);
  if (c->enabledCalled_) {
    c->enabledCalled_ = false;
    c->OnDisable();
  }
}

void Scene::DestroyComponentNow(Component* c) {
  if (!c->alive()) return;
  ++impl_->hierarchyVersion;
  Retire(c, true);
  if (c->awoken_) c->OnDestroy();
  impl_->scheduler.StopAll(c);
  impl_->scheduler.Forget(c);
  c->MarkDead();
  if (c->registryIndex_ < impl_->components.size()) {
    impl_->components[c->registryIndex_] = nullptr;
    --impl_->liveComponents;
  }
  auto& pending = impl_->pendingStart;
  pending.erase(std::remove(pending.begin(), pending.end(), c), pending.end());
  auto& list = c->gameObject_->components_;
  list.erase(std::remove_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; }), list.end());
  ++impl_->hierarchyVersion;
}

GameObject* Scene::Find(std::string_view objectName) const {
  GameObject* found = nullptr;
  for (GameObject* root : roots_) {
    if (root->hidden) continue;
    root->VisitHierarchy(false, [&](GameObject& g) {
      if (!g.hidden && g.name == objectName) found = &g;
      return found == nullptr;
    });
    if (found) break;
  }
  return found;
}

void Scene::UnloadObjects() {
  std::vector<GameObject*> roots = roots_;
  for (GameObject* g : roots)
    if (!g->dontDestroyOnLoad) Destroy(g);
  impl_->FlushDestroys();
}

void Scene::Impl::RunPendingStarts() {
  // Start hooks may add components that need starting too.
  for (int guard = 0; guard < 16 && !pendingStart.empty(); ++guard) {
    // The two lists trade storage, so a frame that starts something allocates nothing.
    std::vector<Component*> batch = std::move(startBatch);
    batch.clear();
    batch.swap(pendingStart);
    for (Component* c : batch) {
      if (!c->alive() || c->started_ || c->destroyQueued_) continue;
      if (!c->enabled_ || !c->gameObject_->activeInHierarchy()) continue;  // starts when enabled
      c->started_ = true;
      c->Start();
    }
    batch.clear();
    startBatch = std::move(batch);
  }
}

void Scene::Impl::FlushDestroys() {
  Scene& scene = Scene::Current();
  for (std::size_t i = 0; i < delayedDestroys.size();) {
    auto& d = delayedDestroys[i];
    if (!d.object) {
      delayedDestroys.erase(delayedDestroys.begin() + static_cast<long>(i));
    } else if (Time::time + 1e-6 >= d.at) {
      GameObject* g = d.object.get();
      delayedDestroys.erase(delayedDestroys.begin() + static_cast<long>(i));
      scene.Destroy(g);
    } else {
      ++i;
    }
  }
  // OnDestroy hooks may destroy more; keep going until nothing is queued.
  for (int guard = 0; guard < 64 && (!destroyQueue.empty() || !componentDestroyQueue.empty()); ++guard) {
    // Each queue trades storage with its batch, as the pending starts do, so destroying a
    // component or an object in the middle of a fight allocates nothing for the queue.
    std::vector<Component*> comps = std::move(componentDestroyBatch);
    comps.clear();
    comps.swap(componentDestroyQueue);
    for (Component* c : comps)
      if (c->alive()) scene.DestroyComponentNow(c);
    comps.clear();
    componentDestroyBatch = std::move(comps);
    std::vector<GameObject*> objs = std::move(destroyBatch);
    objs.clear();
    objs.swap(destroyQueue);
    // An object destroyed with its parent earlier in the batch is gone; its storage may hold
    // an object made since, which is not queued.
    for (GameObject* g : objs)
      if (owned.count(g) && g->destroyQueued_) scene.DestroyNow(g);
    objs.clear();
    destroyBatch = std::move(objs);
  }
  CompactComponents();
}

// Packed in place, in registration order: the lists keep their storage for the components
// that come next (a fight's sounds and effects come and go).
void Scene::Impl::CompactComponents() {
  if (components.size() < 64 || liveComponents * 2 > components.size()) return;
  for (auto& list : hooked) list.clear();
  std::size_t packed = 0;
  for (std::size_t i = 0; i < components.size(); ++i)
    if (Component* c = components[i]) {
      const std::uint8_t hooks = frameHooks[i];
      c->registryIndex_ = packed;
      AddToHookLists(packed, hooks);
      components[packed] = c;
      frameHooks[packed] = hooks;
      ++packed;
    }
  components.resize(packed);
  frameHooks.resize(packed);
}

// ---------------------------------------------------------------------------------------------
// Templates

Template::Template(std::string templateName, Builder builder)
    : data_(std::make_shared<Data>(Data{std::move(templateName), std::move(builder)})) {}

const std::string& Template::name() const {
  static const std::string empty;
  return data_ ? data_->name : empty;
}

GameObject* Template::Instantiate(Transform* parent) const { return Build(parent, nullptr, nullptr, true, {}); }

GameObject* Template::Instantiate(Vector3 position, Quaternion rotation, Transform* parent) const {
  return Build(parent, &position, &rotation, true, {});
}

GameObject* Template::Build(Transform* parent, const Vector3* position, const Quaternion* rotation, bool active,
                            std::string rootName) const {
  if (!data_) {
    Log::Error("Instantiate called with an empty template.");
    return nullptr;
  }
  Scene& scene = Scene::Current();
  Scene::Impl& impl = scene.impl();
  const std::size_t firstRoot = impl.buildRoots.size();
  ++impl.buildDepth;
  if (rootName.empty()) rootName = impl.TakeName(data_->name.size()).append(data_->name);
  GameObject* root = scene.CreateObject(std::move(rootName), parent);
  root->SetSourceTemplate(*this);
  data_->builder(*root);
  if (position) root->transform().SetPosition(*position);
  if (rotation) root->transform().SetRotation(*rotation);
  if (!active) root->SetActive(false);
  --impl.buildDepth;
  // Awake and OnEnable run once the whole hierarchy exists, as for a loaded template.
  impl.buildRoots.push_back(Ref<GameObject>(root));
  if (impl.buildDepth == 0) {
    // An Awake that builds another template awakens that one's roots and takes them off before
    // it returns, so the list is back at this build's end each time round.
    for (std::size_t i = firstRoot; i < impl.buildRoots.size(); ++i)
      if (GameObject* r = impl.buildRoots[i].get()) scene.AwakenHierarchy(r);
    impl.buildRoots.resize(firstRoot);
  }
  return root;
}

GameObject* Instantiate(const GameObject* original, Transform* parent) {
  if (!original) return nullptr;
  const Template& t = original->sourceTemplate();
  if (!t.valid()) {
    Log::Error("Cannot copy '" + original->name + "': it was not built from a template.");
    return nullptr;
  }
  const Transform& ot = original->transform();
  Vector3 p = ot.position();
  Quaternion r = ot.rotation();
  constexpr std::string_view kClone = "(Clone)";
  std::string name = Scene::Current().impl().TakeName(original->name.size() + kClone.size());
  name.append(original->name).append(kClone);
  GameObject* copy = t.Build(parent, &p, &r, original->activeSelf(), std::move(name));
  if (copy) copy->transform().SetLocalScale(ot.localScale());
  return copy;
}

}  // namespace rb
