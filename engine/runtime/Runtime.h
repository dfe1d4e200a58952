// The running game's platform: the frame loop and scene, the log file, the settings of the
// build, and every service the game reaches through platform/ (store, device, notifications,
// HTTP, ads, review, links, analytics), installed for the life of the runtime and polled once
// per frame on the main loop.
//
// The headless runtime advances a fixed 1/60 s of real time per frame and never sleeps, so a
// seeded run repeats exactly and runs as fast as the machine allows.
//
// Ownership: the runtime owns everything it installs; services are uninstalled, and the scene
// torn down, before the services it used go away.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/services/Settings.h"
#include "platform/Application.h"
#include "platform/Engine.h"

namespace rb {

class FrameLoop;
class LogFile;
class InputState;

struct RuntimeOptions {
  bool headless = true;
  bool realtime = false;
  std::filesystem::path dataDir;    // store.db, analytics.jsonl, ragbrawl.log
  std::filesystem::path assetsDir;  // holds settings.json
  std::filesystem::path settingsFile;  // optional overrides of assets/settings.json
  std::string configUrl;               // optional override of the directory address
  std::uint64_t seed = 1;
  bool echoLog = true;   // the shown log lines also go to stderr
  bool verbose = false;  // with echoLog: every log line goes to stderr
};

class Runtime {
 public:
  static constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;

  explicit Runtime(const RuntimeOptions& options);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Scene& scene();
  FrameLoop& loop();
  const Settings& settings() const { return settings_; }
  const RuntimeOptions& options() const { return options_; }

  // One frame of kHeadlessFrameSeconds of real time on the engine's clock, headless or windowed
  // (the window paces the frames to the display), so a seeded run repeats exactly either way.
  void Frame();
  // One frame of the given real seconds, for a driver that keeps its own clock.
  void Frame(float realSeconds);
  std::uint64_t frames() const { return frames_; }

  // The moments the platform reports to every active component.
  void SendApplicationPause(bool paused);
  void SendApplicationQuit();

  // Set by whoever wants the run to end (the window's close button, a finished autoplay); the
  // driver of the loop stops at its next turn, telling the game it goes to the background.
  void RequestQuit(int exitCode = 0) {
    quitRequested_ = true;
    exitCode_ = exitCode;
  }
  // The game may ask too (Application::Quit).
  bool quitRequested() const { return quitRequested_ || Application::quitRequested; }
  int exitCode() const { return exitCode_; }

  struct Services;
  Services& services() { return *services_; }
  // The UI's input: the window feeds it, or a script (the autoplay bot, tests).
  InputState& input();

 private:
  RuntimeOptions options_;
  std::unique_ptr<LogFile> log_;
  Settings settings_;
  std::unique_ptr<Services> services_;
  std::uint64_t frames_ = 0;
  bool quitRequested_ = false;
  int exitCode_ = 0;
};

}  // namespace rb
