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
  if (Text* text = banner.get()) {
    text->gameObject().SetActive(true);
    Ref<Text> ref(text);
    pop_ = Tween::Value(kBannerSize * 2.2f, kBannerSize, 0.3f,
                        [ref](float size) {
                          if (Text* t = ref.get()) t->fontSize = size;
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
    Ref<VirtualCamera> ref(view);
    auto framing = [ref](float f) {
      if (VirtualCamera* v = ref.get()) v->groupFraming = f;
    };
    const float rest = restFraming_, damping = restDamping_;
    beat_ = Tween::NewSequence()
                .Append(Tween::Value(rest, kPunchInFraming, kBeatIn, framing).SetEase(Ease::OutQuad))
                .AppendInterval(kBeatHold)
                .Append(Tween::Value(kPunchInFraming, rest, kBeatOut, framing).SetEase(Ease::InOutSine))
                .AppendCallback([ref, damping] {
                  if (VirtualCamera* v = ref.get()) v->positionDamping = damping;
                })
                .SetUnscaled()
                .SetTarget(gameObject());
  }
  Ref<KnockOutMoment> self(this);
  end_ = Tween::NewSequence()
             .AppendInterval(kBannerSeconds)
             .AppendCallback([self] {
               if (KnockOutMoment* m = self.get()) m->HideBanner();
             })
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
    beat_.Kill();
    if (VirtualCamera* view = fightView.get()) {
      view->groupFraming = restFraming_;
      view->positionDamping = restDamping_;
    }
  }
  HideBanner();
}

}  // namespace rb
