// Mixes the playing audio sources into stereo float samples for a sound device.
//
// The sources' clocks (engine/AudioSource.cpp, advanced by the runtime each frame) stay the
// truth of what plays: once per frame Sync copies which sources play, with clip, loop and
// volume, into a fixed table of voices; the device's thread then plays each voice on from
// where it was. A voice starts where its source's clock stands, starts over when the source
// is played again, and goes when the source stops, so the device plays the same sounds the
// silent clocks of a headless run would count, at the device's own pace.
//
// Threads: Sync on the main thread, Mix on the device's; both take the mixer's lock briefly.
// Nothing allocates after construction (a voice holds its clip by shared_ptr).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Audio.h"

namespace rb {

class AudioMixer {
 public:
  static constexpr int kMaxVoices = 64;

  explicit AudioMixer(int deviceRate = 48000) : rate_(deviceRate > 0 ? deviceRate : 48000) {}

  // Before the device starts pulling samples.
  void SetRate(int deviceRate) { rate_ = deviceRate > 0 ? deviceRate : 48000; }

  void Sync(const std::vector<AudioSource*>& sources);
  // Interleaved stereo: frames * 2 floats, overwritten.
  void Mix(float* out, int frames);

  int activeVoices();
  float masterVolume = 1.0f;

 private:
  struct Voice {
    std::uint64_t source = 0;  // instance id; 0 is a free slot
    std::shared_ptr<const AudioClip> clip;
    double position = 0.0;  // seconds into the clip
    double lastSourceTime = 0.0;
    float volume = 1.0f;
    bool loop = false;
    bool finished = false;  // reached the end while its source's clock still runs
    bool seen = false;
  };
  std::mutex mutex_;
  std::array<Voice, kMaxVoices> voices_;
  int rate_;
};

}  // namespace rb
