/*
 * Synthesizes sounds and measures the raw samples: length, peak, loudness, likeness between
 * variants, the bell's decay and the seam of the music loop. Rms and At let a test name its
 * windows in seconds, so the thresholds do not depend on the sample rate. No state is shared,
 * because each test renders what it needs. The last test leaves the samples aside and checks how
 * SoundLibrary files the clips into an effects catalogue and a music catalogue.
 */
#include "content/SoundSynth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "content/SoundLibrary.h"

namespace rb {
namespace {

using Sound = SoundsNames::Sound;

// Root mean square over the half-open window [from, to). The default end is the largest size_t,
// which the clamp turns into "up to the last sample". An empty window, or one that starts past the
// end, gives 0 instead of a division by zero. Samples {0.3, -0.4} give sqrt((0.09 + 0.16) / 2),
// about 0.354.
float Rms(const std::vector<float>& s, std::size_t from = 0, std::size_t to = static_cast<std::size_t>(-1)) {
  to = std::min(to, s.size());
  if (from >= to) return 0.0f;
  double sum = 0.0;
  // Summed in double: over a long clip, small squares added to a large float total would be
  // rounded away.
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return static_cast<float>(std::sqrt(sum / static_cast<double>(to - from)));
}

// Rounds down to a whole sample. The index has no channel factor, so it fits clips with one value
// per sample period.
std::size_t At(float seconds) { return static_cast<std::size_t>(seconds * SoundSynth::kSampleRate); }

// Lengths a player would expect of each kind of sound, in seconds.
struct Expected {
  // Both ends are included, and the loop below walks the integers between them, so variants of one
  // sound must have consecutive enum values.
  Sound first, last;
  float minSeconds, maxSeconds;
};
const Expected kExpected[] = {
    {Sound::BGSound, Sound::BGSound, 16.0f, 32.0f},      {Sound::ButtonClick, Sound::ButtonClick, 0.02f, 0.15f},
    {Sound::Win, Sound::Win, 1.5f, 4.0f},                {Sound::Lose, Sound::Lose, 1.5f, 4.0f},
    {Sound::Bell, Sound::Bell, 2.0f, 4.0f},              {Sound::LastBreath1, Sound::LastBreath2, 0.8f, 2.5f},
    {Sound::CoinCollection, Sound::CoinCollection, 0.2f, 1.0f}, {Sound::GunShot1, Sound::GunShot3, 0.3f, 1.2f},
    {Sound::Hit1, Sound::Hit19, 0.1f, 0.6f},
};

TEST(SoundSynth, EveryClipIsAudibleBoundedAndOfItsLength) {
  for (const Expected& e : kExpected)
    for (int v = static_cast<int>(e.first); v <= static_cast<int>(e.last); ++v) {
      const Sound sound = static_cast<Sound>(v);
      SCOPED_TRACE(std::string(SoundsNames::NameOf(sound)));
      auto clip = SoundSynth::MakeClip(sound);
      ASSERT_TRUE(clip);
      EXPECT_EQ(clip->name(), SoundsNames::NameOf(sound));
      EXPECT_EQ(clip->frequency(), SoundSynth::kSampleRate);
      EXPECT_GE(clip->length(), e.minSeconds);
      EXPECT_LE(clip->length(), e.maxSeconds);
      const auto& s = clip->samples();
      float peak = 0.0f;
      bool finite = true;
      for (float x : s) {
        // Tracked apart from the peak because std::max(peak, NaN) keeps the old peak, so a NaN
        // would not show up there.
        finite = finite && std::isfinite(x);
        peak = std::max(peak, std::fabs(x));
      }
      EXPECT_TRUE(finite);
      EXPECT_LE(peak, 1.0f);
      // The peak alone could come from one stray spike; the RMS floor below also asks for sound
      // across the clip.
      EXPECT_GT(peak, 0.5f);
      EXPECT_GT(Rms(s), 0.02f);
    }
}

// Compares sample by sample with no tolerance, so noise that carried its generator state over from
// one call to the next would fail here.
TEST(SoundSynth, IsDeterministic) {
  for (int v = 0; v < SoundsNames::kCount; ++v) {
    const Sound sound = static_cast<Sound>(v);
    SCOPED_TRACE(std::string(SoundsNames::NameOf(sound)));
    EXPECT_EQ(SoundSynth::Synthesize(sound), SoundSynth::Synthesize(sound));
  }
}

// Pearson correlation over the common length.
double Correlation(const std::vector<float>& a, const std::vector<float>& b) {
  // Takes the samples as already centred on zero: no mean is subtracted. Volume cancels out, since
  // b = 2a gives 2aa / sqrt(aa * 4aa) = 1, so variants that differ only in loudness count as the
  // same sound. A silent clip yields 1.0, which makes the caller's "less than 0.9" check fail
  // instead of pass.
  const std::size_t n = std::min(a.size(), b.size());
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < n; ++i) ab += a[i] * b[i], aa += a[i] * a[i], bb += b[i] * b[i];
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1.0;
}

TEST(SoundSynth, HitsAndShotsSoundDifferentFromEachOther) {
  const std::pair<Sound, Sound> groups[] = {{Sound::Hit1, Sound::Hit19}, {Sound::GunShot1, Sound::GunShot3},
                                            {Sound::LastBreath1, Sound::LastBreath2}};
  for (auto [first, last] : groups) {
    std::vector<std::vector<float>> clips;
    // Each variant is rendered once here, then every unordered pair is compared; a group of three
    // makes three comparisons.
    for (int v = static_cast<int>(first); v <= static_cast<int>(last); ++v) clips.push_back(SoundSynth::Synthesize(static_cast<Sound>(v)));
    for (std::size_t i = 0; i < clips.size(); ++i)
      for (std::size_t j = i + 1; j < clips.size(); ++j) {
        SCOPED_TRACE(std::string(SoundsNames::NameOf(static_cast<Sound>(static_cast<int>(first) + static_cast<int>(i)))) +
                     " vs " + std::string(SoundsNames::NameOf(static_cast<Sound>(static_cast<int>(first) + static_cast<int>(j)))));
        EXPECT_LT(Correlation(clips[i], clips[j]), 0.9);
      }
  }
}

TEST(SoundSynth, BellKeepsRingingAfterItsLastStrike) {
  const auto s = SoundSynth::Synthesize(Sound::Bell);
  // RMS is an average per sample, so this 0.1 s window can be compared with the 0.2 s one below.
  const float strike = Rms(s, At(0.6f), At(0.7f));
  const float ringing = Rms(s, At(1.6f), At(1.8f));
  // A tenth of the amplitude is 20 dB down. If the strike measures 0.5, the ringing must lie
  // between 0.05 and 0.5, and the final 50 ms must be below 0.05.
  EXPECT_GT(ringing, strike * 0.1f);
  EXPECT_LT(ringing, strike);  // and dies away
  EXPECT_LT(Rms(s, s.size() - At(0.05f)), strike * 0.1f);
}

TEST(SoundSynth, MusicLoopJoinsWithoutAClick) {
  const auto s = SoundSynth::Synthesize(Sound::BGSound);
  ASSERT_EQ(s.size(), static_cast<std::size_t>(SoundSynth::kMusicSamples));
  std::vector<float> steps(s.size() - 1);
  for (std::size_t i = 0; i + 1 < s.size(); ++i) steps[i] = std::fabs(s[i + 1] - s[i]);
  std::vector<float> sorted = steps;
  // Finds the 99.9th percentile without a full sort. Of 10000 steps, index 9990 is taken, so nine
  // may be larger. Multiplying before dividing keeps the integer arithmetic from truncating to
  // zero.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<long>(sorted.size() * 999 / 1000), sorted.end());
  const float typicalLoudStep = sorted[sorted.size() * 999 / 1000];
  // The step from the last sample to the first is no bigger than the loop's own loud steps...
  EXPECT_LE(std::fabs(s.front() - s.back()), typicalLoudStep);
  // ...and the sound does not drop out at the join: tails of the last bar ring into the first.
  EXPECT_GT(Rms(s, 0, At(0.02f)), 0.01f);
  EXPECT_GT(Rms(s, s.size() - At(0.02f)), 0.01f);
  // Not a drone: the loudness moves with the beat.
  float quiet = 1.0f, loud = 0.0f;
  // Back-to-back windows of 50 ms; a shorter remainder at the end is left out so that it cannot
  // skew the extremes.
  for (std::size_t w = 0; w + At(0.05f) < s.size(); w += At(0.05f)) {
    const float r = Rms(s, w, w + At(0.05f));
    quiet = std::min(quiet, r), loud = std::max(loud, r);
  }
  EXPECT_GT(loud, quiet * 1.5f);
}

TEST(SoundLibrary, CataloguesHoldEveryEffectInOrderAndTheLoopingMusic) {
  const SoundLibrary::Catalogues c = SoundLibrary::Build();
  ASSERT_TRUE(c.effects && c.music);
  // The music is enum value 0 and is kept out of the effects, so entry k holds sound k + 1 and the
  // list is one shorter than the enum.
  ASSERT_EQ(c.effects->AllSounds.size(), static_cast<std::size_t>(SoundsNames::kCount - 1));
  for (std::size_t k = 0; k < c.effects->AllSounds.size(); ++k) {
    const SoundsInfo& info = c.effects->AllSounds[k];
    EXPECT_EQ(static_cast<int>(info.sName), static_cast<int>(k) + 1);
    EXPECT_EQ(info.name, SoundsNames::NameOf(info.sName));
    ASSERT_TRUE(info.clip);
    EXPECT_EQ(info.clip->name(), info.name);
    EXPECT_FALSE(info.loop);
    EXPECT_GT(info.voulme, 0.0f);
    EXPECT_LE(info.voulme, 1.0f);
  }
  // Each catalogue answers only for its own sounds: asking the effects for the music gives null.
  EXPECT_EQ(c.effects->Find(Sound::BGSound), nullptr);
  const SoundsInfo* music = c.music->Find(Sound::BGSound);
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->loop);
  ASSERT_TRUE(music->clip);
  EXPECT_GT(music->clip->length(), 16.0f);
}

}  // namespace
}  // namespace rb
