#include "content/SoundSynth.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <tuple>

namespace rb {

namespace {

using Sound = SoundsNames::Sound;
using Samples = std::vector<float>;

constexpr float kSr = static_cast<float>(SoundSynth::kSampleRate);
constexpr double kPi = 3.14159265358979323846;

int SamplesFor(float seconds) { return static_cast<int>(seconds * kSr + 0.5f); }
Samples Buffer(float seconds) { return Samples(static_cast<std::size_t>(SamplesFor(seconds)), 0.0f); }

double MidiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// Per-sample factor that makes an exponential fall to 1/e in `tau` seconds.
float DecayFactor(float tau) { return tau > 0.0f ? std::exp(-1.0f / (tau * kSr)) : 1.0f; }

// ---------------------------------------------------------------------------------------------
// Oscillators: one cycle of a waveform, read with a 32-bit phase so a note's pitch is exact and
// the cost is a table read per sample.

class Wavetable {
 public:
  static constexpr int kBits = 11;
  static constexpr int kSize = 1 << kBits;
  static constexpr int kFracBits = 32 - kBits;

  Wavetable(std::initializer_list<float> harmonics) : data_(kSize + 1, 0.0f) {
    float peak = 0.0f;
    for (int i = 0; i < kSize; ++i) {
      double x = 0.0;
      int k = 1;
      for (float a : harmonics) x += a * std::sin(2.0 * kPi * k++ * i / kSize);
      data_[static_cast<std::size_t>(i)] = static_cast<float>(x);
      peak = std::max(peak, std::fabs(static_cast<float>(x)));
    }
    if (peak > 0.0f)
      for (float& v : data_) v /= peak;
    data_[kSize] = data_[0];
  }

  float At(std::uint32_t phase) const {
    const std::uint32_t i = phase >> kFracBits;
    const float frac = static_cast<float>(phase & ((1u << kFracBits) - 1u)) * (1.0f / static_cast<float>(1u << kFracBits));
    const float a = data_[i];
    return a + (data_[i + 1] - a) * frac;
  }

 private:
  std::vector<float> data_;
};

std::uint32_t PhaseStep(double hz) {
  const double step = hz / kSr * 4294967296.0;
  return static_cast<std::uint32_t>(std::clamp(step, 0.0, 4294967295.0));
}

const Wavetable& Sine() {
  static const Wavetable t{1.0f};
  return t;
}
// Warm, round pad.
const Wavetable& Soft() {
  static const Wavetable t{1.0f, 0.45f, 0.22f, 0.1f, 0.05f};
  return t;
}
// Bright brass for the fanfare.
const Wavetable& Brass() {
  static const Wavetable t{1.0f, 0.75f, 0.55f, 0.4f, 0.28f, 0.18f, 0.11f, 0.07f};
  return t;
}
// Plucked arpeggio: hollow, a little bell-like.
const Wavetable& Pluck() {
  static const Wavetable t{1.0f, 0.15f, 0.32f, 0.0f, 0.12f, 0.0f, 0.05f};
  return t;
}
const Wavetable& Bass() {
  static const Wavetable t{1.0f, 0.55f, 0.3f, 0.14f, 0.07f};
  return t;
}
// Breathy flute for the melody.
const Wavetable& Flute() {
  static const Wavetable t{1.0f, 0.18f, 0.07f, 0.03f};
  return t;
}
const Wavetable& Muted() {
  static const Wavetable t{1.0f, 0.35f, 0.12f, 0.05f};
  return t;
}
// A band-limited saw: the buzz of a voice before the mouth shapes it.
const Wavetable& Glottal() {
  static const Wavetable t{1.0f,        1.0f / 2,  1.0f / 3,  1.0f / 4,  1.0f / 5,  1.0f / 6,  1.0f / 7,
                           1.0f / 8,    1.0f / 9,  1.0f / 10, 1.0f / 11, 1.0f / 12, 1.0f / 13, 1.0f / 14,
                           1.0f / 15,   1.0f / 16, 1.0f / 17, 1.0f / 18, 1.0f / 19, 1.0f / 20};
  return t;
}

// Deterministic white noise in [-1, 1).
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  std::uint32_t NextBits() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  float Next() { return static_cast<float>(NextBits() >> 8) * (2.0f / 16777216.0f) - 1.0f; }
  // Uniform in [lo, hi].
  float Range(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(NextBits() >> 8) / 16777215.0f; }

 private:
  std::uint32_t state_;
};

// ---------------------------------------------------------------------------------------------
// Filters (the usual cookbook biquads) and a one-pole low-pass.

class Biquad {
 public:
  enum class Type { LowPass, HighPass, BandPass };
  Biquad() = default;
  Biquad(Type type, float hz, float q) { Set(type, hz, q); }

  void Set(Type type, float hz, float q) {
    const double w = 2.0 * kPi * std::clamp(static_cast<double>(hz), 10.0, 0.45 * kSr) / kSr;
    const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
    double b0 = 0, b1 = 0, b2 = 0;
    switch (type) {
      case Type::LowPass:
        b0 = (1 - cw) / 2, b1 = 1 - cw, b2 = (1 - cw) / 2;
        break;
      case Type::HighPass:
        b0 = (1 + cw) / 2, b1 = -(1 + cw), b2 = (1 + cw) / 2;
        break;
      case Type::BandPass:
        b0 = alpha, b1 = 0, b2 = -alpha;
        break;
    }
    const double a0 = 1 + alpha;
    b0_ = static_cast<float>(b0 / a0), b1_ = static_cast<float>(b1 / a0), b2_ = static_cast<float>(b2 / a0);
    a1_ = static_cast<float>(-2 * cw / a0), a2_ = static_cast<float>((1 - alpha) / a0);
  }

  float Process(float x) {
    const float y = b0_ * x + z1_;
    z1_ = b1_ * x - a1_ * y + z2_;
    z2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

class OnePole {
 public:
  explicit OnePole(float hz) : k_(1.0f - std::exp(static_cast<float>(-2.0 * kPi) * hz / kSr)) {}
  float Process(float x) { return y_ += k_ * (x - y_); }

 private:
  float k_;
  float y_ = 0.0f;
};

// ---------------------------------------------------------------------------------------------
// Finishing touches shared by all clips.

void Normalize(Samples& s, float peak) {
  float m = 0.0f;
  for (float v : s) m = std::max(m, std::fabs(v));
  if (m <= 0.0f) return;
  const float g = peak / m;
  for (float& v : s) v *= g;
}

// Short ramps at both ends so no clip starts or stops with a click.
void FadeEdges(Samples& s, float inSeconds, float outSeconds) {
  const int n = static_cast<int>(s.size());
  const int in = std::min(n, SamplesFor(inSeconds)), out = std::min(n, SamplesFor(outSeconds));
  for (int i = 0; i < in; ++i) s[static_cast<std::size_t>(i)] *= static_cast<float>(i) / static_cast<float>(in);
  for (int i = 0; i < out; ++i) s[static_cast<std::size_t>(n - 1 - i)] *= static_cast<float>(i) / static_cast<float>(out);
}

void Finish(Samples& s, float peak = SoundSynth::kEffectPeak) {
  FadeEdges(s, 0.0005f, 0.01f);
  Normalize(s, peak);
}

// Adds `src` into `dst` at `offset`; with wrap, whatever runs past the end comes in at the start
// (that is what makes the music loop seamless).
void Mix(Samples& dst, const Samples& src, long offset, float gain, bool wrap) {
  const long n = static_cast<long>(dst.size());
  if (n == 0) return;
  long j = wrap ? ((offset % n) + n) % n : offset;
  for (std::size_t i = 0; i < src.size(); ++i, ++j) {
    if (j >= n) {
      if (!wrap) break;
      j = 0;
    }
    if (j >= 0) dst[static_cast<std::size_t>(j)] += src[i] * gain;
  }
}

// A pitched note: attack ramp, exponential decay, held for `hold` seconds, then a linear release.
struct Note {
  const Wavetable* table = nullptr;
  double hz = 440.0;
  float amp = 1.0f;
  float attack = 0.005f;
  float decayTau = 0.0f;  // 0: no decay while held
  float hold = 0.5f;
  float release = 0.05f;
  float vibratoDepth = 0.0f;  // fraction of the pitch
  float vibratoHz = 5.0f;
  float vibratoDelay = 0.2f;
  float glide = 0.0f;  // total pitch change over the note, as a fraction (-0.03: 3 % flat at the end)
};

void AddNote(Samples& dst, long offset, const Note& note, bool wrap) {
  const int att = std::max(1, SamplesFor(note.attack));
  const int hold = SamplesFor(note.hold);
  const int rel = std::max(1, SamplesFor(note.release));
  const int total = hold + rel;
  const long n = static_cast<long>(dst.size());
  if (n == 0) return;
  const float invAtt = 1.0f / static_cast<float>(att), invRel = 1.0f / static_cast<float>(rel);
  const float dfac = DecayFactor(note.decayTau);
  const std::uint32_t baseStep = PhaseStep(note.hz);
  const bool modulated = note.glide != 0.0f || note.vibratoDepth > 0.0f;
  const std::uint32_t vibStep = PhaseStep(note.vibratoHz);
  const int vibStart = SamplesFor(note.vibratoDelay);
  const float vibRamp = 1.0f / (0.3f * kSr);
  const Wavetable& table = *note.table;
  std::uint32_t phase = 0, vibPhase = 0;
  float decay = note.amp;
  long j = wrap ? ((offset % n) + n) % n : offset;
  for (int i = 0; i < total; ++i, ++j) {
    if (j >= n) {
      if (!wrap) break;
      j = 0;
    }
    float e = i < att ? static_cast<float>(i) * invAtt : 1.0f;
    if (i >= hold) e *= 1.0f - static_cast<float>(i - hold) * invRel;
    if (j >= 0) dst[static_cast<std::size_t>(j)] += table.At(phase) * decay * e;
    decay *= dfac;
    if (!modulated) {
      phase += baseStep;
      continue;
    }
    float ratio = 1.0f + note.glide * static_cast<float>(i) / static_cast<float>(total);
    if (note.vibratoDepth > 0.0f && i >= vibStart) {
      const float ramp = std::min(1.0f, static_cast<float>(i - vibStart) * vibRamp);
      ratio *= 1.0f + note.vibratoDepth * ramp * Sine().At(vibPhase);
      vibPhase += vibStep;
    }
    phase += static_cast<std::uint32_t>(static_cast<float>(baseStep) * ratio);
  }
}

// A sine whose pitch falls from hz * (1 + drop) to hz with time constant dropTau, decaying with
// tau: the body of every thump, kick and shot.
void AddThump(Samples& dst, long offset, float hz, float drop, float dropTau, float tau, float amp) {
  const long n = static_cast<long>(dst.size());
  const float dfac = DecayFactor(tau), pfac = DecayFactor(dropTau);
  const float step = static_cast<float>(PhaseStep(hz));
  float env = amp, bend = drop;
  std::uint32_t phase = 0;
  for (long j = offset; j < n && env > amp * 1e-4f; ++j) {
    if (j >= 0) dst[static_cast<std::size_t>(j)] += Sine().At(phase) * env;
    phase += static_cast<std::uint32_t>(step * (1.0f + bend));
    env *= dfac;
    bend *= pfac;
  }
}

// Filtered noise with a sharp attack and an exponential decay.
void AddNoiseBurst(Samples& dst, long offset, Noise& noise, Biquad filter, float attack, float tau, float amp) {
  const long n = static_cast<long>(dst.size());
  const int att = std::max(1, SamplesFor(attack));
  const float dfac = DecayFactor(tau);
  float env = amp;
  for (long i = 0; offset + i < n && env > amp * 1e-4f; ++i) {
    const float a = i < att ? static_cast<float>(i) / static_cast<float>(att) : 1.0f;
    const float v = filter.Process(noise.Next()) * env * a;
    if (offset + i >= 0) dst[static_cast<std::size_t>(offset + i)] += v;
    if (i >= att) env *= dfac;
  }
}

using BT = Biquad::Type;

// ---------------------------------------------------------------------------------------------
// Effects

Samples ButtonClick() {
  Samples s = Buffer(0.07f);
  Noise noise(101);
  AddThump(s, 0, 1400.0f, 0.4f, 0.003f, 0.008f, 0.8f);
  AddThump(s, 0, 2900.0f, 0.0f, 1.0f, 0.004f, 0.3f);
  AddNoiseBurst(s, 0, noise, Biquad(BT::HighPass, 3000.0f, 0.7f), 0.0003f, 0.002f, 0.4f);
  Finish(s, 0.8f);
  return s;
}

// A rising brass arpeggio into a held major chord with a cymbal swell.
Samples Win() {
  Samples s = Buffer(2.6f);
  const int arpeggio[] = {67, 72, 76, 79};
  for (int i = 0; i < 4; ++i) {
    Note n{&Brass(), MidiHz(arpeggio[i]), 0.5f, 0.012f, 0.4f, 0.12f, 0.06f};
    AddNote(s, SamplesFor(0.14f * static_cast<float>(i)), n, false);
  }
  const int chord[] = {72, 76, 79, 84};
  for (int note : chord) {
    Note n{&Brass(), MidiHz(note), 0.32f, 0.02f, 1.4f, 1.45f, 0.45f, 0.006f, 5.5f, 0.25f};
    AddNote(s, SamplesFor(0.6f), n, false);
  }
  Noise noise(202);
  AddNoiseBurst(s, SamplesFor(0.6f), noise, Biquad(BT::HighPass, 6000.0f, 0.6f), 0.05f, 0.5f, 0.18f);
  AddThump(s, SamplesFor(0.6f), 65.0f, 1.0f, 0.03f, 0.15f, 0.5f);
  Finish(s);
  return s;
}

// Four muted-trumpet notes falling by semitones, the last one long and wavering.
Samples Lose() {
  const float starts[] = {0.0f, 0.45f, 0.9f, 1.35f};
  const float holds[] = {0.38f, 0.38f, 0.38f, 1.1f};
  const int notes[] = {67, 66, 65, 64};
  Samples s = Buffer(2.8f);
  const Wavetable& dark = Muted();
  const Wavetable& bright = Brass();
  for (int k = 0; k < 4; ++k) {
    const int offset = SamplesFor(starts[k]);
    const int hold = SamplesFor(holds[k]), rel = SamplesFor(0.12f);
    const std::uint32_t step = PhaseStep(MidiHz(notes[k]));
    std::uint32_t phase = 0, vib = 0;
    for (int i = 0; i < hold + rel && offset + i < static_cast<int>(s.size()); ++i) {
      const float t = static_cast<float>(i) / kSr;
      // The "wah": the note opens (brighter) just after its start, then closes again.
      const float open = std::min(1.0f, t / 0.08f) * std::exp(-t / 0.35f);
      float env = std::min(1.0f, t / 0.03f);
      if (i >= hold) env *= 1.0f - static_cast<float>(i - hold) / static_cast<float>(rel);
      const float v = dark.At(phase) * (1.0f - open) + bright.At(phase) * open;
      s[static_cast<std::size_t>(offset + i)] += v * env * 0.6f;
      double st = step;
      if (k == 3 && t > 0.25f) {
        st *= 1.0 + 0.012 * Sine().At(vib);
        vib += PhaseStep(4.5);
      }
      if (k == 3) st *= 1.0 - 0.02 * std::min(1.0f, t / 1.2f);  // sags flat as it dies
      phase += static_cast<std::uint32_t>(st);
    }
  }
  Finish(s);
  return s;
}

// Boxing bell: three strikes of a bell whose inharmonic partials ring on and beat slowly.
Samples Bell() {
  const float f0 = 760.0f;
  const float ratios[] = {1.0f, 2.0f, 2.76f, 4.07f, 5.40f, 8.93f};
  const float amps[] = {1.0f, 0.3f, 0.65f, 0.25f, 0.4f, 0.2f};
  const float taus[] = {0.9f, 0.6f, 0.5f, 0.3f, 0.22f, 0.12f};
  Samples strike = Buffer(2.4f);
  for (int p = 0; p < 6; ++p) {
    // Two partials a fraction of a hertz apart: the slow beating of a real bell.
    AddThump(strike, 0, f0 * ratios[p], 0.0f, 1.0f, taus[p], amps[p] * 0.5f);
    AddThump(strike, 0, f0 * ratios[p] * 1.0025f, 0.0f, 1.0f, taus[p] * 1.1f, amps[p] * 0.5f);
  }
  Noise noise(404);
  AddNoiseBurst(strike, 0, noise, Biquad(BT::HighPass, 3500.0f, 0.7f), 0.0003f, 0.004f, 0.6f);
  Samples s = Buffer(3.0f);
  for (int k = 0; k < 3; ++k) Mix(s, strike, SamplesFor(0.3f * static_cast<float>(k)), 1.0f, false);
  Finish(s);
  return s;
}

// Breath through a vocal tract: noise (and, for a groan, a falling buzz) through three formant
// band-passes that glide from one vowel to another.
struct Breath {
  float seconds;
  float formantsFrom[3];
  float formantsTo[3];
  float voicedFromHz;  // 0: unvoiced
  float voicedToHz;
  float voiced;
  float attack;
  float tau;
  std::uint32_t seed;
};

Samples LastBreath(const Breath& b) {
  Samples s = Buffer(b.seconds);
  Noise noise(b.seed);
  const float gains[] = {1.0f, 0.55f, 0.22f};
  const float qs[] = {5.0f, 7.0f, 9.0f};
  Biquad formant[3];
  OnePole body(900.0f);
  const int n = static_cast<int>(s.size());
  const int att = SamplesFor(b.attack);
  const float dfac = DecayFactor(b.tau);
  float decay = 1.0f;
  std::uint32_t phase = 0;
  float jitter = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float u = static_cast<float>(i) / static_cast<float>(n);
    if (i % 64 == 0) {
      for (int f = 0; f < 3; ++f)
        formant[f].Set(BT::BandPass, b.formantsFrom[f] + (b.formantsTo[f] - b.formantsFrom[f]) * u, qs[f]);
      jitter = noise.Range(-0.015f, 0.015f);
    }
    float src = noise.Next() * (1.0f - b.voiced);
    if (b.voiced > 0.0f) {
      src += Glottal().At(phase) * b.voiced;
      phase += PhaseStep((b.voicedFromHz + (b.voicedToHz - b.voicedFromHz) * u) * (1.0f + jitter));
    }
    float v = 0.0f;
    for (int f = 0; f < 3; ++f) v += formant[f].Process(src) * gains[f];
    v += body.Process(noise.Next()) * 0.15f;
    const float env = (i < att ? static_cast<float>(i) / static_cast<float>(att) : decay);
    if (i >= att) decay *= dfac;
    s[static_cast<std::size_t>(i)] = v * env;
  }
  FadeEdges(s, 0.01f, 0.15f);
  Normalize(s, SoundSynth::kEffectPeak);
  return s;
}

// Two quick bright notes, the second ringing on: the classic coin.
Samples CoinCollection() {
  Samples s = Buffer(0.65f);
  const double notes[] = {MidiHz(83), MidiHz(88)};
  for (int k = 0; k < 2; ++k) {
    const long at = SamplesFor(0.075f * static_cast<float>(k));
    const float tau = k == 0 ? 0.05f : 0.2f;
    AddThump(s, at, static_cast<float>(notes[k]), 0.0f, 1.0f, tau, 0.6f);
    AddThump(s, at, static_cast<float>(notes[k] * 3.0), 0.0f, 1.0f, tau * 0.5f, 0.18f);
    AddThump(s, at, static_cast<float>(notes[k] * 4.2), 0.0f, 1.0f, tau * 0.25f, 0.1f);
  }
  Finish(s);
  return s;
}

struct Shot {
  float seconds;
  float crackHz, crackTau, crack;    // the sharp report
  float blastHz, blastTau, blast;    // the body of the bang
  float boomHz, boomDrop, boomTau, boom;
  float tailHz, tailTau, tail;       // the room ringing after
  float echoDelay, echo;             // 0: none
  std::uint32_t seed;
};

Samples GunShot(const Shot& g) {
  Samples s = Buffer(g.seconds);
  Noise noise(g.seed);
  AddNoiseBurst(s, 0, noise, Biquad(BT::HighPass, g.crackHz, 0.7f), 0.0002f, g.crackTau, g.crack);
  AddNoiseBurst(s, 0, noise, Biquad(BT::LowPass, g.blastHz, 0.8f), 0.0005f, g.blastTau, g.blast);
  AddThump(s, 0, g.boomHz, g.boomDrop, 0.02f, g.boomTau, g.boom);
  AddNoiseBurst(s, SamplesFor(0.004f), noise, Biquad(BT::LowPass, g.tailHz, 0.6f), 0.01f, g.tailTau, g.tail);
  if (g.echo > 0.0f) {
    Samples dry = s;
    OnePole dull(2500.0f);
    for (float& v : dry) v = dull.Process(v);
    Mix(s, dry, SamplesFor(g.echoDelay), g.echo, false);
    Mix(s, dry, SamplesFor(g.echoDelay * 2.1f), g.echo * 0.4f, false);
  }
  Finish(s);
  return s;
}

// Punches: a low thump with a falling pitch under a slap of filtered noise, each of the 19
// drawn from its own seed so they differ in weight, length and brightness.
Samples Hit(int index) {
  Noise rnd(0x5EED0000u + static_cast<std::uint32_t>(index) * 7919u);
  // Pitches and lengths walk through their ranges in a scrambled order so no two hits are alike.
  const float hz = 58.0f + static_cast<float>((index * 7) % 19) * 5.0f;
  const float drop = rnd.Range(0.6f, 2.2f);
  const float bodyTau = 0.035f + static_cast<float>((index * 11) % 19) * 0.003f;
  const float slapHz = rnd.Range(900.0f, 4200.0f);
  const float slapTau = rnd.Range(0.008f, 0.035f);
  const float slap = rnd.Range(0.25f, 0.8f);
  const bool crunch = index % 4 == 3;  // a bone-crack second hit on every fourth
  const bool smack = index % 5 == 1;   // a bright skin slap on top
  Samples s = Buffer(0.12f + bodyTau * 3.0f + (crunch ? 0.05f : 0.0f));
  Noise noise(static_cast<std::uint32_t>(index) * 2654435761u + 1u);
  AddThump(s, 0, hz, drop, 0.015f, bodyTau, 1.0f);
  AddThump(s, 0, hz * 2.3f, drop, 0.01f, bodyTau * 0.4f, 0.25f);
  AddNoiseBurst(s, 0, noise, Biquad(BT::LowPass, slapHz, 0.9f), 0.0008f, slapTau, slap);
  if (smack) AddNoiseBurst(s, 0, noise, Biquad(BT::BandPass, 3000.0f, 1.2f), 0.0003f, 0.006f, 0.9f);
  if (crunch) {
    const long at = SamplesFor(rnd.Range(0.025f, 0.045f));
    AddNoiseBurst(s, at, noise, Biquad(BT::BandPass, rnd.Range(1500.0f, 2600.0f), 2.0f), 0.0005f, 0.012f, 1.2f);
  }
  Finish(s);
  return s;
}

// ---------------------------------------------------------------------------------------------
// Music: A minor, Am F C G | Am F Dm E, pad + plucked arpeggio + bass + drums, and a flute
// melody in the second half so the two halves differ. Every note that rings past the end comes
// in again at the start.

Samples Drum(float seconds, const std::function<void(Samples&, Noise&)>& build, std::uint32_t seed) {
  Samples d = Buffer(seconds);
  Noise noise(seed);
  build(d, noise);
  return d;
}

// Renders each distinct note once: the loop repeats chords, so most notes recur.
class NoteCache {
 public:
  void Play(Samples& dst, long at, const Note& n) {
    const auto key = std::make_tuple(n.table, n.hz, n.amp, n.attack, n.decayTau, n.hold, n.release, n.vibratoDepth,
                                     n.vibratoHz, n.vibratoDelay, n.glide);
    auto it = cache_.find(key);
    if (it == cache_.end()) {
      Samples rendered(static_cast<std::size_t>(SamplesFor(n.hold) + std::max(1, SamplesFor(n.release))), 0.0f);
      AddNote(rendered, 0, n, false);
      it = cache_.emplace(key, std::move(rendered)).first;
    }
    Mix(dst, it->second, at, 1.0f, true);
  }

 private:
  using Key = std::tuple<const Wavetable*, double, float, float, float, float, float, float, float, float, float>;
  std::map<Key, Samples> cache_;
};

Samples Music() {
  NoteCache notes;
  Samples s(static_cast<std::size_t>(SoundSynth::kMusicSamples), 0.0f);
  const long beat = SoundSynth::kSamplesPerBeat;
  const long bar = beat * 4, eighth = beat / 2;
  const float beatSec = 60.0f / 100.0f;

  struct Chord {
    int notes[3];
    int bass;
  };
  const Chord chords[8] = {{{57, 60, 64}, 45}, {{57, 60, 65}, 41}, {{55, 60, 64}, 48}, {{55, 59, 62}, 43},
                           {{57, 60, 64}, 45}, {{57, 60, 65}, 41}, {{57, 62, 65}, 38}, {{56, 59, 64}, 40}};

  for (int b = 0; b < 8; ++b) {
    const Chord& c = chords[b];
    const long at = bar * b;
    // Pad: two slightly detuned voices per chord tone for a gentle chorus.
    for (int note : c.notes)
      for (double detune : {-0.06, 0.06}) {
        Note n{&Soft(), MidiHz(note + detune), 0.075f, 0.35f, 0.0f, beatSec * 4.0f - 0.05f, 0.45f};
        notes.Play(s, at, n);
      }
    // Arpeggio in eighths; the second half climbs instead of rocking.
    const int first[8] = {0, 1, 2, 1, 3, 1, 2, 1};
    const int second[8] = {0, 1, 2, 3, 2, 1, 2, 3};
    for (int e = 0; e < 8; ++e) {
      const int k = (b < 4 ? first : second)[e];
      const int note = k == 3 ? c.notes[0] + 24 : c.notes[k] + 12;
      Note n{&Pluck(), MidiHz(note), e % 2 ? 0.07f : 0.09f, 0.003f, 0.16f, 0.6f, 0.05f};
      notes.Play(s, at + eighth * e, n);
    }
    // Bass: root on the beat, a pickup on the "and" of 2, the octave on 4.
    const struct {
      int eighthAt;
      int interval;
      float len;
    } bassline[] = {{0, 0, 1.3f}, {3, 0, 0.45f}, {4, 0, 0.9f}, {6, 12, 0.45f}, {7, 7, 0.4f}};
    for (auto& p : bassline) {
      Note n{&Bass(), MidiHz(c.bass + p.interval), 0.26f, 0.006f, 0.5f, beatSec * p.len * 0.5f, 0.06f};
      notes.Play(s, at + eighth * p.eighthAt, n);
    }
  }

  // Melody over bars 5-8: (bar, beat, midi note, beats held).
  const struct {
    int bar;
    float beat;
    int note;
    float beats;
  } melody[] = {{4, 0, 76, 1},   {4, 1, 72, 1}, {4, 2, 74, 1}, {4, 3, 76, 1}, {5, 0, 77, 2}, {5, 2, 76, 1},
                {5, 3, 72, 1},   {6, 0, 74, 1}, {6, 1, 77, 1}, {6, 2, 81, 2}, {7, 0, 80, 1.5f},
                {7, 1.5f, 76, 0.5f}, {7, 2, 71, 2}};
  for (auto& m : melody) {
    Note n{&Flute(), MidiHz(m.note), 0.11f, 0.04f, 0.0f, beatSec * m.beats - 0.06f, 0.12f, 0.006f, 5.2f, 0.25f};
    notes.Play(s, bar * m.bar + static_cast<long>(m.beat * static_cast<float>(beat)), n);
  }

  const Samples kick = Drum(0.4f, [](Samples& d, Noise& nz) {
    AddThump(d, 0, 48.0f, 2.2f, 0.03f, 0.12f, 1.0f);
    AddNoiseBurst(d, 0, nz, Biquad(BT::LowPass, 3000.0f, 0.7f), 0.0002f, 0.003f, 0.3f);
  }, 11);
  const Samples snare = Drum(0.3f, [](Samples& d, Noise& nz) {
    AddThump(d, 0, 190.0f, 0.3f, 0.01f, 0.05f, 0.5f);
    AddNoiseBurst(d, 0, nz, Biquad(BT::BandPass, 2200.0f, 0.6f), 0.0005f, 0.07f, 1.0f);
  }, 12);
  const Samples hat = Drum(0.1f, [](Samples& d, Noise& nz) {
    AddNoiseBurst(d, 0, nz, Biquad(BT::HighPass, 8000.0f, 0.7f), 0.0002f, 0.018f, 1.0f);
  }, 13);
  const Samples openHat = Drum(0.35f, [](Samples& d, Noise& nz) {
    AddNoiseBurst(d, 0, nz, Biquad(BT::HighPass, 7000.0f, 0.7f), 0.001f, 0.12f, 1.0f);
  }, 14);

  for (int b = 0; b < 8; ++b) {
    const long at = bar * b;
    Mix(s, kick, at, 0.5f, true);
    Mix(s, kick, at + beat * 2, 0.5f, true);
    if (b % 2 == 1) Mix(s, kick, at + beat * 2 + eighth, 0.35f, true);
    Mix(s, snare, at + beat, 0.22f, true);
    Mix(s, snare, at + beat * 3, 0.22f, true);
    for (int e = 0; e < 8; ++e) {
      const bool lastOfLoop = b == 7 && e == 7;
      Mix(s, lastOfLoop ? openHat : hat, at + eighth * e, e % 2 ? 0.09f : 0.05f, true);
    }
  }

  // Soft saturation glues the mix and is memoryless, so the loop stays seamless. (A rational
  // stand-in for tanh: close to it below 3 and a tenth of the cost.)
  Normalize(s, 1.5f);
  for (float& v : s) {
    const float x = std::clamp(v, -3.0f, 3.0f);
    v = x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
  }
  Normalize(s, SoundSynth::kMusicPeak);
  return s;
}

}  // namespace

std::vector<float> SoundSynth::Synthesize(SoundsNames::Sound sound) {
  const int v = static_cast<int>(sound);
  if (sound >= Sound::Hit1 && sound <= Sound::Hit19) return Hit(v - static_cast<int>(Sound::Hit1) + 1);
  switch (sound) {
    case Sound::BGSound:
      return Music();
    case Sound::ButtonClick:
      return ButtonClick();
    case Sound::Win:
      return Win();
    case Sound::Lose:
      return Lose();
    case Sound::Bell:
      return Bell();
    case Sound::LastBreath1:
      // An exhale sliding from "ah" to "uh".
      return LastBreath({1.3f, {730, 1090, 2440}, {520, 920, 2300}, 0, 0, 0.0f, 0.12f, 0.35f, 505});
    case Sound::LastBreath2:
      // A groan: a low falling voice through "uh" to "oh", with breath.
      return LastBreath({1.6f, {600, 1000, 2400}, {450, 800, 2300}, 135, 82, 0.55f, 0.18f, 0.45f, 606});
    case Sound::CoinCollection:
      return CoinCollection();
    case Sound::GunShot1:  // pistol: short and bright
      return GunShot({0.5f, 4000, 0.006f, 0.9f, 6000, 0.03f, 1.0f, 150, 1.5f, 0.06f, 0.7f, 1500, 0.12f, 0.25f, 0, 0, 808});
    case Sound::GunShot2:  // heavy: dark blast and a long boom
      return GunShot({0.9f, 3000, 0.005f, 0.6f, 2500, 0.07f, 1.0f, 85, 1.2f, 0.13f, 1.0f, 900, 0.3f, 0.3f, 0, 0, 909});
    case Sound::GunShot3:  // rifle: a hard crack with an echo off the arena walls
      return GunShot({0.8f, 2000, 0.012f, 1.0f, 5000, 0.04f, 0.7f, 200, 1.5f, 0.05f, 0.5f, 2000, 0.08f, 0.2f, 0.13f, 0.35f, 1010});
    default:
      return {};
  }
}

std::shared_ptr<const AudioClip> SoundSynth::MakeClip(SoundsNames::Sound sound) {
  return std::make_shared<const AudioClip>(std::string(SoundsNames::NameOf(sound)), kSampleRate, Synthesize(sound));
}

}  // namespace rb
