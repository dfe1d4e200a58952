// The records of every panel and popup of the game's UI, filled by the UI layout, and the base
// reward of the fight just won. UiHandler is the one concrete UI controller built on it.
//
// Ownership: every object named here belongs to the scene; the records only hold Refs, so a
// panel that is gone reads as empty and its step is skipped.
#pragma once

#include <string>
#include <vector>

#include "platform/Animator.h"
#include "platform/Engine.h"
#include "platform/Ui.h"

namespace rb {

class CharacterExtension;

class UiBaseClass : public Component {
 public:
  // Base coin reward of the fight just won; the fight's controller sets it before the win screen.
  static inline int coins = 0;
  static void ResetClassWide() { coins = 0; }  // as the run starts (tests only)

  // Objects shared by all screens (not the game manager's record of the same name).
  struct General {
    Ref<GameObject> joystick;
    Ref<GameObject> joystickTut;
    Ref<GameObject> policyPopup;
    Ref<GameObject> playerAndAIBlocker;
    Ref<GameObject> characterSelectionCam;
    Ref<GameObject> adNotAvailablePanel;
    Ref<GameObject> poseRender;
    // The ragdoll player fighter whose name label follows the name field; set by the level set-up.
    Ref<CharacterExtension> playerInfo;
    Ref<Button> startKavroFight;
    Ref<Button> privacyOK;
    Ref<Button> adNotAvailableClsBtn;
    Ref<Button> coinBar;
    std::vector<int> upgradePrices;
  };

  struct MainUi {
    Ref<GameObject> targetPanel;
    Ref<Animator> upgradeP;
    Ref<GameObject> upgradetut;
    // The drawer's animator; its object is the drawer.
    Ref<Animator> settingAnim;
    // Alternates on every press of the drawer toggle.
    bool isOpen = true;
    Ref<Button> playBtn;
    Ref<Button> playBtnAngleFight;
    Ref<Button> playBtnNinjaFight;
    Ref<Button> setting;
    Ref<Button> soundBtn;
    Ref<Button> policyBtn;
    Ref<Button> rateUsBtn;
    Ref<Button> hairBtn;
    Ref<Button> skinBtn;
    Ref<Button> healthUpgradeBtn;
    Ref<Button> damageUpgradeBtn;
    Ref<Button> earningUpgradeBtn;
    Ref<Button> upgradesBtn;  // opens the upgrades popup from the ninja and pose fights' menus
    Ref<Button> pause;
    Ref<Button> watchAds;
    Ref<Button> replay;
    Ref<InputField> enterYourName;
    Ref<Text> lvlnumber;
  };

  struct Pause {
    Ref<GameObject> targetPopup;
    Ref<Button> closeBtn;
    Ref<Button> rateUs;
    Ref<Button> privacyPolicy;
    Ref<Button> soundBtn;
    // Leaving the fight from the pause: back to the mode's main menu, or out of the game.
    Ref<Button> menuBtn;
    Ref<Button> quitBtn;
  };

  struct RateUs {
    Ref<GameObject> targetPopup;
    Ref<Button> closeBtn;
    Ref<Button> rateUs;
  };

  struct WatchAds {
    Ref<GameObject> targetPopup;
    Ref<Button> watchAds;
    Ref<Button> closeBtn;
  };

  struct WinScreen {
    Ref<GameObject> targetPanel;
    // Template of one flying coin; stands inactive on the screen.
    Ref<GameObject> coinMover;
    Ref<Text> gemAmount;
    Ref<Button> claimBtn;
    Ref<Button> continueBtn;
    Ref<Animator> coinMul;
  };

  struct LoseScreen {
    Ref<GameObject> targetPanel;
    Ref<Button> continueBtn;
    // What to try next, in words that fit the menu the loss leads back to (HandleLosePopup).
    Ref<Text> hint;
  };

  // The upgrades where the menu has no upgrade panel of its own (the ninja and pose fights', where
  // the earning upgrade counts as everywhere): a popup that its menu's button opens.
  struct UpgradesPopup {
    Ref<GameObject> targetPopup;
    Ref<Button> closeBtn;
    Ref<Button> healthBtn;
    Ref<Button> damageBtn;
    Ref<Button> earningBtn;
  };

  struct NoAdsAvailable {
    Ref<GameObject> targetPopup;
    Ref<Button> okBtn;
  };

  // Asked before the game ends from the main menu.
  struct QuitConfirm {
    Ref<GameObject> targetPopup;
    Ref<Button> yesBtn;
    Ref<Button> noBtn;
  };

  struct TransitionScreen {
    Ref<GameObject> targetPanel;
    // Plays by itself whenever the screen is shown.
    Ref<Animator> myAnim;
    float transitionTime = 1.0f;
    float waitTime = 0.5f;
  };

  struct SkinAndStore {
    Ref<GameObject> targetPopup;
    Ref<Button> closeBtn;
    Ref<Button> skin;
    Ref<Button> hair;
  };

  struct AngleFightWeaponSelector {
    Ref<GameObject> targetPopup;
    Ref<Button> simpleWeapon;
    Ref<Button> coinWeapon;
    Ref<Button> videoWeapon;
    std::vector<std::string> allWeaponSprites;
  };

  General general;
  MainUi mainUiPanel;
  Pause pause;
  RateUs rateUsPanel;
  WatchAds watchAdsPanel;
  WinScreen winPopup;
  LoseScreen losePopup;
  NoAdsAvailable noAdsPopup;
  QuitConfirm quitPopup;
  UpgradesPopup upgradesPopup;
  TransitionScreen transScreen;
  SkinAndStore skinAndStore;
  AngleFightWeaponSelector angleFightWeaponSelector;
  // Sprites of the main-menu sound button: 0 sound off, 1 sound on.
  std::vector<std::string> audioOnOff;
  // Sprites of the pause popup's sound button: 0 off, 1 on.
  std::vector<std::string> audioOnOff1;

 protected:
  // Only a concrete controller is ever placed in a scene.
  UiBaseClass() = default;
};

}  // namespace rb
