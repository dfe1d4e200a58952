// Runs frames of the scene in the fixed order the game relies on:
//   input, physics steps (physics-step hooks, one world step, contacts), service polls,
//   frame hooks, resumed sequences and due delayed calls, late hooks, tweens, pose (inverse
//   kinematics over the animated skeletons), camera, render, end-of-frame waits, pending destroys.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/Engine.h"

namespace rb {

class FrameLoop {
 public:
  enum class Phase { Input, Services, Pose, Camera, Render, Count };

  FrameLoop();
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  Scene& scene() { return *scene_; }

  // One frame that took `realSeconds` of real time.
  void Frame(float realSeconds);

  void AddHook(Phase phase, std::function<void()> hook);
  // Steps the physics world by one fixed step; contacts are dispatched inside.
  void SetPhysicsStep(std::function<void(float)> step) { physicsStep_ = std::move(step); }

  // Longest game time one frame may cover, so a stall does not become a burst of steps.
  float maximumDeltaTime = 1.0f / 3.0f;
  int maxStepsPerFrame = 16;
  // While it answers true the game beneath is held, as a phone holds an app under a full-screen
  // advert: a frame runs the input and service hooks, the pose, camera and render hooks, and
  // starts what was created, but game time stands still and no fixed step, component update,
  // sequence, delayed call or tween runs. Asked as the frame begins and again after the
  // services (which may end the advert). Empty: never held.
  std::function<bool()> holdGame;
  bool held() const { return held_; }
  // Profiling: called with true as a fixed step begins (before its physics-step hooks) and with
  // false once its world step has ended. Empty in the game.
  std::function<void(bool begin)> fixedStepProbe;

 private:
  template <class Fn>
  void ForEachRunning(int hook, Fn&& fn);

  std::unique_ptr<Scene> scene_;
  std::vector<std::function<void()>> hooks_[static_cast<int>(Phase::Count)];
  std::function<void(float)> physicsStep_;
  double accumulator_ = 0.0;
  bool held_ = false;
};

}  // namespace rb
