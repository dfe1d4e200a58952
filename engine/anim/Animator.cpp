// The animator component: plays a controller's state machine on the animator's hierarchy.
#include "platform/Animator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/anim/AnimatorImpl.h"

namespace rb {

// ---------------------------------------------------------------------------------------------

Animator::Animator() : impl_(std::make_unique<Impl>(*this)) {}
// Defaulted in this file because destroying the unique_ptr needs Impl as a complete type, which
// AnimatorImpl.h supplies.
Animator::~Animator() = default;

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  impl_->SetController(std::move(controller));
}

const std::shared_ptr<const AnimatorController>& Animator::runtimeAnimatorController() const {
  return impl_->controller;
}

// Switches to a state without restarting it if it already plays. An unknown name is logged and
// leaves playback as it was.
void Animator::Play(std::string_view stateName) {
  const int s = impl_->FindStateIndex(stateName);
  if (s < 0) {
    Log::Error("Animator on '" + gameObject().name + "': no state \"" + std::string(stateName) + "\" to play");
    return;
  }
  Impl& m = *impl_;
  // With a fade from A to B under way, asking for B promotes it with its clock and event position,
  // so it neither jumps nor repeats events. Asking for A keeps A's clock, and a third state starts
  // at zero. In each case the fade is dropped below.
  if (m.fading && m.next.state == s)
    m.current = m.next;
  else if (m.current.state != s)
    m.current = m.Enter(s, 0.0f);
  m.next = {};
  m.fading = m.sourceFrozen = false;
}

// Unlike the overload without a time, this restarts the state even if it is already playing. The
// time is a fraction of a pass: 0.5 in a two-second clip starts the clock at 1.0 second, and a
// negative value counts as 0.
void Animator::Play(std::string_view stateName, float normalizedTime) {
  const int s = impl_->FindStateIndex(stateName);
  if (s < 0) {
    Log::Error("Animator on '" + gameObject().name + "': no state \"" + std::string(stateName) + "\" to play");
    return;
  }
  Impl& m = *impl_;
  m.current = m.Enter(s, normalizedTime);
  m.next = {};
  m.fading = m.sourceFrozen = false;
}

// The duration is in seconds but the start time is a fraction of a pass. A duration of zero or
// less makes StartFade switch at once.
void Animator::CrossFade(std::string_view stateName, float durationSeconds, float normalizedTime) {
  const int s = impl_->FindStateIndex(stateName);
  if (s < 0) {
    Log::Error("Animator on '" + gameObject().name + "': no state \"" + std::string(stateName) + "\" to fade to");
    return;
  }
  impl_->StartFade(s, durationSeconds, normalizedTime);
}

bool Animator::HasState(std::string_view stateName) const { return impl_->FindStateIndex(stateName) >= 0; }

// Only a parameter declared Bool is accepted. A trigger or a missing name is reported by
// Parameter, once per name, and nothing is written.
void Animator::SetBool(std::string_view parameter, bool value) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Bool);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].b = value;
}

// Triggers share the b field with bools, so a trigger that is set and not yet consumed reads as
// true here.
bool Animator::GetBool(std::string_view parameter) const {
  const int i =
      impl_->Parameter(parameter, AnimatorControllerParameterType::Bool, AnimatorControllerParameterType::Trigger);
  return i >= 0 && impl_->parameters[static_cast<std::size_t>(i)].b;
}

void Animator::SetFloat(std::string_view parameter, float value) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Float);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].f = value;
}

// A missing or wrongly typed parameter reads as 0, which a caller can't tell from a stored 0;
// HasParameter can check the name first.
float Animator::GetFloat(std::string_view parameter) const {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Float);
  return i >= 0 ? impl_->parameters[static_cast<std::size_t>(i)].f : 0.0f;
}

void Animator::SetInteger(std::string_view parameter, int value) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Int);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].i = value;
}

int Animator::GetInteger(std::string_view parameter) const {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Int);
  return i >= 0 ? impl_->parameters[static_cast<std::size_t>(i)].i : 0;
}

// The trigger stays set until a transition with a condition on it is taken, ResetTrigger is
// called, or playback is reset.
void Animator::SetTrigger(std::string_view parameter) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Trigger);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view parameter) {
  const int i = impl_->Parameter(parameter, AnimatorControllerParameterType::Trigger);
  if (i >= 0) impl_->parameters[static_cast<std::size_t>(i)].b = false;
}

// Matches the name whatever its type, and reports nothing when it is absent.
bool Animator::HasParameter(std::string_view parameter) const { return impl_->FindParameterIndex(parameter) >= 0; }

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo() const { return impl_->Info(impl_->current); }

// Outside a fade there is no next state, so the caller gets a default-constructed info.
AnimatorStateInfo Animator::GetNextAnimatorStateInfo() const {
  return impl_->fading ? impl_->Info(impl_->next) : AnimatorStateInfo{};
}

bool Animator::IsInTransition() const { return impl_->fading; }

// Fraction of the fade done: 0.15 s into a 0.6 s fade gives 0.25. It is 0 when no fade runs, and
// the duration check keeps the division valid.
float Animator::transitionProgress() const {
  if (!impl_->fading || impl_->fadeDuration <= 0.0) return 0.0f;
  return static_cast<float>(std::clamp(impl_->fadeElapsed / impl_->fadeDuration, 0.0, 1.0));
}

Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
  const int index = static_cast<int>(bone);
  // The range check comes before PathOf, so an out-of-range enum value gives null instead of a
  // lookup.
  if (!avatar || index < 0 || index >= kHumanBoneCount) return nullptr;
  const std::string& path = avatar->PathOf(bone);
  // An empty path means the avatar has no entry for this bone; Find isn't called with it.
  return path.empty() ? nullptr : transform().Find(path);
}

// The listener shares the owner's life record, not the owner itself, so it doesn't keep the owner
// alive. Once that record says the owner is dead, Deliver skips the listener and Prune drops it.
void Animator::AddEventListener(std::string functionName, const Object& owner, EventHandler handler) {
  if (!handler) return;
  auto l = std::make_shared<Impl::Listener>();
  l->functionName = std::move(functionName);
  l->owner = owner.life();
  l->handler = std::move(handler);
  impl_->listeners.push_back(std::move(l));
}

// Marks first and erases after. During delivery Prune returns at once, so the vector that Deliver
// is indexing doesn't shrink, and the mark alone stops further calls.
void Animator::RemoveEventListeners(const Object& owner) {
  for (auto& l : impl_->listeners)
    if (l->owner == owner.life()) l->removed = true;
  impl_->Prune();
}

void Animator::Advance(float deltaSeconds) { impl_->Advance(deltaSeconds); }

void Animator::Rebind() {
  // Before the first evaluation there are no targets to refresh, and Advance will resolve them
  // itself.
  if (impl_->bound) impl_->Resolve();
}

void Animator::LateUpdate() {
  // The animator's own speed is not applied here; Impl::Advance multiplies it in for both clocks.
  Advance(updateMode == AnimatorUpdateMode::UnscaledTime ? Time::unscaledDeltaTime : Time::deltaTime);
}

// Nothing to do on enable: the pose is written by the next evaluation, and a state reset
// (when state is not kept) already happened when the animator went away.
void Animator::OnEnable() {}

void Animator::OnDisable() {
  // Parameters return to their defaults and the default state is entered again. Bindings and their
  // captured default values stay, so no new resolve is needed.
  if (!keepAnimatorStateOnDisable) impl_->ResetPlayback();
}

}  // namespace rb
