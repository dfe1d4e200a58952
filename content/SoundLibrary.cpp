#include "content/SoundLibrary.h"

#include "content/SoundSynth.h"

namespace rb {

float SoundLibrary::VolumeOf(SoundsNames::Sound sound) {
  using S = SoundsNames::Sound;
  switch (sound) {
    case S::BGSound:
      return 0.45f;  // under everything else
    case S::ButtonClick:
      return 0.6f;
    case S::CoinCollection:
      return 0.55f;  // many in a row
    case S::GunShot1:
    case S::GunShot2:
    case S::GunShot3:
      return 0.85f;
    case S::Win:
    case S::Lose:
    case S::Bell:
      return 0.9f;
    default:
      return sound >= S::Hit1 ? 0.8f : 0.9f;
  }
}

SoundLibrary::Catalogues SoundLibrary::Build() {
  Catalogues out{std::make_shared<SoundsData>(), std::make_shared<SoundsData>()};

  // The same authoring step a designer would run: lay out and label one entry per effect.
  out.effects->UpdateNames = true;
  out.effects->OnValidate();
  for (SoundsInfo& info : out.effects->AllSounds) {
    info.clip = SoundSynth::MakeClip(info.sName);
    info.loop = false;
    info.voulme = VolumeOf(info.sName);
  }

  SoundsInfo music;
  music.sName = SoundsNames::Sound::BGSound;
  music.name = std::string(SoundsNames::NameOf(music.sName));
  music.clip = SoundSynth::MakeClip(music.sName);
  music.loop = true;
  music.voulme = VolumeOf(music.sName);
  out.music->AllSounds.push_back(std::move(music));
  return out;
}

}  // namespace rb
