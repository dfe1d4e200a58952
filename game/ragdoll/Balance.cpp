/*
 * Copies position only, so the follower keeps its own rotation.
 */
#include "game/ragdoll/Balance.h"

namespace rb {

void Balance::Update() {
  if (GameObject* followed = body.get()) transform().SetPosition(followed->transform().position());
}

}  // namespace rb
