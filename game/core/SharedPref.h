// The names of every key in the persistent store. Each constant's text is exactly its name, so
// a stored file reads the same as the code. Three names are prefixes of key families: a fighter
// index in decimal (`CharacterUnlock`, `CharacterUnlockAdCount`) or a fixed word (`RateTraching`)
// follows directly, with no separator.
#pragma once

#include <string>
#include <string_view>

namespace rb {

struct SharedPref {
#define RB_PREF(name) static constexpr std::string_view name = #name
  RB_PREF(PlayerName);
  RB_PREF(Coins);
  RB_PREF(winCount);
  RB_PREF(SoundLevel);
  RB_PREF(MusicLevel);
  RB_PREF(RateTraching);
  RB_PREF(PolicyPopupApear);
  RB_PREF(RateUS);
  RB_PREF(CanShowPopupAds);
  RB_PREF(PopupAdsSkipCount);
  RB_PREF(CanShowPauseAds);
  RB_PREF(CanShowGameLossAds);
  RB_PREF(CanShowGameWinAds);
  RB_PREF(DateForNextReward);
  RB_PREF(DateForClaimReward);
  RB_PREF(SameDayUnlockCount);
  RB_PREF(CanUnlockForFree);
  RB_PREF(MyCountryCodeis);
  RB_PREF(iosNativeRate);
  RB_PREF(RateCounter);
  RB_PREF(CharacterUnlock);
  RB_PREF(ENVLevel);
  RB_PREF(OpponentLevel);
  RB_PREF(CurrentCharacterIndex);
  RB_PREF(Level);
  RB_PREF(HealthLevel);
  RB_PREF(DamageLevel);
  RB_PREF(EarningLevel);
  RB_PREF(OpponentPower);
  RB_PREF(PlayerPower);
  RB_PREF(EarningMultiplier);
  RB_PREF(PlayerHealth);
  RB_PREF(OpponentHealth);
  RB_PREF(CharacterUnlockAdCount);
  RB_PREF(AngleFightTurn);
  // Declared with the rest; nothing reads or writes them.
  RB_PREF(packageURL);
  RB_PREF(CanShowBannerAds);
  // The fight mode the player chose in the settings drawer (a GameType); absent: the authored one.
  RB_PREF(GameTypeChoice);
#undef RB_PREF

  // The one key spelled by hand: the upgrade tutorial was shown when it holds "True".
  static constexpr std::string_view UpgradeTutorial = "UT";

  // A key of a family: the prefix followed directly by the suffix ("CharacterUnlock" + "3").
  static std::string Family(std::string_view prefix, std::string_view suffix) {
    std::string key(prefix);
    key += suffix;
    return key;
  }
  static std::string Family(std::string_view prefix, int index) {
    return Family(prefix, std::to_string(index));
  }
};

}  // namespace rb
