#include "game/audio/AudioController.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/core/SharedPref.h"
#include "game/ui/UiHandler.h"
#include "platform/Store.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using Sound = SoundsNames::Sound;
using test::SceneFixture;

using test::MemoryStore;

// The sample count is seconds times the 1000 passed to the clip, so 0.5 s gives 500 samples; the
// two figures must change together or the timing tests go wrong.
std::shared_ptr<const AudioClip> Clip(const char* name, float seconds) {
  return std::make_shared<const AudioClip>(name, 1000, std::vector<float>(static_cast<std::size_t>(seconds * 1000), 0.25f));
}

constexpr float kMusicVolume = 0.5f;
constexpr float kHitVolume = 0.8f;
constexpr float kHitSeconds = 0.5f;

// A controller with small hand-made catalogues (Hit1 0.5 s, Bell 2 s; Hit2 absent), the store
// and audio clocks wired as the runtime does.
class AudioControllerTest : public ::testing::Test {
 protected:
  AudioControllerTest() {
    Store::Install(&store);
    // Sources advance by the unscaled time of each frame, so stepping the fixture is what makes a
    // clip reach its end.
    fixture.loop.AddHook(FrameLoop::Phase::Services, [] { AudioSource::AdvanceAll(Time::unscaledDeltaTime); });
    auto effects = std::make_shared<SoundsData>();
    // Validating an empty catalogue lays out its entries, which gives the loop below something to
    // find by sName. Entries other than the two filled there get no clip from this fixture.
    effects->OnValidate();
    for (SoundsInfo& info : effects->AllSounds) {
      if (info.sName == Sound::Hit1) info.clip = Clip("Hit1", kHitSeconds), info.voulme = kHitVolume;
      if (info.sName == Sound::Bell) info.clip = Clip("Bell", 2.0f), info.voulme = 1.0f;
    }
    // Removing the entry, not just its clip, gives the tests an effect the catalogue does not
    // know. It is done after the loop because erasing inside it would invalidate the iteration.
    std::erase_if(effects->AllSounds, [](const SoundsInfo& i) { return i.sName == Sound::Hit2; });
    sfx = effects;
    auto music = std::make_shared<SoundsData>();
    // This list is filled by hand and not validated, so the music is its only entry and tests can
    // compare with AllSounds[0].
    music->AllSounds.push_back(SoundsInfo{"BGSound", Sound::BGSound, Clip("BGSound", 2.0f), true, kMusicVolume});
    bg = music;
  }
  // A destructor body runs before the members are destroyed, so the global pointer is cleared
  // while the store still exists.
  ~AudioControllerTest() override { Store::Install(nullptr); }

  // The catalogues are set only after AddComponent returns, so a frame must run before music or
  // effects can be expected. The check for a second controller already happens inside this call.
  AudioController* MakeController() {
    GameObject* go = fixture.Create("AudioController");
    auto* c = go->AddComponent<AudioController>();
    c->sFX = sfx;
    c->bG = bg;
    return c;
  }
  // Starts a controller and runs its first frame.
  AudioController* Started() {
    AudioController* c = MakeController();
    fixture.Step();
    return c;
  }
  // The effect objects in use; the kept ones wait switched off.
  std::vector<GameObject*> TempObjects(AudioController* c) {
    std::vector<GameObject*> out;
    // Child order is kept, so tests can pick out effects by index as long as earlier ones are
    // still active.
    for (Transform* t : c->transform().children())
      if (t->gameObject().activeSelf()) out.push_back(&t->gameObject());
    return out;
  }
  // A wrong count is reported without stopping the test; the first source is still returned, or
  // null if there is none.
  AudioSource* OnlySource(GameObject* g) {
    auto sources = g->GetComponents<AudioSource>();
    EXPECT_EQ(sources.size(), 1u);
    return sources.empty() ? nullptr : sources.front();
  }

  // Declared before the fixture and so destroyed after it, since members go in reverse order.
  MemoryStore store;
  SceneFixture fixture;
  // Read when a controller is made, so a test that swaps a catalogue must do it before calling
  // Started.
  std::shared_ptr<const SoundsData> sfx, bg;
};

TEST_F(AudioControllerTest, FreshInstallPlaysTheLoopingMusicAtItsEntryVolume) {
  // Set to the opposite of the expected value, so the later check proves that startup writes it.
  UiHandler::audioButtonOn = false;
  AudioController* c = Started();
  ASSERT_EQ(AudioController::Instance(), c);
  EXPECT_EQ(c->soundLevel, 100);
  EXPECT_EQ(c->musicLevel, 100);
  EXPECT_TRUE(UiHandler::audioButtonOn);
  ASSERT_TRUE(c->bgSource);
  EXPECT_EQ(c->bgSource->clip, bg->AllSounds[0].clip);
  EXPECT_FLOAT_EQ(c->bgSource->volume, kMusicVolume);
  EXPECT_TRUE(c->bgSource->isPlaying());
  fixture.StepSeconds(7.0f);  // far past the clip's 2 s: a loop never ends
  EXPECT_TRUE(c->bgSource->isPlaying());
  EXPECT_TRUE(c->gameObject().dontDestroyOnLoad);
  EXPECT_TRUE(store.values.empty());  // reading the levels writes nothing
}

TEST_F(AudioControllerTest, SoundButtonMutesAndRestoresEverythingTogether) {
  AudioController* c = Started();
  c->PlaySfxSound(Sound::Bell);  // already playing when muted: left alone
  fixture.Step();
  AudioSource* bell = OnlySource(TempObjects(c).at(0));

  EXPECT_FALSE(c->ToogleSound());
  EXPECT_EQ(c->musicLevel, 0);
  EXPECT_EQ(c->soundLevel, 0);
  // The default of -1 matches neither 0 nor 100, so a level that was never stored fails here.
  EXPECT_EQ(store.GetInt(SharedPref::MusicLevel, -1), 0);
  EXPECT_EQ(store.GetInt(SharedPref::SoundLevel, -1), 0);
  EXPECT_FLOAT_EQ(c->bgSource->volume, 0.0f);
  EXPECT_TRUE(c->bgSource->isPlaying());  // the music goes on, silent
  EXPECT_FLOAT_EQ(bell->volume, 1.0f);
  // At level 0 an effect still starts and takes an object; only its volume is zero. It sits at
  // index 1 because the 2 s bell is still active.
  c->PlaySfxSound(Sound::Hit1);
  fixture.Step();
  AudioSource* muted = OnlySource(TempObjects(c).at(1));
  EXPECT_TRUE(muted->isPlaying());
  EXPECT_FLOAT_EQ(muted->volume, 0.0f);

  EXPECT_TRUE(c->ToogleSound());
  EXPECT_EQ(store.GetInt(SharedPref::MusicLevel, -1), 100);
  EXPECT_EQ(store.GetInt(SharedPref::SoundLevel, -1), 100);
  EXPECT_FLOAT_EQ(c->bgSource->volume, kMusicVolume);
  c->PlaySfxSound(Sound::Hit1);
  fixture.Step();
  // Index 2, because the bell and the muted hit still hold their objects. Volume is taken when an
  // effect starts, so this one is back at 0.8.
  EXPECT_FLOAT_EQ(OnlySource(TempObjects(c).at(2))->volume, kHitVolume);
}

TEST_F(AudioControllerTest, StoredLevelsAreUsedAsReadUntilTheNextPress) {
  // Levels scale the entry's volume as a percentage: at 50 the music plays at 0.5 * 0.5 = 0.25 and
  // a hit at 0.8 * 0.5 = 0.4.
  store.SetInt(SharedPref::SoundLevel, 50);
  store.SetInt(SharedPref::MusicLevel, 50);
  AudioController* c = Started();
  EXPECT_EQ(c->musicLevel, 50);
  EXPECT_FALSE(UiHandler::audioButtonOn);
  EXPECT_FLOAT_EQ(c->bgSource->volume, kMusicVolume * 0.5f);
  c->PlaySfxSound(Sound::Hit1);
  EXPECT_FLOAT_EQ(OnlySource(TempObjects(c).at(0))->volume, kHitVolume * 0.5f);

  // A level of 50 counts as off, so the first press raises both levels to 100 instead of muting
  // them.
  EXPECT_TRUE(c->ToogleSound());
  EXPECT_EQ(store.GetInt(SharedPref::MusicLevel, -1), 100);
  EXPECT_EQ(store.GetInt(SharedPref::SoundLevel, -1), 100);
  EXPECT_FLOAT_EQ(c->bgSource->volume, kMusicVolume);
}

TEST_F(AudioControllerTest, EffectsOfOneFrameEachPlayInFullOnTheirOwnObject) {
  AudioController* c = Started();
  c->PlaySfxSound(Sound::Hit1);
  // An explicit null target acts like the omitted one: the effect gets an object of the
  // controller's own.
  c->PlaySfxSound(Sound::Hit1, nullptr);
  auto temps = TempObjects(c);
  ASSERT_EQ(temps.size(), 2u);
  AudioSource* a = OnlySource(temps[0]);
  AudioSource* b = OnlySource(temps[1]);
  ASSERT_NE(a, b);
  // Checks at 0.45 s and 0.55 s, either side of the 0.5 s clip, leaving room for frame steps.
  fixture.StepSeconds(kHitSeconds - 0.05f);
  EXPECT_TRUE(a->isPlaying());
  EXPECT_TRUE(b->isPlaying());
  fixture.StepSeconds(0.1f);
  EXPECT_FALSE(a->isPlaying());
  EXPECT_FALSE(b->isPlaying());
}

TEST_F(AudioControllerTest, ReplayingOnACallersObjectRestartsItsOneSource) {
  AudioController* c = Started();
  GameObject* button = fixture.Create("RateButton");
  c->PlaySfxSound(Sound::Hit1, button);
  fixture.StepSeconds(0.3f);
  AudioSource* source = OnlySource(button);
  ASSERT_NE(source, nullptr);
  EXPECT_GT(source->time(), 0.25f);
  c->PlaySfxSound(Sound::Hit1, button);
  EXPECT_EQ(OnlySource(button), source);
  EXPECT_FLOAT_EQ(source->time(), 0.0f);
  // 0.4 s after the restart the clip is still running, though 0.7 s have passed since the first
  // play.
  fixture.StepSeconds(kHitSeconds - 0.1f);  // would have ended by now without the restart
  EXPECT_TRUE(source->isPlaying());
  EXPECT_TRUE(TempObjects(c).empty());
  // A caller's object is never taken away.
  Ref<GameObject> kept(button);
  // Far beyond the 1.5 s after which a controller's own object would have been switched off.
  fixture.StepSeconds(5.0f);
  EXPECT_TRUE(kept);
  EXPECT_EQ(kept->GetComponent<AudioSource>(), source);
}

// Temporary objects: active until 1 s after the sound ends, then inactive, then gone 2 s later.
TEST_F(AudioControllerTest, TemporaryObjectsSwitchOffAfterTheirSoundAndServeTheNextEffect) {
  struct Case {
    Sound sound;
    float soundSeconds;  // 0: not in the catalogue
  };
  // Hit1 is checked at 1.4 s and 1.6 s, around its switch-off at 1.5 s. The unknown Hit2 has no
  // sound to wait for, so its checks fall at 0.9 s and 1.1 s.
  for (Case k : {Case{Sound::Hit1, kHitSeconds}, Case{Sound::Hit2, 0.0f}}) {
    SCOPED_TRACE(std::string(SoundsNames::NameOf(k.sound)));
    AudioController* c = Started();
    c->PlaySfxSound(k.sound);
    ASSERT_EQ(TempObjects(c).size(), 1u);
    Ref<GameObject> temp(TempObjects(c)[0]);
    EXPECT_EQ(OnlySource(temp.get())->isPlaying(), k.soundSeconds > 0.0f);
    const float end = k.soundSeconds;
    fixture.StepSeconds(end + 0.9f);
    ASSERT_TRUE(temp);
    EXPECT_TRUE(temp->activeSelf());
    fixture.StepSeconds(0.2f);
    ASSERT_TRUE(temp);
    EXPECT_FALSE(temp->activeSelf());
    fixture.StepSeconds(2.0f);
    ASSERT_TRUE(temp);
    EXPECT_FALSE(temp->activeSelf());
    // The next effect gets the switched-off object back, named after its own sound.
    c->PlaySfxSound(Sound::Win);
    ASSERT_EQ(TempObjects(c).size(), 1u);
    EXPECT_EQ(TempObjects(c)[0], temp.get());
    EXPECT_TRUE(temp->activeSelf());
    EXPECT_EQ(temp->name, "Sfx " + std::string(SoundsNames::NameOf(Sound::Win)));
    // Makes no assumption about Win having a clip, only that the source plays exactly when it has
    // one.
    EXPECT_EQ(OnlySource(temp.get())->clip != nullptr, OnlySource(temp.get())->isPlaying());
    // While it plays, another effect needs an object of its own.
    c->PlaySfxSound(k.sound);
    EXPECT_EQ(TempObjects(c).size(), 2u);
    // Destroyed at once so that the controller of the next pass is the first one again and not
    // rejected as a duplicate.
    c->gameObject().scene().DestroyImmediate(&c->gameObject());
  }
}

// A fight's effects find their objects made, each with its source: none is created or given a
// component while they play, and one more than the pool holds still plays on a new object.
TEST_F(AudioControllerTest, TheStartedControllerHoldsEveryObjectAFightsEffectsNeed) {
  AudioController* c = Started();
  auto everyObject = [&] {
    std::vector<Ref<GameObject>> all;
    for (Transform* t : c->transform().children()) all.emplace_back(&t->gameObject());
    return all;
  };
  // Held as Refs, which turn false once their object is destroyed, so the later comparison also
  // notices a replaced object.
  const std::vector<Ref<GameObject>> kept = everyObject();
  ASSERT_EQ(kept.size(), static_cast<std::size_t>(AudioController::kSfxPoolSize));
  for (const Ref<GameObject>& g : kept) EXPECT_FALSE(g->activeSelf());

  // The second round shows that objects switched off after the first are handed out again in the
  // same order.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    for (int i = 0; i < AudioController::kSfxPoolSize; ++i) c->PlaySfxSound(i % 2 ? Sound::Hit1 : Sound::Bell);
    const std::vector<GameObject*> playing = TempObjects(c);
    ASSERT_EQ(playing.size(), kept.size());
    for (std::size_t i = 0; i < playing.size(); ++i) {
      EXPECT_EQ(playing[i], kept[i].get()) << "the kept objects in turn, no new one";
      AudioSource* source = OnlySource(playing[i]);
      ASSERT_NE(source, nullptr);
      EXPECT_TRUE(source->isPlaying());
    }
    fixture.StepSeconds(2.0f + 1.2f);  // the bell, then the second after it
    EXPECT_TRUE(TempObjects(c).empty());
  }
  EXPECT_EQ(everyObject(), kept);

  // The <= asks for one effect more than the pool holds; the extra object is the last child, hence
  // back() below.
  for (int i = 0; i <= AudioController::kSfxPoolSize; ++i) c->PlaySfxSound(Sound::Hit1);
  const std::vector<GameObject*> playing = TempObjects(c);
  ASSERT_EQ(playing.size(), kept.size() + 1);
  EXPECT_TRUE(OnlySource(playing.back())->isPlaying()) << "past the pool an effect still plays";
}

TEST_F(AudioControllerTest, ALoopingEffectKeepsItsTemporaryObject) {
  // The shared catalogue is const, so a copy is changed and put in its place before the controller
  // starts.
  auto effects = std::make_shared<SoundsData>(*sfx);
  for (SoundsInfo& info : effects->AllSounds)
    if (info.sName == Sound::Hit1) info.loop = true;
  sfx = effects;
  AudioController* c = Started();
  c->PlaySfxSound(Sound::Hit1);
  Ref<GameObject> temp(TempObjects(c).at(0));
  fixture.StepSeconds(6.0f);
  ASSERT_TRUE(temp);
  EXPECT_TRUE(temp->activeSelf());
  EXPECT_TRUE(temp->GetComponent<AudioSource>()->isPlaying());
}

TEST_F(AudioControllerTest, TheFirstControllerWins) {
  // Must exist before the second controller is made, because the error is logged during its
  // creation, ahead of any frame.
  test::LogCapture log;
  AudioController* first = Started();
  const double musicAt = first->bgSource->time();
  Ref<GameObject> second(&MakeController()->gameObject());
  EXPECT_TRUE(log.HasError("Extra Referance"));
  fixture.Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(AudioController::Instance(), first);
  EXPECT_GT(first->bgSource->time(), musicAt);  // not restarted
  int playingMusic = 0;
  // Adds one for each source in the whole scene that is playing the music clip, so a second copy
  // started by the rejected controller would show up.
  for (AudioSource* s : AudioSource::All()) playingMusic += s->isPlaying() && s->clip == bg->AllSounds[0].clip;
  EXPECT_EQ(playingMusic, 1);
}

TEST_F(AudioControllerTest, StopPlaySfxSilencesOnlyAPlayingSource) {
  AudioController* c = Started();
  GameObject* button = fixture.Create("Button");
  c->StopPlaySfx(button);  // no source: nothing happens
  EXPECT_EQ(button->GetComponent<AudioSource>(), nullptr);
  c->PlaySfxSound(Sound::Hit1, button);
  AudioSource* source = button->GetComponent<AudioSource>();
  // Switched on by hand, as the entry does not loop, so the check below can see that stopping
  // clears it.
  source->loop = true;
  c->StopPlaySfx(button);
  EXPECT_FALSE(source->isPlaying());
  EXPECT_EQ(source->clip, nullptr);
  EXPECT_FALSE(source->loop);
  EXPECT_FLOAT_EQ(source->volume, 0.0f);
  // Replaying sets everything up again from the entry.
  c->PlaySfxSound(Sound::Hit1, button);
  EXPECT_TRUE(source->isPlaying());
  EXPECT_FLOAT_EQ(source->volume, kHitVolume);
}

TEST(SoundsData, AuthoringStepLaysOutAndLabelsTheEffects) {
  struct Case {
    std::size_t entriesBefore;
    bool updateNames;
    std::size_t entriesAfter;
    bool labelled;
  };
  // An empty list or the switch triggers the layout, which fills up to 29 entries; names are
  // written only with the switch on.
  const Case cases[] = {
      {0, false, 29, false},  // an empty catalogue is always laid out
      {0, true, 29, true},
      {5, false, 5, false},   // a partly filled one is left alone without the switch
      {5, true, 29, true},
      {31, true, 31, true},   // longer lists keep their extra entries
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.entriesBefore) + (k.updateNames ? " relabel" : ""));
    SoundsData data;
    data.UpdateNames = k.updateNames;
    data.AllSounds.resize(k.entriesBefore);
    data.OnValidate();
    ASSERT_EQ(data.AllSounds.size(), k.entriesAfter);
    for (std::size_t i = 0; i < std::min<std::size_t>(29, data.AllSounds.size()); ++i) {
      const SoundsInfo& info = data.AllSounds[i];
      if (k.entriesAfter == 29 || k.updateNames) {
        // Entries follow the enum from value 1, so index 0 holds 1 and index 28 holds 29, which is
        // Hit19.
        EXPECT_EQ(static_cast<int>(info.sName), static_cast<int>(i) + 1);
      }
      EXPECT_EQ(info.name, k.labelled ? SoundsNames::NameOf(info.sName) : "");
    }
    EXPECT_TRUE(data.UpdateNames == k.updateNames);  // the switch stays as it was
  }
}

TEST(SoundsNames, NamesAndValuesMatch) {
  EXPECT_EQ(SoundsNames::FromName("Hit7"), Sound::Hit7);
  EXPECT_EQ(static_cast<int>(*SoundsNames::FromName("Hit19")), 29);
  // Unknown names give an empty result instead of a default sound, and matching is case-sensitive,
  // as the next check shows.
  EXPECT_EQ(SoundsNames::FromName("Hit20"), std::nullopt);
  EXPECT_EQ(SoundsNames::FromName("hit7"), std::nullopt);
  for (int n = 1; n <= 19; ++n)
    EXPECT_EQ(static_cast<int>(*SoundsNames::FromName("Hit" + std::to_string(n))), n + 10);
}

}  // namespace
}  // namespace rb
