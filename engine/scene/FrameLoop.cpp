/*
 * Drives one scene frame by frame: Frame advances the clocks, runs as many fixed steps as the
 * accumulated game time covers, then the per-frame updates, with the hooks of each phase around
 * them. Time left over from the steps carries into the next frame. While holdGame returns true,
 * fixed steps and updates pause but the hooks still run.
 */
#include "engine/scene/FrameLoop.h"

#include <algorithm>

#include "engine/scene/SceneImpl.h"

namespace rb {

FrameLoop::FrameLoop() : scene_(std::make_unique<Scene>()) {
  scene_->MakeCurrent();
  Time::Reset();
}

FrameLoop::~FrameLoop() = default;

void FrameLoop::AddHook(Phase phase, std::function<void()> hook) {
  hooks_[static_cast<int>(phase)].push_back(std::move(hook));
}

// Walks the components whose class has its own version of the hook (index into Impl::hooked),
// in registration order.
template <class Fn>
void FrameLoop::ForEachRunning(int hook, Fn&& fn) {
  Scene::Impl& impl = scene_->impl();
  const std::vector<Component*>& list = impl.components;
  const std::vector<std::size_t>& hooked = impl.hooked[hook];
  // Components added during the walk wait for the next frame.
  const std::size_t n = hooked.size();
  // Indexing afresh each turn keeps the walk valid if a callback adds components and the vectors
  // reallocate.
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[hooked[i]];
    if (c && c->started_ && c->enabled_ && c->gameObject_->activeInHierarchy() && !c->isTransform_) fn(*c);
  }
}

void FrameLoop::Frame(float realSeconds) {
  scene_->MakeCurrent();
  Scene::Impl& impl = scene_->impl();
  realSeconds = std::max(0.0f, realSeconds);
  ++Time::frameCount;
  Time::unscaledDeltaTime = realSeconds;
  Time::unscaledTime += realSeconds;
  held_ = holdGame && holdGame();
  const float scaled = held_ ? 0.0f : std::min(realSeconds, maximumDeltaTime) * std::max(0.0f, Time::timeScale);
  Time::deltaTime = scaled;
  Time::time += scaled;

  for (auto& h : hooks_[static_cast<int>(Phase::Input)]) h();
  impl.RunPendingStarts();

  accumulator_ += scaled;
  int steps = 0;
  // With fixedDeltaTime 0.02 and uncapped frames of 1/60 s at timeScale 1, the first frame runs no
  // step; the second reaches about 0.0333, runs one and keeps 0.0133. The 1e-9 still counts a sum
  // that rounding left just short.
  while (!held_ && Time::fixedDeltaTime > 0.0f && accumulator_ + 1e-9 >= Time::fixedDeltaTime) {
    if (steps == maxStepsPerFrame) {
      accumulator_ = 0.0;  // too far behind: drop the rest rather than spiral
      break;
    }
    const float step = Time::fixedDeltaTime;
    Time::inFixedTimeStep = true;
    Time::deltaTime = step;
    if (fixedStepProbe) fixedStepProbe(true);
    ForEachRunning(0, [](Component& c) { c.FixedUpdate(); });
    if (physicsStep_) physicsStep_(step);
    if (fixedStepProbe) fixedStepProbe(false);
    Time::inFixedTimeStep = false;
    accumulator_ -= step;
    ++steps;
    impl.RunPendingStarts();
  }
  Time::deltaTime = scaled;

  for (auto& h : hooks_[static_cast<int>(Phase::Services)]) h();
  impl.RunPendingStarts();
  // Asked again because a Services hook may start or end a hold; if one ends here, Update runs
  // with a deltaTime of 0 this frame.
  held_ = holdGame && holdGame();
  if (!held_) {
    ForEachRunning(1, [](Component& c) { c.Update(); });
    impl.scheduler.RunUpdatePhase();
    impl.invoker.RunDue();
    ForEachRunning(2, [](Component& c) { c.LateUpdate(); });
    impl.tweens.Update(scaled, realSeconds);
  }
  for (auto& h : hooks_[static_cast<int>(Phase::Pose)]) h();
  for (auto& h : hooks_[static_cast<int>(Phase::Camera)]) h();
  for (auto& h : hooks_[static_cast<int>(Phase::Render)]) h();
  impl.scheduler.RunEndOfFramePhase();
  impl.FlushDestroys();
}

}  // namespace rb
