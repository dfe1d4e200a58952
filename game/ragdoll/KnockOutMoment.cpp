#include "game/ragdoll/KnockOutMoment.h"

namespace rb {

void KnockOutMoment::Play() {
  if (KnockOutMoment* m = current.get(); m && m->isActiveAndEnabled()) m->Show();
}

void KnockOutMoment::Start() {
  if (banner) return;
  // Under the menus' canvas, so a screen that opens meanwhile covers it.
  Canvas* canvas = UiFactory::CreateCanvas("KnockOutCanvas", {1280.0f, 720.0f}, -1);
  // High over the pair, so the falling body stays in sight below it.
  Text* text = UiFactory::CreateText("KnockOutBanner", &canvas->transform(), {900, 220}, "K.O.", {0, 150});
  text->fontSize = kBannerSize;
  text->color = {1.0f, 0.82f, 0.2f, 1.0f};
  text->outlineColor = {0.35f, 0.05f, 0.02f, 1.0f};
  text->raycastTarget = false;
  text->gameObject().SetActive(false);
  banner = text;
}

void KnockOutMoment::OnEnable() { current = this; }

void KnockOutMoment::OnDisable() {
  Hide();
  if (current.get() == this) current.Reset();
}

bool KnockOutMoment::Stretch::At(float clock, float& value) {
  if (!running) return false;
  const float local = clock - delay;
  if (local < 0.0f) return false;
  // The same steps a tween takes, so each frame lands on the same value to the last bit.
  float inStretch = local;
  if (seconds > 0.0f && static_cast<int>(local / seconds) >= 1) inStretch = seconds;
  const float p = seconds > 0.0f ? inStretch / seconds : 1.0f;
  value = Mathf::LerpUnclamped(from, to, Evaluate(ease, p));
  if (local >= seconds) running = false;
  return true;
}

void KnockOutMoment::Show() {
  Hide();
  playing_ = true;
  clock_ = 0.0f;
  if (Text* text = banner.get()) {
    text->gameObject().SetActive(true);
    popText_ = text;
    pop_ = {0.0f, 0.3f, kBannerSize * 2.2f, kBannerSize, Ease::OutBack, true};
  }
  if (VirtualCamera* view = fightView.get()) {
    restFraming_ = view->groupFraming;
    restDamping_ = view->positionDamping;
    // The camera damps in game time, which all but stops at the knock-out: it follows the beat
    // rigidly meanwhile (the beat's own easing keeps it smooth).
    view->positionDamping = 0.0f;
    beatView_ = view;
    constexpr float outAt = kBeatIn + kBeatHold, endAt = outAt + kBeatOut;
    beatIn_ = {0.0f, kBeatIn, restFraming_, kPunchInFraming, Ease::OutQuad, true};
    beatOut_ = {outAt, kBeatOut, kPunchInFraming, restFraming_, Ease::InOutSine, true};
    beatEnd_ = {endAt, 0.0f, 0.0f, 0.0f, Ease::Linear, true};
  }
  end_ = {kBannerSeconds, 0.0f, 0.0f, 0.0f, Ease::Linear, true};
}

void KnockOutMoment::LateUpdate() {
  if (!pop_.running && !beatIn_.running && !beatOut_.running && !beatEnd_.running && !end_.running) return;
  clock_ += Time::unscaledDeltaTime;
  float value = 0.0f;
  if (pop_.At(clock_, value))
    if (Text* t = popText_.get()) t->fontSize = value;
  if (beatIn_.At(clock_, value))
    if (VirtualCamera* v = beatView_.get()) v->groupFraming = value;
  if (beatOut_.At(clock_, value))
    if (VirtualCamera* v = beatView_.get()) v->groupFraming = value;
  if (beatEnd_.At(clock_, value) && !beatEnd_.running)
    if (VirtualCamera* v = beatView_.get()) v->positionDamping = restDamping_;
  if (end_.At(clock_, value) && !end_.running) HideBanner();
}

void KnockOutMoment::HideBanner() {
  playing_ = false;
  if (Text* text = banner.get()) {
    text->fontSize = kBannerSize;
    text->gameObject().SetActive(false);
  }
}

void KnockOutMoment::Hide() {
  pop_.running = false;
  end_.running = false;
  if (beatEnd_.running) {
    if (VirtualCamera* view = fightView.get()) {
      view->groupFraming = restFraming_;
      view->positionDamping = restDamping_;
    }
  }
  beatIn_.running = beatOut_.running = beatEnd_.running = false;
  HideBanner();
}

}  // namespace rb
