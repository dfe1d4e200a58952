// The UI start-up, the privacy notice, the name field, the level label, the rate-us counters,
// the settings drawer and the sound buttons, on the real layout.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "game/core/SharedPref.h"
#include "platform/BuildSettings.h"
#include "tests/game/ui/UiFixture.h"

namespace rb {
namespace {

using test::UiFixture;

// Drives the real layout through start-up, the menus, popups and the settings drawer, and checks
// what is on screen, in the store, in the recorded analytics and in the opened links. Most tests
// follow one order: write the store, call Build, let FinishStartUp run the clock, then act through
// Click or a direct call on the handler. PolicyPopupApear is set to "true" beforehand where the
// privacy notice would otherwise come up over the menu. Click goes by button name through the
// input path and runs two frames, so its effect can be checked at once. The store and recorders
// belong to the fixture, so each test starts with empty ones.
class UiHandlerTest : public UiFixture {
 protected:
  // Past the transition (1.5 s) and the notice's half-second wait.
  void FinishStartUp() { StepSeconds(2.2f); }
};

TEST_F(UiHandlerTest, TransitionCoversTheStartThenTheMainMenuShows) {
  Build();
  // A single frame leaves the 1.5 s transition running, so the menu must still be hidden here.
  Step();
  EXPECT_TRUE(Shown(handler->transScreen.targetPanel));
  EXPECT_FALSE(Shown(handler->mainUiPanel.targetPanel));
  EXPECT_FALSE(handler->general.coinBar->enabled()) << "tapping the coin counter does nothing";
  FinishStartUp();
  EXPECT_FALSE(Shown(handler->transScreen.targetPanel));
  EXPECT_TRUE(Shown(handler->mainUiPanel.targetPanel));
  EXPECT_TRUE(handler->general.playerAndAIBlocker->activeSelf());
  // FindButton returns null for a button that is not on screen, so a non-null result means more
  // than that the layout contains it.
  EXPECT_NE(UiDriver::FindButton("playBtn"), nullptr);
}

TEST_F(UiHandlerTest, PrivacyNoticeShowsUntilAcceptedWithTrueExactly) {
  struct Case {
    std::optional<std::string> stored;
    bool shown;
  };
  const Case cases[] = {{std::nullopt, true}, {"false", true}, {"TRUE", true}, {"true", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored.value_or("(none)"));
    // All the cases share one fixture, so the previous layout has to go before Build makes another
    // with the same button names.
    scene().UnloadObjects();
    Step();
    // Without this the value of the case before would remain, and the case with nothing stored
    // would not test an absent key.
    store.values.clear();
    if (c.stored) store.SetString(SharedPref::PolicyPopupApear, *c.stored);
    Build();
    FinishStartUp();
    EXPECT_EQ(Shown(handler->general.policyPopup), c.shown);
  }

  // The last case left it accepted; a fresh install accepts it with the OK button.
  scene().UnloadObjects();
  Step();
  // The loop ended with "true" stored, which would keep the notice hidden and leave no OK button
  // to click.
  store.values.clear();
  Build();
  FinishStartUp();
  Click("privacyOK");
  EXPECT_FALSE(Shown(handler->general.policyPopup));
  EXPECT_EQ(Store::Get().GetString(SharedPref::PolicyPopupApear), "true");
}

TEST_F(UiHandlerTest, NameFieldStoresTheNameAndShowsItUpperCase) {
  store.SetString(SharedPref::PlayerName, "rocky");
  store.SetString(SharedPref::PolicyPopupApear, "true");
  Build();
  GameObject* fighter = Create("Player");
  fighter->SetActive(false);  // a bare record: only its name label matters here
  auto* extension = fighter->AddComponent<CharacterExtension>();
  Text* label = Create("Name")->AddComponent<Text>();
  extension->myHealthInfo.myNameTxt = label;
  // The fighter is wired by hand because this test builds no game manager; typing must reach its
  // label through this reference.
  handler->general.playerInfo = extension;
  FinishStartUp();

  InputField* field = handler->mainUiPanel.enterYourName.get();
  // The stored name appears only as the placeholder. The text itself starts empty, which is why
  // typing "bo" below gives "BO" and not "ROCKYBO".
  EXPECT_EQ(field->placeholder->text, "ROCKY");
  // The field is no button to be clicked by name, so the tap goes to the centre of its rectangle.
  // It needs the focus before typed text can reach it.
  driver.ClickAt(field->GetComponent<RectTransform>()->screenRect().center());
  Step(2);
  ASSERT_TRUE(field->isFocused());
  ui.input().TypeText("bo");
  Step();
  EXPECT_EQ(field->text(), "BO");
  EXPECT_EQ(Store::Get().GetString(SharedPref::PlayerName), "BO");
  EXPECT_EQ(label->text, "BO");
  // Letters beyond ASCII are stored and shown in upper case too, in any script.
  for (const auto& [typed, shown] : {std::pair{"ë", "BOË"}, std::pair{" σ", "BOË Σ"}, std::pair{"и", "BOË ΣИ"}}) {
    // Typing appends to what the field holds, so each expected value builds on the last: "BO",
    // then "BOË", then "BOË Σ" with the typed space kept.
    ui.input().TypeText(typed);
    Step();
    EXPECT_EQ(field->text(), shown);
    EXPECT_EQ(Store::Get().GetString(SharedPref::PlayerName), shown);
    EXPECT_EQ(label->text, shown);
  }
}

TEST_F(UiHandlerTest, LevelLabelShowsTheNextLevelNumber) {
  Build();
  // A hand-edited save at the limit of int stays there rather than showing a negative level.
  for (const auto& [level, shown] : {std::pair{0, "LEVEL 1"}, std::pair{3, "LEVEL 4"}, std::pair{41, "LEVEL 42"},
                                     std::pair{2147483647, "LEVEL 2147483647"}}) {
    // The stored level counts from zero and the label from one, so 3 shows as LEVEL 4. Writing it
    // after Build also proves that the label follows the store without a rebuild.
    store.SetInt(SharedPref::Level, level);
    Step();
    EXPECT_EQ(handler->mainUiPanel.lvlnumber->text, shown);
  }
}

TEST_F(UiHandlerTest, ANoticeStaysWhileProgressCannotBeSaved) {
  Build();
  StepSeconds(3.0f);  // past the start-up transition
  const Ref<Text> label = handler->unsavedNotice;
  ASSERT_TRUE(label);
  // Visibility is checked on the label's parent, so that an empty strip cannot stay behind when
  // the text goes.
  GameObject& strip = label->transform().parent()->gameObject();
  for (const auto& [reason, shown] :
       {std::pair{"", ""}, std::pair{"the disk is full", "PROGRESS CANNOT BE SAVED: THE DISK IS FULL"},
        std::pair{"the save file is write-protected", "PROGRESS CANNOT BE SAVED: THE SAVE FILE IS WRITE-PROTECTED"},
        std::pair{"", ""}}) {
    SCOPED_TRACE(reason);
    store.unsaved = reason;
    StepSeconds(5.0f);  // longer than a passing notice lasts
    // The first character of the expected text decides: a letter means the strip must show, the
    // terminator means it must be hidden.
    EXPECT_EQ(strip.activeInHierarchy(), *shown != 0);
    if (*shown) {
      EXPECT_EQ(label->text, shown);
    }
  }
}

TEST_F(UiHandlerTest, RateUsPopupCountsOpeningsClosingsAndStoreVisits) {
  store.SetString(SharedPref::PolicyPopupApear, "true");
  Build();
  FinishStartUp();
  // Reads the stored counter afresh at each call, under the key that Family forms from the shared
  // prefix and the suffix.
  auto count = [&](const char* suffix) {
    return Store::Get().GetInt(SharedPref::Family(SharedPref::RateTraching, suffix));
  };

  Click("rateUsBtn");
  EXPECT_TRUE(Shown(handler->rateUsPanel.targetPopup));
  Click("rateUs");
  EXPECT_TRUE(Shown(handler->rateUsPanel.targetPopup)) << "only the close button hides it";
  Click("closeBtn");
  EXPECT_FALSE(Shown(handler->rateUsPanel.targetPopup));
  Click("rateUsBtn");
  Click("closeBtn");

  EXPECT_EQ(count("RateOpened"), 2);
  EXPECT_EQ(count("RateCloseClick"), 2);
  EXPECT_EQ(count("RateUsClick"), 1);
  const auto events = analytics.Named("RateCheck");
  // This must stop the test on a mismatch, because the loop below uses the same index for the five
  // expected entries.
  ASSERT_EQ(events.size(), 5u);
  // In the order of the clicks. Each value is the running total of its own counter, so the second
  // opening reports 2 and not 1.
  const std::pair<const char*, int> expected[] = {{"Rate_Us_Open_Count", 1},
                                                  {"Rate_Us_Clicked_Count", 1},
                                                  {"Rate_Us_Close_Count", 1},
                                                  {"Rate_Us_Open_Count", 2},
                                                  {"Rate_Us_Close_Count", 2}};
  for (std::size_t i = 0; i < events.size(); ++i) {
    ASSERT_EQ(events[i].params.size(), 1u);
    // With exactly one parameter present, finding the expected name also rules out any other.
    EXPECT_EQ(events[i].params.at(expected[i].first), AnalyticsValue(expected[i].second)) << i;
    EXPECT_TRUE(events[i].flushed);
  }
  ASSERT_EQ(opener.urls.size(), 1u);
  EXPECT_EQ(opener.urls[0], BuildSettings::Current().storePageUrl);
}

TEST_F(UiHandlerTest, SettingsDrawerOpensAndClosesAndSoundImagesFollow) {
  store.SetString(SharedPref::PolicyPopupApear, "true");
  Build();
  FinishStartUp();
  // The drawer is looked up from its parent because it is inactive at this point, and the pointer
  // stays in use while it opens and closes.
  GameObject* drawer = &handler->mainUiPanel.settingAnim->transform().Find("Drawer")->gameObject();
  EXPECT_FALSE(drawer->activeSelf());
  EXPECT_EQ(UiDriver::FindButton("policyBtn"), nullptr);

  Click("setting");
  // The drawer opens over time; the wait lets its vertical scale reach the full 1.0 checked below.
  StepSeconds(0.4f);
  EXPECT_TRUE(drawer->activeSelf());
  EXPECT_FLOAT_EQ(drawer->transform().localScale().y, 1.0f);
  // The flag reads the other way round from the drawer: false while it is open, true once it has
  // closed.
  EXPECT_FALSE(handler->mainUiPanel.isOpen);
  Click("policyBtn");
  ASSERT_EQ(opener.urls.size(), 1u);
  EXPECT_EQ(opener.urls[0], GameManager::privacyPolicyURL);

  // One static call must change both sound buttons, the drawer's and the pause popup's, though the
  // latter is not on screen.
  UiHandler::SetAudioBtn(false);
  // The cast is unchecked, so this is valid only for buttons whose graphic is an Image.
  auto sprite = [](const Ref<Button>& b) { return static_cast<Image*>(b->graphic())->sprite; };
  EXPECT_EQ(sprite(handler->mainUiPanel.soundBtn), "SoundOff");
  EXPECT_EQ(sprite(handler->pause.soundBtn), "SoundOff");
  UiHandler::SetAudioBtn(true);
  EXPECT_EQ(sprite(handler->mainUiPanel.soundBtn), "SoundOn");
  EXPECT_EQ(sprite(handler->pause.soundBtn), "SoundOn");

  Click("setting");
  StepSeconds(0.4f);
  EXPECT_FALSE(drawer->activeSelf());
  EXPECT_TRUE(handler->mainUiPanel.isOpen);
}

TEST_F(UiHandlerTest, PlayButtonStartsTheFightAndSwapsTheMenuForTheFightControls) {
  store.SetString(SharedPref::PolicyPopupApear, "true");
  Build();
  FinishStartUp();
  handler->SetMainMenuForRagDoll(true);
  Step();
  Click("playBtn");
  EXPECT_TRUE(GameManager::startGame);
  EXPECT_EQ(UiDriver::FindButton("playBtn"), nullptr);
  EXPECT_EQ(UiDriver::FindButton("rateUsBtn"), nullptr);
  EXPECT_TRUE(Shown(handler->general.joystick));
  EXPECT_NE(UiDriver::FindButton("pause"), nullptr);
  EXPECT_NE(UiDriver::FindButton("replay"), nullptr);

  Click("pause");
  EXPECT_FLOAT_EQ(Time::timeScale, 0.0f);
  EXPECT_TRUE(TimeScaleHandler::canNotSet);
  // The frames inside Click still handle input at time scale 0, otherwise a paused game could not
  // be resumed. The rate-us popup's close button has the same name; the one on screen gets the
  // click.
  Click("closeBtn");
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  EXPECT_FALSE(TimeScaleHandler::canNotSet);
}

// Each mode's menu shows its own play button; the fight controls that replace it differ by mode.
TEST_F(UiHandlerTest, EachModesMenuShowsItsPlayButtonAndItsFightControls) {
  store.SetString(SharedPref::PolicyPopupApear, "true");
  Build();
  FinishStartUp();
  auto& m = handler->mainUiPanel;
  // Takes a reference to any component and counts an unset one as not shown.
  auto on = [](const auto& ref) { return ref && ref->gameObject().activeInHierarchy(); };
  const struct {
    GameType mode;
    // Points at the handler's own field, so the loop below can tell by address which of the three
    // buttons is expected.
    const Ref<Button>* play;
    bool nameField, joystick, replay;  // the name field in the menu; the others in the fight
  } cases[] = {{GameType::ragdoll, &m.playBtn, true, true, true},
               {GameType::angle, &m.playBtnAngleFight, false, false, false},
               {GameType::ninja, &m.playBtnNinjaFight, false, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // All three start switched off, so the one found on afterwards was switched on by the
    // SetMainMenu call under test.
    for (const Ref<Button>* b : {&m.playBtn, &m.playBtnAngleFight, &m.playBtnNinjaFight})
      (*b)->gameObject().SetActive(false);
    handler->SetMainMenu(c.mode, true);
    for (const Ref<Button>* b : {&m.playBtn, &m.playBtnAngleFight, &m.playBtnNinjaFight})
      EXPECT_EQ(on(*b), b == c.play);
    EXPECT_EQ(on(m.enterYourName), c.nameField);
    EXPECT_TRUE(on(m.skinBtn));
    EXPECT_FALSE(on(m.pause));
    // False swaps the menu for the fight controls without a tap on play, so only the swap itself
    // is tested.
    handler->SetMainMenu(c.mode, false);
    EXPECT_FALSE(on(*c.play));
    EXPECT_FALSE(on(m.skinBtn));
    EXPECT_TRUE(on(m.pause));
    EXPECT_EQ(Shown(handler->general.joystick), c.joystick);
    EXPECT_EQ(on(m.replay), c.replay);
  }
}

// What the window's pause key and focus loss do, through the popup's own buttons.
TEST_F(UiHandlerTest, PauseKeyTogglesThePausePopupAndLosingTheFocusOnlyOpensIt) {
  store.SetString(SharedPref::PolicyPopupApear, "true");
  Build();
  FinishStartUp();
  handler->SetMainMenuForRagDoll(true);
  Step();
  handler->PauseKeyPressed();  // in the main menu the pause button is not on screen
  // Losing the focus in the menu must not pause either, as no fight is running yet.
  handler->FocusLost();
  Step();
  EXPECT_FALSE(Shown(handler->pause.targetPopup));

  Click("playBtn");
  handler->PauseKeyPressed();
  Step();
  EXPECT_TRUE(Shown(handler->pause.targetPopup));
  EXPECT_FLOAT_EQ(Time::timeScale, 0.0f);
  handler->FocusLost();  // already paused: stays so
  Step();
  EXPECT_TRUE(Shown(handler->pause.targetPopup));
  // The same key closes the popup and sets time running again, whereas a repeated focus loss left
  // it open.
  handler->PauseKeyPressed();
  Step();
  EXPECT_FALSE(Shown(handler->pause.targetPopup));
  EXPECT_FLOAT_EQ(Time::timeScale, 1.0f);
  handler->FocusLost();
  Step();
  EXPECT_TRUE(Shown(handler->pause.targetPopup));
  // A pause caused by losing the focus holds the time scale just as one made with the pause button
  // does.
  EXPECT_TRUE(TimeScaleHandler::canNotSet);
}

}  // namespace
}  // namespace rb
