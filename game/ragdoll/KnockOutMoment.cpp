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

void KnockOutMoment::Show() {
  Hide();
  playing_ = true;
  // Every fight ends in a knock-out, so the moment must cost no heap blocks: its closures hold
  // only `this` (within std::function's own storage), the beat is three plain tweens on one
  // clock rather than a sequence with its item list, and the last moment's tweens went back to
  // the pool in Hide. `this` cannot dangle: the tweens are bound to this object and OnDisable,
  // which also runs when this component alone is destroyed, kills them.
  if (Text* text = banner.get()) {
    text->gameObject().SetActive(true);
    popText_ = text;
    pop_ = Tween::Value(kBannerSize * 2.2f, kBannerSize, 0.3f,
                        [this](float size) {
                          if (Text* t = popText_.get()) t->fontSize = size;
                        })
               .SetEase(Ease::OutBack)
               .SetUnscaled()
               .SetTarget(gameObject());
  }
  if (VirtualCamera* view = fightView.get()) {
    restFraming_ = view->groupFraming;
    restDamping_ = view->positionDamping;
    // The camera damps in game time, which all but stops at the knock-out: it follows the beat
    // rigidly meanwhile (the beat's own easing keeps it smooth).
    view->positionDamping = 0.0f;
    beatView_ = view;
    auto framing = [this](float f) {
      if (VirtualCamera* v = beatView_.get()) v->groupFraming = f;
    };
    // The out tween's delay is the sum a sequence would have reached, so each part starts on the
    // same frame as before.
    const float outAt = kBeatIn + kBeatHold, endAt = outAt + kBeatOut;
    beatIn_ = Tween::Value(restFraming_, kPunchInFraming, kBeatIn, framing)
                  .SetEase(Ease::OutQuad)
                  .SetUnscaled()
                  .SetTarget(gameObject());
    beatOut_ = Tween::Value(kPunchInFraming, restFraming_, kBeatOut, framing)
                   .SetEase(Ease::InOutSine)
                   .SetDelay(outAt)
                   .SetUnscaled()
                   .SetTarget(gameObject());
    beat_ = Tween::Value(0.0f, 0.0f, 0.0f, {})
                .SetDelay(endAt)
                .OnComplete([this] {
                  if (VirtualCamera* v = beatView_.get()) v->positionDamping = restDamping_;
                })
                .SetUnscaled()
                .SetTarget(gameObject());
  }
  end_ = Tween::Value(0.0f, 0.0f, 0.0f, {})
             .SetDelay(kBannerSeconds)
             .OnComplete([this] { HideBanner(); })
             .SetUnscaled()
             .SetTarget(gameObject());
}

void KnockOutMoment::HideBanner() {
  playing_ = false;
  if (Text* text = banner.get()) {
    text->fontSize = kBannerSize;
    text->gameObject().SetActive(false);
  }
}

void KnockOutMoment::Hide() {
  pop_.Kill();
  end_.Kill();
  if (beat_.IsActive()) {
    if (VirtualCamera* view = fightView.get()) {
      view->groupFraming = restFraming_;
      view->positionDamping = restDamping_;
    }
  }
  beatIn_.Kill();
  beatOut_.Kill();
  beat_.Kill();
  HideBanner();
  // Dropping the handles hands the finished tweens back for the next knock-out.
  pop_ = beatIn_ = beatOut_ = beat_ = end_ = Tween{};
}

}  // namespace rb
