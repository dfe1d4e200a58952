// ragbrawl: reads the command line, picks the runtime and runs the frame loop.
#include <CLI/CLI.hpp>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>

#include "app/CommandLine.h"
#include "content/AssetPaths.h"
#include "content/StartScene.h"
#include "engine/Runtime.h"

namespace {

volatile std::sig_atomic_t quitRequested = 0;
void OnQuitSignal(int) { quitRequested = 1; }

}  // namespace

int main(int argc, char** argv) {
  rb::CommandLine cmd;
  if (int code = cmd.Parse(argc, argv); code >= 0) return code;

  std::signal(SIGINT, OnQuitSignal);
  std::signal(SIGTERM, OnQuitSignal);

  rb::RuntimeOptions options = cmd.ToRuntimeOptions();
  rb::Runtime runtime(options);
  rb::StartScene::Build(runtime.scene(), cmd.startOptions);

  using Clock = std::chrono::steady_clock;
  const auto wallStart = Clock::now();
  auto nextFrame = wallStart;
  for (std::uint64_t frame = 0;; ++frame) {
    if (cmd.frames > 0 && frame >= cmd.frames) break;
    if (cmd.seconds > 0 && std::chrono::duration<double>(Clock::now() - wallStart).count() >= cmd.seconds) break;
    if (quitRequested || runtime.quitRequested()) {
      // Being asked to quit is the moment the game goes to the background.
      runtime.SendApplicationPause(true);
      break;
    }
    runtime.Frame();
    if (runtime.finished()) break;
    if (options.realtime) {
      nextFrame += std::chrono::microseconds(static_cast<long>(rb::Runtime::kHeadlessFrameSeconds * 1e6));
      std::this_thread::sleep_until(nextFrame);
    }
  }
  runtime.SendApplicationQuit();
  return runtime.exitCode();
}
