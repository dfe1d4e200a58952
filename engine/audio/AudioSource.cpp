// The clock side of audio sources: what is playing and how far along. The desktop mixer reads
// All() and position; without a device the clocks alone decide when a sound has ended.
#include <algorithm>
#include <cmath>

#include "platform/Audio.h"

namespace rb {

namespace {
std::vector<AudioSource*>& Registry() {
  // Sound objects come and go in the middle of fights: the list starts with room for many.
  static std::vector<AudioSource*> sources = [] {
    std::vector<AudioSource*> v;
    v.reserve(128);
    return v;
  }();
  return sources;
}

void Unregister(AudioSource* source) {
  auto& all = Registry();
  all.erase(std::remove(all.begin(), all.end(), source), all.end());
}
}  // namespace

const std::vector<AudioSource*>& AudioSource::All() { return Registry(); }

void AudioSource::AdvanceAll(float realSeconds) {
  for (AudioSource* source : Registry()) source->AdvanceClock(realSeconds);
}

void AudioSource::Play() {
  position_ = 0.0f;
  // As on any engine, a disabled source or one without a clip stays silent.
  playing_ = clip != nullptr && isActiveAndEnabled();
}

void AudioSource::Stop() {
  playing_ = false;
  position_ = 0.0f;
}

bool AudioSource::isPlaying() const {
  if (!playing_ || !clip) return false;
  return loop || position_ < clip->length();
}

void AudioSource::AdvanceClock(float realSeconds) {
  if (!playing_) return;
  if (!clip) {
    Stop();
    return;
  }
  const float length = clip->length();
  position_ += std::max(0.0f, realSeconds);
  if (loop) {
    if (length > 0.0f) position_ = std::fmod(position_, length);
  } else if (position_ >= length) {
    Stop();
  }
}

void AudioSource::OnEnable() {
  Registry().push_back(this);
  if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
  // A disabled source falls silent and does not resume by itself.
  Stop();
  Unregister(this);
}

void AudioSource::OnDestroy() { Unregister(this); }

}  // namespace rb
