#include "game/audio/AudioController.h"

#include <string>

#include "game/core/SharedPref.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"

namespace rb {

void AudioController::Awake() {
  if (!instance_) {
    instance_ = this;
    gameObject().dontDestroyOnLoad = true;
    return;
  }
  // The first controller wins: a later scene's copy removes itself.
  Log::Error("Extra Referance");
  gameObject().scene().Destroy(&gameObject());
}

void AudioController::Start() {
  // A duplicate waiting for its removal at the end of the frame must not touch the music.
  if (instance_.get() != this) return;
  if (!bgSource) bgSource = gameObject().AddComponent<AudioSource>();
  if (const Store* store = Store::TryGet()) {
    soundLevel = store->GetInt(SharedPref::SoundLevel, 100);
    musicLevel = store->GetInt(SharedPref::MusicLevel, 100);
  }
  PlayBgMusic(SoundsNames::Sound::BGSound);
  UiHandler::SetAudioBtn(musicLevel == 100);
  BuildSfxPool();
}

void AudioController::BuildSfxPool() {
  // All switched on before any is switched off, so that the list of playing sources has room
  // for every one of them at once as well.
  std::vector<GameObject*> made;
  made.reserve(kSfxPoolSize);
  spareSfx_.reserve(kSfxPoolSize);
  for (int i = 0; i < kSfxPoolSize; ++i) {
    GameObject* go = gameObject().scene().CreateObject("Sfx", &transform());
    go->name.reserve(kSfxNameRoom);
    go->AddComponent<AudioSource>();
    made.push_back(go);
  }
  for (GameObject* go : made) go->SetActive(false);
  // Taken from the back: the first effects get the first children, in the order they play.
  for (auto it = made.rbegin(); it != made.rend(); ++it) spareSfx_.emplace_back(*it);
}

void AudioController::PlaySfxSound(SoundsNames::Sound name, Ref<GameObject> btnObj) {
  GameObject* target = btnObj.get();
  const bool temporary = target == nullptr;
  if (temporary) target = TakeSfxObject(name);

  AudioSource* source = target->GetComponent<AudioSource>();
  if (!source) source = target->AddComponent<AudioSource>();

  if (const SoundsInfo* entry = sFX ? sFX->Find(name) : nullptr) {
    // The loop flag follows the entry only when the clip changes, so a caller's object keeps
    // whatever it was given with its current clip.
    if (source->clip != entry->clip) {
      source->clip = entry->clip;
      source->loop = entry->loop;
    }
    source->volume = entry->voulme * static_cast<float>(soundLevel) / 100.0f;
    source->Play();
  }

  if (temporary) StartCoroutine(DestryGo(Ref<GameObject>(target)));
}

GameObject* AudioController::TakeSfxObject(SoundsNames::Sound name) {
  while (!spareSfx_.empty()) {
    Ref<GameObject> spare = spareSfx_.back();
    spareSfx_.pop_back();
    GameObject* go = spare.get();
    if (!go || go->activeSelf()) continue;
    go->name.assign("Sfx ").append(SoundsNames::NameOf(name));
    go->SetActive(true);
    return go;
  }
  // More effects at once than the pool holds: one more object, kept like the others.
  GameObject* go = gameObject().scene().CreateObject("Sfx " + std::string(SoundsNames::NameOf(name)), &transform());
  go->name.reserve(kSfxNameRoom);
  go->AddComponent<AudioSource>();
  return go;
}

Sequence AudioController::DestryGo(Ref<GameObject> go) {
  co_await WaitForEndOfFrame{};
  co_await WaitUntil{[&go] {
    const AudioSource* source = go ? go->GetComponent<AudioSource>() : nullptr;
    return source == nullptr || !source->isPlaying();
  }};
  co_await WaitForSeconds{1.0f};
  if (!go) co_return;
  go->SetActive(false);
  spareSfx_.push_back(go);
}

void AudioController::PlayBgMusic(SoundsNames::Sound name) {
  const SoundsInfo* entry = bG ? bG->Find(name) : nullptr;
  if (!entry || !bgSource) return;
  if (bgSource->clip != entry->clip) {
    bgSource->clip = entry->clip;
    bgSource->loop = entry->loop;
  }
  // Also when an authored source already held this clip: the volume must come from its entry.
  if (currentBgClip.clip != entry->clip) currentBgClip = *entry;
  SetBgMusicLevel(musicLevel);
  if (!bgSource->isPlaying()) bgSource->Play();
}

void AudioController::SetBgMusicLevel(int level) {
  musicLevel = level;
  // Without music (no entry found yet) there is no volume to set; the level still counts.
  if (bgSource && currentBgClip.clip) bgSource->volume = currentBgClip.voulme * static_cast<float>(level) / 100.0f;
}

bool AudioController::ToogleSound() {
  ToogleMusicLevel();
  ToogleSoundLevel();
  return musicLevel == 100;
}

void AudioController::ToogleMusicLevel() {
  SetBgMusicLevel(musicLevel == 100 ? 0 : 100);
  if (Store* store = Store::TryGet()) store->SetInt(SharedPref::MusicLevel, musicLevel);
}

void AudioController::ToogleSoundLevel() {
  soundLevel = soundLevel == 100 ? 0 : 100;
  if (Store* store = Store::TryGet()) store->SetInt(SharedPref::SoundLevel, soundLevel);
}

void AudioController::StopPlaySfx(Ref<GameObject> stopingObj) {
  GameObject* target = stopingObj.get();
  AudioSource* source = target ? target->GetComponent<AudioSource>() : nullptr;
  if (!source || !source->isPlaying()) return;
  source->Stop();
  source->clip = nullptr;
  source->loop = false;
  source->volume = 0.0f;
}

}  // namespace rb
