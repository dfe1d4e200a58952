// Keyframed animation: clips of curves on a hierarchy, a state machine of clips driven by
// parameters and triggers, cross-fades, humanoid bone lookup and animation events.
//
// Ownership: clips and controllers are built once and then shared read-only
// (shared_ptr<const ...>) by every animator that plays them. An Animator owns its parameters,
// its place in the state machine, its bindings (clip paths resolved against its own object
// once) and its event listeners. After the first frame an animator evaluates without
// allocating.
//
// Paths are relative to the animator's object: "" is the object itself, "Hips/Spine" a
// grandchild. Every state writes every channel the controller animates: a channel its clip
// does not key takes the value it had when the animator first bound ("write defaults"), so an
// empty state such as "New State" puts everything back as authored.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Engine.h"

namespace rb {

// ---------------------------------------------------------------------------------------------
// Humanoid bones

enum class HumanBodyBones {
  Hips,
  Spine,
  Chest,
  Neck,
  Head,
  LeftUpperArm,
  LeftLowerArm,
  LeftHand,
  RightUpperArm,
  RightLowerArm,
  RightHand,
  LeftUpperLeg,
  LeftLowerLeg,
  LeftFoot,
  RightUpperLeg,
  RightLowerLeg,
  RightFoot,
  LastBone
};
inline constexpr int kHumanBoneCount = static_cast<int>(HumanBodyBones::LastBone);

// Where each humanoid bone sits under the animator's object; an empty path leaves it unmapped.
struct Avatar {
  std::array<std::string, kHumanBoneCount> bonePaths;
  const std::string& PathOf(HumanBodyBones bone) const { return bonePaths[static_cast<std::size_t>(bone)]; }
};

// ---------------------------------------------------------------------------------------------
// Animated float properties

// Implemented (next to Component) by components whose values clips may animate: an image's
// fill amount, a rect transform's anchored position. A clip names a property as a path plus a
// property name; the animator asks each component on that object for a slot once, at binding.
class AnimatedProperties {
 public:
  virtual ~AnimatedProperties() = default;
  // A slot >= 0 for a property this component exposes, or -1.
  virtual int FindAnimatedProperty(std::string_view property) const = 0;
  virtual float GetAnimatedProperty(int slot) const = 0;
  virtual void SetAnimatedProperty(int slot, float value) = 0;
};

// Property every object has: its own activation, on when the value is above 0.5.
inline constexpr std::string_view kActiveProperty = "active";

// ---------------------------------------------------------------------------------------------
// Clips

enum class CurveInterpolation {
  Constant,  // holds each key until the next
  Linear,    // straight lines; rotations slerp
  Smooth,    // cubic Hermite with automatic tangents that never overshoot a key
};

template <class T>
struct Keyframe {
  float time = 0.0f;
  T value{};
};
using FloatKey = Keyframe<float>;
using Vector3Key = Keyframe<Vector3>;
using QuaternionKey = Keyframe<Quaternion>;

// A named call at a moment of a clip, delivered to the animator's listeners of that name.
struct AnimationEvent {
  float time = 0.0f;
  std::string functionName;
  float floatParameter = 0.0f;
  int intParameter = 0;
  std::string stringParameter;
};

enum class ClipChannel { LocalPosition, LocalRotation, LocalScale, Float };

class AnimationClip {
 public:
  // One animated value with 1 (float), 3 (position, scale) or 4 (rotation x, y, z, w) components.
  struct Curve {
    std::string path;
    std::string property;  // Float channels only
    ClipChannel channel = ClipChannel::Float;
    CurveInterpolation interpolation = CurveInterpolation::Smooth;
    int components = 1;
    std::vector<float> times;     // ascending
    std::vector<float> values;    // components per key
    std::vector<float> tangents;  // components per key, slopes per second (Smooth only)
  };

  // A looping clip wraps its time; any other holds its first and last values outside [0, length].
  AnimationClip(std::string name, float length, bool loop = false);

  const std::string& name() const { return name_; }
  float length() const { return length_; }
  bool loop() const { return loop_; }

  // Keys are sorted by time. A looping smooth curve whose first key is at 0 and last at the
  // clip's length gets tangents across the seam, so the loop has no kink.
  AnimationClip& AddLocalPosition(std::string path, std::vector<Vector3Key> keys,
                                  CurveInterpolation interpolation = CurveInterpolation::Smooth);
  AnimationClip& AddLocalRotation(std::string path, std::vector<QuaternionKey> keys,
                                  CurveInterpolation interpolation = CurveInterpolation::Smooth);
  // Rotation keys authored as Euler angles in degrees (Quaternion::Euler order).
  AnimationClip& AddLocalEulerAngles(std::string path, std::vector<Vector3Key> keys,
                                     CurveInterpolation interpolation = CurveInterpolation::Smooth);
  AnimationClip& AddLocalScale(std::string path, std::vector<Vector3Key> keys,
                               CurveInterpolation interpolation = CurveInterpolation::Smooth);
  AnimationClip& AddFloat(std::string path, std::string property, std::vector<FloatKey> keys,
                          CurveInterpolation interpolation = CurveInterpolation::Smooth);
  // Events are kept in time order; events at the same time keep the order they were added in.
  AnimationClip& AddEvent(AnimationEvent event);

  const std::vector<Curve>& curves() const { return curves_; }
  const std::vector<AnimationEvent>& events() const { return events_; }
  // Index of the curve on that path and channel (and property, for Float), or -1.
  int FindCurve(std::string_view path, ClipChannel channel, std::string_view property = {}) const;

  // Clip time in seconds -> the time actually sampled: wrapped for a loop, clamped otherwise.
  float WrapTime(double seconds) const;
  // Writes curve.components values for clip time t (already wrapped) into out.
  static void SampleCurve(const Curve& curve, float t, float* out);
  Vector3 SampleVector3(int curveIndex, double seconds) const;
  Quaternion SampleRotation(int curveIndex, double seconds) const;
  float SampleFloat(int curveIndex, double seconds) const;

 private:
  Curve& AddCurve(std::string path, std::string property, ClipChannel channel, CurveInterpolation interpolation,
                  int components);
  void FinishCurve(Curve& curve);

  std::string name_;
  float length_;
  bool loop_;
  std::vector<Curve> curves_;
  std::vector<AnimationEvent> events_;
};

// ---------------------------------------------------------------------------------------------
// Controllers

enum class AnimatorControllerParameterType { Float, Int, Bool, Trigger };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Bool;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
};

enum class AnimatorConditionMode {
  If,        // bool true or trigger set
  IfNot,     // bool false
  Greater,   // float/int above threshold
  Less,      // float/int below threshold
  Equals,    // int equal to threshold
  NotEqual,  // int not equal to threshold
};

struct AnimatorCondition {
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  std::string parameter;
  float threshold = 0.0f;
};

// Leaves the source state when every condition holds and, with hasExitTime, once the source's
// normalized time reaches exitTime (for a looping source with exitTime below 1: each time a
// loop passes that fraction). A transition with neither conditions nor exit time fires at once.
// Triggers named in the conditions are consumed when the transition is taken.
struct AnimatorStateTransition {
  std::string destinationState;
  std::vector<AnimatorCondition> conditions;
  bool hasExitTime = false;
  float exitTime = 1.0f;
  float duration = 0.1f;  // cross-fade, seconds of the animator's time
  float offset = 0.0f;    // normalized time the destination starts at
  bool canTransitionToSelf = false;  // any-state transitions only
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> motion;  // may be empty: the state writes defaults only
  float speed = 1.0f;
  std::vector<AnimatorStateTransition> transitions;
};

class AnimatorController {
 public:
  std::string name;
  std::vector<AnimatorControllerParameter> parameters;
  std::vector<AnimatorState> states;
  // Checked before the current state's own transitions, from any state.
  std::vector<AnimatorStateTransition> anyStateTransitions;
  std::string defaultState;  // empty: the first state

  AnimatorController& AddBool(std::string parameter, bool defaultValue = false);
  AnimatorController& AddTrigger(std::string parameter);
  AnimatorController& AddFloat(std::string parameter, float defaultValue = 0.0f);
  AnimatorController& AddInt(std::string parameter, int defaultValue = 0);
  // The reference stays valid until the next AddState.
  AnimatorState& AddState(std::string stateName, std::shared_ptr<const AnimationClip> motion, float speed = 1.0f);
  const AnimatorState* FindState(std::string_view stateName) const;
  AnimatorState* FindState(std::string_view stateName);
};

// ---------------------------------------------------------------------------------------------
// The animator component

enum class AnimatorUpdateMode {
  Normal,        // scaled game time: slows with the time scale, stops when paused
  UnscaledTime,  // real time: UI that must move while the game is paused
};

struct AnimatorStateInfo {
  std::string_view name;  // empty when there is no such state; valid while the controller is
  float normalizedTime = 0.0f;  // 0 at the start, 1 at the end of the first pass, 2.5 mid third loop
  float length = 0.0f;          // seconds of the clip
  float speed = 1.0f;
  bool loop = false;
  bool IsName(std::string_view stateName) const { return !name.empty() && name == stateName; }
};

class Animator final : public Component {
 public:
  Animator();
  ~Animator() override;

  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  float speed = 1.0f;  // 0 freezes, 2 doubles; negative counts as 0
  // Off: when the component or its object is deactivated and comes back, the animator starts
  // over in its default state with default parameters, so a shown panel replays its animation.
  bool keepAnimatorStateOnDisable = false;
  std::shared_ptr<const Avatar> avatar;

  // Starts in the default state with default parameters. Bindings are made on the first
  // evaluation, so the animated hierarchy may be built after this call.
  void SetController(std::shared_ptr<const AnimatorController> controller);
  const std::shared_ptr<const AnimatorController>& runtimeAnimatorController() const;

  // Jumps to the state now, ending any cross-fade. Without a time, a state already playing
  // carries on; with one, it restarts there. An unknown name logs an error and changes nothing.
  void Play(std::string_view stateName);
  void Play(std::string_view stateName, float normalizedTime);
  // Cross-fades to the state over `durationSeconds`, starting it at `normalizedTime`.
  void CrossFade(std::string_view stateName, float durationSeconds, float normalizedTime = 0.0f);
  bool HasState(std::string_view stateName) const;

  // Unknown parameters log an error once per animator and name, and read as false / 0.
  void SetBool(std::string_view parameter, bool value);
  bool GetBool(std::string_view parameter) const;
  void SetFloat(std::string_view parameter, float value);
  float GetFloat(std::string_view parameter) const;
  void SetInteger(std::string_view parameter, int value);
  int GetInteger(std::string_view parameter) const;
  // A trigger stays set until a transition consumes it or it is reset.
  void SetTrigger(std::string_view parameter);
  void ResetTrigger(std::string_view parameter);
  bool HasParameter(std::string_view parameter) const;

  AnimatorStateInfo GetCurrentAnimatorStateInfo() const;
  AnimatorStateInfo GetNextAnimatorStateInfo() const;  // empty name when not in transition
  bool IsInTransition() const;
  float transitionProgress() const;  // 0..1 through the current cross-fade, 0 when none

  // The transform mapped to a humanoid bone by the avatar, or null.
  Transform* GetBoneTransform(HumanBodyBones bone) const;
  bool isHuman() const { return avatar != nullptr; }

  // Handlers for the events of that name. A handler is dropped once `owner` is destroyed, so a
  // component may register a lambda over itself. Events of a frame are delivered after its
  // pose has been written, in clip-time order, once per pass of the clip.
  using EventHandler = std::function<void(const AnimationEvent&)>;
  void AddEventListener(std::string functionName, const Object& owner, EventHandler handler);
  void RemoveEventListeners(const Object& owner);

  // Moves the state machine on by `deltaSeconds` (before this animator's speed and the state's
  // speed), writes the pose and delivers events. LateUpdate calls it with the frame's time.
  void Advance(float deltaSeconds);
  // Resolves clip paths again after the animated hierarchy has changed shape.
  void Rebind();

  void LateUpdate() override;
  void OnEnable() override;
  void OnDisable() override;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace rb
