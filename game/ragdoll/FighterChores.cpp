/*
 * Small jobs for a fist fighter that need only the values passed in: reading stored strength,
 * playing sounds, filling the name label, and changing the look of a beaten body. They keep no
 * state of their own. A missing store, audio controller, label or renderer is tolerated, so a
 * scene without them still runs.
 */
#include "game/ragdoll/FighterChores.h"

#include <string>

#include "game/audio/AudioController.h"
#include "game/core/SharedPref.h"
#include "game/ragdoll/EnemyNames.h"
#include "platform/Store.h"
#include "platform/TextCase.h"

namespace rb::fighterchores {

namespace {

void PlaySfx(SoundsNames::Sound sound) {
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(sound, nullptr);
}

}  // namespace

void PaintDead(const std::vector<Ref<MeshRenderer>>& renderers, const std::shared_ptr<const Material>& dead) {
  for (const Ref<MeshRenderer>& renderer : renderers)
    if (MeshRenderer* r = renderer.get()) r->material = dead;
}

// Switches off the whole objects rather than just the components, so anything hung below them
// disappears too.
void HideOverhead(const HealthInformation& info) {
  if (Text* label = info.myNameTxt.get()) label->gameObject().SetActive(false);
  if (Image* bar = info.myHealthShower.get()) bar->gameObject().SetActive(false);
}

float StoredFloat(std::string_view key) {
  Store* store = Store::TryGet();
  return store ? store->GetFloat(key, 0.0f) : 0.0f;
}

// Only the health depends on the side; both powers are read either way. Without a store the
// bonuses are 0, so authored 100 stays 100.
StoredStrength ReadStrength(float authoredHealth, bool isPlayer) {
  StoredStrength s;
  s.health = authoredHealth + StoredFloat(isPlayer ? SharedPref::PlayerHealth : SharedPref::OpponentHealth);
  s.opponentPower = StoredFloat(SharedPref::OpponentPower);
  s.playerPower = StoredFloat(SharedPref::PlayerPower);
  return s;
}

void PlayHitSound(const Ref<GameObject>& splash) {
  const int n = Random::Range(1, 19);
  // The number becomes part of the sound's name, so 7 asks for "Hit7"; a name that isn't found
  // plays nothing.
  if (auto sound = SoundsNames::FromName("Hit" + std::to_string(n))) PlaySfx(*sound);
  // Drawn anew on each call, so a splash shown by an earlier hit may be hidden by this one.
  const bool show = Random::Range(0, 1) == 0;
  Show(splash, show);
}

void PlayLastBreath() {
  PlaySfx(Random::Range(0, 1) == 0 ? SoundsNames::Sound::LastBreath1 : SoundsNames::Sound::LastBreath2);
}

void ShowEnemyName(const Ref<Text>& label) {
  const int index = Random::Range(0, static_cast<int>(kEnemyNames.size()) - 1);
  if (Text* text = label.get()) text->text = ToUpper(kEnemyNames[static_cast<std::size_t>(index)]);
}

void ShowPlayerName(const Ref<Text>& label) {
  Store* store = Store::TryGet();
  // The fallback name goes through the same upper-casing and shows as "PLAYER".
  const std::string name = store ? store->GetString(SharedPref::PlayerName, "Player") : "Player";
  if (Text* text = label.get()) text->text = ToUpper(name);
}

}  // namespace rb::fighterchores
