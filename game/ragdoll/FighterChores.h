#pragma once
// What both fighter kinds (the fist fight's and the ninja fight's) do alike with their bodies and
// sounds: the parts a knock-out dissolves and repaints, the hit and last-breath sounds.

#include <memory>
#include <string_view>
#include <vector>

#include "game/ragdoll/HealthInformation.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/Ui.h"

namespace rb::fighterchores {

// The joints of kind JointKind and every renderer below the fighter's root, child by child,
// in place of what the lists held.
template <class JointKind>
void CollectParts(Transform& root, std::vector<Ref<Joint>>& joints, std::vector<Ref<MeshRenderer>>& renderers) {
  joints.clear();
  renderers.clear();
  for (Transform* child : root.children()) {
    for (JointKind* j : child->gameObject().GetComponentsInChildren<JointKind>(true)) joints.emplace_back(j);
    for (MeshRenderer* r : child->gameObject().GetComponentsInChildren<MeshRenderer>(true)) renderers.emplace_back(r);
  }
}

// Every renderer still there takes the knocked-out fighter's material.
void PaintDead(const std::vector<Ref<MeshRenderer>>& renderers, const std::shared_ptr<const Material>& dead);

// A knocked-out fighter's name label and health bar go, so they do not hang over the pieces.
void HideOverhead(const HealthInformation& info);

// A number from the store, 0 without a store or the key.
float StoredFloat(std::string_view key);

// A fighter's health with its stored upgrade on top of the authored health, and the two power
// bonuses as stored, read when a fight starts.
struct StoredStrength {
  float health = 0.0f;
  float opponentPower = 0.0f;
  float playerPower = 0.0f;
};
StoredStrength ReadStrength(float authoredHealth, bool isPlayer);

// One of the hit sounds at random, and the splash shown or hidden at random.
void PlayHitSound(const Ref<GameObject>& splash);

// One of the two last-breath sounds at random.
void PlayLastBreath();

// The name label shows a random opponent name, or the player's stored name, upper-cased.
void ShowEnemyName(const Ref<Text>& label);
void ShowPlayerName(const Ref<Text>& label);

}  // namespace rb::fighterchores
