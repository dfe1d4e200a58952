// The desktop front end of a running game: the window, the renderer, the sound device and the
// screenshots, wrapped around a Runtime. The caller's loop is
//
//   while (front.PumpEvents()) { runtime.Frame(); front.Render(); }
//
// Frames stay the runtime's fixed 1/60 s, paced by vsync and the frame cap, so a seed plays the
// same fight in the window as headless (a machine too slow for 60 frames a second plays it in
// slow motion, never differently). Rendering and sound read the scene and never change it.
//
// Ownership: owns the window, renderer and sound output; the Runtime must outlive it.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/desktop/DesktopWindow.h"
#include "engine/ui/UiDrawList.h"
#include "platform/Render.h"

namespace rb {

class Runtime;
class GlRenderer;
class SdlAudioOutput;
class Store;

struct ScheduledScreenshot {
  std::filesystem::path file;
  double atSeconds = 0.0;  // on the runtime's real clock (Time::unscaledTime)
};

struct DesktopOptions {
  WindowOptions window;
  std::vector<ScheduledScreenshot> screenshots;
  // Where F12 saves; empty means <data dir>/screenshots.
  std::filesystem::path screenshotDir;
  // Fonts to try in order; empty means RAGBRAWL_FONT, <assets>/fonts/DejaVuSans.ttf and
  // Debian's DejaVu Sans.
  std::vector<std::filesystem::path> fonts;
  bool sound = true;
};

class DesktopFrontEnd {
 public:
  // Takes a window opened beforehand (so the caller could decide on headless or not first).
  DesktopFrontEnd(Runtime& runtime, std::unique_ptr<DesktopWindow> window, const DesktopOptions& options);
  // Opens its own window; check ok().
  DesktopFrontEnd(Runtime& runtime, const DesktopOptions& options);
  ~DesktopFrontEnd();
  DesktopFrontEnd(const DesktopFrontEnd&) = delete;
  DesktopFrontEnd& operator=(const DesktopFrontEnd&) = delete;

  // The window opened and OpenGL 3.3 works.
  bool ok() const { return ok_; }

  // Window events into the runtime's input (and the callbacks below). False once the player
  // closed the window.
  bool PumpEvents();
  // Draws the frame the runtime just ran, saves due screenshots, presents, feeds the sound
  // device and waits for the next frame's turn.
  void Render();

  // The frame as drawn last, to a PNG; false (after a log line) on failure.
  bool SaveScreenshot(const std::filesystem::path& file);
  // "ragbrawl-2024-05-01_18-30-05.png" for that local time.
  static std::string ScreenshotName(const std::tm& localTime);
  static std::vector<std::filesystem::path> DefaultFonts(const std::filesystem::path& assetsDir);
  // The quality a window starts with: the player's choice kept in the store, else what the
  // renderer suits (GlRenderer::QualityFor). The front end then follows RenderSettings::quality.
  static RenderQuality StartQuality(const Store* store, std::string_view rendererName);

  // The pause action (Esc or the gamepad's Start unless rebound) when no popup's cancel button
  // took it, and not while a text field takes the typing.
  std::function<void()> onPauseToggle;
  // The back action (Esc, a gamepad's Back) when no popup's cancel button took it; heard before
  // the pause action's toggle when one key does both.
  std::function<void()> onBack;
  // The window lost (false) or regained (true) the focus.
  std::function<void(bool focused)> onFocusChanged;

  DesktopWindow& window() { return *window_; }
  GlRenderer& renderer() { return *renderer_; }
  SdlAudioOutput* sound() { return sound_.get(); }

 private:
  void Init(const DesktopOptions& options);
  bool TypingInField() const;
  std::uint64_t FocusedTextObject() const;

  Runtime& runtime_;
  std::unique_ptr<DesktopWindow> window_;
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<SdlAudioOutput> sound_;
  std::vector<ScheduledScreenshot> pending_;
  std::filesystem::path screenshotDir_;
  std::vector<UiDrawItem> ui_;
  std::vector<std::uint8_t> pixels_;
  bool screenshotRequested_ = false;
  bool ok_ = false;
};

}  // namespace rb
