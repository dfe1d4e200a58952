// The knock-out's moment: a big "K.O." over the fight and a beat of the fight camera (it pushes
// in on the pair while time crawls, then eases back), so the end of a fight reads as an event
// rather than as a body falling apart. It only shows; what the rules do to the body (joints
// dissolved, the dead material) is the knock-out's own business.
//
// One per scene; the knock-out of a running fight calls Play. Both run on the real clock: the
// knock-out slows game time to a crawl.
#pragma once

#include "platform/Camera.h"
#include "platform/Engine.h"
#include "platform/Tween.h"
#include "platform/Ui.h"

namespace rb {

class KnockOutMoment : public Component {
 public:
  static constexpr float kBannerSeconds = 1.8f;    // real seconds the banner stands
  static constexpr float kPunchInFraming = 0.95f;  // share of the view the pair fills at the beat
  static constexpr float kBeatIn = 0.25f, kBeatHold = 0.9f, kBeatOut = 0.9f;  // real seconds
  static constexpr float kBeatSeconds = kBeatIn + kBeatHold + kBeatOut;
  static constexpr float kBannerSize = 150.0f;  // canvas units

  Ref<Text> banner;              // built on start when none is given
  Ref<VirtualCamera> fightView;  // the camera that takes the beat; may be empty

  // The moment of the scene's KnockOutMoment, if there is one.
  static void Play();
  static KnockOutMoment* Current() { return current.get(); }
  bool bannerShown() const { return playing_; }
  bool beatRunning() const { return beat_.IsActive(); }

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Show();
  void HideBanner();
  void Hide();  // the banner and the beat, at once

  static inline Ref<KnockOutMoment> current;
  Tween pop_, beatIn_, beatOut_, beat_, end_;  // beat_ ends the beat: it gives the damping back
  Ref<Text> popText_;
  Ref<VirtualCamera> beatView_;
  float restFraming_ = 0.6f, restDamping_ = 0.0f;
  bool playing_ = false;
};

}  // namespace rb
