/*
 * Puts a running game on screen and takes its input. Both constructors end in Init, which sets ok_
 * as its last step; until then PumpEvents reports a closed window and Render does nothing. In each
 * pass PumpEvents turns window events into runtime input or raised flags, then Render draws the
 * scene and its UI list, saves the screenshots that are due, presents, updates the sound and
 * waits. RenderSettings carries the chosen quality between the rest of the game and the renderer.
 */
#include "engine/desktop/DesktopFrontEnd.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>

#include "engine/desktop/GlRenderer.h"
#include "engine/desktop/PngWriter.h"
#include "engine/desktop/SdlAudioOutput.h"
#include "engine/runtime/Runtime.h"
#include "engine/scene/FrameLoop.h"
#include "engine/services/PrivateFiles.h"
#include "engine/ui/UiSystem.h"
#include "platform/Camera.h"
#include "platform/Render.h"
#include "platform/Store.h"
#include "platform/Ui.h"

namespace rb {

DesktopFrontEnd::DesktopFrontEnd(Runtime& runtime, std::unique_ptr<DesktopWindow> window, const DesktopOptions& options)
    : runtime_(runtime), window_(std::move(window)) {
  Init(options);
}

DesktopFrontEnd::DesktopFrontEnd(Runtime& runtime, const DesktopOptions& options)
    : runtime_(runtime), window_(DesktopWindow::Open(options.window)) {
  Init(options);
}

DesktopFrontEnd::~DesktopFrontEnd() {
  // Init raises this flag only once the renderer works, so a front end that failed to start leaves
  // it alone.
  if (ok_) RenderSettings::drawing = false;
  // The sound device's thread reads the sources: it stops first; GL objects go before the context.
  sound_.reset();
  renderer_.reset();
}

RenderQuality DesktopFrontEnd::StartQuality(const Store* store, std::string_view rendererName) {
  const int stored = store ? store->GetInt(RenderSettings::kStoreKey, -1) : -1;
  // The stored number is cast only if it equals one of the two known qualities; anything else
  // falls through to the renderer's suggestion.
  if (stored == static_cast<int>(RenderQuality::Fast) || stored == static_cast<int>(RenderQuality::Fine))
    return static_cast<RenderQuality>(stored);
  return GlRenderer::QualityFor(rendererName);
}

std::vector<std::filesystem::path> DesktopFrontEnd::DefaultFonts(const std::filesystem::path& assetsDir) {
  std::vector<std::filesystem::path> fonts;
  // A variable that is set but empty counts as unset. The order of the list is the order in which
  // fonts are tried.
  if (const char* env = std::getenv("RAGBRAWL_FONT"); env && *env) fonts.emplace_back(env);
  if (!assetsDir.empty()) fonts.push_back(assetsDir / "fonts" / "DejaVuSans.ttf");
  fonts.emplace_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
  return fonts;
}

void DesktopFrontEnd::Init(const DesktopOptions& options) {
  // A window that could not be opened arrives here as null. Leaving ok_ false makes the first
  // PumpEvents return false, which ends the caller's loop.
  if (!window_) return;
  renderer_ = std::make_unique<GlRenderer>();
  // Fonts given in the options replace the default list; they are not added to it.
  const auto fonts = options.fonts.empty() ? DefaultFonts(runtime_.options().assetsDir) : options.fonts;
  if (!renderer_->Init(fonts)) return;
  renderer_->SetQuality(StartQuality(Store::TryGet(), renderer_->rendererName()));
  // Read back from the renderer, so that Render's comparison finds no change on the first frame.
  RenderSettings::quality = renderer_->quality();
  RenderSettings::drawing = true;
  if (options.sound) sound_ = std::make_unique<SdlAudioOutput>();
  pending_ = options.screenshots;
  // Render looks only at the front of the list, so the earliest time must come first. Pictures due
  // at the same moment have no fixed order.
  std::sort(pending_.begin(), pending_.end(),
            [](const ScheduledScreenshot& a, const ScheduledScreenshot& b) { return a.atSeconds < b.atSeconds; });
  screenshotDir_ = options.screenshotDir.empty() ? runtime_.options().dataDir / "screenshots" : options.screenshotDir;
  ui_.reserve(256);

  // The key arrives before the frame is drawn, so it only raises a flag; Render takes the picture
  // after drawing.
  window_->onScreenshotKey = [this] { screenshotRequested_ = true; };
  // The UI system hears the pause action after Esc had its chance to close a popup; inside a
  // text field Esc ends the edit instead.
  if (UiSystem* ui = UiSystem::Find(runtime_.scene())) {
    ui->focus().onPause = [this] {
      // Under a full-screen advert the game is held; only the advert's close button answers.
      if (onPauseToggle && !runtime_.loop().held()) onPauseToggle();
    };
    ui->focus().onBack = [this] {
      if (onBack && !runtime_.loop().held()) onBack();
    };
  }
  // The callback is looked up at each event, so the caller may set it after construction.
  window_->onFocusChanged = [this](bool focused) {
    if (onFocusChanged) onFocusChanged(focused);
  };
  ok_ = true;
}

bool DesktopFrontEnd::TypingInField() const {
  GameObject* selected = EventSystem::currentSelectedGameObject();
  InputField* field = selected ? selected->GetComponent<InputField>() : nullptr;
  return field && field->isFocused();
}

std::uint64_t DesktopFrontEnd::FocusedTextObject() const {
  GameObject* selected = EventSystem::currentSelectedGameObject();
  InputField* field = selected ? selected->GetComponent<InputField>() : nullptr;
  // Zero tells Render that there is no caret to draw.
  if (!field || !field->isFocused() || !field->textComponent) return 0;
  return field->textComponent->gameObject().instanceId();
}

bool DesktopFrontEnd::PumpEvents() {
  if (!ok_) return false;
  // Set before the events are polled, so text typed in this pass already follows the focused
  // field.
  window_->SetTextInput(TypingInField());
  if (UiSystem* ui = UiSystem::Find(runtime_.scene())) window_->SetShortcutsOff(ui->focus().shortcutsCaptured());
  return window_->PumpEvents(runtime_.input());
}

std::string DesktopFrontEnd::ScreenshotName(const std::tm& t) {
  char buf[64];
  // With a four-digit year the stem is 28 characters long. Render cuts a taken name back to 28
  // before adding a number, so a third picture ends in "-3" and not "-2-3"; change the pattern and
  // that length together.
  std::strftime(buf, sizeof buf, "ragbrawl-%Y-%m-%d_%H-%M-%S.png", &t);
  return buf;
}

bool DesktopFrontEnd::SaveScreenshot(const std::filesystem::path& file) {
  if (!ok_) return false;
  // Sizes in pixels, not window points, to match what was drawn.
  const int w = window_->drawableWidth(), h = window_->drawableHeight();
  renderer_->ReadPixels(w, h, pixels_);
  if (!PngWriter::Write(file, pixels_.data(), w, h, 3)) return false;
  Log::Info("Screenshot: " + file.string());
  return true;
}

void DesktopFrontEnd::Render() {
  if (!ok_) return;
  Scene& scene = runtime_.scene();
  Camera* camera = Camera::main();
  WorldToScreen project;
  if (camera) project = [camera](Vector3 p) { return camera->WorldToScreenPoint(p); };
  BuildUiDrawList(scene, project, ui_);
  const std::uint64_t caretObject = FocusedTextObject();
  // The caret blinks twice a second on the real clock.
  const bool caretOn = caretObject != 0 && std::fmod(Time::unscaledTime, 1.0) < 0.5;
  const int w = window_->drawableWidth(), h = window_->drawableHeight();
  // Other code changes the quality just by writing the setting; the renderer picks it up here,
  // before it draws.
  if (RenderSettings::quality != renderer_->quality()) {
    renderer_->SetQuality(RenderSettings::quality);
    Log::Info(std::string("Quality: ") + (RenderSettings::quality == RenderQuality::Fine ? "fine" : "fast"));
  }
  renderer_->Render(scene, w, h, ui_, caretObject, caretOn);

  // Pictures are taken before Present, as a swap leaves the back buffer undefined. The small
  // tolerance covers rounding in the clock: at 1.9999999999 a picture due at 2.0 is taken now, not
  // a frame later. An entry is dropped even if its file could not be written.
  while (!pending_.empty() && Time::unscaledTime + 1e-9 >= pending_.front().atSeconds) {
    SaveScreenshot(pending_.front().file);
    pending_.erase(pending_.begin());
  }
  if (screenshotRequested_) {
    screenshotRequested_ = false;
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    std::filesystem::path file = screenshotDir_ / ScreenshotName(local);
    std::error_code ec;
    // Two presses within one second keep both pictures.
    for (int n = 2; std::filesystem::exists(file, ec); ++n)
      file = screenshotDir_ / (file.stem().string().substr(0, 28) + "-" + std::to_string(n) + ".png");
    // Inside the data folder, like the rest of the player's files: private until shared.
    PrivateFiles::CreateFolder(screenshotDir_);
    PrivateFiles::CreateFile(file);
    SaveScreenshot(file);
  }
  window_->Present();
  if (sound_) sound_->Update(runtime_.loop().held());
  window_->Pace();
}

}  // namespace rb
