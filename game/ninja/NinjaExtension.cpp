#include "game/ninja/NinjaExtension.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "game/audio/AudioController.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/core/TimeScaleHandler.h"
#include "game/ragdoll/EnemyNames.h"
#include "game/ui/UiBaseClass.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"
#include "platform/Ui.h"

namespace rb {

namespace {

std::string Upper(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

void PlaySfx(SoundsNames::Sound sound) {
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(sound, nullptr);
}

void PlayLastBreath() {
  PlaySfx(Random::Range(0, 1) == 0 ? SoundsNames::Sound::LastBreath1 : SoundsNames::Sound::LastBreath2);
}

float StoredFloat(std::string_view key) {
  Store* store = Store::TryGet();
  return store ? store->GetFloat(key, 0.0f) : 0.0f;
}

}  // namespace

void NinjaExtension::Awake() { authoredHealth = myHealthInfo.myHealth; }

void NinjaExtension::Start() { CheckHealth(); }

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
  isReacting = true;
  if (ParticleBurst* burst = particle.get()) burst->Play();
  myHealthInfo.myHealth -= info.damage + (info.isPlayer ? playerPower : opponenetPower);
  PlayeHitSound();
  if (Image* bar = myHealthInfo.myHealthShower.get())
    bar->SetFillAmount(startingHealth > 0.0f ? myHealthInfo.myHealth / startingHealth : 0.0f);
  if (myHealthInfo.myHealth <= 0.0f) KnockOut(info);

  TimeScaleHandler::SetTimeScale(kHitTimeScale, kHitSlowSpeed);
  co_await WaitForSeconds{kHitSeconds};
  TimeScaleHandler::SetTimeScale(1.0f, kHitRecoverSpeed);
  if (NinjaExtension* fighter = self.get()) fighter->isReacting = false;
}

int NinjaExtension::WinReward(const NinjaExtension* striker) {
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
  joints.clear();
  // Whatever else still holds the body together (an opponent's trunk on its stand, its sword arm)
  // lets go as well.
  for (Joint* hold : gameObject().GetComponentsInChildren<Joint>(true)) Destroy(hold);

  if (GameManager* gm = GameManager::Instance(); gm && gm->general.deadCharacterMat)
    for (const Ref<MeshRenderer>& renderer : meshRenderers)
      if (MeshRenderer* r = renderer.get()) r->material = gm->general.deadCharacterMat;
  myHealthInfo.isDead = true;

  if (!GameManager::startGame) return;
  UiHandler* ui = UiHandler::Instance();
  if (info.isPlayer) {
    UiBaseClass::coins = WinReward(info.myHealthInfo.get());
    PlayLastBreath();
    --GameManager::ninjaEnemyCount;
    if (GameManager::ninjaEnemyCount == 0 && ui) ui->ShowWinScreen();
  } else {
    PlayLastBreath();
    if (ui) ui->ShowLoseScreen();
  }
}

void NinjaExtension::PlayeHitSound() {
  const int n = Random::Range(1, 19);
  if (auto sound = SoundsNames::FromName("Hit" + std::to_string(n))) PlaySfx(*sound);
  const bool show = Random::Range(0, 1) == 0;
  if (GameObject* splash = hitSplash.get()) splash->SetActive(show);
}

// ---------------------------------------------------------------------------------------------
// Health, names, swords

void NinjaExtension::CheckHealth() {
  myHealthInfo.myHealth =
      authoredHealth + StoredFloat(isPlayer ? SharedPref::PlayerHealth : SharedPref::OpponentHealth);
  startingHealth = myHealthInfo.myHealth;
  opponenetPower = StoredFloat(SharedPref::OpponentPower);
  playerPower = StoredFloat(SharedPref::PlayerPower);
  if (Image* bar = myHealthInfo.myHealthShower.get()) bar->SetFillAmount(1.0f);
}

void NinjaExtension::SetEnemyName() {
  const int index = Random::Range(0, static_cast<int>(kEnemyNames.size()) - 1);
  if (Text* label = myHealthInfo.myNameTxt.get()) label->text = Upper(kEnemyNames[static_cast<std::size_t>(index)]);
}

void NinjaExtension::SetCharacterName() {
  Store* store = Store::TryGet();
  const std::string name = store ? store->GetString(SharedPref::PlayerName, "Player") : "Player";
  if (Text* label = myHealthInfo.myNameTxt.get()) label->text = Upper(name);
}

void NinjaExtension::SetThisGun(SwordType swordType) {
  for (CharacterSwords& sword : allCharacterSwords) {
    if (sword.swordType != swordType) continue;
    if (GameObject* s = sword.mySword.get()) s->SetActive(true);
    iHaveSword = true;
  }
}

void NinjaExtension::CollectComponents() {
  if (!getComponents) return;
  getComponents = false;
  joints.clear();
  meshRenderers.clear();
  for (Transform* child : transform().children()) {
    for (HingeJoint* j : child->gameObject().GetComponentsInChildren<HingeJoint>(true)) joints.emplace_back(j);
    for (MeshRenderer* r : child->gameObject().GetComponentsInChildren<MeshRenderer>(true))
      meshRenderers.emplace_back(r);
  }
}

}  // namespace rb
