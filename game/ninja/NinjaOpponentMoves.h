// How a ninja opponent fights, authored on its template: it turns to face the player's fighter
// and walks at it along the picture's plane (world x), stepping its legs, up to a guard distance
// just out of the player's blade; from there it swings its sword arm on a rhythm of its own,
// lunging in with the wind-up and the strike and stepping back as it returns to guard; a hit it
// takes staggers it back and breaks off its swing for a moment. It keeps a little room from the opponents in
// front of it, so a group spreads out instead of piling up. A knocked-out opponent stops.
//
// It moves only its kinematic stand and the spring targets of its hinges; the body follows.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/Physics.h"
#include "platform/Sequence.h"

namespace rb {

class NinjaAI;

class NinjaOpponentMoves : public Component {
 public:
  float walkSpeed = 1.2f;    // units per second
  float reach = 1.7f;        // stops closing in this far (along x) from the player's chest
  float lunge = 0.55f;       // how far a swing steps in (and back out)
  float keepApart = 0.9f;    // from another standing opponent between it and the player
  float turnSpeed = 360.0f;  // degrees per second
  Vector2 waitBetSwing{0.5f, 1.3f};
  float windUpSeconds = 0.45f;
  float strikeSeconds = 0.2f;
  float recoverSeconds = 0.35f;
  float staggerSeconds = 0.7f;
  float staggerDistance = 0.7f;
  // Spring targets of the sword arm's shoulder, degrees.
  float guardAngle = -75.0f;
  float windUpAngle = -165.0f;
  float strikeAngle = -35.0f;
  float legSwing = 25.0f;  // degrees each way while walking
  float swordSide = 0.2f;  // the sword shoulder's distance from the body's middle, to the right
  // Where its stand may go along world x: the arena's floor less a body's width, set when the
  // opponent is placed. A stagger or a lunge never carries it past the edge.
  Vector2 floorX{-1e6f, 1e6f};

  Ref<Transform> stand;  // the kinematic body the pelvis hangs from; walked and turned
  Ref<HingeJoint> swordArm;
  std::vector<Ref<HingeJoint>> legs;  // left and right hips, stepped in opposite phase

  bool swinging() const { return phase_ != Phase::Guard; }
  bool staggering() const { return staggerLeft_ > 0.0f; }

  // Quicker (above 1) or slower: walks that much faster, waits and winds up that much shorter.
  void SetPace(float pace);

  void Start() override;
  void FixedUpdate() override;

 private:
  enum class Phase { Guard, WindUp, Strike, Recover };
  Sequence SwordRhythm();
  void SetArm(float angle);
  bool InReach() const;
  bool Blocked(float towards) const;

  Ref<NinjaAI> fighter_;
  Phase phase_ = Phase::Guard;
  float staggerLeft_ = 0.0f;
  float staggerDir_ = 0.0f;
  float stepPhase_ = 0.0f;
  float dx_ = 1e9f;          // player's chest minus this root, along x, at the last step
  float lungeSpeed_ = 0.0f;  // units per second toward the player (negative: back out)
  float lunged_ = 0.0f;      // how far the current swing has stepped in
  bool wasReacting_ = false;
  std::uint32_t swingId_ = 0;  // a stagger ends the swing in progress
};

}  // namespace rb
