// A held gun, which turns in its holder's hand toward the aim point, stays out of the holder's
// own body: through a long
// exchange (walking in, trading blows, reactions), no end of any part of any gun is found inside
// the holder's torso, head or other limbs but for a rare step.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "content/AssetPaths.h"
#include "content/GameSetup.h"
#include "content/GunTemplates.h"
#include "content/StartScene.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/ragdoll/EnemyAI.h"
#include "game/ragdoll/PlayerController.h"
#include "platform/Physics.h"
#include "platform/Ui.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// The two ends of each part along the gun's length (a cylinder turned to lie along it).
std::vector<Vector3> PartEnds(const GunDefinition& gun) {
  std::vector<Vector3> out;
  for (const MeshPart& p : gun.parts) {
    const float half = (p.shape == MeshShape::Cylinder ? p.size.y : p.size.z) * 0.5f;
    out.push_back(p.position + Vector3{0, 0, half});
    out.push_back(p.position - Vector3{0, 0, half});
  }
  return out;
}

bool InsideOwnBody(GameObject& fighter, Vector3 w) {
  for (Collider* c : fighter.GetComponentsInChildren<Collider>()) {
    const std::string& name = c->gameObject().name;
    // The hand that holds it and the forearm it rests on.
    if (c->isTrigger || name == "RightHand" || name == "RightLowerArm") continue;
    const Vector3 l = c->transform().InverseTransformPoint(w) - c->center;
    if (auto* b = dynamic_cast<BoxCollider*>(c)) {
      if (std::fabs(l.x) < b->size.value().x * 0.5f && std::fabs(l.y) < b->size.value().y * 0.5f &&
          std::fabs(l.z) < b->size.value().z * 0.5f)
        return true;
    } else if (auto* s = dynamic_cast<SphereCollider*>(c)) {
      if (l.Magnitude() < s->radius) return true;
    } else if (auto* k = dynamic_cast<CapsuleCollider*>(c)) {
      const float half = std::max(0.0f, k->height * 0.5f - k->radius);
      if ((l - Vector3{0, std::clamp(l.y, -half, half), 0}).Magnitude() < k->radius) return true;
    }
  }
  return false;
}

TEST(HeldGun, StaysOutOfItsHoldersBody) {
  const GunCatalogue catalogue = GunCatalogue::Load(AssetPaths::Find() / "guns.json");
  ASSERT_FALSE(catalogue.guns.empty());
  for (const GunDefinition& def : catalogue.guns) {
    SCOPED_TRACE(def.name);
    test::MemoryStore store;
    Store::Install(&store);
    store.SetInt(SharedPref::Level, 1);
    {
      test::SceneFixture f;
      f.UsePhysics();
      GameManager* gm = GameSetup::Build(f.scene(), StartOptions{}, AssetPaths::Find());
      ASSERT_NE(gm, nullptr);
      f.StepSeconds(1.0f);
      PlayerController* p = gm->currentLevelData.currentPlayers.playerDataRagdoll.playerController.get();
      ASSERT_NE(p, nullptr);
      // Nobody falls: the gun is watched through the whole fight, however the fight would go.
      p->myHealthInfo.canDie = false;
      if (EnemyAI* e = gm->currentLevelData.currentPlayers.enemyDataRagdoll.enemyAI.get())
        e->myHealthInfo.canDie = false;
      GameManager::startGame = true;
      p->SetThisGun(def.gunType);
      GameObject* gun = nullptr;
      for (auto& g : p->allCharacterGuns)
        if (g.gunType == def.gunType) gun = g.mygun.get();
      ASSERT_NE(gun, nullptr);
      const std::vector<Vector3> ends = PartEnds(def);
      Joystick* stick = gm->general.fixedJoystick.get();
      int frames = 0, inside = 0;
      for (int frame = 0; frame < 30 * 60 && GameManager::startGame; ++frame) {
        if (stick) stick->SetFromDevices({frame < 8 * 60 ? 1.0f : 0.0f, 0});
        f.Step();
        if (!gun->activeInHierarchy()) break;
        ++frames;
        inside += std::any_of(ends.begin(), ends.end(), [&](Vector3 e) {
          return InsideOwnBody(p->gameObject(), gun->transform().TransformPoint(e));
        });
      }
      EXPECT_GT(frames, 10 * 60);
      EXPECT_LE(inside, frames / 200);
    }
    GameManager::startGame = false;
    CharacterExtension::canFight = false;
    CharacterExtension::isReacting = false;
    Store::Install(nullptr);
  }
}

}  // namespace
}  // namespace rb
