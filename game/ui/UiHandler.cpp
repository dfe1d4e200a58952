/*
 * Turns button presses, device changes and the outcome of a fight into changes of menus, popups,
 * stored progress and the level. Start runs StartUi, which wires the buttons, plays the opening
 * transition and then asks for the privacy consent; after that the listeners and the per-frame
 * Update drive the rest. A play button hides the mode's menu and raises GameManager::startGame.
 * ShowWinScreen and ShowLoseScreen clear the static fight flags and open their popup, and closing
 * that popup brings the menu back and has GameManager set the level up again. A win is paid in
 * between by GiveCoins and ContinueWithCoins, with payoutStarted_ keeping it to one payout per
 * win.
 */
#include "game/ui/UiHandler.h"

#include <array>
#include <cstdint>
#include <string>
#include <type_traits>

#include "game/audio/AudioController.h"
#include "game/core/GameManager.h"
#include "game/core/SharedPref.h"
#include "game/core/StoredValues.h"
#include "game/core/TimeScaleHandler.h"
#include "game/posefight/AngleFight.h"
#include "game/posefight/CharController.h"
#include "game/posefight/ScreenGoFollow.h"
#include "game/ragdoll/CharacterExtension.h"
#include "game/services/AdsHandler.h"
#include "game/shop/CharacterBuyConfig.h"
#include "game/ui/AppstoreHandler.h"
#include "game/ui/CoinMultiplier.h"
#include "game/ui/CoinsUpdater.h"
#include "game/ui/InputHint.h"
#include "game/ui/ScreenNotice.h"
#include "game/ui/WinCoinHandler.h"
#include "platform/Analytics.h"
#include "platform/Application.h"
#include "platform/Input.h"
#include "platform/Math.h"
#include "platform/Review.h"
#include "platform/Store.h"
#include "platform/TextCase.h"
#include "platform/TypeName.h"

namespace rb {

namespace {

template <class T>
void SetInteractable(const Ref<T>& selectable, bool value) {
  if (selectable) selectable->SetInteractable(value);
}
// Adds a listener and never replaces one, so wiring the same button twice makes one press act
// twice. An unset button is skipped.
template <class Fn>
void OnClick(const Ref<Button>& button, Fn&& fn) {
  if (button) button->onClick.AddListener(std::forward<Fn>(fn));
}

// An index past the end leaves the picture as it is. That also covers negative weapon ids: -1 cast
// to std::size_t becomes the largest value and fails the bound check. A button whose graphic is
// not an Image is left alone too.
void SetSprite(const Ref<Button>& button, const std::vector<std::string>& sprites, std::size_t index) {
  if (!button || index >= sprites.size()) return;
  if (auto* image = dynamic_cast<Image*>(button->graphic())) image->sprite = sprites[index];
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Lookup and start-up

void UiHandler::Start() {
  // The audio controller may have set the sound state before this UI existed.
  ApplyAudioImages(audioButtonOn);
  StartCoroutine(StartUi());
}

// Runs once from Start. In testing mode it ends before WireListeners, so the buttons wired there
// get no listeners from this class.
Sequence UiHandler::StartUi() {
  // Only a game manager that is really there can switch the start-up off; asking for its
  // instance here would make one.
  if (const GameManager* manager = Scene::Current().FindObjectOfType<GameManager>(); manager && manager->testing)
    co_return;
  if (general.coinBar) general.coinBar->SetEnabled(false);
  WireListeners();

  // The transition is a coroutine of its own and this one waits for its end, so the skin buttons
  // are checked and the consent popup appears only once the main panel is on screen.
  SequenceHandle transition = StartCoroutine(StartLevelTransition());
  std::shared_ptr<SequenceHandle::State> done = transition.operation();
  co_await WaitFor(done);
  CheckSkinButtons();

  Show(general.playerAndAIBlocker, true);
  // The consent is stored as the string "true" by the privacyOK listener. A missing entry or
  // another value shows the popup again at each start.
  if (Store::Get().GetString(SharedPref::PolicyPopupApear, "false") == "true") co_return;
  Show(general.policyPopup, true);
  co_await WaitForSeconds{0.5f};
  co_await WaitWhile{[this] { return general.policyPopup && general.policyPopup->activeSelf(); }};
}

// Keeps the cover up for transitionTime plus waitTime, 1.0 + 0.5 = 1.5 seconds with the default
// values, then swaps it for the main panel in one step.
Sequence UiHandler::StartLevelTransition() {
  Show(transScreen.targetPanel, true);
  co_await WaitForSeconds{transScreen.transitionTime};
  co_await WaitForSeconds{transScreen.waitTime};
  Show(transScreen.targetPanel, false);
  Show(mainUiPanel.targetPanel, true);
}

// Must run once per UI, because OnClick only adds listeners. Most of the lambdas hold a bare
// `this`, while those handed to an advert hold a Ref, since the reward comes back later.
void UiHandler::WireListeners() {
  MainUi& m = mainUiPanel;
  OnClick(m.playBtn, [this] { PlayBtnPressed(GameType::ragdoll); });
  OnClick(m.playBtnAngleFight, [this] { PlayBtnPressed(GameType::angle); });
  OnClick(m.playBtnNinjaFight, [this] { PlayBtnPressed(GameType::ninja); });
  OnClick(m.setting, [this] { SettingPressed(); });
  OnClick(m.rateUsBtn, [this] { HandleRateUsPopup(true); });
  OnClick(m.soundBtn, [this] { ToogleSound(); });
  OnClick(pause.soundBtn, [this] { ToogleSound(); });
  OnClick(m.policyBtn, [this] { OpenPolicyLink(); });
  OnClick(pause.privacyPolicy, [this] { OpenPolicyLink(); });
  OnClick(m.skinBtn, [this] { HandleSkinAndStorePopup(true, true); });
  OnClick(m.hairBtn, [this] { HandleSkinAndStorePopup(true, false); });
  // The stored name appears only as the field's placeholder, so the field itself stays empty until
  // the player types. With no name stored it reads "PLAYER".
  if (m.enterYourName) {
    m.enterYourName->onValueChanged.AddListener([this](const std::string& text) { OnNameChanged(text); });
    if (m.enterYourName->placeholder)
      m.enterYourName->placeholder->text = ToUpper(Store::Get().GetString(SharedPref::PlayerName, "Player"));
  }
  OnClick(m.pause, [this] { HandlePausePopup(true); });
  OnClick(m.replay, [] { GameManager::Instance()->Replay(); });
  OnClick(m.watchAds, [this] { HandleWatchAdsPopup(true); });
  OnClick(m.upgradesBtn, [this] { HandleUpgradesPopup(true); });
  OnClick(upgradesPopup.closeBtn, [this] { HandleUpgradesPopup(false); });
  OnClick(general.startKavroFight, [this] {
    GameManager::startKavroFight = true;
    Show(general.startKavroFight, false);
  });
  OnClick(rateUsPanel.closeBtn, [this] { HandleRateUsPopup(false); });
  OnClick(rateUsPanel.rateUs, [] { AppstoreHandler::Instance()->OpenAppInStore(); });
  OnClick(pause.rateUs, [] { AppstoreHandler::Instance()->OpenAppInStore(); });
  OnClick(skinAndStore.closeBtn, [this] { HandleSkinAndStorePopup(false, true); });
  OnClick(winPopup.continueBtn, [this] { GiveCoins(false); });
  OnClick(winPopup.claimBtn, [this] { GiveCoins(true); });
  OnClick(losePopup.continueBtn, [this] { HandleLosePopup(false); });
  OnClick(pause.closeBtn, [this] { HandlePausePopup(false); });
  OnClick(pause.menuBtn, [this] { PauseToMenu(); });
  OnClick(pause.quitBtn, [this] { QuitGame(); });
  OnClick(quitPopup.yesBtn, [this] { QuitGame(); });
  OnClick(quitPopup.noBtn, [this] { HandleQuitPopup(false); });
  OnClick(general.privacyOK, [this] {
    Show(general.policyPopup, false);
    Store::Get().SetString(SharedPref::PolicyPopupApear, "true");
    BtnSound();
  });
  OnClick(general.adNotAvailableClsBtn, [this] { Show(general.adNotAvailablePanel, false); });
  OnClick(noAdsPopup.okBtn, [this] { Show(noAdsPopup.targetPopup, false); });
  OnClick(watchAdsPanel.closeBtn, [this] { HandleWatchAdsPopup(false); });
  OnClick(watchAdsPanel.watchAds, [this] {
    BtnSound();
    AdsHandler* ads = AdsHandler::Instance();
    if (!ads) return;
    // The reward may arrive after this UI is gone. The coins are then still given, and only the
    // closing of the popup is skipped.
    Ref<UiHandler> self(this);
    ads->ShowRewardedAds(
        [self] {
          CoinsUpdater::ChangeCoins(100);
          if (self) self->HandleWatchAdsPopup(false);
        },
        "+100 COINS");
  });
}

void UiHandler::OnNameChanged(const std::string& text) {
  Store::Get().SetString(SharedPref::PlayerName, text);
  // Setting the upper-case text tells this listener again, which stores that form and stops.
  if (mainUiPanel.enterYourName) mainUiPanel.enterYourName->SetText(ToUpper(text));
  // SetCharacterName is passed no name, so the store is written before it is called.
  if (general.playerInfo) general.playerInfo->SetCharacterName();
}

// Polls what can change without a press: a lost gamepad, a store that cannot save, the level
// number and whether an advert is ready.
void UiHandler::Update() {
  // The gamepad in use was unplugged with nothing to take its place: the fight waits for the player.
  if (Input::gamepadLost()) FocusLost();
  ShowUnsaved();
  // The label is rewritten only when the stored level differs from the one last shown. Stored
  // levels count from 0, so 0 reads "LEVEL 1"; the saturating add keeps the largest int from
  // overflowing.
  if (Text* label = mainUiPanel.lvlnumber.get()) {
    const int level = Store::Get().GetInt(SharedPref::Level, 0);
    if (level != levelShown_) {
      label->text = "LEVEL " + std::to_string(SaturatingAdd(level, 1));
      levelShown_ = level;
    }
  }
  // An advert may finish loading while a popup that offers one is open.
  if (watchAdsPanel.targetPopup && watchAdsPanel.targetPopup->activeInHierarchy())
    SetInteractable(watchAdsPanel.watchAds, AdsHandler::IsRewardedAdReady());
  // Without the payoutStarted_ test this would enable the claim button again in the frame after
  // ContinueWithCoins disabled it.
  if (!payoutStarted_ && winPopup.targetPanel && winPopup.targetPanel->activeInHierarchy())
    SetInteractable(winPopup.claimBtn, AdsHandler::IsRewardedAdReady());
}

// ---------------------------------------------------------------------------------------------
// Main menus

void UiHandler::PlayBtnPressed(GameType gameType) {
  // Hiding a mode's menu also shows that mode's fight controls, through the WithFight rows of
  // SetMainMenu, so no separate call is needed for them.
  switch (gameType) {
    case GameType::ninja:
      SetMainMenuForNinjaFight(false);
      break;
    case GameType::angle:
      SetMainMenuForAngleFight(false);
      break;
    case GameType::ragdoll:
      SetMainMenuForRagDoll(false);
      break;
    default:
      break;
  }
  GameManager::startGame = true;
  BtnSound();
}

namespace {

// How a main-menu piece follows the menu of a fight mode being shown (enable) or hidden.
enum class MenuRule : std::uint8_t {
  WithMenu,   // shown with the menu
  WithFight,  // shown while the menu is hidden: the fight's own controls
  Never,      // hidden either way in this mode
  Untouched,  // this mode leaves it as it is
};

// Gives the object to switch, whether the Ref holds an object or a component on one, so a single
// table can list both kinds. An unset Ref gives null, and SetMainMenu skips that row.
template <class T>
GameObject* ObjectOf(const Ref<T>& ref) {
  if constexpr (std::is_same_v<T, GameObject>)
    return ref.get();
  else
    return ref ? &ref->gameObject() : nullptr;
}

}  // namespace

// Each row names a piece and its rule per mode. For the ninja fight with enable false, column 2
// applies: the rate button (WithMenu) is hidden, the pause button (WithFight) is shown and the
// replay button (Never) is hidden. A new mode needs a new column in every row.
void UiHandler::SetMainMenu(GameType mode, bool enable) {
  using enum MenuRule;
  const MainUi& m = mainUiPanel;
  // The numbers must match the order of the rule arrays. A mode other than angle or ninja,
  // GameType::all included, takes the ragdoll column.
  const std::size_t column = mode == GameType::angle ? 1 : mode == GameType::ninja ? 2 : 0;
  const struct {
    GameObject* piece;
    std::array<MenuRule, 3> rule;  // ragdoll, angle, ninja
  } rows[] = {
      {ObjectOf(m.settingAnim), {WithMenu, WithMenu, WithMenu}},
      {ObjectOf(m.rateUsBtn), {WithMenu, WithMenu, WithMenu}},
      {ObjectOf(m.skinBtn), {WithMenu, WithMenu, WithMenu}},
      {ObjectOf(m.watchAds), {WithMenu, WithMenu, WithMenu}},
      {ObjectOf(m.playBtn), {WithMenu, Never, Never}},
      {ObjectOf(m.playBtnAngleFight), {Never, WithMenu, Never}},
      {ObjectOf(m.playBtnNinjaFight), {Untouched, Untouched, WithMenu}},
      {ObjectOf(m.enterYourName), {WithMenu, Never, Never}},
      {ObjectOf(m.upgradeP), {WithMenu, Never, Never}},
      {ObjectOf(m.upgradesBtn), {Never, WithMenu, WithMenu}},
      {ObjectOf(m.pause), {WithFight, WithFight, WithFight}},
      {ObjectOf(m.replay), {WithFight, Never, Never}},
      {ObjectOf(general.joystick), {WithFight, Never, WithFight}},
      {ObjectOf(general.joystickTut), {WithFight, Never, WithFight}},
  };
  // Set before the rows are applied, because they may activate the hint's object and its OnEnable
  // should already find the new mode.
  if (GameObject* tut = ObjectOf(general.joystickTut))
    if (auto* hint = tut->GetComponent<InputHint>()) hint->mode = mode;
  for (const auto& row : rows) {
    if (!row.piece) continue;
    switch (row.rule[column]) {
      case WithMenu:
        row.piece->SetActive(enable);
        break;
      case WithFight:
        row.piece->SetActive(!enable);
        break;
      case Never:
        row.piece->SetActive(false);
        break;
      case Untouched:
        break;
    }
  }
}

void UiHandler::SetMainMenuForRagDoll(bool enable) { SetMainMenu(GameType::ragdoll, enable); }

void UiHandler::SetMainMenuForAngleFight(bool enable) { SetMainMenu(GameType::angle, enable); }

void UiHandler::SetMainMenuForNinjaFight(bool enable) { SetMainMenu(GameType::ninja, enable); }

// ---------------------------------------------------------------------------------------------
// Pose fight: weapon selector and control circles

void UiHandler::SetWeaponButtons(CharController* charController) {
  AngleFightWeaponSelector& w = angleFightWeaponSelector;
  Show(w.targetPopup, true);
  // Without a fighter the selector still opens, but its buttons keep the pictures and listeners
  // they had.
  if (!charController) return;
  SetSprite(w.coinWeapon, w.allWeaponSprites, static_cast<std::size_t>(charController->coinWeaponId));
  SetSprite(w.simpleWeapon, w.allWeaponSprites, static_cast<std::size_t>(charController->weaponId));
  SetSprite(w.videoWeapon, w.allWeaponSprites, static_cast<std::size_t>(charController->rewardWeaponId));
  SetInteractable(w.simpleWeapon, true);
  SetInteractable(w.coinWeapon, true);
  // Live even with no advert ready, so a press reaches the advert controller's notice.
  SetInteractable(w.videoWeapon, true);

  // The listeners outlive this call, so they hold Refs: a press after the fighter or the UI is
  // gone does nothing.
  Ref<CharController> fighter(charController);
  Ref<UiHandler> self(this);
  // This runs again for a new fighter. Without the removal, a press would also arm the earlier
  // fighter and a coin weapon would be charged once per listener. It clears listeners added
  // elsewhere as well.
  for (const Ref<Button>* b : {&w.simpleWeapon, &w.coinWeapon, &w.videoWeapon})
    if (*b) (*b)->onClick.RemoveAllListeners();
  OnClick(w.simpleWeapon, [self, fighter] {
    if (self && fighter) self->ArmWeapon(fighter.get(), fighter->weaponId);
  });
  OnClick(w.coinWeapon, [self, fighter] {
    if (!self || !fighter) return;
    Store& store = Store::Get();
    // With too few coins the press does nothing and the selector stays open for another choice.
    // Exactly the price is enough and leaves 0 coins.
    if (store.GetInt(SharedPref::Coins, 0) < kCoinWeaponPrice) return;
    self->ArmWeapon(fighter.get(), fighter->coinWeaponId);
    CoinsUpdater::ChangeCoins(-kCoinWeaponPrice);
  });
  OnClick(w.videoWeapon, [self, fighter] {
    if (!self || !fighter) return;
    // The advert's callback captures nothing and reads the fighter back from here, so the weapon
    // goes to the fighter held when the reward arrives, and to nobody if that one is gone.
    self->rewardFighter_ = fighter;
    if (AdsHandler* ads = AdsHandler::Instance())
      ads->ShowRewardedAds(
          [] {
            UiHandler* ui = UiHandler::Instance();
            if (CharController* f = ui ? ui->rewardFighter_.get() : nullptr) ui->ArmWeapon(f, f->rewardWeaponId);
          },
          "A NEW WEAPON");
  });
}

// Closes the selector and reports the choice as made even when the id is outside the fighter's
// weapons; in that case no weapon object is switched on.
void UiHandler::ArmWeapon(CharController* fighter, int id) {
  Show(angleFightWeaponSelector.targetPopup, false);
  if (fighter && id >= 0 && static_cast<std::size_t>(id) < fighter->weapons.size())
    Show(fighter->weapons[static_cast<std::size_t>(id)], true);
  AngleFight::weaponChoosed = true;
}

// Reuses the first pooled circle that is not active in the scene and otherwise copies the template
// under the same parent. A reused circle is returned still inactive, and until it is activated the
// next call returns the same one. The result is null when there is no template or the copy lacks
// the component.
ScreenGoFollow* UiHandler::GetOutlineCircle() {
  for (auto& circle : sPOutlines)
    if (circle && !circle->gameObject().activeInHierarchy()) return circle.get();
  ScreenGoFollow* source = outLineCircleObj.get();
  if (!source) return nullptr;
  GameObject* copy = Instantiate(&source->gameObject(), source->transform().parent());
  ScreenGoFollow* circle = copy ? copy->GetComponent<ScreenGoFollow>() : nullptr;
  if (circle) sPOutlines.emplace_back(circle);
  return circle;
}

void UiHandler::DestroyAllCircles() {
  if (ScreenGoFollow* source = outLineCircleObj.get())
    if (Transform* container = source->transform().parent()) {
      // Destroying waits for the end of the frame, so the list holds still while it is walked.
      const std::vector<Transform*>& children = container->children();
      // Child 0 is kept, so the template has to stand first in its container. Every other child
      // goes, pooled or not: of three children, the last two are destroyed.
      for (std::size_t i = 1; i < children.size(); ++i) Destroy(&children[i]->gameObject());
    }
  // The destroyed circles live until the end of the frame, so a list left filled could still hand
  // one of them out through GetOutlineCircle.
  sPOutlines.clear();
}

void UiHandler::SettingPressed() {
  MainUi& m = mainUiPanel;
  // isOpen tells what the next press does, not how the drawer stands: it starts true, so the first
  // press plays "SettingOpen" and turns it false.
  if (m.settingAnim) m.settingAnim->Play(m.isOpen ? "SettingOpen" : "SettingClose");
  m.isOpen = !m.isOpen;
  BtnSound();
}

// ---------------------------------------------------------------------------------------------
// Sound, links and popups

void UiHandler::BtnSound() {
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(SoundsNames::Sound::ButtonClick);
}

void UiHandler::ToogleSound() {
  // The controller's return value is the new state, and the button pictures follow it. Without a
  // controller the pictures stay as they are.
  if (AudioController* audio = AudioController::Instance()) SetAudioBtn(audio->ToogleSound());
  BtnSound();
}

void UiHandler::SetAudioBtn(bool msic) {
  // Kept before looking for a UI, so the state is not lost when there is none yet and Start can
  // apply it later.
  audioButtonOn = msic;
  // Never makes a UI: the audio controller calls this in scenes that have none.
  UiHandler* ui = instanceIfFound();
  // The instance may not be known yet although a UI stands in the scene, so the scene is searched
  // too, provided there is one.
  if (!ui && Scene::HasCurrent()) ui = Scene::Current().FindObjectOfType<UiHandler>();
  if (!ui) return;
  ui->ApplyAudioImages(msic);
  ui->BtnSound();
}

void UiHandler::ApplyAudioImages(bool msic) {
  const std::size_t index = msic ? 1 : 0;
  SetSprite(mainUiPanel.soundBtn, audioOnOff, index);
  SetSprite(pause.soundBtn, audioOnOff1, index);
}

void UiHandler::OpenPolicyLink() {
  BtnSound();
  // With no opener, or one that fails, the address itself is put on screen so the player can still
  // read it.
  UrlOpener* opener = UrlOpener::TryGet();
  if (!opener || !opener->OpenURL(GameManager::privacyPolicyURL))
    ShowNotice(std::string(kNoBrowser) + "\n" + GameManager::privacyPolicyURL);
}

// Called every frame, so it touches the label and the panel only on a change. When the reason
// clears, the panel is hidden and the old text stays on the label unseen.
void UiHandler::ShowUnsaved() {
  Text* label = unsavedNotice.get();
  if (!label) return;
  // No store counts as nothing to report.
  const Store* store = Store::TryGet();
  std::string reason = store ? store->unsavedReason() : std::string();
  if (reason != unsavedShown_) {
    if (!reason.empty()) label->text = ToUpper("Progress cannot be saved: " + reason);
    unsavedShown_ = std::move(reason);
  }
  const bool shown = !unsavedShown_.empty();
  // The label's parent is treated as the panel to switch; a label without a parent is switched
  // itself.
  GameObject& panel = label->transform().parent() ? label->transform().parent()->gameObject() : label->gameObject();
  if (panel.activeSelf() != shown) panel.SetActive(shown);
}

void UiHandler::ShowNotice(const std::string& text) {
  if (ScreenNotice* n = notice.get()) n->Show(text);
}

// Opens and closes are counted under separate stored keys, and the new total is what gets
// reported.
void UiHandler::HandleRateUsPopup(bool value) {
  Show(rateUsPanel.targetPopup, value);
  const std::string key = SharedPref::Family(SharedPref::RateTraching, value ? "RateOpened" : "RateCloseClick");
  const int count = StoredValues::Add(key, 1);
  const char* parameter = value ? "Rate_Us_Open_Count" : "Rate_Us_Close_Count";
  Analytics::Report("RateCheck", {{parameter, count}});
  Log::Info(std::string(parameter) + " " + std::to_string(count));
  BtnSound();
}

void UiHandler::CheckSkinButtons() {
  for (auto& entry : characterBuyConfigs)
    if (CharacterBuyConfig* c = entry.get()) c->CheckButtonState();
}

// Invokes the listeners of the chosen tab's button, as if it had been pressed, after the popup has
// been switched. The close button passes isSkin as true, so closing turns the selection camera off
// whichever tab the popup was opened on; opening on hair leaves the camera alone.
void UiHandler::HandleSkinAndStorePopup(bool value, bool isSkin) {
  Show(skinAndStore.targetPopup, value);
  if (isSkin) {
    if (skinAndStore.skin) skinAndStore.skin->onClick.Invoke();
    Show(general.characterSelectionCam, value);
  } else if (skinAndStore.hair) {
    skinAndStore.hair->onClick.Invoke();
  }
  BtnSound();
}

void UiHandler::HandlePausePopup(bool value) {
  Show(pause.targetPopup, value);
  TimeScaleHandler::canNotSet = value;
  if (value)
    if (AdsHandler* ads = AdsHandler::Instance()) ads->ShowAdsAtPause();
  // Resuming sets the time scale to 1, not to what it was before the pause. canNotSet changes in
  // step with it, so both must be switched here together.
  Time::timeScale = value ? 0.0f : 1.0f;
  BtnSound();
}

namespace {

// The keys go through the button, so they run the same listeners as a click and respect a button
// that is disabled.
void PressIfInteractable(const Ref<Button>& button) {
  if (Button* b = button.get(); b && b->IsInteractable()) b->Press();
}

bool Open(const Ref<GameObject>& popup) { return popup && popup->activeInHierarchy(); }

// The pause button only works while it is on screen.
void PressPause(const Ref<Button>& pause) {
  if (pause && pause->gameObject().activeInHierarchy()) PressIfInteractable(pause);
}

}  // namespace

// One key both pauses and resumes. In the main menu SetMainMenu hides the pause button, so the key
// does nothing there.
void UiHandler::PauseKeyPressed() {
  if (Open(pause.targetPopup))
    PressIfInteractable(pause.closeBtn);
  else
    PressPause(mainUiPanel.pause);
}

void UiHandler::BackKeyPressed() {
  if (MainMenuInFront()) HandleQuitPopup(true);
}

// startGame alone is not enough: ResetBools clears it as soon as a fight ends, while the win or
// lose screen is still up. So the menu's own button must be visible and none of the covering
// panels open.
bool UiHandler::MainMenuInFront() const {
  if (GameManager::startGame) return false;
  // The menu's own buttons stand in every mode's menu and go away with it.
  if (!mainUiPanel.rateUsBtn || !mainUiPanel.rateUsBtn->gameObject().activeInHierarchy()) return false;
  // A new popup must be added to this list, or the back key opens the quit question on top of it.
  // The quit popup is listed too, so a second press does not open it again.
  for (const Ref<GameObject>* cover :
       {&pause.targetPopup, &rateUsPanel.targetPopup, &watchAdsPanel.targetPopup, &winPopup.targetPanel,
        &losePopup.targetPanel, &noAdsPopup.targetPopup, &quitPopup.targetPopup, &transScreen.targetPanel,
        &skinAndStore.targetPopup, &angleFightWeaponSelector.targetPopup, &general.policyPopup,
        &general.adNotAvailablePanel, &upgradesPopup.targetPopup})
    if (Open(*cover)) return false;
  return true;
}

void UiHandler::HandleQuitPopup(bool value) {
  Show(quitPopup.targetPopup, value);
  BtnSound();
}

// Only pauses and never resumes, unlike PauseKeyPressed, so repeated calls while the popup is open
// change nothing.
void UiHandler::FocusLost() {
  if (!Open(pause.targetPopup)) PressPause(mainUiPanel.pause);
}

void UiHandler::PauseToMenu() {
  // Closing the popup first sets the clock running again, so the level is not set up with time
  // stopped.
  HandlePausePopup(false);
  ResetBools();
  // Built as at start: a fight left from the pause is not a finished fight (no review request).
  if (GameManager* manager = GameManager::Instance()) manager->SetLevel(true);
}

void UiHandler::QuitGame() {
  BtnSound();
  Application::Quit();
}

void UiHandler::HandleWatchAdsPopup(bool value) {
  Show(watchAdsPanel.targetPopup, value);
  // Sets the button at once; Update then keeps it current while the popup is open.
  SetInteractable(watchAdsPanel.watchAds, AdsHandler::IsRewardedAdReady());
}

void UiHandler::HandleUpgradesPopup(bool value) {
  // The popup stands in the pose and ninja menus. Health and damage are sold there only in the
  // mixed game, for the fist fights ahead: a pose fight reads neither, and the ninja fight is
  // decided by the blade alone (with them for sale its buyer won 99% of its fights, every one
  // from the second arena on), so those menus sell the earning upgrade.
  const GameManager* manager = Scene::Current().FindObjectOfType<GameManager>();
  // Without a manager the game counts as not mixed, and only the earning upgrade is offered.
  const bool fighters = manager && manager->gameType == GameType::all;
  for (const Ref<Button>* b : {&upgradesPopup.healthBtn, &upgradesPopup.damageBtn}) Show(*b, fighters);
  // Alone, the earning button stands in the middle of its row; with the others, at the right end
  // (as far right as health stands left).
  RectTransform* earning = upgradesPopup.earningBtn ? upgradesPopup.earningBtn->GetComponent<RectTransform>() : nullptr;
  RectTransform* health = upgradesPopup.healthBtn ? upgradesPopup.healthBtn->GetComponent<RectTransform>() : nullptr;
  // Mirrors the health button's place: with health at x = -200, earning goes to 200 in the mixed
  // game and to 0 otherwise. Its height is kept.
  if (earning && health)
    earning->SetAnchoredPosition({fighters ? -health->anchoredPosition().x : 0.0f, earning->anchoredPosition().y});
  // Showing it refreshes its prices and levels (its upgrade handler sets itself up when enabled).
  Show(upgradesPopup.targetPopup, value);
  BtnSound();
}

// ---------------------------------------------------------------------------------------------
// Win and lose screens

int UiHandler::BaseReward() { return SaturatingAdd(coins, Store::Get().GetInt(SharedPref::EarningMultiplier, 0)); }

// These flags are static, so they outlive the objects of a fight. Left set, they would make the
// next fight look already started, won or over.
void UiHandler::ResetBools() {
  GameManager::startGame = false;
  CharacterExtension::canFight = false;
  CharacterExtension::isReacting = false;
  AngleFight::gameOver = false;
  AngleFight::win = false;
  AngleFight::weaponChoosed = false;
}

void UiHandler::ShowWinScreen() {
  // The win's progression is one change of the save: a kill or a failing disk keeps all of it or none.
  Store& store = Store::Get();
  // The batch lasts until this method returns, so each store change below belongs to it. The coins
  // of the win are not among them: they are handed out later, from the popup.
  Store::Batch batch(store);
  GameManager::Instance()->DoDrix();
  ResetBools();
  TimeScaleHandler::targetTimeScale = 1.0f;
  TimeScaleHandler::speed = 99.0f;

  // Read before the level is raised, so the report names the level just won. With 3 stored, 3 is
  // reported and Level becomes 4; as 4 % 4 is 0, the opponent and environment levels rise by 1,
  // the opponent's power by 5 and its health by 20.
  const int won = store.GetInt(SharedPref::Level, 0);
  Analytics::Report("level_win", {{"level_number", won}});
  const int level = StoredValues::Add(SharedPref::Level, 1);
  if (level % 4 == 0) {
    StoredValues::Add(SharedPref::OpponentLevel, 1);
    StoredValues::Add(SharedPref::ENVLevel, 1);
    CharacterExtension::opponenetPower = StoredValues::AddFloat(SharedPref::OpponentPower, 5.0f);
    StoredValues::AddFloat(SharedPref::OpponentHealth, 20.0f);
  }
  // In the mixed game the turn flips after every second win. Starting from 0, it becomes 1 when
  // Level reaches 2 and 0 again when it reaches 4.
  if (GameManager::Instance()->gameType == GameType::all && level % 2 == 0) {
    const int turn = store.GetInt(SharedPref::AngleFightTurn, 0) == 0 ? 1 : 0;
    store.SetInt(SharedPref::AngleFightTurn, turn);
    Log::Info("AngleFightTurn " + std::to_string(turn));
  }
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(SoundsNames::Sound::Win);
  HandleWinPopup(true);
}

// Unlike a win, this raises no level and no opponent values; it reports the stored level as the
// one lost.
void UiHandler::ShowLoseScreen() {
  if (AdsHandler* ads = AdsHandler::Instance()) ads->ShowAdsAtLose();
  ResetBools();
  Analytics::Report("level_lose", {{"level_number", Store::Get().GetInt(SharedPref::Level, 0)}});
  if (AudioController* audio = AudioController::Instance()) audio->PlaySfxSound(SoundsNames::Sound::Lose);
  TimeScaleHandler::targetTimeScale = 1.0f;
  TimeScaleHandler::speed = 99.0f;
  HandleLosePopup(true);
}

void UiHandler::HandleWinPopup(bool value) {
  if (value) {
    // Cleared only here, for the new win. It stays set after the popup closes, so an advert reward
    // that arrives late is still refused.
    payoutStarted_ = false;
    Show(winPopup.targetPanel, true);
    if (winPopup.gemAmount) winPopup.gemAmount->text = std::to_string(BaseReward());
    SetInteractable(winPopup.claimBtn, AdsHandler::IsRewardedAdReady());
    SetInteractable(winPopup.continueBtn, true);
    // The payout of the previous win stopped the multiplier's animation, so it is started again.
    if (winPopup.coinMul) winPopup.coinMul->speed = 1.0f;
    return;
  }
  // The false passed to SetLevel marks a finished fight, where PauseToMenu passes true.
  Show(winPopup.targetPanel, false);
  SetMainMenuForRagDoll(true);
  GameManager::Instance()->SetLevel(false);
  BtnSound();
}

void UiHandler::HandleLosePopup(bool value) {
  if (value && losePopup.hint) {
    // A loss rebuilds the same level, so the menu that follows is this level's: only the fist
    // fight's menu sells the upgrades that help win it (health and damage).
    const GameManager* manager = Scene::Current().FindObjectOfType<GameManager>();
    // With no manager in the scene the fist fight's hint is used.
    const GameType mode = manager ? manager->levelMode : GameType::ragdoll;
    losePopup.hint->text = mode == GameType::angle ? kPoseHint : mode == GameType::ninja ? kNinjaHint : kUpgradeHint;
  }
  Show(losePopup.targetPanel, value);
  if (value) return;
  SetMainMenuForRagDoll(true);
  GameManager::Instance()->SetLevel(false);
  BtnSound();
}

// The payout is counted in flying coins, one per full 10 of the base reward. A base of 57 gives 57
// / 10 = 5 coins on the plain path; with a multiplier of 3 the advert path gives 15.
void UiHandler::GiveCoins(bool reward) {
  if (payoutStarted_) return;
  const int base = BaseReward();
  if (!reward) {
    StartCoroutine(ContinueWithCoins(base / 10));
    return;
  }
  AdsHandler* ads = AdsHandler::Instance();
  if (!ads) return;
  Ref<UiHandler> self(this);
  // What the advert's screen promises: the coins of the multiplier as it stands now (in a window
  // the game, and so the needle, stands still beneath the advert).
  const std::string rewardText =
      "+" +
      std::to_string(SaturatingMul(SaturatingMul(base / 10, CoinMultiplier::coinMultiplier), WinCoinHandler::kValue)) +
      " COINS";
  ads->ShowRewardedAds(
      [self] {
        // A reward that arrives after the plain payout began must not pay a second time.
        if (!self || self->payoutStarted_) return;
        // Base and multiplier are read when the reward arrives, not taken from the press. For a
        // base of 50 and a multiplier of 3, 50 / 10 * 3 = 15 coins fly and the label reads 150.
        const int granted = BaseReward();
        const int mul = CoinMultiplier::coinMultiplier;
        self->StartCoroutine(self->ContinueWithCoins(SaturatingMul(granted / 10, mul)));
        if (self->winPopup.gemAmount) self->winPopup.gemAmount->text = std::to_string(SaturatingMul(granted, mul));
      },
      rewardText);
}

Sequence UiHandler::ContinueWithCoins(int amount) {
  // Raised before the first wait, so neither a second press nor a late advert reward can start
  // another payout while the coins fly.
  payoutStarted_ = true;
  if (winPopup.coinMul) winPopup.coinMul->speed = 0.0f;
  SetInteractable(winPopup.claimBtn, false);
  SetInteractable(winPopup.continueBtn, false);
  // Sends one coin per interval, so five coins take five intervals before the closing delay. An
  // amount of 0 goes straight to that delay. This loop does not change the stored coins itself.
  for (int i = 0; i < amount; ++i) {
    if (GameObject* coin = winPopup.coinMover.get()) {
      // The template stands inactive and so does its copy, which has to be switched on.
      if (GameObject* copy = Instantiate(coin, coin->transform().parent())) copy->SetActive(true);
    }
    co_await WaitForSeconds{kCoinInterval};
  }
  co_await WaitForSeconds{kCloseAfterCoins};
  // Closing comes last because it brings back the menu and sets up the next level.
  HandleWinPopup(false);
}

}  // namespace rb
