// The remote configuration: at start it downloads the directory document, then this game's
// settings document, writes the advert switches and rate-flow counters into the store (or
// fixed fallbacks when a download fails), and last looks the player's country up once.
//
// The whole pass is a chain of timed sequences on the main loop; it runs once per start.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/services/IPData.h"
#include "platform/Engine.h"
#include "platform/Sequence.h"

namespace rb {

class PlistDrixControler : public Component {
 public:
  using Dictionary = std::map<std::string, std::string>;

  static inline Ref<PlistDrixControler> instance;
  // Country gate for adverts; nothing sets or reads it yet.
  static inline bool blockAds = false;
  // How long each remote document may take to arrive, in wall-clock seconds.
  static inline float documentTimeoutSeconds = 5.0f;
  // The largest directory or settings document the pass reads. A settings document is a few
  // hundred bytes; anything near this is not one, and is not applied.
  static inline std::size_t maxDocumentBytes = 256 * 1024;
  // The largest country-lookup reply read: the service answers with a few dozen bytes.
  static inline std::size_t maxLookupReplyBytes = 4096;
  // The class-wide values above as the run starts them (tests; the game never resets them).
  static void ResetClassWide() {
    blockAds = false;
    documentTimeoutSeconds = 5.0f;
    maxDocumentBytes = 256 * 1024;
    maxLookupReplyBytes = 4096;
  }
  // True for a country code as the lookup gives one: two capital letters A to Z.
  static bool IsCountryCode(std::string_view code);

  std::string DRIX;
  std::string serverUrl1;
  IPData ipDat;
  Dictionary drixDictionary;
  Dictionary infoDictionary;
  std::vector<std::string> blockedCountries;
  std::string isstoryEnabled;
  std::string policyPopup;
  std::string emailPageLink;
  std::string ipLoockUpAddress;
  std::string contriesCodes;
  int rateCounter = 0;
  int iosNativeRate = 0;
  int popupAds = 0;
  int pauseAds = 0;
  int gamelossAds = 0;
  int gameWinAds = 0;

  void Awake() override;

  void SetDefaultValues();
  void SetPrefValues();
  // Fills the fields from a parsed settings document and stores them. Returns false, with
  // nothing written, when an integer key's text is not a decimal integer.
  bool SetInfoData(const Dictionary& map);

  Sequence GetDrixUrlData(std::string url);
  Sequence GetInfoPlistData();
  Sequence GetCountryCode();
};

}  // namespace rb
