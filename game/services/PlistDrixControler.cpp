#include "game/services/PlistDrixControler.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "game/core/SharedPref.h"
#include "game/services/PlistDataBinary.h"
#include "platform/BuildSettings.h"
#include "platform/Device.h"
#include "platform/Http.h"
#include "platform/LogText.h"
#include "platform/Store.h"
#include "platform/UrlResolve.h"

namespace rb {

namespace {

bool Failed(const HttpRequest& r) { return r.networkError || r.httpError || !r.error.empty(); }

// The whole text of a short outside value for a log line; a long one as its first bytes.
std::string Quote(std::string_view text) { return LogText::Excerpt(text, 80); }

// Why a document is too large to be read, or empty when it is not.
std::string TooLarge(const std::string& text) {
  if (text.size() <= PlistDrixControler::maxDocumentBytes) return {};
  return "it is " + std::to_string(text.size()) + " bytes, more than the " +
         std::to_string(PlistDrixControler::maxDocumentBytes) + " a document of the remote configuration may have";
}

// The document's dictionary, or nothing with `error` set. A text that yields no key at all (an
// empty reply, an error page, garbage) is not a document of the remote configuration: it is
// refused whole like a malformed one, never applied as a document that leaves every key out.
std::optional<PlistDataBinary::Dictionary> ParseDocument(const std::string& text, std::string* error) {
  *error = TooLarge(text);
  if (!error->empty()) return std::nullopt;
  auto parsed = PlistDataBinary::ManipulateXMLString(text, error);
  if (parsed && parsed->empty()) {
    *error = text.empty() ? "it is empty" : "it holds no key (\"" + Quote(text) + "\")";
    return std::nullopt;
  }
  return parsed;
}

// The whole text as a decimal integer that fits an int, or nothing.
std::optional<int> ParseDecimal(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::vector<std::string> SplitAtPlus(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t plus = text.find('+', start);
    parts.push_back(text.substr(start, plus == std::string::npos ? std::string::npos : plus - start));
    if (plus == std::string::npos) return parts;
    start = plus + 1;
  }
}

}  // namespace

void PlistDrixControler::Awake() {
  if (instance && instance.get() != this) {
    gameObject().scene().Destroy(&gameObject());
    return;
  }
  instance = this;
  gameObject().dontDestroyOnLoad = true;

  serverUrl1 = BuildSettings::Current().directoryUrl;
  DRIX = "226";
  Device::Get().SetSleepTimeout(Device::kNeverSleep);
  StartCoroutine(GetDrixUrlData(serverUrl1));
}

void PlistDrixControler::SetDefaultValues() {
  const BuildSettings& build = BuildSettings::Current();
  popupAds = 1;
  pauseAds = 1;
  gamelossAds = 1;
  gameWinAds = 1;
  isstoryEnabled = "YES";
  policyPopup = "YES";
  rateCounter = 5;
  iosNativeRate = 10;
  emailPageLink = build.feedbackFormUrl;
  ipLoockUpAddress = build.ipLookupUrl;
  contriesCodes = "IN+PK";
  SetPrefValues();
}

void PlistDrixControler::SetPrefValues() {
  Store& store = Store::Get();
  store.SetInt(SharedPref::CanShowPopupAds, popupAds);
  store.SetInt(SharedPref::CanShowPauseAds, pauseAds);
  store.SetInt(SharedPref::CanShowGameLossAds, gamelossAds);
  store.SetInt(SharedPref::CanShowGameWinAds, gameWinAds);
  store.SetInt(SharedPref::iosNativeRate, iosNativeRate);
  store.SetInt(SharedPref::RateCounter, rateCounter);
  blockedCountries = SplitAtPlus(contriesCodes);
  StartCoroutine(GetCountryCode());
}

bool PlistDrixControler::SetInfoData(const Dictionary& map) {
  const BuildSettings& build = BuildSettings::Current();
  auto text = [&](const char* key, std::string absent) {
    auto it = map.find(key);
    return it == map.end() ? absent : it->second;
  };
  // Every integer is checked before any field changes, so a bad document leaves nothing half
  // applied.
  bool valid = true;
  auto integer = [&](const char* key, int absent) {
    auto it = map.find(key);
    if (it == map.end()) return absent;
    if (auto v = ParseDecimal(it->second)) return *v;
    Log::Error(std::string("The settings document was not applied: \"") + key + "\" holds \"" + Quote(it->second) +
               "\", which is not a decimal integer.");
    valid = false;
    return absent;
  };
  int popup = integer("Show_Popup_Ads", 1);
  int pause = integer("Show_Pause_Ads", 1);
  int loss = integer("Show_GameOver_Ads", 1);
  int win = integer("Show_GameWin_Ads", 1);
  int rate = integer("rateCounter", 9);
  int nativeRate = integer("iosNativeRate", 2);
  if (!valid) return false;

  popupAds = popup;
  pauseAds = pause;
  gamelossAds = loss;
  gameWinAds = win;
  isstoryEnabled = text("IsStoryEnabled", "YES");
  policyPopup = text("Policypop", "YES");
  rateCounter = rate;
  iosNativeRate = nativeRate;
  emailPageLink = text("EmailPageLink", build.feedbackFormUrl);
  ipLoockUpAddress = text("IpLookupAddress", build.ipLookupUrl);
  contriesCodes = text("BlockedCountries", "IN+PK");
  SetPrefValues();
  return true;
}

Sequence PlistDrixControler::GetDrixUrlData(std::string url) {
  auto request = Http::Get().Get(url, documentTimeoutSeconds);
  co_await WaitFor(request);
  if (Failed(*request)) {
    Log::Error(request->error);
    request.reset();
    Log::Info("failed to Getting drix url");
    SetDefaultValues();
    co_return;
  }
  std::string error;
  std::optional<PlistDataBinary::Dictionary> parsed = ParseDocument(request->text, &error);
  request.reset();
  if (!parsed) {
    Log::Error("The directory document " + url + " was not applied: " + error + ".");
    co_return;
  }
  drixDictionary = *std::move(parsed);
  StartCoroutine(GetInfoPlistData());
}

Sequence PlistDrixControler::GetInfoPlistData() {
  auto entry = drixDictionary.find(DRIX);
  if (entry == drixDictionary.end()) {
    Log::Info("The directory document has no entry " + DRIX + "; the remote settings are not applied.");
    co_return;
  }
  // Entries may be relative to the directory, so one folder of documents works wherever it is.
  std::string address = url::Resolve(serverUrl1, entry->second);
  // A directory from the network must not make the game read local files: only the shipped
  // directory (a file itself) may name one, and everything else goes through the client that
  // speaks http and https alone.
  const bool shippedDirectory = url::Scheme(serverUrl1) == "file";
  if (url::Scheme(address) == "file" && !shippedDirectory) {
    Log::Error("The directory entry " + DRIX + " names a local file (" + Quote(address) + "); it is not read.");
    Log::Info("--->> download Fail. <<---");
    SetDefaultValues();
    co_return;
  }

  Http& client = shippedDirectory ? Http::Get() : Http::Remote();
  auto request = client.Get(address, documentTimeoutSeconds);
  co_await WaitFor(request);
  if (Failed(*request)) {
    Log::Error("The settings document " + Quote(address) + " could not be read: " + request->error);
    Log::Info("--->> download Fail. <<---");
    request.reset();
    SetDefaultValues();
    co_return;
  }
  Log::Error("Final PLIST IS: \t" + LogText::Excerpt(request->text));
  std::string error;
  std::optional<PlistDataBinary::Dictionary> parsed = ParseDocument(request->text, &error);
  request.reset();
  if (!parsed) {
    Log::Error("The settings document " + Quote(address) + " was not applied: " + error + ".");
    co_return;
  }
  infoDictionary = *std::move(parsed);
  SetInfoData(infoDictionary);
}

bool PlistDrixControler::IsCountryCode(std::string_view code) {
  return code.size() == 2 && code[0] >= 'A' && code[0] <= 'Z' && code[1] >= 'A' && code[1] <= 'Z';
}

Sequence PlistDrixControler::GetCountryCode() {
  std::string stored = Store::Get().GetString(SharedPref::MyCountryCodeis, "");
  // A stored code that is not one (an older build kept whatever the service sent) is looked up
  // again and replaced.
  if (IsCountryCode(stored)) {
    ipDat.countryCode = stored;
    ipDat.status = "success";
    co_return;
  }
  if (!stored.empty())
    Log::Error("The stored country code \"" + Quote(stored) + "\" is not one; it is looked up again.");

  // The address may come from a downloaded document: only http and https are fetched, within
  // the time a remote document has.
  auto request = Http::Remote().Get(ipLoockUpAddress, documentTimeoutSeconds);
  co_await WaitFor(request);
  std::string error = request->error;
  if (!Failed(*request) && request->text.size() > maxLookupReplyBytes) {
    error = "the reply is " + std::to_string(request->text.size()) + " bytes, more than the " +
            std::to_string(maxLookupReplyBytes) + " a lookup reply may have";
  } else if (!Failed(*request) && !request->text.empty()) {
    std::string parseError;
    auto reply = IPData::FromJson(request->text, &parseError);
    // A failed lookup reported inside a successful reply is a failed lookup: it names no
    // country, so nothing is kept and the next start asks again. So is a code that is not two
    // capital letters: it is never kept.
    if (reply && reply->status == "success" && IsCountryCode(reply->countryCode)) {
      ipDat = *std::move(reply);
      Store::Get().SetString(SharedPref::MyCountryCodeis, ipDat.countryCode);
      co_return;
    }
    error = !reply ? "the reply is not usable JSON (" + Quote(parseError) + ")"
            : reply->status != "success"
                ? "the lookup reported \"" + Quote(reply->status) + "\" without a country code"
                : "the country code \"" + Quote(reply->countryCode) + "\" is not two capital letters";
  } else if (error.empty()) {
    error = "the reply is empty";
  }
  ipDat.countryCode = "PK";
  ipDat.status = "success";
  Log::Error("It was encountered with an error: " + error);
}

}  // namespace rb
