/*
 * Checks how Settings::Load turns one JSON file, or a base file with an override on top, into
 * settings. Nearly all the tests write their own files into a temporary folder, load them, then
 * compare both the resulting fields and the error lines gathered by the log capture. The capture
 * lasts for the whole test, so a test that counts lines over several loads clears it in between.
 * The last test reads the settings shipped with the assets instead.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "content/AssetPaths.h"
#include "engine/services/Settings.h"
#include "platform/UrlResolve.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

constexpr const char* kKey = "GJiMapjoZtX9on0IVPYnUUsc7Hr1DV6jI0hzUeaZiM8wx1sYajh-ogOcfIshW8bIN_A-Av_A1TJUTr5nSZHeYK";

class SettingsTest : public ::testing::Test {
 protected:
  // Creates the folders in the name first, so "b/c/mine.json" works, and returns the path so that
  // a call can stand as an argument of Load. Writing the same name again replaces the text, which
  // the loops below rely on.
  std::filesystem::path Write(const std::string& name, const std::string& text) {
    auto p = dir.path() / name;
    std::filesystem::create_directories(p.parent_path());
    // The stream is a temporary: it closes at the end of this statement, so the text is in the
    // file before Load opens it.
    std::ofstream(p) << text;
    return p;
  }
  test::TempDir dir;
  test::LogCapture log;
};

TEST_F(SettingsTest, ReadsEveryFieldAndResolvesPathsAgainstTheFilesFolder) {
  // The raw literal is split to let kKey in. Its first half is made a std::string because two
  // plain character pointers cannot be added.
  auto base = Write("deploy/settings.json", std::string(R"({
    "directoryUrl": "config/directory.plist",
    "ipLookupUrl": "http://127.0.0.1:8080/json/?fields=status,message,countryCode",
    "feedbackFormUrl": "/srv/forms/feedback.html",
    "privacyPolicyUrl": "../pages/privacy policy.html",
    "storePageUrl": "https://store.invalid/ragbrawl",
    "adsSdkKey": ")") + kKey + R"(",
    "interstitialAdUnitId": "0123456789abcdef",
    "rewardedAdUnitId": "fedcba9876543210",
    "bannerAdUnitId": "00000000ffffffff",
    "ads": {"fillRate": 0.25, "loadLatencySeconds": 2, "initLatencySeconds": 0, "advertSeconds": 3.5,
            "watchOutcome": "manual", "displayFailRate": 0.1},
    "review": {"outcome": "launchFails", "latencySeconds": 1},
    "device": {"reachable": false, "clock": "2024-05-01T09:30:00"}
  })");
  Settings s = Settings::Load(base);
  // The streamed part is evaluated only when the expectation fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();

  std::string folder = url::FolderBase(dir.path() / "deploy");
  EXPECT_EQ(s.build.directoryUrl, folder + "config/directory.plist");
  // A value that already has a scheme stays as written, query and commas included.
  EXPECT_EQ(s.build.ipLookupUrl, "http://127.0.0.1:8080/json/?fields=status,message,countryCode");
  // An absolute path gains the file scheme and ignores the settings file's folder.
  EXPECT_EQ(s.build.feedbackFormUrl, "file:///srv/forms/feedback.html");
  // The ".." climbs from deploy to the temporary folder, and the space is percent-encoded.
  EXPECT_EQ(s.build.privacyPolicyUrl, url::FolderBase(dir.path()) + "pages/privacy%20policy.html");
  EXPECT_EQ(s.build.storePageUrl, "https://store.invalid/ragbrawl");
  EXPECT_EQ(s.build.adsSdkKey, kKey);
  EXPECT_EQ(s.build.interstitialAdUnitId, "0123456789abcdef");
  EXPECT_EQ(s.build.rewardedAdUnitId, "fedcba9876543210");
  EXPECT_EQ(s.build.bannerAdUnitId, "00000000ffffffff");
  EXPECT_FLOAT_EQ(s.ads.fillRate, 0.25f);
  EXPECT_FLOAT_EQ(s.ads.loadLatencySeconds, 2.0f);
  EXPECT_FLOAT_EQ(s.ads.initLatencySeconds, 0.0f);
  EXPECT_FLOAT_EQ(s.ads.advertSeconds, 3.5f);
  EXPECT_EQ(s.ads.watchOutcome, "manual");
  EXPECT_FLOAT_EQ(s.ads.displayFailRate, 0.1f);
  EXPECT_EQ(s.review.outcome, "launchFails");
  EXPECT_FLOAT_EQ(s.review.latencySeconds, 1.0f);
  EXPECT_FALSE(s.device.reachable);
  EXPECT_EQ(s.device.clock, "2024-05-01T09:30:00");
}

TEST_F(SettingsTest, OverridesApplyFieldByFieldWithTheirOwnFolder) {
  auto base = Write("a/settings.json", std::string(R"({"directoryUrl": "dir.plist", "adsSdkKey": ")") + kKey +
                                           R"(", "ads": {"fillRate": 0.5, "advertSeconds": 2}})");
  auto over = Write("b/c/mine.json", R"({"directoryUrl": "other.plist", "ads": {"fillRate": 0.75}})");
  Settings s = Settings::Load(base, over);
  EXPECT_TRUE(log.errors.empty());
  // A relative path belongs to the file that names it, so this one resolves against b/c and not
  // against the base's folder a.
  EXPECT_EQ(s.build.directoryUrl, url::FolderBase(dir.path() / "b/c") + "other.plist");
  EXPECT_EQ(s.build.adsSdkKey, kKey);
  EXPECT_FLOAT_EQ(s.ads.fillRate, 0.75f);
  EXPECT_FLOAT_EQ(s.ads.advertSeconds, 2.0f);
}

// A wrong value gets one error line naming its field, and that service runs with its safe default.
TEST_F(SettingsTest, FieldOfTheWrongFormIsNamedAndFallsBackToItsSafeDefault) {
  struct Case {
    std::string json;
    std::string field;
    std::function<bool(const Settings&)> safe;
  };
  // One character short: 85 of the key's 86.
  std::string key85 = std::string(kKey).substr(1);
  // Back to 86 characters, so that only the "!" can be the reason for refusal.
  std::string keyBadChar = std::string(kKey).substr(1) + "!";
  // The ad unit cases each break one rule: upper-case digits, 15 characters instead of 16, and a
  // "g" among the hexadecimal digits. The last case also has 1e999 after an escaped quote inside a
  // string; that is text, not a number, and must add no second error.
  const Case cases[] = {
      {R"({"adsSdkKey": ")" + key85 + "\"}", "adsSdkKey", [](const Settings& s) { return s.build.adsSdkKey.empty(); }},
      {R"({"adsSdkKey": ")" + keyBadChar + "\"}", "adsSdkKey",
       [](const Settings& s) { return s.build.adsSdkKey.empty(); }},
      {R"({"adsSdkKey": 12})", "adsSdkKey", [](const Settings& s) { return s.build.adsSdkKey.empty(); }},
      {R"({"interstitialAdUnitId": "0123456789ABCDEF"})", "interstitialAdUnitId",
       [](const Settings& s) { return s.build.interstitialAdUnitId.empty(); }},
      {R"({"rewardedAdUnitId": "0123456789abcde"})", "rewardedAdUnitId",
       [](const Settings& s) { return s.build.rewardedAdUnitId.empty(); }},
      {R"({"bannerAdUnitId": "0123456789abcdeg"})", "bannerAdUnitId",
       [](const Settings& s) { return s.build.bannerAdUnitId.empty(); }},
      {R"({"directoryUrl": "mailto:player@example.invalid"})", "directoryUrl",
       [](const Settings& s) { return s.build.directoryUrl.empty(); }},
      {R"({"ipLookupUrl": ["http://127.0.0.1/"]})", "ipLookupUrl",
       [](const Settings& s) { return s.build.ipLookupUrl.empty(); }},
      {R"({"ads": {"fillRate": 1.5}})", "ads.fillRate", [](const Settings& s) { return s.ads.fillRate == 1.0f; }},
      {R"({"ads": {"watchOutcome": "skip"}})", "ads.watchOutcome",
       [](const Settings& s) { return s.ads.watchOutcome == "watch"; }},
      {R"({"ads": {"loadLatencySeconds": -1}})", "ads.loadLatencySeconds",
       [](const Settings& s) { return s.ads.loadLatencySeconds == 1.0f; }},
      {R"({"review": {"outcome": 3}})", "review.outcome", [](const Settings& s) { return s.review.outcome == "ok"; }},
      {R"({"device": {"reachable": "yes"}})", "device.reachable", [](const Settings& s) { return s.device.reachable; }},
      {R"({"device": {"clock": "tomorrow"}})", "device.clock",
       [](const Settings& s) { return s.device.clock.empty(); }},
      {R"({"ads": 7})", "ads", [](const Settings& s) { return s.ads.fillRate == 1.0f; }},
      // Too large for any number type: only that field is refused, the rest of the file applies.
      {R"({"ads": {"fillRate": 1e400, "advertSeconds": 3}, "review": {"outcome": "requestFails"}})", "ads.fillRate",
       [](const Settings& s) {
         // The good values after the refused one, in the same object and in the next, must still
         // arrive.
         return s.ads.fillRate == 1.0f && s.ads.advertSeconds == 3.0f && s.review.outcome == "requestFails";
       }},
      {R"({"review": {"latencySeconds": -1e400, "outcome": "launchFails"}, "storePageUrl": "x\"1e999"})",
       "review.latencySeconds",
       [](const Settings& s) { return s.review.latencySeconds == 0.3f && s.review.outcome == "launchFails"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    log.errors.clear();
    log.shown.clear();
    // The base is an empty object, so what a refused field holds afterwards is its default and not
    // a base value.
    auto base = Write("base.json", "{}");
    Settings s = Settings::Load(base, Write("over.json", c.json));
    // Fatal on purpose: the next check indexes the first line.
    ASSERT_EQ(log.errors.size(), 1u);
    // The quotes are part of the search, so a nested field must be named by its full path:
    // "fillRate" alone would not match "ads.fillRate".
    EXPECT_NE(log.errors[0].find("\"" + c.field + "\""), std::string::npos) << log.errors[0];
    EXPECT_EQ(log.shown, log.errors) << "a bad settings file is told on the terminal";
    EXPECT_TRUE(c.safe(s));
  }
}

// A refused value does not let the base show through: the field ends up empty, though the base had
// a valid identifier.
TEST_F(SettingsTest, BadIdentifierInOverrideClearsTheBaseValue) {
  auto base = Write("base.json", R"({"rewardedAdUnitId": "fedcba9876543210"})");
  Settings s = Settings::Load(base, Write("over.json", R"({"rewardedAdUnitId": "nope"})"));
  EXPECT_EQ(s.build.rewardedAdUnitId, "");
  EXPECT_EQ(log.CountErrors("rewardedAdUnitId"), 1);
}

TEST_F(SettingsTest, MalformedOrMissingFileIsOneErrorAndKeepsWhatCameBefore) {
  auto base = Write("base.json", R"({"bannerAdUnitId": "00000000ffffffff"})");
  // Two of these fail to parse at all, while the array and the bare string are valid JSON without
  // being an object. The first has a complete, valid field before it breaks off, and even that
  // must not replace the base's value.
  const std::string broken[] = {R"({"bannerAdUnitId": "0123456789abcdef",)", "[1, 2]", "", "\"text\""};
  for (const std::string& text : broken) {
    SCOPED_TRACE(text);
    log.errors.clear();
    Settings s = Settings::Load(base, Write("over.json", text));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find("over.json"), std::string::npos);
    EXPECT_EQ(s.build.bannerAdUnitId, "00000000ffffffff");
  }
  log.errors.clear();
  // With no base before it, a missing file leaves the defaults.
  Settings missing = Settings::Load(dir.path() / "absent.json");
  EXPECT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(missing.build.directoryUrl, "");
  EXPECT_EQ(missing.build.adsSdkKey, "");
}

TEST_F(SettingsTest, UnknownFieldsAreReportedInOneLine) {
  // Differs from directoryUrl only in the case of its last letters, so names are matched exactly.
  Settings::Load(Write("s.json", R"({"directoryURL": "x.plist"})"));
  EXPECT_EQ(log.CountErrors("\"directoryURL\""), 1);

  log.errors.clear();
  // The outer object stays open here; its closing brace is added when the file is written.
  std::string many = R"({"ads": {"fillRate": 0.5})";
  for (int i = 0; i < 200000; ++i) many += ",\"stray" + std::to_string(i) + "\": 1";
  Settings s = Settings::Load(Write("many.json", many + "}"));
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_NE(log.errors[0].find("200000 fields are not settings"), std::string::npos) << log.errors[0];
  // Five names are listed and the rest counted: 200000 - 5 = 199995.
  EXPECT_NE(log.errors[0].find("and 199995 more"), std::string::npos) << log.errors[0];
  EXPECT_FLOAT_EQ(s.ads.fillRate, 0.5f);
}

// The shipped settings keep the game offline: everything local, no lookup service, valid ids.
TEST_F(SettingsTest, ShippedSettingsAreValidAndPointIntoTheAssets) {
  auto assets = AssetPaths::Find();
  Settings s = Settings::Load(assets / "settings.json");
  EXPECT_TRUE(log.errors.empty()) << log.errors.front();
  std::string folder = url::FolderBase(assets);
  EXPECT_EQ(s.build.directoryUrl, folder + "config/directory.plist");
  EXPECT_EQ(s.build.ipLookupUrl, "");
  EXPECT_EQ(s.build.privacyPolicyUrl, folder + "privacy.html");
  // The lookup address is left out because it is empty here and has no scheme.
  for (const std::string* u :
       {&s.build.directoryUrl, &s.build.feedbackFormUrl, &s.build.privacyPolicyUrl, &s.build.storePageUrl}) {
    EXPECT_EQ(url::Scheme(*u), "file") << *u;
  }
  // The comparison above is of text only; this shows that the page is really there.
  EXPECT_TRUE(std::filesystem::exists(assets / "privacy.html"));
  // Only lengths are checked. A refused identifier would have become empty, so the right length
  // also shows that it was accepted.
  EXPECT_EQ(s.build.adsSdkKey.size(), 86u);
  EXPECT_EQ(s.build.interstitialAdUnitId.size(), 16u);
  EXPECT_EQ(s.build.rewardedAdUnitId.size(), 16u);
  EXPECT_EQ(s.build.bannerAdUnitId.size(), 16u);
}

}  // namespace
}  // namespace rb
