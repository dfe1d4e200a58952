/*
 * Carries a fist fighter through a bout: takes hits off the health, ends the fight when it runs
 * out, drives the animator and turns the body around. CheckHealth loads the health and the
 * class-wide hit bonuses that SetMyHealth then applies, and the hit that empties the health leads
 * into KnockOut, which picks the win or lose screen and takes the body apart. Stored values,
 * sounds, labels and the dead look are left to the fighterchores functions. A turn-around outlasts
 * its call: a tween carries it out, and its completion puts the hierarchy back.
 */
#include "game/ragdoll/CharacterExtension.h"

#include <algorithm>
#include <string>

#include "game/core/GameManager.h"
#include "game/core/TimeScaleHandler.h"
#include "game/ragdoll/FighterChores.h"
#include "game/ragdoll/KnockOutMoment.h"
#include "game/ragdoll/ReactionHandler.h"
#include "game/ragdoll/RingBounds.h"
#include "game/ui/UiBaseClass.h"
#include "game/ui/UiHandler.h"
#include "platform/Tween.h"

namespace rb {

float CharacterExtension::StoredFloat(std::string_view key) { return fighterchores::StoredFloat(key); }

void CharacterExtension::Awake() { authoredHealth = myHealthInfo.myHealth; }

void CharacterExtension::OnDestroy() {
  // A knock-out leaves the camera target in the scene on its own; it goes with its fighter.
  Transform* cam = targetCam.get();
  if (!cam) return;
  // A camera target still below this fighter goes with the hierarchy, so only a detached one is
  // destroyed here.
  for (Transform* t = cam; t; t = t->parent())
    if (t == &transform()) return;
  Destroy(&cam->gameObject());
}

// ---------------------------------------------------------------------------------------------
// Hits

void CharacterExtension::SetMyHealth(const ObjectInformation& info) {
  if (isReacting) return;
  // Once isDead is set, later hits stop here and cannot start a second knock-out.
  if (!myHealthInfo.canDie || myHealthInfo.isDead) return;
  // The struck side picks the bonus. With health 100 of 100, damage 10 and a bonus of 5, 85 is
  // left and the bar shows 0.85.
  myHealthInfo.myHealth -= info.damage + (isPlayer ? opponenetPower : playerPower);
  PlayeHitSound();
  if (Image* bar = myHealthInfo.myHealthShower.get())
    bar->SetFillAmount(startingHealth > 0.0f ? myHealthInfo.myHealth / startingHealth : 0.0f);
  if (myHealthInfo.myHealth > 0.0f) return;
  KnockOut(info);
}

void CharacterExtension::KnockOut(const ObjectInformation& info) {
  // The camera target leaves the hierarchy first, keeping its world placement, so the collapsing
  // body cannot drag it along.
  if (Transform* cam = targetCam.get()) cam->SetParent(nullptr, true);
  myHealthInfo.isDead = true;

  if (GameManager::startGame) {
    UiHandler::ResetBools();
    Time::timeScale = kKnockOutTimeScale;
    TimeScaleHandler::SetTimeScale(1.0f, 1.0f);
    // The overhead's delay below runs on unscaled time because the clock has just been slowed: at
    // a scale of 0.1, one scaled second would last ten real ones. Tying that tween to this object
    // keeps the captured this valid when it completes.
    KnockOutMoment::Play();
    // The label and bar stay through the beat, which names who went down, then leave the pile.
    hideOverhead_ = Tween::Value(0.0f, 0.0f, 0.0f, {})
                        .SetDelay(KnockOutMoment::kBeatSeconds)
                        .OnComplete([this] { fighterchores::HideOverhead(myHealthInfo); })
                        .SetUnscaled()
                        .SetTarget(gameObject());
    PlayLastBreath();
    UiHandler* ui = UiHandler::Instance();
    // info.isPlayer tells which side the hit counts for, not who was struck, so true means the
    // player has won. The win screen waits for kWinScreenDelay, while the lose screen opens at
    // once.
    if (info.isPlayer) {
      UiBaseClass::coins = kWinCoins;
      if (ui) ui->Invoke("ShowWinScreen", kWinScreenDelay, [ui] { ui->ShowWinScreen(); });
    } else if (ui) {
      ui->ShowLoseScreen();
    }
  } else {
    fighterchores::HideOverhead(myHealthInfo);  // no beat once the fight is over
  }

  // Each entry leads to its body part, which loses its hinge and configurable joint so that
  // nothing holds the parts together. Clearing isTrigger makes the collider solid, since a trigger
  // would fall through the floor.
  for (const Ref<Joint>& entry : joints) {
    Joint* joint = entry.get();
    if (!joint) continue;
    GameObject& part = joint->gameObject();
    if (auto* hinge = part.GetComponent<HingeJoint>()) Destroy(hinge);
    if (auto* configurable = part.GetComponent<ConfigurableJoint>()) Destroy(configurable);
    if (auto* reaction = part.GetComponent<ReactionHandler>()) reaction->ReleaseReactionJoint();
    if (auto* collider = part.GetComponent<Collider>()) collider->isTrigger = false;
  }
  joints.clear();

  std::shared_ptr<const Material> dead = GameManager::Instance()->general.deadCharacterMat;
  if (!dead) return;
  fighterchores::PaintDead(meshRenderers, dead);
}

void CharacterExtension::PlayLastBreath() { fighterchores::PlayLastBreath(); }

void CharacterExtension::PlayeHitSound() { fighterchores::PlayHitSound(hitSplash); }

// ---------------------------------------------------------------------------------------------
// Health and names

void CharacterExtension::CheckHealth() {
  // The powers are class-wide, so a refresh by either fighter sets them for both. startingHealth
  // includes the bonus too: authored 100 plus stored 20 gives 120, and 60 left shows as half a
  // bar.
  const fighterchores::StoredStrength stored = fighterchores::ReadStrength(authoredHealth, isPlayer);
  myHealthInfo.myHealth = startingHealth = stored.health;
  opponenetPower = stored.opponentPower;
  playerPower = stored.playerPower;
}

void CharacterExtension::SetEnemyName() { fighterchores::ShowEnemyName(myHealthInfo.myNameTxt); }

void CharacterExtension::SetCharacterName() { fighterchores::ShowPlayerName(myHealthInfo.myNameTxt); }

// ---------------------------------------------------------------------------------------------
// Animation

void CharacterExtension::SetNormalAnimations(MoveDirection moveDirection) {
  Animator* anim = myHealthInfo.myAnim.get();
  if (!anim) return;
  // Each case writes all three bools, so one state replaces another without leaving two set.
  switch (moveDirection) {
    case MoveDirection::idle:
      anim->SetBool("Idle", true);
      anim->SetBool("WalkForward", false);
      anim->SetBool("WalkBackward", false);
      break;
    case MoveDirection::forward:
      anim->SetBool("Idle", false);
      anim->SetBool("WalkForward", true);
      anim->SetBool("WalkBackward", false);
      break;
    case MoveDirection::backward:
      anim->SetBool("Idle", false);
      anim->SetBool("WalkForward", false);
      anim->SetBool("WalkBackward", true);
      break;
  }
}

// Clears the standing and walking bools so they don't compete with the strike; they stay off until
// SetNormalAnimations sets one again. A move without trigger text still clears them.
void CharacterExtension::PlayMove(MoveName move) {
  Animator* anim = myHealthInfo.myAnim.get();
  if (!anim) return;
  anim->SetBool("Idle", false);
  anim->SetBool("WalkForward", false);
  anim->SetBool("WalkBackward", false);
  const std::string_view trigger = MoveNameText(move);
  if (!trigger.empty()) anim->SetTrigger(trigger);
}

// ---------------------------------------------------------------------------------------------
// Turn-around

void CharacterExtension::SetMyDirection(bool forward) {
  Transform& root = transform();
  GameObject* pivot = gameObject().scene().CreateObject("localPP");
  // The last child (the fighter's overhead display) stays out of the pivot point.
  const int counted = root.childCount() - 1;
  // The pivot is the average position of the counted children, so the body turns about its middle
  // even when the root's origin lies elsewhere. Children at x 1 and 3 plus the display give x 2;
  // with no counted child the root's position serves.
  Vector3 sum;
  for (int i = 0; i < counted; ++i) sum += root.GetChild(i)->position();
  rotatingHelper = counted > 0 ? sum / static_cast<float>(counted) : root.position();
  pivot->transform().SetPosition(rotatingHelper);
  root.SetParent(&pivot->transform(), true);

  // Without a reference the pivot keeps its own angles, so nothing turns but the completion below
  // still runs.
  Transform* reference = (forward ? rotatingTransforms.forward : rotatingTransforms.backward).get();
  const Vector3 to = reference ? reference->eulerAngles() : pivot->transform().eulerAngles();
  // Refs rather than pointers, because the fighter or the pivot may be gone by the time the tween
  // ends.
  Ref<CharacterExtension> self(this);
  Ref<GameObject> pivotRef(pivot);
  Tween::Rotate(pivot->transform(), to, kTurnSeconds).OnComplete([self, pivotRef] {
    Log::Error("changingDirection");
    if (GameObject* p = pivotRef.get()) {
      // Works on a copy of the list, as unparenting changes the pivot's own. The children must
      // leave before the pivot is destroyed, or the fighter would go with it.
      const std::vector<Transform*> children = p->transform().children();
      for (Transform* child : children) child->SetParent(nullptr, true);
      Destroy(p);
    }
    CharacterExtension* fighter = self.get();
    if (!fighter) return;
    // The first completed turn only sets conSwap to 1 and leaves the references as authored; each
    // later one exchanges them. The value therefore tells first from later and is not a running
    // count.
    if (fighter->conSwap == 0)
      fighter->conSwap = 1;
    else
      fighter->SwapRotatingTransforms();
  });
}

void CharacterExtension::SwapRotatingTransforms() {
  Log::Error(gameObject().name);
  std::swap(rotatingTransforms.forward, rotatingTransforms.backward);
}

// ---------------------------------------------------------------------------------------------
// Guns and authoring

void CharacterExtension::SetThisGun(GunType gunType) {
  // Shows every entry of the kind and leaves other guns as they are; without a match iHaveGun does
  // not change.
  for (CharacterGuns& gun : allCharacterGuns) {
    if (gun.gunType != gunType) continue;
    Show(gun.mygun, true);
    iHaveGun = true;
  }
}

void CharacterExtension::CollectJoints() {
  if (!getJoints) return;
  getJoints = false;
  fighterchores::CollectParts<Joint>(transform(), joints, meshRenderers);
}

void CharacterExtension::WalkAlongFacing(float distance) {
  transform().Translate(Vector3::Forward() * distance);
  RingBounds::KeepInside(transform());
}

}  // namespace rb
