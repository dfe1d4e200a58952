// One fighter's health record: whether it can be knocked out, whether it is, its animator, its
// current health, and the health bar and name label shown above it. Shared by every kind of
// fighter; the fighter's component owns the record, the scene owns what the references name.
#pragma once

#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

struct HealthInformation {
  bool canDie = true;  // false makes the fighter invulnerable
  bool isDead = false;
  Ref<Animator> myAnim;
  float myHealth = 0.0f;
  Ref<Image> myHealthShower;  // fill amount = health / starting health; may be empty
  Ref<Text> myNameTxt;
};

}  // namespace rb
