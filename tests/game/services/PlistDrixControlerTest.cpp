#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "content/AssetPaths.h"
#include "engine/services/CurlHttp.h"
#include "engine/services/Settings.h"
#include "game/core/SharedPref.h"
#include "game/services/PlistDrixControler.h"
#include "platform/BuildSettings.h"
#include "platform/Device.h"
#include "platform/LogText.h"
#include "platform/Store.h"
#include "platform/UrlResolve.h"
#include "support/ClassWide.h"
#include "support/LocalHttpServer.h"
#include "support/MemoryStore.h"
#include "support/SceneFixture.h"
#include "support/TestDevice.h"

namespace rb {
namespace {

using namespace std::chrono_literals;

using test::MemoryStore;

// The tests fill this by position, so the order of the members has to match ReadStored, kFallback
// and the arguments of each ExpectStored call.
struct Stored {
  int popup, pause, loss, win, rate, nativeRate;
};

class PlistDrixControlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // BuildSettings::Current() is shared by the whole process and several tests overwrite it;
    // TearDown puts this copy back.
    savedBuild = BuildSettings::Current();
    Http::Install(&http);
    Http::InstallRemote(&remoteHttp);
    Store::Install(&store);
    Device::Install(&device);
    // Nothing else in these tests polls the clients, so requests depend on the fixture being
    // stepped. The captured pointer stays valid because the fixture is a member of the same
    // object.
    fixture.beforeFrame.push_back([this] {
      http.Poll();
      remoteHttp.Poll();
    });
    BuildSettings& b = BuildSettings::Current();
    b.directoryUrl = server.Url("/directory.plist");
    b.ipLookupUrl = server.Url("/json/?fields=status,message,countryCode");
    // A recognisable address: when emailPageLink equals it, the controller took the built-in link
    // and not one from a document.
    b.feedbackFormUrl = "file:///feedback.html";
    // The server answers the lookup address /json/ from this file, so DE is the country a test
    // gets unless it replaces or deletes the file.
    Write("json/index.html", R"({"status":"success","countryCode":"DE"})");
  }
  // Runs before the members are destroyed, so none of the installed pointers outlives the object
  // it points to.
  void TearDown() override {
    BuildSettings::Current() = savedBuild;
    test::ResetClassWide();
    Http::Install(nullptr);
    Http::InstallRemote(nullptr);
    Store::Install(nullptr);
    Device::Install(nullptr);
  }

  // Creates missing parent folders and replaces an existing file, which lets the table-driven
  // tests write the same name again for each row.
  void Write(const std::string& name, const std::string& text) {
    auto p = root.path() / name;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void Plist(const std::string& name, const std::string& json) { test::WritePlist(root.path() / name, json); }

  // Creates the controller and runs frames until no request has been in flight for a few
  // frames in a row: the pass has ended, whichever way.
  PlistDrixControler* RunPass() {
    auto* controller = fixture.Create("PlistDrixControler")->AddComponent<PlistDrixControler>();
    // Bounds the wait, so a pass that hangs is reported by the check after the loop and does not
    // block the run.
    auto deadline = std::chrono::steady_clock::now() + 15s;
    // One idle frame may just be the gap between two requests, for example after the directory has
    // arrived and before the settings are asked for. The count therefore restarts whenever
    // something is pending: frames with 1, 0, 0, 1, 0, 0, 0 requests end the loop after the
    // seventh, not the third.
    int idleFrames = 0;
    while (idleFrames < 3 && std::chrono::steady_clock::now() < deadline) {
      fixture.Step();
      idleFrames = http.pending() + remoteHttp.pending() == 0 ? idleFrames + 1 : 0;
      // Keeps the loop from racing through frames while a transfer is waiting for the server.
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(http.pending() + remoteHttp.pending(), 0u) << "the pass did not end";
    return controller;
  }

  // The default of -1 marks a key that was not stored. No expected set contains it, so a missing
  // write fails the comparison where a default of 0 could pass for a switch that is off.
  Stored ReadStored() const {
    return {store.GetInt(SharedPref::CanShowPopupAds, -1),    store.GetInt(SharedPref::CanShowPauseAds, -1),
            store.GetInt(SharedPref::CanShowGameLossAds, -1), store.GetInt(SharedPref::CanShowGameWinAds, -1),
            store.GetInt(SharedPref::RateCounter, -1),        store.GetInt(SharedPref::iosNativeRate, -1)};
  }
  void ExpectStored(Stored e) const {
    Stored s = ReadStored();
    EXPECT_EQ(s.popup, e.popup);
    EXPECT_EQ(s.pause, e.pause);
    EXPECT_EQ(s.loss, e.loss);
    EXPECT_EQ(s.win, e.win);
    EXPECT_EQ(s.rate, e.rate);
    EXPECT_EQ(s.nativeRate, e.nativeRate);
  }

  BuildSettings savedBuild;
  test::TempDir root;
  // Declared after root because members are constructed in order and the server needs the
  // directory's path.
  test::LocalHttpServer server{root.path()};
  CurlHttp http;
  CurlHttp remoteHttp{CurlHttp::Schemes::WebOnly};
  MemoryStore store;
  test::TestDevice device;
  test::LogCapture log;
  // Declared last and so destroyed first: the scene goes while the clients, the store and the
  // device still exist as objects.
  test::SceneFixture fixture;
};

// What a failed download stores. The rates 5 and 10 differ from the 9 and 2 used when a document
// arrives without those keys, so a test can tell the two paths apart.
constexpr Stored kFallback{1, 1, 1, 1, 5, 10};

TEST_F(PlistDrixControlerTest, AppliesTheSettingsDocumentNamedByARelativeDirectoryEntry) {
  // The relative entry resolves against the directory's own address, so /directory.plist leads to
  // /apps/226.plist on the same server. The entry for 101 has no file behind it and must not be
  // picked.
  Plist("directory.plist", R"({"101": "other/101.plist", "226": "apps/226.plist"})");
  Plist("apps/226.plist",
        R"({"Show_Popup_Ads": 0, "Show_Pause_Ads": 1, "Show_GameOver_Ads": 0, "Show_GameWin_Ads": 1,
            "IsStoryEnabled": "NO", "Policypop": "NO", "rateCounter": 3, "iosNativeRate": 7,
            "EmailPageLink": "http://127.0.0.1/form", "BlockedCountries": "IN+PK+BD"})");
  auto* c = RunPass();

  // Alternating 0 and 1 exposes two neighbouring switches stored under each other's key, and 3 and
  // 7 match neither the fallbacks nor the absent values.
  ExpectStored({0, 1, 0, 1, 3, 7});
  EXPECT_EQ(c->isstoryEnabled, "NO");
  EXPECT_EQ(c->policyPopup, "NO");
  EXPECT_EQ(c->emailPageLink, "http://127.0.0.1/form");
  // The document holds one string, which is split at the plus signs.
  EXPECT_EQ(c->blockedCountries, (std::vector<std::string>{"IN", "PK", "BD"}));
  EXPECT_EQ(c->DRIX, "226");
  // The settings text is logged as an error line even when the pass succeeds, so the mere presence
  // of error lines does not mean failure.
  EXPECT_TRUE(log.HasError("Final PLIST IS: \t<?xml"));
  EXPECT_EQ(store.GetString(SharedPref::MyCountryCodeis, ""), "DE");
  EXPECT_EQ(c->ipDat.countryCode, "DE");
  EXPECT_EQ(c->ipDat.status, "success");
  EXPECT_TRUE(device.sleepNever);
}

TEST_F(PlistDrixControlerTest, KeysMissingFromTheDocumentTakeTheirAbsentValues) {
  Plist("directory.plist", R"({"226": "226.plist"})");
  // The empty text is not the last value: a last one would take the value before it.
  Plist("226.plist", R"({"BlockedCountries": "", "Show_Pause_Ads": 0})");
  auto* c = RunPass();
  // The pause switch is 0 because the document says so; the other switches default to 1 and the
  // rates to 9 and 2.
  ExpectStored({1, 0, 1, 1, 9, 2});
  EXPECT_EQ(c->isstoryEnabled, "YES");
  EXPECT_EQ(c->policyPopup, "YES");
  EXPECT_EQ(c->emailPageLink, "file:///feedback.html");
  EXPECT_EQ(c->ipLoockUpAddress, BuildSettings::Current().ipLookupUrl);
  // Splitting an empty text gives one empty entry and not an empty list, so code that walks
  // blockedCountries meets a "" here.
  EXPECT_EQ(c->blockedCountries, std::vector<std::string>{""});
}

TEST_F(PlistDrixControlerTest, AnEmptyLastValueTakesTheValueBeforeIt) {
  Plist("directory.plist", R"({"226": "226.plist"})");
  Plist("226.plist", R"({"Policypop": "NO", "IsStoryEnabled": ""})");
  auto* c = RunPass();
  // The NO comes from Policypop, the value in front. Had the key been absent, the result would
  // have been YES.
  EXPECT_EQ(c->isstoryEnabled, "NO");
  ExpectStored({1, 1, 1, 1, 9, 2});
}

// A download that fails, whichever of the two documents and however, stores the fallbacks
// and still looks the country up.
TEST_F(PlistDrixControlerTest, FailedDownloadsStoreTheFallbackValues) {
  struct Case {
    const char* name;
    std::string directoryUrl;  // empty: the server's directory.plist
    const char* entry;
    const char* logged;
  };
  const Case cases[] = {
      {"directory 404", server.Url("/status/404"), "", "failed to Getting drix url"},
      {"directory refused", "http://127.0.0.1:" + std::to_string(test::ClosedLoopbackPort()) + "/d.plist", "",
       "failed to Getting drix url"},
      {"directory file missing", "file:///nonexistent/ragbrawl/directory.plist", "", "failed to Getting drix url"},
      {"settings 404", "", "missing.plist", "--->> download Fail. <<---"},
      {"settings server error", "", "/status/500", "--->> download Fail. <<---"},
      {"network directory names a local file", "", "file:///etc/hostname", "--->> download Fail. <<---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without clearing, values and log lines of the previous row could satisfy the checks of this
    // one.
    store.values.clear();
    log.infos.clear();
    if (!c.directoryUrl.empty())
      BuildSettings::Current().directoryUrl = c.directoryUrl;
    else
      BuildSettings::Current().directoryUrl = server.Url("/directory.plist");
    // Rows with a directoryUrl of their own do not fetch this file. For the others, c.entry is the
    // address to follow, relative or absolute.
    Plist("directory.plist", std::string(R"({"226": ")") + c.entry + "\"}");
    auto* controller = RunPass();
    EXPECT_TRUE(log.HasInfo(c.logged));
    ExpectStored(kFallback);
    EXPECT_EQ(controller->emailPageLink, "file:///feedback.html");
    EXPECT_EQ(controller->blockedCountries, (std::vector<std::string>{"IN", "PK"}));
    EXPECT_EQ(store.GetString(SharedPref::MyCountryCodeis, ""), "DE");
    // The controller has to go before the next row creates its own, because a later instance
    // removes itself and starts no request while an earlier one exists.
    fixture.scene().Destroy(&controller->gameObject());
    fixture.Step();
  }
}

TEST_F(PlistDrixControlerTest, ASlowDirectoryTimesOutIntoTheFallbacks) {
  // Static, so it is set before RunPass creates the controller. The limit is shorter than the
  // delay requested in the directory's address.
  PlistDrixControler::documentTimeoutSeconds = 0.4f;
  Plist("directory.plist", R"({"226": "226.plist"})");
  Plist("226.plist", R"({"rateCounter": 3})");
  BuildSettings::Current().directoryUrl = server.Url("/delay/4000/directory.plist");
  // Were the timeout not applied, the directory would arrive and rateCounter 3 be stored.
  RunPass();
  EXPECT_TRUE(log.HasInfo("failed to Getting drix url"));
  ExpectStored(kFallback);
}

// These end the pass with an error line: nothing is stored, no country lookup, and what an
// earlier start stored stays in force.
TEST_F(PlistDrixControlerTest, UnusableDocumentsEndThePassWithoutStoringAnything) {
  struct Case {
    const char* name;
    std::string directory;
    std::string settings;
    const char* errorMentions;  // empty: no error line expected (a missing entry is silent)
  };
  std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  std::string dir226 = header + "\t<key>226</key>\n\t<string>226.plist</string>\n</dict>\n</plist>\n";
  const Case cases[] = {
      {"no entry 226", header + "\t<key>225</key>\n\t<string>226.plist</string>\n</dict>\n</plist>\n", "", ""},
      {"duplicate key in the settings", dir226,
       header + "\t<key>rateCounter</key>\n\t<integer>3</integer>\n\t<key>rateCounter</key>\n\t<integer>4</integer>\n"
                "\t<key>Policypop</key>\n\t<string>NO</string>\n</dict>\n</plist>\n",
       "rateCounter"},
      {"fewer values than keys", dir226,
       header +
           "\t<key>Show_Pause_Ads</key>\n\t<integer>0</integer>\n\t<key>Enabled</key>\n\t<true/>\n</dict>\n</plist>\n",
       "keys"},
      {"non-decimal integer", dir226,
       header + "\t<key>Show_Pause_Ads</key>\n\t<integer>0</integer>\n\t<key>rateCounter</key>\n"
                "\t<string>seven</string>\n\t<key>Policypop</key>\n\t<string>NO</string>\n</dict>\n</plist>\n",
       "rateCounter"},
      {"hexadecimal integer", dir226,
       header + "\t<key>iosNativeRate</key>\n\t<integer>0x10</integer>\n\t<key>a</key>\n\t<string>b</string>\n</"
                "dict>\n</plist>\n",
       "iosNativeRate"},
      // Nothing of the remote configuration: refused, never applied as a document that leaves
      // every key out (that would store the absent values).
      {"empty settings document", dir226, "", "empty"},
      {"garbage settings document", dir226, "<html><body>502 Bad Gateway</body></html>", "no key"},
      {"empty directory", "", "", "empty"},
      {"duplicate key in the directory",
       header + "\t<key>226</key>\n\t<string>226.plist</string>\n\t<key>226</key>\n\t<string>x.plist</string>\n"
                "</dict>\n</plist>\n",
       "", "226"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.values.clear();
    store.SetInt(SharedPref::RateCounter, 6);  // from an earlier start
    log.errors.clear();
    Write("directory.plist", c.directory);
    Write("226.plist", c.settings);
    auto* controller = RunPass();
    EXPECT_EQ(store.values.size(), 1u);
    EXPECT_EQ(store.GetInt(SharedPref::RateCounter, 0), 6);
    EXPECT_FALSE(store.Has(SharedPref::MyCountryCodeis));
    if (*c.errorMentions) {
      bool named = false;
      for (auto& line : log.errors)
        named =
            named || (line.find(c.errorMentions) != std::string::npos && line.find("not applied") != std::string::npos);
      EXPECT_TRUE(named) << "no error line naming " << c.errorMentions;
    }
    fixture.scene().Destroy(&controller->gameObject());
    fixture.Step();
  }
}

TEST_F(PlistDrixControlerTest, CountryLookup) {
  Plist("directory.plist", R"({"226": "226.plist"})");
  Plist("226.plist", R"({"rateCounter": 3})");
  struct Case {
    const char* name;
    const char* stored;        // MyCountryCodeis before the pass
    const char* reply;         // body of the service; nullptr: the service answers 404
    const char* expectCode;    // ipDat.countryCode after
    const char* expectStored;  // MyCountryCodeis after
  };
  // A code of a megabyte: the store must never hold it.
  const std::string hugeCode = R"({"status":"success","countryCode":")" + std::string(1 << 20, 'A') + "\"}";
  const Case cases[] = {
      {"lookup succeeds", "", R"({"status":"success","message":"","countryCode":"BR"})", "BR", "BR"},
      {"code of three letters", "", R"({"status":"success","countryCode":"BRA"})", "PK", ""},
      {"code of one letter", "", R"({"status":"success","countryCode":"B"})", "PK", ""},
      {"code in small letters", "", R"({"status":"success","countryCode":"br"})", "PK", ""},
      {"code of digits", "", R"({"status":"success","countryCode":"42"})", "PK", ""},
      {"code of a megabyte", "", hugeCode.c_str(), "PK", ""},
      {"a stored code that is none is looked up again", "not a code", R"({"status":"success","countryCode":"BR"})",
       "BR", "BR"},
      {"stored code skips the request", "FR", R"({"status":"success","countryCode":"BR"})", "FR", "FR"},
      {"service error", "", nullptr, "PK", ""},
      {"empty reply", "", "", "PK", ""},
      {"reply is not JSON", "", "<html>proxy</html>", "PK", ""},
      {"failure inside a successful reply", "", R"({"status":"fail","message":"private range"})", "PK", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.values.clear();
    log.errors.clear();
    if (*c.stored) store.SetString(SharedPref::MyCountryCodeis, c.stored);
    std::filesystem::remove_all(root.path() / "json");
    if (c.reply) Write("json/index.html", c.reply);
    auto* controller = RunPass();
    EXPECT_EQ(controller->ipDat.countryCode, c.expectCode);
    EXPECT_EQ(controller->ipDat.status, "success");
    EXPECT_EQ(store.GetString(SharedPref::MyCountryCodeis, ""), c.expectStored);
    EXPECT_EQ(store.Has(SharedPref::MyCountryCodeis), *c.expectStored != 0);
    EXPECT_EQ(log.HasError("It was encountered with an error: "), std::string(c.expectCode) == "PK" && !*c.stored);
    if (std::string(c.name) == "code of a megabyte") {
      EXPECT_TRUE(log.HasError("more than the 4096"));
    }
    EXPECT_EQ(store.GetInt(SharedPref::RateCounter, 0), 3);
    fixture.scene().Destroy(&controller->gameObject());
    fixture.Step();
  }
}

// A lookup service that never answers in time takes the failure path within the documents'
// timeout instead of holding the request for the whole run.
TEST_F(PlistDrixControlerTest, ASlowCountryLookupTimesOutIntoTheFallback) {
  PlistDrixControler::documentTimeoutSeconds = 0.4f;
  Plist("directory.plist", R"({"226": "226.plist"})");
  Plist("226.plist", R"({"rateCounter": 3})");
  BuildSettings::Current().ipLookupUrl = server.Url("/delay/4000/json/?fields=status,message,countryCode");
  // Were the timeout not applied, the reply would arrive after 4 s and "DE" be stored.
  auto* controller = RunPass();
  EXPECT_EQ(controller->ipDat.countryCode, "PK");
  EXPECT_FALSE(store.Has(SharedPref::MyCountryCodeis));
  EXPECT_TRUE(log.HasError("It was encountered with an error: "));
}

TEST_F(PlistDrixControlerTest, ALaterInstanceRemovesItselfAndStartsNothing) {
  Plist("directory.plist", R"({"226": "226.plist"})");
  Plist("226.plist", R"({"rateCounter": 3})");
  auto* first = RunPass();
  // Emptied so that anything the second controller stored would be seen at the end.
  store.values.clear();
  GameObject* second = fixture.Create("Another controller");
  // The reference turns false once the object is destroyed; the raw pointer could not be tested
  // after that.
  Ref<GameObject> secondRef(second);
  second->AddComponent<PlistDrixControler>();
  // Checked before any frame runs, so a request started while the component was being added would
  // still be pending.
  EXPECT_EQ(http.pending(), 0u);
  fixture.Step(2);
  EXPECT_FALSE(secondRef);
  EXPECT_EQ(PlistDrixControler::instance.get(), first);
  EXPECT_TRUE(first->gameObject().dontDestroyOnLoad);
  EXPECT_TRUE(store.values.empty());
}

// The settings shipped in assets/ run the whole pass from local files: the documents apply,
// and with no lookup service configured the country lookup takes its failure path.
TEST_F(PlistDrixControlerTest, ShippedSettingsRunThePassOffline) {
  Settings shipped = Settings::Load(AssetPaths::Find() / "settings.json");
  // Replaces the server addresses from SetUp with the shipped ones.
  BuildSettings::Current() = shipped.build;
  auto* c = RunPass();
  // The values of assets/config/settings.plist: neither the fallbacks nor the absent values.
  ExpectStored({1, 1, 1, 1, 4, 10});
  EXPECT_TRUE(log.HasError("Final PLIST IS: \t"));
  // Of the six stored numbers just the rate counter, 4 against 5, differs from the fallbacks, so
  // the log is checked as well to rule out a failed download.
  EXPECT_FALSE(log.HasInfo("failed to Getting drix url"));
  EXPECT_FALSE(log.HasInfo("download Fail"));
  EXPECT_TRUE(log.HasError("It was encountered with an error: "));
  EXPECT_EQ(c->ipDat.countryCode, "PK");
  EXPECT_FALSE(store.Has(SharedPref::MyCountryCodeis));
}

// A settings document as raw text: a flat dictionary of <string> values, nothing escaped.
std::string RawSettings(const std::vector<std::pair<std::string, std::string>>& entries) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (auto& [key, value] : entries) doc += "\t<key>" + key + "</key>\n\t<string>" + value + "</string>\n";
  return doc + "</dict>\n</plist>\n";
}

// What a hostile peer could put into the remote documents. The directory and the settings come
// from the loopback server, so every address the settings name came from the network: none may
// make the game read a local file, block it, forge log lines or flood the log.
TEST_F(PlistDrixControlerTest, HostileRemoteDocuments) {
  // A local file that reads like a lookup reply: were it fetched, "ZZ" would be stored.
  Write("local/reply.json", R"({"status":"success","countryCode":"ZZ"})");
  const std::string localReply = url::FromPath(root.path() / "local" / "reply.json");
  // Nothing listens on this port, so a request to it is refused quickly and does not wait for a
  // timeout.
  const std::string closedPort = std::to_string(test::ClosedLoopbackPort());
  std::string manyKeys;
  for (int i = 0; i < 32000; ++i) manyKeys += "\t<key>k" + std::to_string(i) + "</key>\n\t<string>v</string>\n";
  // The counter comes first, so if the document were applied up to some limit, the store would
  // show 3 and not the seeded 6.
  const std::string bigDocument =
      "<plist><dict>\n\t<key>rateCounter</key>\n\t<integer>3</integer>\n" + manyKeys + "</dict></plist>";

  struct Case {
    const char* name;
    std::string settings;    // the settings document's text
    bool applied;            // its values reach the store (rateCounter 3), else the earlier 6 stays
    std::string forbidden;   // a text no log line may hold
    std::string shown = {};  // a text some error line must hold
  };
  // Each address travels with rateCounter 3, which shows that the document was applied even though
  // its lookup leads nowhere.
  auto lookupAt = [](std::string address) {
    return RawSettings({{"rateCounter", "3"}, {"IpLookupAddress", std::move(address)}});
  };
  const Case cases[] = {
      {"lookup address is a local file", lookupAt(localReply), true, "ZZ"},
      {"lookup address is standard input", lookupAt("file:///dev/stdin"), true, ""},
      {"lookup address is a bare path", lookupAt(localReply.substr(7)), true, "ZZ"},
      {"lookup redirected to a local file", lookupAt(server.Url("/redirect?to=" + localReply)), true, "ZZ"},
      {"lookup address of another scheme (ftp)", lookupAt("ftp://127.0.0.1:" + closedPort + "/json"), true, ""},
      {"lookup address of another scheme (dict)", lookupAt("dict://127.0.0.1:" + closedPort + "/d"), true, ""},
      {"lookup address of another scheme (gopher)", lookupAt("gopher://127.0.0.1:" + closedPort + "/"), true, ""},
      {"forged log lines and escape codes",
       RawSettings({{"rateCounter", "3"},
                    {"IpLookupAddress", "http://127.0.0.1:" + closedPort + "/json/"},
                    {"Policypop", "NO\nerror: forged line\r\x1b[2J\x1b]0;title\x07"},
                    {"IsStoryEnabled", std::string("cut\0after the NUL", 17) + "\xc2\x9b"
                                                                               "31m"}}),
       true, "",
       "NO\\nerror: forged line\\r\\x1b[2J\\x1b]0;title\\x07</string>\\n\t<key>IsStoryEnabled</key>\\n\t"
       "<string>cut\\0after the NUL\\u009b31m"},
      {"a document of 32,000 keys", bigDocument, false, "k1000"},
      {"a document of 15 MB", bigDocument + std::string(15'000'000 - bigDocument.size(), ' '), false, "k1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    store.values.clear();
    store.SetInt(SharedPref::RateCounter, 6);  // from an earlier start
    log.errors.clear();
    log.infos.clear();
    Plist("directory.plist", R"({"226": "226.plist"})");
    Write("226.plist", c.settings);
    auto* controller = RunPass();

    EXPECT_EQ(store.GetInt(SharedPref::RateCounter, 0), c.applied ? 3 : 6);
    EXPECT_FALSE(store.Has(SharedPref::MyCountryCodeis));
    if (c.applied) {
      EXPECT_EQ(controller->ipDat.countryCode, "PK");
    }
    // Logged in each row, also for the two documents that are not applied. The line holds an
    // excerpt, so k1000, which stands far into the big documents, must not appear.
    EXPECT_TRUE(log.HasError("Final PLIST IS: \t<"));
    // Every line is one bounded line of printable text; what came from outside is escaped.
    for (const auto* lines : {&log.errors, &log.infos}) {
      for (const std::string& line : *lines) {
        // The factor of four leaves room for escaping: the single byte 0x1b turns into the four
        // characters \x1b.
        EXPECT_LT(line.size(), 4u * LogText::kExcerptBytes) << line.substr(0, 200);
        for (char ch : line) {
          // Where char is signed, bytes from 0x80 up would be negative and fail the comparison
          // with 0x20. After the cast they pass, so UTF-8 text is accepted.
          auto u = static_cast<unsigned char>(ch);
          EXPECT_TRUE(u == '\t' || (u >= 0x20 && u != 0x7f)) << "control character " << int(u) << " in " << line;
        }
        if (!c.forbidden.empty()) {
          EXPECT_EQ(line.find(c.forbidden), std::string::npos) << line;
        }
      }
    }
    // The escapes say what was there, and the text after a NUL is not lost.
    if (!c.shown.empty()) {
      EXPECT_TRUE(log.HasError(c.shown)) << ::testing::PrintToString(log.errors);
    }
    fixture.scene().Destroy(&controller->gameObject());
    fixture.Step();
  }
}

}  // namespace
}  // namespace rb
