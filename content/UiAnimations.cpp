/*
 * Builds the clips and state machines the UI's animators play, entirely in code. Each clip is
 * keyed by child path, relative to the object that carries the animator, so renaming a child in
 * UiLayout means changing the path here too. Three of the four controllers are made on first
 * request and handed out again afterwards; the transition depends on its caller's duration and is
 * made anew per call. The multiplier clip also carries events, timed from the same constants that
 * UiLayout uses to draw the zones.
 */
#include "content/UiAnimations.h"

#include <string>
#include <vector>

#include "game/ui/CoinMultiplier.h"

namespace rb {

namespace {

// The default state has no clip, so an animator given this controller moves nothing until another
// state is played; a drawer hidden by the layout stays hidden.
std::shared_ptr<AnimatorController> WithEmptyDefault(std::string name) {
  auto controller = std::make_shared<AnimatorController>();
  controller->name = std::move(name);
  controller->AddState(std::string(UiAnimations::kNewState), nullptr);
  controller->defaultState = std::string(UiAnimations::kNewState);
  return controller;
}

}  // namespace

std::shared_ptr<const AnimatorController> UiAnimations::Setting() {
  static const std::shared_ptr<const AnimatorController> built = [] {
    const float t = kDrawerSeconds;
    auto open = std::make_shared<AnimationClip>(std::string(kSettingOpen), t);
    // The active key at 0 switches the hidden drawer on as the unrolling starts; without it the
    // scale would grow unseen.
    open->AddLocalScale("Drawer", {{0.0f, {1, 0, 1}}, {t, {1, 1, 1}}}, CurveInterpolation::Linear)
        .AddFloat("Drawer", std::string(kActiveProperty), {{0.0f, 1.0f}}, CurveInterpolation::Constant);
    auto close = std::make_shared<AnimationClip>(std::string(kSettingClose), t);
    // Constant interpolation holds the drawer active until the last key, so the roll-up is seen in
    // full before it is hidden.
    close->AddLocalScale("Drawer", {{0.0f, {1, 1, 1}}, {t, {1, 0, 1}}}, CurveInterpolation::Linear)
        .AddFloat("Drawer", std::string(kActiveProperty), {{0.0f, 1.0f}, {t, 0.0f}}, CurveInterpolation::Constant);
    auto controller = WithEmptyDefault("Setting");
    controller->AddState(std::string(kSettingOpen), open);
    controller->AddState(std::string(kSettingClose), close);
    return std::shared_ptr<const AnimatorController>(controller);
  }();
  return built;
}

std::shared_ptr<const AnimatorController> UiAnimations::Upgrade() {
  static const std::shared_ptr<const AnimatorController> built = [] {
    auto clip = std::make_shared<AnimationClip>(std::string(kUpgradeTutorial), 1.0f, true);
    // First and last keys match, so the loop restarts without a jump. The paths are the menu
    // panel's names; the popup's buttons carry a "Popup" suffix and are not matched.
    for (const char* button : {"healthUpgradeBtn", "damageUpgradeBtn", "earningUpgradeBtn"})
      clip->AddLocalScale(button, {{0.0f, {1, 1, 1}}, {0.5f, {1.12f, 1.12f, 1}}, {1.0f, {1, 1, 1}}});
    // The hint's centred child, so the bob is from wherever the layout put the hint, never across it.
    clip->AddLocalPosition("upgradetut/Bob", {{0.0f, {0, 0, 0}}, {0.5f, {0, 14, 0}}, {1.0f, {0, 0, 0}}});
    auto controller = WithEmptyDefault("Upgrade");
    controller->AddState(std::string(kUpgradeTutorial), clip);
    return std::shared_ptr<const AnimatorController>(controller);
  }();
  return built;
}

std::shared_ptr<const AnimatorController> UiAnimations::Transition(float seconds) {
  // A zero or negative duration would put the keys on one instant or out of order, so a short
  // positive one replaces it.
  const float t = seconds > 0.0f ? seconds : 0.01f;
  auto clip = std::make_shared<AnimationClip>(std::string(kTransition), t);
  clip->AddLocalScale("Logo", {{0.0f, {0.6f, 0.6f, 1}}, {t * 0.4f, {1.05f, 1.05f, 1}}, {t * 0.55f, {1, 1, 1}}})
      .AddLocalScale("LoadingBar/Fill", {{0.0f, {0, 1, 1}}, {t, {1, 1, 1}}}, CurveInterpolation::Linear);
  auto controller = std::make_shared<AnimatorController>();
  controller->name = "Transition";
  controller->AddState(std::string(kTransition), clip);
  return controller;
}

std::shared_ptr<const AnimatorController> UiAnimations::Multiplier() {
  static const std::shared_ptr<const AnimatorController> built = [] {
    // Half the travel is 240 against half a bar of 250, so the pointer turns 10 units inside each
    // end.
    const float half = kPointerTravel / 2.0f;
    const float zoneWidth = kBarWidth / static_cast<float>(kZones.size());
    auto clip = std::make_shared<AnimationClip>(std::string(kMultiplier), 2.0f * kSweepSeconds, true);
    clip->AddLocalPosition("Pointer",
                           {{0.0f, {-half, kPointerY, 0}},
                            {kSweepSeconds, {half, kPointerY, 0}},
                            {2.0f * kSweepSeconds, {-half, kPointerY, 0}}},
                           CurveInterpolation::Linear);
    auto event = [&](float time, int zone) {
      AnimationEvent e;
      e.time = time;
      e.functionName = std::string(CoinMultiplier::kEvent);
      // The event carries the zone's multiplier, not its index.
      e.intParameter = kZones[static_cast<std::size_t>(zone)];
      clip->AddEvent(e);
    };
    // The pointer starts in the first zone; then an event at every zone edge it crosses.
    event(0.0f, 0);
    const int last = static_cast<int>(kZones.size()) - 1;
    for (int edge = 1; edge <= last; ++edge) {
      const float x = -kBarWidth / 2.0f + zoneWidth * static_cast<float>(edge);
      // Linear motion turns distance into time: edge 1 lies at x = -150, crossed at 90 / 480 =
      // 0.1875 s going out and at 1 + 390 / 480 = 1.8125 s coming back. Easing the pointer's curve
      // would break this match.
      const float out = (x + half) / kPointerTravel * kSweepSeconds;
      const float back = kSweepSeconds + (half - x) / kPointerTravel * kSweepSeconds;
      event(out, edge);       // going right, into zone `edge`
      event(back, edge - 1);  // coming back, into zone `edge - 1`
    }
    auto controller = std::make_shared<AnimatorController>();
    controller->name = "Multiplier";
    controller->AddState(std::string(kMultiplier), clip);
    return std::shared_ptr<const AnimatorController>(controller);
  }();
  return built;
}

}  // namespace rb
