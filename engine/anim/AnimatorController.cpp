// Building a state machine of clips: parameters and states by name.
#include "platform/Animator.h"

namespace rb {

namespace {

AnimatorControllerParameter& FindOrAddParameter(std::vector<AnimatorControllerParameter>& parameters,
                                                std::string name) {
  for (auto& p : parameters)
    if (p.name == name) return p;
  auto& p = parameters.emplace_back();
  p.name = std::move(name);
  return p;
}

}  // namespace

// Adding a parameter twice keeps one entry: the last type and default win, so a controller
// never holds two values under one name.
AnimatorController& AnimatorController::AddBool(std::string parameter, bool defaultValue) {
  auto& p = FindOrAddParameter(parameters, std::move(parameter));
  p.type = AnimatorControllerParameterType::Bool;
  p.defaultBool = defaultValue;
  return *this;
}

AnimatorController& AnimatorController::AddTrigger(std::string parameter) {
  auto& p = FindOrAddParameter(parameters, std::move(parameter));
  p.type = AnimatorControllerParameterType::Trigger;
  p.defaultBool = false;
  return *this;
}

AnimatorController& AnimatorController::AddFloat(std::string parameter, float defaultValue) {
  auto& p = FindOrAddParameter(parameters, std::move(parameter));
  p.type = AnimatorControllerParameterType::Float;
  p.defaultFloat = defaultValue;
  return *this;
}

AnimatorController& AnimatorController::AddInt(std::string parameter, int defaultValue) {
  auto& p = FindOrAddParameter(parameters, std::move(parameter));
  p.type = AnimatorControllerParameterType::Int;
  p.defaultInt = defaultValue;
  return *this;
}

// A second state of the same name replaces the first one's motion and speed: states are found
// by name, so two of them could never both be reached.
AnimatorState& AnimatorController::AddState(std::string stateName, std::shared_ptr<const AnimationClip> motion,
                                            float speed) {
  AnimatorState* state = FindState(stateName);
  if (!state) {
    state = &states.emplace_back();
    state->name = std::move(stateName);
  }
  state->motion = std::move(motion);
  state->speed = speed;
  return *state;
}

const AnimatorState* AnimatorController::FindState(std::string_view stateName) const {
  for (const auto& s : states)
    if (s.name == stateName) return &s;
  return nullptr;
}

AnimatorState* AnimatorController::FindState(std::string_view stateName) {
  for (auto& s : states)
    if (s.name == stateName) return &s;
  return nullptr;
}

}  // namespace rb
