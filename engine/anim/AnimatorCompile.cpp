// A controller compiled for one animator: names become indices, clip curves become bindings.
#include <algorithm>

#include "engine/anim/AnimatorImpl.h"

namespace rb {

// Turns a controller's names into indices so that playback needs no string lookups for
// transitions, conditions or curves. SetController drops all that was derived from the old
// controller, compiles states and transitions, merges the clips' curves into shared bindings,
// sizes the pose buffers to match and ends by resetting playback. Clearing bound makes the next
// evaluation resolve the hierarchy again. Lookups return -1 for an unknown name, and a name
// reported through ReportOnce stays silent until the next SetController, even if the second
// problem with it is a different one.
void Animator::Impl::ReportOnce(std::string_view name, std::string_view what) {
  for (const auto& n : reportedNames)
    if (n == name) return;
  reportedNames.emplace_back(name);
  Log::Error("Animator on '" + self.gameObject().name + "': " + std::string(what) + " \"" + std::string(name) + "\"");
}

// The first match wins. The index fits both controller->states and the compiled states, which
// SetController keeps in the same order.
int Animator::Impl::FindStateIndex(std::string_view name) const {
  if (!controller) return -1;
  for (std::size_t i = 0; i < controller->states.size(); ++i)
    if (controller->states[i].name == name) return static_cast<int>(i);
  return -1;
}

int Animator::Impl::FindParameterIndex(std::string_view name) const {
  if (!controller) return -1;
  for (std::size_t i = 0; i < controller->parameters.size(); ++i)
    if (controller->parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

Animator::Impl::Transition Animator::Impl::Compile(const AnimatorStateTransition& t) {
  Transition out;
  // Points into the controller, which stays valid because Impl shares ownership of it and clears
  // these transitions when it is replaced.
  out.authored = &t;
  out.destination = FindStateIndex(t.destinationState);
  if (out.destination < 0)
    Log::Error("Animator controller '" + controller->name + "': transition to unknown state \"" + t.destinationState +
               "\" is ignored");
  for (const auto& c : t.conditions) {
    // A condition on an unknown parameter is kept with index -1. Dropping it would leave the
    // transition with fewer conditions and let it fire too easily.
    Condition cc{c.mode, FindParameterIndex(c.parameter), c.threshold};
    if (cc.parameter < 0)
      Log::Error("Animator controller '" + controller->name + "': condition on unknown parameter \"" + c.parameter +
                 "\" never holds");
    out.conditions.push_back(cc);
  }
  return out;
}

// Curves from different clips that drive the same channel share one binding. If two clips both
// rotate "Hips", they write to the same four floats, which is what lets their poses be blended.
// The property name matters only for Float channels.
int Animator::Impl::BindingFor(const AnimationClip::Curve& curve) {
  for (std::size_t i = 0; i < bindings.size(); ++i) {
    const Binding& b = bindings[i];
    if (b.channel == curve.channel && b.path == curve.path &&
        (curve.channel != ClipChannel::Float || b.property == curve.property))
      return static_cast<int>(i);
  }
  Binding& b = bindings.emplace_back();
  b.path = curve.path;
  b.property = curve.property;
  b.channel = curve.channel;
  b.components = curve.components;
  return static_cast<int>(bindings.size()) - 1;
}

void Animator::Impl::SetController(std::shared_ptr<const AnimatorController> c) {
  // Set before compiling, since the name lookups search this controller.
  controller = std::move(c);
  states.clear();
  anyState.clear();
  bindings.clear();
  pending.clear();
  reportedNames.clear();
  bound = false;
  defaultState = 0;
  if (!controller) {
    parameters.clear();
    current = next = {};
    fading = sourceFrozen = false;
    return;
  }
  states.resize(controller->states.size());
  for (std::size_t i = 0; i < controller->states.size(); ++i) {
    const AnimatorState& s = controller->states[i];
    CompiledState& cs = states[i];
    for (const auto& t : s.transitions) {
      Transition ct = Compile(t);
      // Transitions without a valid destination are dropped here, so Take can pass the index
      // straight to Enter.
      if (ct.destination >= 0) cs.transitions.push_back(std::move(ct));
    }
    if (const AnimationClip* clip = s.motion.get()) {
      // A zero-length clip keeps the one-second base, because Normalized divides by it.
      if (clip->length() > 0.0f) cs.timeBase = clip->length();
      cs.loop = clip->loop();
      // One entry per curve in clip order, including shared bindings: Sample relies on entry i
      // belonging to curve i.
      for (const auto& curve : clip->curves()) cs.curveBindings.push_back(BindingFor(curve));
    }
  }
  for (const auto& t : controller->anyStateTransitions) {
    Transition ct = Compile(t);
    if (ct.destination >= 0) anyState.push_back(std::move(ct));
  }
  if (!controller->defaultState.empty()) {
    defaultState = FindStateIndex(controller->defaultState);
    if (defaultState < 0) {
      Log::Error("Animator controller '" + controller->name + "': unknown default state \"" + controller->defaultState +
                 "\", starting in the first state");
      defaultState = 0;
    }
  }
  // Must come after all curves have been merged: 10 bindings need 40 floats in each buffer.
  const std::size_t n = bindings.size() * kPoseStride;
  defaults.assign(n, 0.0f);
  poseA.assign(n, 0.0f);
  poseB.assign(n, 0.0f);
  frozen.assign(n, 0.0f);
  // A handler may set a controller while a batch of events is being delivered: leave the
  // batch alone then.
  pending.reserve(16);
  if (!delivering) batch.reserve(16);
  ResetPlayback();
}

// Also used on disable. It needs compiled states, but leaves bindings and captured defaults alone.
void Animator::Impl::ResetPlayback() {
  fading = sourceFrozen = false;
  fadeElapsed = fadeDuration = 0.0;
  next = {};
  if (!controller) return;
  parameters.assign(controller->parameters.size(), {});
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    const auto& p = controller->parameters[i];
    // Triggers start unset even if the authored entry has a true default.
    parameters[i] = {p.defaultFloat, p.defaultInt, p.type == AnimatorControllerParameterType::Bool && p.defaultBool};
  }
  // A controller without states keeps state -1, as Enter would index an empty vector.
  current = states.empty() ? Playing{} : Enter(defaultState, 0.0f);
}

// The parameter of that name and one of the accepted types, or -1 (reported once).
int Animator::Impl::Parameter(std::string_view name, AnimatorControllerParameterType a,
                              AnimatorControllerParameterType b) {
  const int i = FindParameterIndex(name);
  if (i >= 0) {
    const auto type = controller->parameters[static_cast<std::size_t>(i)].type;
    if (type == a || type == b) return i;
  }
  ReportOnce(name, i < 0 ? "no parameter" : "wrong type of parameter");
  return -1;
}

}  // namespace rb
