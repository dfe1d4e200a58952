// How a hanging puppet swings over one fight: how far its body has turned about the hand in
// the picture (the direction from the hand to the chest, accumulated: a span of a full turn is
// the body looping around the hand), how far the hand itself has turned about the picture's
// axis, and the share of physics steps with the chest above the hand (the body upside down).
// The autoplay reports it per fight and the tests hold the puppet to it; the fight never reads it.
#pragma once

namespace rb {

class NinjaHandController;

class PuppetSwing {
 public:
  // One physics step of the fight.
  void Sample(const NinjaHandController& puppet);
  void Reset() { *this = PuppetSwing{}; }

  // The span of angles turned through (the most turned one way less the most the other, both
  // from the first sample), in degrees: 360 or more is a full circle.
  float bodyTurnDegrees() const { return body_.span(); }
  float handTurnDegrees() const { return hand_.span(); }
  bool loopedFullCircle() const { return bodyTurnDegrees() >= 360.0f || handTurnDegrees() >= 360.0f; }
  int steps() const { return steps_; }
  int aboveSteps() const { return above_; }
  float chestAboveShare() const { return steps_ > 0 ? static_cast<float>(above_) / static_cast<float>(steps_) : 0.0f; }

 private:
  // An angle in the picture followed through its wraps.
  struct Turn {
    bool started = false;
    float last = 0.0f, turned = 0.0f, most = 0.0f, least = 0.0f;
    void Add(float degrees);
    float span() const { return most - least; }
  };
  Turn body_, hand_;
  int steps_ = 0;
  int above_ = 0;
};

}  // namespace rb
