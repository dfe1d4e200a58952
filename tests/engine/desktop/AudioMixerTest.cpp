#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "engine/desktop/AudioMixer.h"
#include "platform/Audio.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// Sources in a scene, mixed at a device rate equal to the clips' rate so one frame is one sample.
class AudioMixerTest : public ::testing::Test, public test::SceneFixture {
 public:
  static constexpr int kRate = 1000;
  AudioSource* Source(float value, int samples, bool loop = false, float volume = 1.0f) {
    auto* s = Create("Source")->AddComponent<AudioSource>();
    s->clip = std::make_shared<AudioClip>("c", kRate, std::vector<float>(static_cast<std::size_t>(samples), value));
    s->loop = loop;
    s->volume = volume;
    return s;
  }
  // Left channel of `frames` mixed frames (both channels carry the same mono mix).
  std::vector<float> Mix(int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames) * 2);
    mixer.Mix(out.data(), frames);
    std::vector<float> left;
    for (int i = 0; i < frames; ++i) {
      EXPECT_EQ(out[static_cast<std::size_t>(2 * i)], out[static_cast<std::size_t>(2 * i + 1)]);
      left.push_back(out[static_cast<std::size_t>(2 * i)]);
    }
    return left;
  }
  AudioMixer mixer{kRate};
};

TEST_F(AudioMixerTest, PlayingSourcesAreSummedAtTheirVolumesAndClamped) {
  AudioSource* a = Source(0.5f, 100, false, 0.5f);
  AudioSource* b = Source(0.3f, 100);
  AudioSource* silent = Source(0.9f, 100);  // never played
  (void)silent;
  a->Play();
  b->Play();
  mixer.Sync(AudioSource::All());
  EXPECT_EQ(mixer.activeVoices(), 2);
  for (float v : Mix(10)) EXPECT_NEAR(v, 0.25f + 0.3f, 1e-5f);

  AudioSource* loud = Source(0.9f, 100);
  loud->Play();
  mixer.Sync(AudioSource::All());
  for (float v : Mix(10)) EXPECT_FLOAT_EQ(v, 1.0f);
}

TEST_F(AudioMixerTest, VoicesStartWhereTheClockIsEndAndFollowStops) {
  AudioSource* s = Source(0.5f, 50);
  s->Play();
  s->AdvanceClock(0.02f);  // the frame ran on before the mixer heard of it
  mixer.Sync(AudioSource::All());
  const std::vector<float> first = Mix(40);
  // 30 samples are left of the clip (give or take one for the clock's rounding).
  for (int i = 0; i < 29; ++i) EXPECT_NEAR(first[static_cast<std::size_t>(i)], 0.5f, 1e-5f) << i;
  for (int i = 31; i < 40; ++i) EXPECT_EQ(first[static_cast<std::size_t>(i)], 0.0f) << "past the clip's end";
  // The source's clock still runs (a slow frame): the finished voice does not start again.
  mixer.Sync(AudioSource::All());
  for (float v : Mix(10)) EXPECT_EQ(v, 0.0f);

  s->Play();
  mixer.Sync(AudioSource::All());
  EXPECT_NEAR(Mix(1)[0], 0.5f, 1e-5f) << "played again: starts over";
  s->Stop();
  mixer.Sync(AudioSource::All());
  EXPECT_EQ(mixer.activeVoices(), 0);
  for (float v : Mix(5)) EXPECT_EQ(v, 0.0f);
}

TEST_F(AudioMixerTest, LoopsWrapAndDestroyedSourcesFallSilent) {
  auto* s = Create("Music")->AddComponent<AudioSource>();
  s->clip = std::make_shared<AudioClip>("ramp", kRate, std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f});
  s->loop = true;
  s->Play();
  mixer.Sync(AudioSource::All());
  const std::vector<float> out = Mix(10);
  const float expected[10] = {0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f, 0.3f, 0.4f, 0.1f, 0.2f};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(i)], expected[i], 1e-4f) << i;
  Destroy(&s->gameObject());
  Step();
  mixer.Sync(AudioSource::All());
  for (float v : Mix(4)) EXPECT_EQ(v, 0.0f);
}

TEST_F(AudioMixerTest, ClipsAtAnotherRateAreResampled) {
  AudioMixer fast(2 * kRate);  // the device runs twice as fast as the clip
  auto* s = Create("Ramp")->AddComponent<AudioSource>();
  s->clip = std::make_shared<AudioClip>("ramp", kRate, std::vector<float>{0.0f, 0.2f, 0.4f, 0.6f});
  s->Play();
  fast.Sync(AudioSource::All());
  std::vector<float> out(12);
  fast.Mix(out.data(), 6);
  const float expected[6] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};  // halfway samples in between
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(out[static_cast<std::size_t>(2 * i)], expected[i], 1e-4f) << i;
}

}  // namespace
}  // namespace rb

namespace rb {
namespace {

// A clip made on first use is made when the main thread hands it to the mixer, never on the
// device's thread in the middle of a mix, and a clip nobody plays is never made.
TEST_F(AudioMixerTest, ClipsMadeOnFirstUseAreMadeWhenSyncedOnly) {
  int made = 0;
  std::thread::id madeOn;
  auto lazy = [&](float value) {
    return std::make_shared<const AudioClip>("lazy", kRate, 100, [&made, &madeOn, value] {
      ++made;
      madeOn = std::this_thread::get_id();
      return std::vector<float>(100, value);
    });
  };
  AudioSource* played = Create("Played")->AddComponent<AudioSource>();
  played->clip = lazy(0.5f);
  AudioSource* idle = Create("Idle")->AddComponent<AudioSource>();
  idle->clip = lazy(0.25f);
  EXPECT_FLOAT_EQ(played->clip->length(), 0.1f);
  played->Play();
  EXPECT_EQ(made, 0) << "the clock plays on the length alone";
  mixer.Sync(AudioSource::All());
  EXPECT_EQ(made, 1);
  EXPECT_EQ(madeOn, std::this_thread::get_id());
  for (float v : Mix(10)) EXPECT_FLOAT_EQ(v, 0.5f);
  mixer.Sync(AudioSource::All());
  EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace rb
