/*
 * Runs audio sources through a scene's frame loop and checks when they report playing, where their
 * clocks stand and whether they are listed in the shared registry. A hook in the Services phase
 * advances the listed sources by unscaled frame time, so stepping the fixture is what moves
 * playback on. The clips are built in memory and no mixer takes part.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/Audio.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using test::SceneFixture;

std::shared_ptr<const AudioClip> Clip(float seconds) {
  // At 1000 samples a second the count is the length in milliseconds: 0.5 s gives 500 samples.
  return std::make_shared<const AudioClip>("clip", 1000, std::vector<float>(static_cast<std::size_t>(seconds * 1000), 0.1f));
}

bool Listed(const AudioSource* s) {
  const auto& all = AudioSource::All();
  return std::find(all.begin(), all.end(), s) != all.end();
}

// Sources advanced the way the runtime does, once per frame by the real frame time.
class AudioSourceTest : public ::testing::Test {
 protected:
  AudioSourceTest() {
    fixture.loop.AddHook(FrameLoop::Phase::Services, [] { AudioSource::AdvanceAll(Time::unscaledDeltaTime); });
  }
  AudioSource* Source(std::shared_ptr<const AudioClip> clip, bool loop = false) {
    auto* s = fixture.Create("speaker")->AddComponent<AudioSource>();
    s->clip = std::move(clip);
    s->loop = loop;
    return s;
  }
  SceneFixture fixture;
};

TEST_F(AudioSourceTest, PlaysForItsClipsLengthInRealTimeWhateverTheTimeScale) {
  for (float scale : {1.0f, 0.0f, 0.25f}) {
    SCOPED_TRACE(scale);
    // On scaled time, scale 0 would hold the clock at zero and 0.25 would have it near 0.24 s at
    // the first check.
    Time::timeScale = scale;
    AudioSource* s = Source(Clip(1.0f));
    s->Play();
    EXPECT_TRUE(s->isPlaying());
    fixture.StepSeconds(0.95f);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_NEAR(s->time(), 0.95f, 0.02f);
    // This brings the total to 1.05 s, just past the clip's end.
    fixture.StepSeconds(0.1f);
    EXPECT_FALSE(s->isPlaying());
  }
}

TEST_F(AudioSourceTest, LoopsNeverEndAndPlayRestarts) {
  AudioSource* looping = Source(Clip(0.5f), true);
  looping->Play();
  fixture.StepSeconds(3.2f);
  EXPECT_TRUE(looping->isPlaying());
  // 3.2 s is six passes of 0.5 s plus 0.2 s, so the time must wrap and not pile up.
  EXPECT_LT(looping->time(), 0.5f);

  AudioSource* once = Source(Clip(0.5f));
  once->Play();
  fixture.StepSeconds(0.4f);
  once->Play();
  EXPECT_FLOAT_EQ(once->time(), 0.0f);
  fixture.StepSeconds(0.4f);
  // Without the rewind the clock would have reached 0.8 s, beyond the 0.5 s clip, and playback
  // would be over.
  EXPECT_TRUE(once->isPlaying());
  once->Stop();
  EXPECT_FALSE(once->isPlaying());
}

TEST_F(AudioSourceTest, SilentWithoutAClipOrWhileDisabled) {
  AudioSource* empty = Source(nullptr);
  empty->Play();
  EXPECT_FALSE(empty->isPlaying());
  empty->loop = true;
  empty->Play();
  fixture.Step();
  EXPECT_FALSE(empty->isPlaying());

  AudioSource* s = Source(Clip(1.0f), true);
  EXPECT_TRUE(Listed(s));
  s->Play();
  s->SetEnabled(false);
  EXPECT_FALSE(s->isPlaying());
  EXPECT_FALSE(Listed(s));
  s->Play();  // a disabled source cannot be started
  EXPECT_FALSE(s->isPlaying());
  s->SetEnabled(true);
  EXPECT_TRUE(Listed(s));
  EXPECT_FALSE(s->isPlaying());  // does not resume by itself

  s->gameObject().SetActive(false);
  EXPECT_FALSE(Listed(s));
  s->gameObject().SetActive(true);
  // The source is already enabled here, so the flag needs the off and on again below to take
  // effect.
  s->playOnAwake = true;
  s->SetEnabled(false);
  s->SetEnabled(true);
  EXPECT_TRUE(s->isPlaying());
}

TEST_F(AudioSourceTest, DestroyedSourcesLeaveTheRegistry) {
  AudioSource* s = Source(Clip(1.0f));
  const std::size_t before = AudioSource::All().size();
  fixture.scene().Destroy(&s->gameObject());
  fixture.Step();
  EXPECT_EQ(AudioSource::All().size(), before - 1);
}

}  // namespace
}  // namespace rb
