// A scene of bare fist-fight body parts for contact tests: a fighter root carrying a
// CharacterExtension, and jointed body parts (rigid body, sphere, joint, hit part) under it,
// each free to move so gravity or a test can bring it into contact with something.
#pragma once

#include <string>

#include "game/ragdoll/CharacterExtension.h"
#include "game/ragdoll/HitObject.h"
#include "platform/Physics.h"
#include "support/ClassWide.h"
#include "support/SceneFixture.h"

namespace rb::test {

struct HitPartScene : SceneFixture {
  HitPartScene() {
    UsePhysics();
    ResetClassWide();
  }
  ~HitPartScene() { ResetClassWide(); }

  CharacterExtension* Fighter(const std::string& name, bool isPlayer, float health = 100.0f) {
    GameObject* root = Create(name);
    auto* fighter = root->AddComponent<CharacterExtension>();
    fighter->isPlayer = isPlayer;
    fighter->myHealthInfo.myHealth = health;
    fighter->startingHealth = health;
    return fighter;
  }

  // A body part of `fighter` at a world position, under `parent` (the root when null). Its joint
  // leaves every axis free, so it hangs on nothing. Without gravity it stays where it is put.
  GameObject* Part(CharacterExtension* fighter, const std::string& name, Vector3 at, bool withHitObject = true,
                   bool gravity = true, Transform* parent = nullptr) {
    GameObject* g = Create(name, parent ? parent : &fighter->transform());
    g->transform().SetPosition(at);
    g->AddComponent<SphereCollider>()->radius = 0.15f;
    auto* body = g->AddComponent<Rigidbody>();
    body->useGravity = gravity;
    g->AddComponent<ConfigurableJoint>();
    if (withHitObject) {
      auto* hit = g->AddComponent<HitObject>();
      hit->myInfo.myHealthInfo = fighter;
      hit->myInfo.isPlayer = fighter->isPlayer;
    }
    return g;
  }

  float Health(const CharacterExtension* fighter) const { return fighter->myHealthInfo.myHealth; }
};

}  // namespace rb::test
