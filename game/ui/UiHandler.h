// The game's whole user interface: wires every button of the panels recorded in UiBaseClass,
// runs the UI start-up (transition, privacy notice), shows each fight mode's main menu and the
// popups, the sound toggle, the name field, the level label, and the win and lose screens with
// their coin payout.
//
// Ownership: lives on the canvas for the whole run; panels, buttons and coins are scene objects
// it reaches through Refs. The sound-button state is class-wide so the audio controller can set
// it before (or without) a UI.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "game/core/GameType.h"
#include "game/core/Singleton.h"
#include "game/ui/UiBaseClass.h"
#include "platform/Sequence.h"

namespace rb {

class CharacterBuyConfig;
class CharController;
class ScreenGoFollow;
class ScreenNotice;

// Found through Singleton::Instance(): the first active UiHandler of the scene (a hidden one is
// made when there is none).
class UiHandler : public Singleton<UiHandler, UiBaseClass> {
 public:
  // Character-shop entries, in shop order.
  std::vector<Ref<CharacterBuyConfig>> characterBuyConfigs;
  // Template and pool of the pose fight's joint circles; the template is the first child of
  // the circles' container.
  Ref<ScreenGoFollow> outLineCircleObj;
  PooledList<Ref<ScreenGoFollow>> sPOutlines;

  void Start() override;
  void Update() override;

  void PlayBtnPressed(GameType gameType);
  void SetMainMenuForRagDoll(bool enable);
  void SetMainMenuForAngleFight(bool enable);
  void SetMainMenuForNinjaFight(bool enable);
  // The main menu of a fight mode shown (enable) or swapped for the fight's controls; the three
  // above are this for their mode.
  void SetMainMenu(GameType mode, bool enable);

  // The pose fight's weapon selector, opened for that fighter; each opening binds the three
  // buttons to it alone.
  void SetWeaponButtons(CharController* charController);
  static constexpr int kCoinWeaponPrice = 10;
  // A free control circle from the pool (a new copy of the template when none is free).
  ScreenGoFollow* GetOutlineCircle();
  // Removes every circle copy, keeping the template.
  void DestroyAllCircles();

  void SettingPressed();
  // The button click.
  void BtnSound();
  // Refreshes every character-shop entry from the store, first to last.
  void CheckSkinButtons();
  void ToogleSound();
  // Shows the sound-on (true) or muted images on both sound buttons; called by the audio
  // controller at start, with or without a UI in the scene.
  static void SetAudioBtn(bool msic);
  static inline bool audioButtonOn = true;
  static void ResetClassWide() { audioButtonOn = true; }  // as the run starts (tests only)
  // Opens the privacy page; with no way to open it, says so on screen with the address.
  void OpenPolicyLink();
  static constexpr const char* kNoBrowser = "NO BROWSER TO OPEN THE PRIVACY PAGE:";
  static constexpr const char* kNoStoreBrowser = "NO BROWSER TO OPEN THE STORE PAGE:";

  void HandleRateUsPopup(bool value);
  void HandleSkinAndStorePopup(bool value, bool isSkin);
  void HandlePausePopup(bool value);
  // The platform's pause key (Esc, a gamepad's Start): works the pause popup's own buttons, so
  // it resumes when the popup is open and pauses when the pause button is on screen.
  void PauseKeyPressed();
  // The game lost the focus: the pause popup opens unless it is open (the player resumes by hand).
  void FocusLost();
  // The back action (Esc, a gamepad's Back) that no popup's cancel button took: on the main menu
  // with nothing over it, it asks whether to quit.
  void BackKeyPressed();
  void HandleQuitPopup(bool value);
  // The main menu is what the player sees: no fight, no popup or screen over it.
  bool MainMenuInFront() const;
  void HandleWatchAdsPopup(bool value);
  void HandleUpgradesPopup(bool value);
  // The lose screen's advice by the mode of the level that was lost.
  static constexpr const char* kUpgradeHint = "UPGRADE AND TRY AGAIN";
  static constexpr const char* kPoseHint = "TRY ANOTHER POSE";
  static constexpr const char* kNinjaHint = "TRY AGAIN: CUT HIM FIRST";
  // The pause popup's way out: the fight is dropped and the level built again behind the main
  // menu (no coins, no loss), or the game ends.
  void PauseToMenu();
  void QuitGame();

  // A short message over the screen (ScreenNotice); nothing when the layout has no notice.
  void ShowNotice(const std::string& text);
  Ref<ScreenNotice> notice;
  // Shown, with its parent, while progress cannot be saved (a full disk), saying why.
  Ref<Text> unsavedNotice;

  void ShowWinScreen();
  void ShowLoseScreen();
  void HandleWinPopup(bool value);
  void HandleLosePopup(bool value);
  void GiveCoins(bool reward);
  Sequence ContinueWithCoins(int amount);
  static void ResetBools();

  Sequence StartLevelTransition();

  // Seconds between two flying coins, and from the last coin to the screen's closing.
  static constexpr float kCoinInterval = 0.08f;
  static constexpr float kCloseAfterCoins = 1.0f;

 private:
  Sequence StartUi();
  void ShowUnsaved();
  void WireListeners();
  void OnNameChanged(const std::string& text);
  void ApplyAudioImages(bool msic);
  static int BaseReward();
  // Closes the weapon selector and gives the fighter weapon `id` (if it has one).
  void ArmWeapon(CharController* fighter, int id);

  // The fighter whose advert weapon was asked for: the advert's reward arms it. The reward's
  // action holds nothing of its own, so storing and copying it takes no heap block.
  Ref<CharController> rewardFighter_;

  // Set once a payout of this win screen has begun, so a reward granted late cannot pay twice.
  bool payoutStarted_ = false;
  std::string unsavedShown_;
  std::optional<int> levelShown_;  // the stored level the label shows  // the reason the notice shows, so the label is
                                   // rebuilt only when it changes
};

}  // namespace rb
