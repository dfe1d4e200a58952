// ragbrawl: reads the command line, picks the runtime and runs the frame loop.
#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "app/AutoplayBot.h"
#include "app/CommandLine.h"
#include "app/QuitSignals.h"
#include "content/AssetCheck.h"
#include "content/AssetPaths.h"
#include "content/StartScene.h"
#include "engine/desktop/DesktopFrontEnd.h"
#include "engine/runtime/Runtime.h"
#include "engine/services/DataFolderLock.h"
#include "engine/services/Settings.h"
#include "engine/ui/UiSystem.h"
#include "game/ui/UiHandler.h"
#include "platform/Ui.h"

namespace {

// Exit code 3: the game was asked for a window and none can be opened or drawn in here.
int NoWindow() {
  std::fputs(
      "ragbrawl: no game window can be opened here (no display, or no OpenGL 3.3); "
      "run with --headless to play without one\n",
      stderr);
  return 3;
}

// Holds the lines logged before the log file is open (the window comes up first) and hands
// them to the log once it is; a run that stops before that shows them as the log would have.
class EarlyLog {
 public:
  explicit EarlyLog(bool verbose) : verbose_(verbose) {
    rb::Log::SetSink([this](bool isError, bool shown, std::string_view text) {
      lines_.push_back({isError, shown, std::string(text)});
    });
  }
  ~EarlyLog() {
    if (handedOver_) return;
    rb::Log::SetSink({});
    for (const Line& l : lines_)
      if (l.shown || verbose_) std::fprintf(stderr, "%s: %s\n", l.isError ? "error" : "info", l.text.c_str());
  }
  EarlyLog(const EarlyLog&) = delete;
  EarlyLog& operator=(const EarlyLog&) = delete;
  // The log file is the sink now: every held line goes to it, at its level and reach.
  void HandOver() {
    handedOver_ = true;
    for (const Line& l : lines_) {
      if (l.isError)
        l.shown ? rb::Log::Problem(l.text) : rb::Log::Error(l.text);
      else
        l.shown ? rb::Log::ShownInfo(l.text) : rb::Log::Info(l.text);
    }
    lines_.clear();
  }

 private:
  struct Line {
    bool isError, shown;
    std::string text;
  };
  bool verbose_;
  bool handedOver_ = false;
  std::vector<Line> lines_;
};

// --check-assets: every problem of the folder's authored files on standard output, one a line.
int CheckAssets(const std::filesystem::path& folder) {
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) {
    std::printf("%s: not a folder\n", folder.string().c_str());
    return 1;
  }
  std::vector<std::string> problems = rb::AssetCheck::Folder(folder);
  // The settings have a reader of their own, which names every field it cannot use (and keeps
  // the rest): its lines are this file's problems.
  const std::string settingsLine = "Settings file " + (folder / "settings.json").string();
  rb::Log::SetSink([&](bool isError, bool, std::string_view text) {
    if (!isError) return;
    std::string line(text);
    if (line.starts_with(settingsLine)) line = "settings.json" + line.substr(settingsLine.size());
    problems.push_back(line);
  });
  rb::Settings::Load(folder / "settings.json", {});
  rb::Log::SetSink({});
  for (const std::string& line : problems) std::printf("%s\n", line.c_str());
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  rb::CommandLine cmd;
  if (int code = cmd.Parse(argc, argv); code >= 0) return code;

  if (cmd.hasWindowCheck) return rb::DesktopWindow::DisplayAvailable() ? 0 : 1;
  if (cmd.checkAssets)
    return CheckAssets(cmd.checkAssetsDir.empty() ? rb::AssetPaths::Find() : std::filesystem::path(cmd.checkAssetsDir));

  rb::QuitSignals::Install();

  EarlyLog early(cmd.verbose);
  rb::RuntimeOptions options = cmd.ToRuntimeOptions();
  // One game per data folder, before anything in it is opened (the window comes later too).
  rb::DataFolderLock folderLock(options.dataDir);
  if (folderLock.result() == rb::DataFolderLock::Result::InUse) {
    std::fprintf(stderr, "ragbrawl: the data folder %s is in use: %s; give this one its own with --data-dir\n",
                 options.dataDir.c_str(), folderLock.why().c_str());
    return 4;
  }
  if (folderLock.result() == rb::DataFolderLock::Result::Unavailable)
    rb::Log::Problem("The data folder " + options.dataDir.string() + " cannot be locked (" + folderLock.why() +
                     "); another copy of the game could play on it at the same time.");
  // A window where a display can show one; otherwise the same game runs headless.
  std::unique_ptr<rb::DesktopWindow> window;
  if (!cmd.headless) {
    rb::WindowOptions wo;
    wo.fullscreen = cmd.fullscreen;
    window = rb::DesktopWindow::Open(wo);
    // A game nobody can see would run on with no way to stop it but a signal.
    if (!window) return NoWindow();
  }
  options.headless = !window;
  rb::Runtime runtime(options);
  early.HandOver();
  rb::StartScene::Build(runtime.scene(), cmd.startOptions);
  if (cmd.startOptions.autoplay) {
    rb::GameObject* holder = runtime.scene().CreateObject("AutoplayBot");
    holder->dontDestroyOnLoad = true;
    auto* bot = holder->AddComponent<rb::AutoplayBot>(runtime.input(), cmd.startOptions.fights, options.seed, cmd.bot);
    bot->finished = [&runtime](int exitCode) { runtime.RequestQuit(exitCode); };
  }

  std::unique_ptr<rb::DesktopFrontEnd> front;
  bool backgrounded = false;
  if (window) {
    rb::DesktopOptions desktop;
    for (std::size_t i = 0; i < cmd.screenshots.size(); ++i)
      desktop.screenshots.push_back({cmd.screenshots[i], cmd.screenshotAt[i]});
    front = std::make_unique<rb::DesktopFrontEnd>(runtime, std::move(window), desktop);
    if (!front->ok()) return NoWindow();
    // Esc and the gamepad's Start work the pause popup; losing the focus opens it and is the
    // game going to the background.
    front->onPauseToggle = [] { rb::UiHandler::Instance()->PauseKeyPressed(); };
    // Esc or a gamepad's Back on the main menu asks whether to quit.
    front->onBack = [] { rb::UiHandler::Instance()->BackKeyPressed(); };
    front->onFocusChanged = [&runtime, &backgrounded](bool focused) {
      if (focused == !backgrounded) return;
      backgrounded = !focused;
      if (backgrounded) rb::UiHandler::Instance()->FocusLost();
      runtime.SendApplicationPause(backgrounded);
    };
  } else if (!cmd.screenshots.empty()) {
    rb::Log::Problem("--screenshot needs a window; none is taken in a headless run");
  }
  // Headless, the pause action (a scripted Esc or Start) works the pause popup as in the window.
  if (!front)
    if (rb::UiSystem* ui = rb::UiSystem::Find(runtime.scene())) {
      ui->focus().onPause = [] { rb::UiHandler::Instance()->PauseKeyPressed(); };
      ui->focus().onBack = [] { rb::UiHandler::Instance()->BackKeyPressed(); };
    }

  using Clock = std::chrono::steady_clock;
  const auto wallStart = Clock::now();
  auto nextFrame = wallStart;
  for (std::uint64_t frame = 0;; ++frame) {
    if (cmd.frames > 0 && frame >= cmd.frames) break;
    if (cmd.seconds > 0 && std::chrono::duration<double>(Clock::now() - wallStart).count() >= cmd.seconds) break;
    if (rb::QuitSignals::requested() || runtime.quitRequested()) {
      // Being asked to quit is the moment the game goes to the background.
      if (!backgrounded) runtime.SendApplicationPause(true);
      break;
    }
    if (front && !front->PumpEvents()) {
      runtime.RequestQuit();  // the window was closed: quit through the usual path next turn
      continue;
    }
    runtime.Frame();
    if (front) front->Render();  // paced by vsync and the frame cap
    if (!front && options.realtime) {
      nextFrame += std::chrono::microseconds(static_cast<long>(rb::Runtime::kHeadlessFrameSeconds * 1e6));
      std::this_thread::sleep_until(nextFrame);
    }
  }
  runtime.SendApplicationQuit();
  return runtime.exitCode();
}
