/*
 * Builds a hidden canvas once, then only switches its backdrop on or off and rewrites its widgets.
 * Refresh has Ads fill advert_, turns that into plain values through the static Describe and
 * pushes them into the widgets, checking each reference first. The loop's holdGame callback asks
 * Ads on its own through probe_, so the hold follows the SDK's state and not whether the canvas is
 * visible.
 */
#include "engine/ui/AdvertScreen.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/FrameLoop.h"

namespace rb {

namespace {

const Color kBackdrop{0.05f, 0.06f, 0.09f, 1.0f};
const Color kVideo{0.16f, 0.2f, 0.34f, 1.0f};
const Color kTrack{1.0f, 1.0f, 1.0f, 0.18f};
const Color kBar{1.0f, 0.8f, 0.2f, 1.0f};
const Color kGold{1.0f, 0.84f, 0.3f, 1.0f};
const Color kPale{0.85f, 0.87f, 0.92f, 1.0f};
const Color kCloseGrey{0.32f, 0.34f, 0.4f, 1.0f};

// Labels are not raycast targets, so a press on one falls through to whatever target lies behind,
// here the backdrop.
Text* Label(const char* name, Transform* parent, Vector2 size, Vector2 offset, Vector2 anchor, float fontSize,
            Color color, std::string text = {}) {
  Text* t = UiFactory::CreateText(name, parent, size, std::move(text), offset, anchor);
  t->fontSize = fontSize;
  t->color = color;
  t->raycastTarget = false;
  return t;
}

}  // namespace

AdvertScreen::Texts AdvertScreen::Describe(const ShownAdvert& ad) {
  Texts t;
  const bool rewarded = ad.kind == AdKind::Rewarded;
  t.title = rewarded ? "REWARDED ADVERT" : "ADVERT";
  const double left = ad.lengthSeconds - ad.elapsedSeconds;
  // Either the finished flag or the elapsed time ends the advert, so a late flag never leaves a
  // countdown at zero or below.
  if (ad.finished || left <= 0.0) {
    t.countdown = rewarded ? "REWARD EARNED" : "ADVERT OVER";
    t.progress = 1.0f;
  } else {
    // Rounds up, so 17.7 seconds left reads 18. The small subtraction absorbs floating-point noise
    // (5.0000001 reads 5, not 6), and the lower bound of 1 covers a remainder so tiny that it
    // would round to 0.
    const int seconds = std::max(1, static_cast<int>(std::ceil(left - 1e-6)));
    t.countdown = (rewarded ? "REWARD IN " : "ENDS IN ") + std::to_string(seconds) + " S";
    t.progress =
        ad.lengthSeconds > 0.0 ? static_cast<float>(std::clamp(ad.elapsedSeconds / ad.lengthSeconds, 0.0, 1.0)) : 1.0f;
  }
  if (rewarded) {
    t.reward = ad.customData.empty() ? "REWARD AT THE END" : "REWARD: " + ad.customData;
    // Set only while closing would still forfeit the reward. Otherwise the text stays empty, and
    // Refresh then blanks an earlier warning.
    if (ad.closable && !ad.finished && left > 0.0) t.warning = "CLOSE NOW AND THE REWARD IS LOST";
  }
  t.closeButton = ad.closable;
  return t;
}

AdvertScreen::AdvertScreen(FrameLoop& loop) : loop_(loop) {
  Scene& scene = loop.scene();
  // CreateCanvas is given no scene, so the loop's scene is made current first.
  scene.MakeCurrent();
  Canvas* canvas = UiFactory::CreateCanvas(kCanvasName, {1280.0f, 720.0f}, kSortingOrder);
  canvas_ = &canvas->gameObject();
  canvas_->dontDestroyOnLoad = true;
  Transform* top = &canvas->transform();

  // The backdrop covers the whole screen and takes every press meant for the game beneath.
  Image* backdrop = UiFactory::CreateImage("AdvertBackdrop", top, {}, {}, {0.5f, 0.5f}, {}, kBackdrop);
  backdrop->GetComponent<RectTransform>()->Stretch();
  // The root is the backdrop, not the canvas: every other widget hangs below it, so switching this
  // one object hides or shows them all.
  root_ = &backdrop->gameObject();
  Transform* r = &backdrop->transform();

  title_ = Label("AdvertTitle", r, {480.0f, 60.0f}, {40.0f, -30.0f}, {0.0f, 1.0f}, 40.0f, Color::White());
  title_->alignment = TextAnchor::MiddleLeft;
  countdown_ = Label("AdvertCountdown", r, {360.0f, 50.0f}, {-120.0f, -35.0f}, {1.0f, 1.0f}, 28.0f, kPale);
  countdown_->alignment = TextAnchor::MiddleRight;

  // The "video": a panel that fills as it plays.
  Image* video = UiFactory::CreateImage("AdvertVideo", r, {760.0f, 400.0f}, {0.0f, 20.0f}, {0.5f, 0.5f}, {}, kVideo);
  video->raycastTarget = false;
  Transform* v = &video->transform();
  Label("AdvertBrand", v, {700.0f, 80.0f}, {0.0f, 60.0f}, {0.5f, 0.5f}, 54.0f, Color::White(), "SUPER PUZZLE SAGA");
  Label("AdvertSlogan", v, {700.0f, 50.0f}, {0.0f, -10.0f}, {0.5f, 0.5f}, 26.0f, kPale,
        "MATCH THREE, WIN BIG! FREE TO PLAY");
  Image* track = UiFactory::CreateImage("AdvertTrack", v, {700.0f, 14.0f}, {0.0f, -160.0f}, {0.5f, 0.5f}, {}, kTrack);
  track->raycastTarget = false;
  progress_ = UiFactory::CreateImage("AdvertProgress", &track->transform(), {}, {}, {0.5f, 0.5f}, {}, kBar);
  progress_->GetComponent<RectTransform>()->Stretch();
  progress_->type = Image::Type::Filled;
  progress_->fillMethod = Image::FillMethod::Horizontal;
  progress_->raycastTarget = false;

  reward_ = Label("AdvertReward", r, {900.0f, 56.0f}, {0.0f, 110.0f}, {0.5f, 0.0f}, 36.0f, kGold);
  warning_ = Label("AdvertWarning", r, {900.0f, 40.0f}, {0.0f, 60.0f}, {0.5f, 0.0f}, 22.0f, kPale);

  Button* close = UiFactory::CreateButton(kCloseButtonName, r, {64.0f, 64.0f}, {-30.0f, -30.0f}, {1.0f, 1.0f});
  Image* closeImage = close->GetComponent<Image>();
  closeImage->sprite = "Close";
  closeImage->color = kCloseGrey;
  close->cancelButton = true;  // Esc or the gamepad's Back closes it once it may be closed
  // Selectable::OnEnable queues a default with the focus navigator, which focuses it once it can
  // be pressed.
  close->defaultFocus = true;
  close->onClick.AddListener([this] {
    // Refreshing right after the close updates the screen without waiting for the next frame's
    // call.
    if (Ads* ads = Ads::TryGet()) ads->CloseShownAd();
    Refresh();
  });
  close_ = close;

  root_->SetActive(false);
  loop_.holdGame = [this] { return AdvertOnScreen(); };
}

AdvertScreen::~AdvertScreen() {
  // The callback captures this, so it must be cleared before the screen goes. The canvas may
  // already be gone, hence the check below.
  loop_.holdGame = nullptr;
  if (GameObject* canvas = canvas_.get()) loop_.scene().DestroyImmediate(canvas);
}

// Uses probe_ so that the loop's question does not overwrite the advert that Refresh works from.
bool AdvertScreen::AdvertOnScreen() {
  Ads* ads = Ads::TryGet();
  return ads && ads->CurrentAdvert(probe_);
}

bool AdvertScreen::shown() const {
  GameObject* root = root_.get();
  return root && root->activeSelf();
}

void AdvertScreen::Refresh() {
  GameObject* root = root_.get();
  if (!root) return;
  Ads* ads = Ads::TryGet();
  // With no ads service or no current advert the screen hides; its old texts stay until the next
  // advert overwrites them.
  if (!ads || !ads->CurrentAdvert(advert_)) {
    if (root->activeSelf()) root->SetActive(false);
    return;
  }
  if (!root->activeSelf()) root->SetActive(true);
  const Texts t = Describe(advert_);
  if (Text* x = title_.get()) x->text = t.title;
  if (Text* x = countdown_.get()) x->text = t.countdown;
  if (Text* x = reward_.get()) x->text = t.reward;
  if (Text* x = warning_.get()) x->text = t.warning;
  if (Image* x = progress_.get()) x->SetFillAmount(t.progress);
  // Switched only on a change, so a button already in the right state is left alone.
  if (Button* x = close_.get())
    if (x->gameObject().activeSelf() != t.closeButton) x->gameObject().SetActive(t.closeButton);
}

}  // namespace rb
