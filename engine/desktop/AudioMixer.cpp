#include "engine/desktop/AudioMixer.h"

#include <algorithm>
#include <cmath>

namespace rb {

void AudioMixer::Sync(const std::vector<AudioSource*>& sources) {
  // A clip made on first use is made here, on the main thread and outside the lock, so the
  // device's thread neither makes it nor waits for it.
  for (AudioSource* s : sources)
    if (s && s->clip && s->isPlaying()) s->clip->samples();
  std::lock_guard<std::mutex> lock(mutex_);
  for (Voice& v : voices_) v.seen = false;
  for (AudioSource* s : sources) {
    if (!s || !s->isPlaying() || !s->clip) continue;
    const std::uint64_t id = s->instanceId();
    const double now = s->time();
    Voice* voice = nullptr;
    for (Voice& v : voices_)
      if (v.source == id) voice = &v;
    bool restart = false;
    if (!voice) {
      for (Voice& v : voices_)
        if (v.source == 0) {
          voice = &v;
          break;
        }
      if (!voice) continue;  // every voice busy: this sound stays silent
      restart = true;
    } else if (voice->clip != s->clip) {
      restart = true;
    } else if (now + 1e-6 < voice->lastSourceTime) {
      // A source's clock only runs forward: going back means played again, unless a looping
      // clip just wrapped round.
      const double length = s->clip->length();
      const bool wrapped = s->loop && voice->lastSourceTime > length * 0.5 && now < length * 0.5;
      restart = !wrapped;
    }
    if (restart) {
      voice->source = id;
      voice->clip = s->clip;
      voice->position = now;
      voice->finished = false;
    }
    voice->lastSourceTime = now;
    voice->volume = std::max(0.0f, s->volume);
    voice->loop = s->loop;
    voice->seen = true;
  }
  for (Voice& v : voices_)
    if (v.source != 0 && !v.seen) {
      v.source = 0;
      v.clip.reset();
    }
}

void AudioMixer::Mix(float* out, int frames) {
  std::fill(out, out + static_cast<std::ptrdiff_t>(frames) * 2, 0.0f);
  std::lock_guard<std::mutex> lock(mutex_);
  const double dt = 1.0 / static_cast<double>(rate_);
  for (Voice& v : voices_) {
    if (v.source == 0 || v.finished || !v.clip) continue;
    const std::vector<float>& samples = v.clip->samples();
    const int freq = v.clip->frequency();
    if (samples.empty() || freq <= 0) continue;
    const double length = static_cast<double>(samples.size()) / freq;
    const float gain = v.volume * masterVolume;
    for (int i = 0; i < frames; ++i) {
      if (v.position >= length) {
        if (v.loop) {
          v.position = std::fmod(v.position, length);
        } else {
          v.finished = true;
          break;
        }
      }
      // Linear interpolation between neighbouring samples: clips need not match the device rate.
      const double at = v.position * freq;
      const std::size_t k = static_cast<std::size_t>(at);
      const float frac = static_cast<float>(at - static_cast<double>(k));
      const float a = samples[std::min(k, samples.size() - 1)];
      const float b = k + 1 < samples.size() ? samples[k + 1] : (v.loop ? samples[0] : a);
      const float s = (a + (b - a) * frac) * gain;
      out[2 * i] += s;
      out[2 * i + 1] += s;
      v.position += dt;
    }
  }
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int AudioMixer::activeVoices() {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const Voice& v : voices_) n += v.source != 0 && !v.finished;
  return n;
}

}  // namespace rb
