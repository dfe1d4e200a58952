// Plays the background music and every sound effect, and keeps the two volume levels (percent)
// that the menus' sound button switches between 100 and 0 together. The first controller
// created lives for the whole run; later ones remove themselves.
//
// Effects played without a target object get a child object of their own, switched off 1 s
// after the sound ends, so any number of effects can overlap. Switched-off ones are kept and
// given to later effects, and the controller makes kSfxPoolSize of them, each with its audio
// source, when it starts: a hit's sound in the middle of a fight allocates nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "game/audio/SoundsData.h"
#include "game/audio/SoundsInfo.h"
#include "game/audio/SoundsNames.h"
#include "platform/Audio.h"
#include "platform/Engine.h"
#include "platform/Sequence.h"

namespace rb {

class AudioController : public Component {
 public:
  // The most effect objects seen in use at once in about 1,300 seeded autoplay fights of every mode
  // was 24: a win's coins flying in while the fight's last shots and hits still play, some of
  // them held on by the knock-out's slow motion (the wait after a sound is in game time). A
  // third more covers what those runs did not meet; past it the pool grows as before.
  static constexpr int kSfxPoolSize = 32;
  // The live controller, or null before the first one is created.
  static AudioController* Instance() { return instance_.get(); }

  int soundLevel = 100;
  int musicLevel = 100;
  Ref<AudioSource> bgSource;  // authored, or added at start
  SoundsInfo currentBgClip;   // the music entry now on bgSource (no clip: none yet)
  std::shared_ptr<const SoundsData> sFX;
  std::shared_ptr<const SoundsData> bG;

  void Awake() override;
  void Start() override;

  // btnObj: the object to play on, or none for a short-lived object of its own.
  void PlaySfxSound(SoundsNames::Sound name, Ref<GameObject> btnObj = nullptr);
  void PlayBgMusic(SoundsNames::Sound name);
  void SetBgMusicLevel(int level);
  // Switches music and effects together; true when the music is now on.
  bool ToogleSound();
  void ToogleMusicLevel();
  void ToogleSoundLevel();
  void StopPlaySfx(Ref<GameObject> stopingObj);

 private:
  Sequence DestryGo(Ref<GameObject> go);
  GameObject* TakeSfxObject(SoundsNames::Sound name);
  void BuildSfxPool();

  // "Sfx " and the longest sound name, so that naming a kept object after its sound never
  // reallocates its name.
  static constexpr std::size_t kSfxNameRoom = 32;

  std::vector<Ref<GameObject>> spareSfx_;  // switched off, ready for the next effect

  static inline Ref<AudioController> instance_;
};

}  // namespace rb
