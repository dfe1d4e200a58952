#pragma once
// What both fighter kinds (the fist fight's and the ninja fight's) do alike with their bodies and
// sounds: the parts a knock-out dissolves and repaints, the hit and last-breath sounds.

#include <memory>
#include <vector>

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

// One of the hit sounds at random, and the splash shown or hidden at random.
void PlayHitSound(const Ref<GameObject>& splash);

// One of the two last-breath sounds at random.
void PlayLastBreath();

// The name label shows a random opponent name, or the player's stored name, upper-cased.
void ShowEnemyName(const Ref<Text>& label);
void ShowPlayerName(const Ref<Text>& label);

}  // namespace rb::fighterchores
