// Makes every sound of the game from code: 44.1 kHz mono floats, the same samples on every
// call. No recorded audio enters the game; each clip is built from oscillators, filtered noise
// and envelopes when the catalogue is built.
#pragma once

#include <memory>
#include <vector>

#include "game/audio/SoundsNames.h"
#include "platform/Audio.h"

namespace rb {

class SoundSynth {
 public:
  static constexpr int kSampleRate = 44100;

  // The music loop: 8 bars of 4 beats at 100 beats per minute (19.2 s), written so that its
  // end runs straight into its start.
  static constexpr int kMusicBeats = 32;
  static constexpr int kSamplesPerBeat = kSampleRate * 60 / 100;
  static constexpr int kMusicSamples = kMusicBeats * kSamplesPerBeat;

  // Loudest sample of any clip; keeps headroom for several effects playing at once.
  static constexpr float kEffectPeak = 0.9f;
  static constexpr float kMusicPeak = 0.8f;

  static std::vector<float> Synthesize(SoundsNames::Sound sound);
  // A clip named after the sound ("Hit7").
  static std::shared_ptr<const AudioClip> MakeClip(SoundsNames::Sound sound);
};

}  // namespace rb
