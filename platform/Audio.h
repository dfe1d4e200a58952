// Audio clips and sources. A source plays its clip in real time (the time scale does not slow
// it); the output mixes every playing source. Without a sound device, sources still run their
// clocks, so "wait until the sound has ended" behaves the same.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace rb {

// Mono 32-bit float PCM. A clip may be made with its length only and a loader that brings its
// samples on their first use: a run that never plays a clip aloud (headless) never makes or
// reads them, and the clocks need only the length.
class AudioClip {
 public:
  using Loader = std::function<std::vector<float>()>;

  AudioClip(std::string name, int frequency, std::vector<float> samples)
      : name_(std::move(name)), frequency_(frequency), sampleCount_(samples.size()), samples_(std::move(samples)) {
    std::call_once(loaded_, [] {});
  }
  // `loader` must return `sampleCount` samples; a loader that does not is padded or cut to it.
  AudioClip(std::string name, int frequency, std::size_t sampleCount, Loader loader)
      : name_(std::move(name)), frequency_(frequency), sampleCount_(sampleCount), loader_(std::move(loader)) {}
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  // Loads on the first call from any thread; the others wait for it. The sound output calls it
  // on the main thread when a clip starts, so its own thread finds the samples there.
  const std::vector<float>& samples() const {
    std::call_once(loaded_, [this] {
      if (loader_) samples_ = loader_();
      samples_.resize(sampleCount_, 0.0f);
      loader_ = nullptr;
    });
    return samples_;
  }
  std::size_t sampleCount() const { return sampleCount_; }
  float length() const {
    return frequency_ > 0 ? static_cast<float>(sampleCount_) / static_cast<float>(frequency_) : 0.0f;
  }

 private:
  std::string name_;
  int frequency_;
  std::size_t sampleCount_;
  mutable std::once_flag loaded_;
  mutable Loader loader_;
  mutable std::vector<float> samples_;
};

class AudioSource final : public Component {
 public:
  std::shared_ptr<const AudioClip> clip;
  bool loop = false;
  float volume = 1.0f;
  bool playOnAwake = false;

  void Play();  // from the start; a sound already playing on this source is cut off
  void Stop();
  bool isPlaying() const;
  float time() const { return position_; }  // seconds into the clip

  // Advanced by the runtime once per frame by the real frame time.
  void AdvanceClock(float realSeconds);
  // AdvanceClock on every enabled source; the runtime calls this once per frame.
  static void AdvanceAll(float realSeconds);

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Every enabled source of the current scene; the mixer reads these.
  static const std::vector<AudioSource*>& All();

 private:
  bool playing_ = false;
  float position_ = 0.0f;
};

}  // namespace rb
