// The sounds kept in the data folder: read back on first use only, made again when the file
// belongs to other sound code or its bytes do not match their hash.
#include "content/SoundCache.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "content/SoundLibrary.h"
#include "content/SoundSynth.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using Sound = SoundsNames::Sound;

// A stand-in synthesizer: short clips that differ per sound, and a count of what it made.
struct CountingSynth {
  std::map<Sound, int> made;
  SoundCache::Synth Fn() {
    return [this](Sound s) {
      ++made[s];
      const int v = static_cast<int>(s);
      std::vector<float> samples(static_cast<std::size_t>(100 + 37 * v));
      for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>((i * (v + 3)) % 17) / 17.0f;
      return samples;
    };
  }
  int total() const {
    int n = 0;
    for (const auto& [sound, count] : made) n += count;
    return n;
  }
};

const std::vector<Sound> kSounds = {Sound::ButtonClick, Sound::Hit3, Sound::BGSound};
constexpr std::uint64_t kKey = 0x1234;

class SoundCacheTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.path() / "data" / "sounds.cache"; }
  test::TempDir dir_;
  CountingSynth synth_;
};

TEST_F(SoundCacheTest, KeptSoundsAreReadOnFirstUseOnlyAndMatchWhatWasMade) {
  const auto made = SoundCache(File(), kKey, 1000, synth_.Fn()).Clips(kSounds);
  ASSERT_EQ(made.size(), kSounds.size());
  EXPECT_EQ(synth_.total(), 3);
  ASSERT_TRUE(std::filesystem::exists(File()));

  CountingSynth again;
  SoundCache cache(File(), kKey, 1000, again.Fn());
  const auto kept = cache.Clips(kSounds);
  EXPECT_TRUE(cache.lastFromFile());
  ASSERT_EQ(kept.size(), kSounds.size());
  for (std::size_t i = 0; i < kSounds.size(); ++i) {
    SCOPED_TRACE(made[i]->name());
    EXPECT_EQ(kept[i]->name(), made[i]->name());
    EXPECT_EQ(kept[i]->frequency(), 1000);
    EXPECT_FLOAT_EQ(kept[i]->length(), made[i]->length()) << "the length is known before the samples are read";
  }
  EXPECT_EQ(again.total(), 0);
  for (std::size_t i = 0; i < kSounds.size(); ++i) EXPECT_EQ(kept[i]->samples(), made[i]->samples());
  EXPECT_EQ(again.total(), 0) << "read from the file, not made";
}

// A file that cannot be trusted as a whole is made again at once; one clip whose bytes fail
// their hash is made again when it is first played, and the file goes so the next start
// writes a sound one.
TEST_F(SoundCacheTest, AFileOfOtherCodeOrWithDamagedBytesIsMadeAgain) {
  const auto made = SoundCache(File(), kKey, 1000, synth_.Fn()).Clips(kSounds);
  const std::uintmax_t size = std::filesystem::file_size(File());

  struct Case {
    const char* what;
    std::uint64_t key;
    int rate;
    std::vector<Sound> sounds;
  };
  for (const Case& c : {Case{"another synthesizer", kKey + 1, 1000, kSounds},
                        Case{"another sample rate", kKey, 2000, kSounds},
                        Case{"other sounds", kKey, 1000, {Sound::ButtonClick, Sound::Hit4, Sound::BGSound}},
                        Case{"fewer sounds", kKey, 1000, {Sound::ButtonClick}}}) {
    SCOPED_TRACE(c.what);
    CountingSynth fresh;
    SoundCache cache(File(), c.key, c.rate, fresh.Fn());
    cache.Clips(c.sounds);
    EXPECT_FALSE(cache.lastFromFile());
    EXPECT_EQ(fresh.total(), static_cast<int>(c.sounds.size()));
    SoundCache(File(), kKey, 1000, synth_.Fn()).Clips(kSounds);  // this build's file again
  }

  // A file cut short.
  std::filesystem::resize_file(File(), size - 10);
  {
    CountingSynth fresh;
    SoundCache cache(File(), kKey, 1000, fresh.Fn());
    cache.Clips(kSounds);
    EXPECT_FALSE(cache.lastFromFile());
    EXPECT_EQ(fresh.total(), 3);
    EXPECT_EQ(std::filesystem::file_size(File()), size) << "written whole again";
  }

  // One flipped byte in the last clip's samples: the index is sound, the bytes are not.
  {
    std::fstream f(File(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(static_cast<std::streamoff>(size - 8));
    const char byte = static_cast<char>(f.get());
    f.seekp(static_cast<std::streamoff>(size - 8));
    f.put(static_cast<char>(byte ^ 0x5a));
  }
  CountingSynth fresh;
  SoundCache cache(File(), kKey, 1000, fresh.Fn());
  const auto kept = cache.Clips(kSounds);
  EXPECT_TRUE(cache.lastFromFile());
  EXPECT_EQ(kept[0]->samples(), made[0]->samples());
  EXPECT_EQ(fresh.total(), 0);
  EXPECT_EQ(kept[2]->samples(), made[2]->samples()) << "made again, not the damaged bytes";
  EXPECT_EQ(fresh.made[Sound::BGSound], 1);
  EXPECT_FALSE(std::filesystem::exists(File()));
}

TEST_F(SoundCacheTest, AFolderThatCannotBeWrittenStillGivesEverySound) {
  std::ofstream(dir_.path() / "data") << "a file where the folder should be";
  SoundCache cache(File(), kKey, 1000, synth_.Fn());
  const auto clips = cache.Clips(kSounds);
  ASSERT_EQ(clips.size(), 3u);
  EXPECT_EQ(clips[1]->samples().size(), 100u + 37u * static_cast<unsigned>(Sound::Hit3));
}

// The game's own catalogue through the file: the same clips as synthesized at start.
TEST(SoundLibrary, CataloguesFromTheKeptFileMatchTheSynthesizedOnes) {
  test::TempDir dir;
  const auto file = dir.path() / "sounds.cache";
  SoundLibrary::Build(file);
  const SoundLibrary::Catalogues kept = SoundLibrary::Build(file);
  ASSERT_FALSE(kept.effects->AllSounds.empty());
  const SoundsInfo& music = kept.music->AllSounds.at(0);
  EXPECT_EQ(music.clip->sampleCount(), static_cast<std::size_t>(SoundSynth::kMusicSamples));
  EXPECT_EQ(music.clip->samples(), SoundSynth::Synthesize(Sound::BGSound));
  const SoundsInfo& hit = kept.effects->AllSounds.at(static_cast<std::size_t>(Sound::Hit5) - 1);
  EXPECT_EQ(hit.sName, Sound::Hit5);
  EXPECT_EQ(hit.clip->name(), "Hit5");
  EXPECT_EQ(hit.clip->samples(), SoundSynth::Synthesize(Sound::Hit5));
}

}  // namespace
}  // namespace rb
