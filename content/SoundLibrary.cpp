#include "content/SoundLibrary.h"

#include <cstdint>
#include <vector>

#include "content/SoundCache.h"
#include "content/SoundSynth.h"

namespace rb {

namespace {
// Which synthesizer made the sounds: the build hashes its source files, so kept sounds of any
// other version of them are made again.
#ifdef RAGBRAWL_SOUND_KEY
constexpr std::uint64_t kSynthKey = RAGBRAWL_SOUND_KEY;
#else
constexpr std::uint64_t kSynthKey = 0;
#endif
}  // namespace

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

SoundLibrary::Catalogues SoundLibrary::Build(const std::filesystem::path& cacheFile) {
  Catalogues out{std::make_shared<SoundsData>(), std::make_shared<SoundsData>()};

  // The same authoring step a designer would run: lay out and label one entry per effect.
  out.effects->UpdateNames = true;
  out.effects->OnValidate();
  std::vector<SoundsNames::Sound> sounds;
  for (const SoundsInfo& info : out.effects->AllSounds) sounds.push_back(info.sName);
  sounds.push_back(SoundsNames::Sound::BGSound);

  std::vector<std::shared_ptr<const AudioClip>> clips;
  if (cacheFile.empty()) {
    for (SoundsNames::Sound sound : sounds) clips.push_back(SoundSynth::MakeClip(sound));
  } else {
    SoundCache cache(cacheFile, kSynthKey, SoundSynth::kSampleRate, &SoundSynth::Synthesize);
    clips = cache.Clips(sounds);
  }

  for (std::size_t i = 0; i < out.effects->AllSounds.size(); ++i) {
    SoundsInfo& info = out.effects->AllSounds[i];
    info.clip = clips[i];
    info.loop = false;
    info.voulme = VolumeOf(info.sName);
  }

  SoundsInfo music;
  music.sName = SoundsNames::Sound::BGSound;
  music.name = std::string(SoundsNames::NameOf(music.sName));
  music.clip = clips.back();
  music.loop = true;
  music.voulme = VolumeOf(music.sName);
  out.music->AllSounds.push_back(std::move(music));
  return out;
}

}  // namespace rb
