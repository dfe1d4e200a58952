// In a clinch the two fighters' rounded parts (arms, legs, fists, heads, shoes) push on each other
// rather than sinking through: over a long exchange, a part of one fighter is seldom found deep
// inside a part of the other.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "content/AssetPaths.h"
#include "content/GameSetup.h"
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

// A part as a segment with a radius (a sphere is a segment of no length).
struct Round {
  Vector3 a, b;
  float r;
};

std::vector<Round> RoundParts(GameObject& root) {
  std::vector<Round> out;
  for (Collider* c : root.GetComponentsInChildren<Collider>()) {
    if (c->isTrigger) continue;
    const Transform& t = c->transform();
    if (auto* s = dynamic_cast<SphereCollider*>(c)) {
      const Vector3 p = t.TransformPoint(s->center);
      out.push_back({p, p, s->radius});
    } else if (auto* k = dynamic_cast<CapsuleCollider*>(c)) {
      Vector3 axis;
      (k->direction == 0 ? axis.x : k->direction == 2 ? axis.z : axis.y) = std::max(0.0f, k->height * 0.5f - k->radius);
      out.push_back(
          {t.TransformPoint(k->center.value() + axis), t.TransformPoint(k->center.value() - axis), k->radius});
    }
  }
  return out;
}

// Distance between two segments (the usual clamped closest-points computation).
float SegmentDistance(Vector3 p1, Vector3 q1, Vector3 p2, Vector3 q2) {
  const Vector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  const float a = Vector3::Dot(d1, d1), e = Vector3::Dot(d2, d2), f = Vector3::Dot(d2, r);
  float s = 0, t = 0;
  if (a <= 1e-9f && e <= 1e-9f) return (p1 - p2).Magnitude();
  if (a <= 1e-9f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = Vector3::Dot(d1, r);
    if (e <= 1e-9f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = Vector3::Dot(d1, d2), denom = a * e - b * b;
      s = denom > 1e-9f ? std::clamp((b * f - c * e) / denom, 0.0f, 1.0f) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0) {
        t = 0;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1) {
        t = 1;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  return ((p1 + d1 * s) - (p2 + d2 * t)).Magnitude();
}

class FighterContact : public ::testing::Test {
 protected:
  FighterContact() { Store::Install(&store); }
  ~FighterContact() override {
    GameManager::startGame = false;
    CharacterExtension::canFight = false;
    CharacterExtension::isReacting = false;
    Store::Install(nullptr);
  }
  // The shipped game's second fist fight, one second after it is built, with the fight on; null
  // when the game or either fighter is missing.
  GameManager* StartFight() {
    store.SetInt(SharedPref::Level, 1);
    f.UsePhysics();
    GameManager* gm = GameSetup::Build(f.scene(), StartOptions{}, AssetPaths::Find());
    if (!gm) return nullptr;
    f.StepSeconds(1.0f);
    const auto& live = gm->currentLevelData.currentPlayers;
    if (!live.playerDataRagdoll.playerController || !live.enemyDataRagdoll.enemyAI) return nullptr;
    // Neither fighter can be knocked out, so the exchange lasts as long as the test watches
    // whatever the authored health; hits still land and still play their reactions.
    live.playerDataRagdoll.playerController->myHealthInfo.canDie = false;
    live.enemyDataRagdoll.enemyAI->myHealthInfo.canDie = false;
    GameManager::startGame = true;
    return gm;
  }

  test::SceneFixture f;
  test::MemoryStore store;
};

TEST_F(FighterContact, LimbsOfTheTwoFightersDoNotSinkIntoEachOther) {
  GameManager* gm = StartFight();
  ASSERT_TRUE(gm) << "the shipped game builds a fist fight with both fighters";
  auto& live = gm->currentLevelData.currentPlayers;
  Joystick* stick = gm->general.fixedJoystick.get();

  float deepest = 0.0f;
  int deepFrames = 0, frames = 0;
  for (int frame = 0; frame < 60 * 60 && GameManager::startGame; ++frame) {
    // Press in for a while, then stand and trade blows.
    if (stick) stick->SetFromDevices({frame < 8 * 60 ? 1.0f : 0.0f, 0});
    f.Step();
    PlayerController* p = live.playerDataRagdoll.playerController.get();
    EnemyAI* e = live.enemyDataRagdoll.enemyAI.get();
    if (!p || !e || p->myHealthInfo.isDead || e->myHealthInfo.isDead) break;
    ++frames;
    float worst = 0.0f;
    for (const Round& x : RoundParts(p->gameObject()))
      for (const Round& y : RoundParts(e->gameObject()))
        worst = std::max(worst, x.r + y.r - SegmentDistance(x.a, x.b, y.a, y.b));
    deepest = std::max(deepest, worst);
    deepFrames += worst > 0.04f;
  }
  ASSERT_GT(frames, 20 * 60) << "the exchange lasts";
  // A fist crossing an arm mid-punch may still sink a few centimetres for a step; the bodies
  // jammed together (legs through legs as the roots walk in) must not.
  EXPECT_LT(deepFrames, frames / 100) << "deepest " << deepest;
}

// Fists, shins and shoes swing several times their own thickness in one physics step. Met
// only once they overlap, they would show inside the other fighter for a few frames before
// the contact pushed them out: no part may stay visibly inside the other fighter.
TEST_F(FighterContact, NoPartStaysVisiblyInsideTheOtherFighter) {
  GameManager* gm = StartFight();
  ASSERT_TRUE(gm) << "the shipped game builds a fist fight with both fighters";
  auto& live = gm->currentLevelData.currentPlayers;
  Joystick* stick = gm->general.fixedJoystick.get();

  constexpr float kVisible = 0.02f;   // deeper than this shows on screen
  std::vector<std::vector<int>> run;  // per pair of parts: frames sunk deeper than kVisible
  int longest = 0, frames = 0, sunk = 0;
  float deepest = 0.0f;
  for (int frame = 0; frame < 90 * 60 && GameManager::startGame; ++frame) {
    // Walk in now and then, so the fighters clinch and part again.
    if (stick) stick->SetFromDevices({(frame / 240) % 3 == 0 ? 1.0f : 0.0f, 0});
    f.Step();
    PlayerController* p = live.playerDataRagdoll.playerController.get();
    EnemyAI* e = live.enemyDataRagdoll.enemyAI.get();
    if (!p || !e || p->myHealthInfo.isDead || e->myHealthInfo.isDead) break;
    ++frames;
    const std::vector<Round> mine = RoundParts(p->gameObject()), theirs = RoundParts(e->gameObject());
    run.resize(mine.size(), std::vector<int>(theirs.size(), 0));
    bool any = false;
    for (std::size_t i = 0; i < mine.size(); ++i)
      for (std::size_t j = 0; j < theirs.size(); ++j) {
        const Round &x = mine[i], &y = theirs[j];
        const float sink = x.r + y.r - SegmentDistance(x.a, x.b, y.a, y.b);
        deepest = std::max(deepest, sink);
        int& r = run[i][j];
        r = sink > kVisible ? r + 1 : 0;
        any = any || r > 0;
        longest = std::max(longest, r);
      }
    sunk += any;
  }
  ASSERT_GT(frames, 30 * 60) << "the exchange lasts";
  // A fast part may still cross in for a step or two before its contact holds it: seldom, and
  // never for a tenth of a second.
  EXPECT_LT(sunk, frames / 100) << "deepest " << deepest << ", longest " << longest << " frames";
  EXPECT_LT(longest, 6) << "deepest " << deepest << ", frames with a sink " << sunk << " of " << frames;
}

}  // namespace
}  // namespace rb
