// The smallest world a behaviour test needs: a scene with its frame loop, stepped by hand at
// the headless frame time, with the log captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/FrameLoop.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Engine.h"

namespace rb::test {

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture() {
    Log::SetSink([this](bool isError, bool show, std::string_view line) {
      (isError ? errors : infos).emplace_back(line);
      if (show) shown.emplace_back(line);
    });
  }
  ~LogCapture() { Log::SetSink({}); }
  bool HasError(std::string_view text) const { return Contains(errors, text); }
  bool HasInfo(std::string_view text) const { return Contains(infos, text); }
  bool HasShown(std::string_view text) const { return Contains(shown, text); }
  int CountErrors(std::string_view text) const {
    int n = 0;
    for (auto& l : errors) n += l.find(text) != std::string::npos;
    return n;
  }
  std::vector<std::string> infos, errors;
  std::vector<std::string> shown;  // the lines meant for the terminal too, of both levels

 private:
  static bool Contains(const std::vector<std::string>& lines, std::string_view text) {
    for (auto& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
};

// A fresh temporary folder, removed at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "ragbrawl-test-XXXXXX").string();
    char* made = mkdtemp(tmpl.data());
    path_ = made ? made : tmpl;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class SceneFixture {
 public:
  static constexpr float kFrame = 1.0f / 60.0f;

  SceneFixture() { Random::InitState(1234); }

  Scene& scene() { return loop.scene(); }
  GameObject* Create(std::string name, Transform* parent = nullptr) { return scene().CreateObject(std::move(name), parent); }

  // Runs n frames of `frameSeconds` real time each.
  void Step(int n = 1, float frameSeconds = kFrame) {
    for (int i = 0; i < n; ++i) {
      for (auto& f : beforeFrame) f();
      loop.Frame(frameSeconds);
    }
  }
  // Runs frames until `seconds` of real time have passed.
  void StepSeconds(float seconds) { Step(static_cast<int>(seconds / kFrame + 0.5f)); }
  // Runs frames until the condition holds or maxFrames pass; returns whether it held.
  bool StepUntil(const std::function<bool()>& condition, int maxFrames = 60 * 60) {
    for (int i = 0; i < maxFrames; ++i) {
      if (condition()) return true;
      Step();
    }
    return condition();
  }

  // Opt-in physics for the tests that need it: a world stepped by this fixture's loop.
  PhysicsWorld& UsePhysics() {
    if (!physics) {
      physics = std::make_unique<PhysicsWorld>();
      physics->Attach(loop);
    }
    return *physics;
  }

  FrameLoop loop;
  std::unique_ptr<PhysicsWorld> physics;  // after the loop, so it goes first
  std::vector<std::function<void()>> beforeFrame;  // e.g. service polls the runtime would do
};

}  // namespace rb::test
