// Audio clips and sources. A source plays its clip in real time (the time scale does not slow
// it); the output mixes every playing source. Without a sound device, sources still run their
// clocks, so "wait until the sound has ended" behaves the same.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/Engine.h"

namespace rb {

// Mono 32-bit float PCM.
class AudioClip {
 public:
  AudioClip(std::string name, int frequency, std::vector<float> samples)
      : name_(std::move(name)), frequency_(frequency), samples_(std::move(samples)) {}
  const std::string& name() const { return name_; }
  int frequency() const { return frequency_; }
  const std::vector<float>& samples() const { return samples_; }
  float length() const { return frequency_ > 0 ? static_cast<float>(samples_.size()) / static_cast<float>(frequency_) : 0.0f; }

 private:
  std::string name_;
  int frequency_;
  std::vector<float> samples_;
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
