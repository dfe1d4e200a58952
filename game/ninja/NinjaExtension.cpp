/*
 * Takes a ninja fighter from its starting health through each blade hit to its collapse. Awake
 * keeps the authored health, Start derives the fighting health from it, and SetMyHealth runs as a
 * sequence per hit: subtract, slow time, wait, restore time, accept the next hit. At zero health
 * that sequence calls KnockOut, which takes the body apart and, while the fight runs, settles
 * coins, opponent count and end screen. The flags isReacting and isDead decide whether a new hit
 * may begin.
 */
#include "game/ninja/NinjaExtension.h"

#include <string>

#include "game/core/GameManager.h"
#include "game/core/TimeScaleHandler.h"
#include "game/ragdoll/FighterChores.h"
#include "game/ui/UiBaseClass.h"
#include "game/ui/UiHandler.h"
#include "platform/Ui.h"

namespace rb {

void NinjaExtension::Awake() {
  // LoadStoredBonuses works from this copy and overwrites myHealth, so the copy must be taken
  // before Start.
  authoredHealth = myHealthInfo.myHealth;
  otherHolds_.reserve(kOtherHolds);
}

void NinjaExtension::Start() { LoadStoredBonuses(); }

void NinjaExtension::LoadStoredBonuses() {
  // Both branches set myHealth and startingHealth to the same number, so the bar can simply be
  // filled below.
  if (!isPlayer) {
    myHealthInfo.myHealth = startingHealth = authoredHealth;
  } else {
    const fighterchores::StoredStrength stored = fighterchores::ReadStrength(authoredHealth, true);
    myHealthInfo.myHealth = startingHealth = stored.health;
    playerPower = stored.playerPower;
  }
  if (Image* bar = myHealthInfo.myHealthShower.get()) bar->SetFillAmount(1.0f);
}

void NinjaExtension::OnDestroy() {
  // A knock-out leaves the camera target in the scene on its own; it goes with its fighter.
  Transform* cam = targetCam.get();
  if (!cam) return;
  for (Transform* t = cam; t; t = t->parent())
    if (t == &transform()) return;
  Destroy(&cam->gameObject());
}

// ---------------------------------------------------------------------------------------------
// Hits

Sequence NinjaExtension::SetMyHealth(NingaObjInfo info) {
  if (isReacting || !GameManager::startGame || !myHealthInfo.canDie || myHealthInfo.isDead) co_return;
  // The sequence belongs to the striking part; this fighter may be gone after the wait.
  Ref<NinjaExtension> self(this);
  // Raised before the wait, so HitObjectNinja::Touched turns away further contacts until the slow
  // motion is over.
  isReacting = true;
  if (ParticleBurst* burst = particle.get()) burst->Play();
  // The bonus follows the striker's side: with damage 20 and playerPower 5, the player's blade
  // takes 25 off an opponent.
  myHealthInfo.myHealth -= info.damage + (info.isPlayer ? playerPower : opponenetPower);
  PlayeHitSound();
  if (Image* bar = myHealthInfo.myHealthShower.get())
    bar->SetFillAmount(startingHealth > 0.0f ? myHealthInfo.myHealth / startingHealth : 0.0f);
  if (myHealthInfo.myHealth <= 0.0f) KnockOut(info);

  TimeScaleHandler::SetTimeScale(kHitTimeScale, kHitSlowSpeed);
  co_await WaitForSeconds{kHitSeconds};
  TimeScaleHandler::SetTimeScale(1.0f, kHitRecoverSpeed);
  if (NinjaExtension* fighter = self.get()) {
    fighter->isReacting = false;
    // A knocked-out fighter's label and bar last through its slow motion, then leave the pile,
    // so with several opponents only the standing ones keep theirs.
    if (fighter->myHealthInfo.isDead) fighterchores::HideOverhead(fighter->myHealthInfo);
  }
}

int NinjaExtension::WinReward(const NinjaExtension* striker) {
  // No striker, or no starting health to divide by, earns the plain reward. Otherwise 85 of 100
  // health left is a share of 0.85 and pays 50, while 79 of 100 pays 30.
  if (!striker || striker->startingHealth <= 0.0f) return kWinCoins;
  const float share = striker->myHealthInfo.myHealth / striker->startingHealth;
  return share >= kCleanWinHealthShare ? kCleanWinCoins : kWinCoins;
}

void NinjaExtension::KnockOut(const NingaObjInfo& info) {
  if (auto* marker = gameObject().GetComponentInChildren<ScreenMarker>(true)) marker->SetEnabled(false);
  if (!isPlayer)
    if (Transform* cam = targetCam.get()) cam->SetParent(nullptr, true);

  for (const Ref<Joint>& entry : joints) {
    Joint* joint = entry.get();
    if (!joint) continue;
    GameObject& part = joint->gameObject();
    if (auto* hinge = part.GetComponent<HingeJoint>()) Destroy(hinge);
    if (auto* configurable = part.GetComponent<ConfigurableJoint>()) Destroy(configurable);
    if (auto* character = part.GetComponent<CharacterJoint>()) Destroy(character);
    if (auto* collider = part.GetComponent<Collider>()) collider->isTrigger = false;
  }
  // With the list empty, a blade that later passes through the fallen body finds no limb to cut in
  // NinjaAI::SetBoneFree.
  joints.clear();
  // Whatever else still holds the body together (an opponent's trunk on its stand, its sword arm)
  // lets go as well.
  gameObject().GetComponentsInChildren(otherHolds_, true);
  for (Joint* hold : otherHolds_) Destroy(hold);
  // These are raw pointers to joints on their way out, so none may be kept; clearing leaves the
  // reserved room in place.
  otherHolds_.clear();

  if (GameManager* gm = GameManager::Instance(); gm && gm->general.deadCharacterMat)
    fighterchores::PaintDead(meshRenderers, gm->general.deadCharacterMat);
  // From here SetMyHealth refuses hits on this fighter, its own blade hurts nobody, and
  // NinjaOpponentMoves stops walking it.
  myHealthInfo.isDead = true;

  if (!GameManager::startGame) return;
  UiHandler* ui = UiHandler::Instance();
  // The record is the striker's, so isPlayer here means that an opponent has fallen.
  if (info.isPlayer) {
    // Assigned, not added: with several opponents each knock-out replaces the figure, and the
    // player's health at the last one decides the reward.
    UiBaseClass::coins = WinReward(info.myHealthInfo.get());
    fighterchores::PlayLastBreath();
    --GameManager::ninjaEnemyCount;
    if (GameManager::ninjaEnemyCount == 0 && ui) ui->ShowWinScreen();
  } else {
    fighterchores::PlayLastBreath();
    if (ui) ui->ShowLoseScreen();
  }
}

void NinjaExtension::PlayeHitSound() { fighterchores::PlayHitSound(hitSplash); }

// ---------------------------------------------------------------------------------------------
// Health, names, swords

void NinjaExtension::CheckHealth() {
  // Unlike LoadStoredBonuses, this reads the stored strength for either side and writes both
  // class-wide powers, which affects every ninja fighter.
  const fighterchores::StoredStrength stored = fighterchores::ReadStrength(authoredHealth, isPlayer);
  myHealthInfo.myHealth = startingHealth = stored.health;
  opponenetPower = stored.opponentPower;
  playerPower = stored.playerPower;
  if (Image* bar = myHealthInfo.myHealthShower.get()) bar->SetFillAmount(1.0f);
}

void NinjaExtension::SetEnemyName() { fighterchores::ShowEnemyName(myHealthInfo.myNameTxt); }

void NinjaExtension::SetCharacterName() { fighterchores::ShowPlayerName(myHealthInfo.myNameTxt); }

void NinjaExtension::SetThisGun(SwordType swordType) {
  for (CharacterSwords& sword : allCharacterSwords) {
    // The search runs on after a match, so each entry of this kind is shown; swords of other kinds
    // are not hidden.
    if (sword.swordType != swordType) continue;
    if (GameObject* s = sword.mySword.get()) s->SetActive(true);
    iHaveSword = true;
  }
}

void NinjaExtension::CollectComponents() {
  if (!getComponents) return;
  getComponents = false;
  fighterchores::CollectParts<HingeJoint>(transform(), joints, meshRenderers);
}

}  // namespace rb
