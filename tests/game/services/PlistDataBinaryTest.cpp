/*
 * Feeds plist text to PlistDataBinary::ManipulateXMLString and compares the flat text-to-text
 * dictionary that comes back. Ordinary documents are made from JSON by test::WritePlist and read
 * back with ReadAll, while CRLF line ends, an HTML page and a repeated key are written out as
 * literals. A refused document gives an unset result and a reason in the error string, whereas a
 * set result may still be an empty dictionary. The last test leaves the parser aside and checks
 * the static instance pointer.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/services/PlistDataBinary.h"
#include "support/LocalHttpServer.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

using Dictionary = PlistDataBinary::Dictionary;

// Binary mode hands the parser the line ends exactly as they are on disk. A file that cannot be
// opened yields an empty string here, not an error.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Documents written by Python's plistlib, as a deployment's tools would write them.
TEST(PlistDataBinary, ReadsDocumentsMadeByPlistlib) {
  struct Case {
    const char* name;
    const char* json;
    Dictionary expected;
  };
  // Expected values are text whatever the JSON type, so 12 comes back as "12". The two rows with
  // an empty value differ by position: followed by another value it stays empty, in last place it
  // repeats its neighbour.
  const Case cases[] = {
      {"settings document",
       R"({"Show_Popup_Ads": 1, "Show_Pause_Ads": 0, "rateCounter": 12, "iosNativeRate": -3,
           "IsStoryEnabled": "NO", "BlockedCountries": "IN+PK"})",
       {{"Show_Popup_Ads", "1"},
        {"Show_Pause_Ads", "0"},
        {"rateCounter", "12"},
        {"iosNativeRate", "-3"},
        {"IsStoryEnabled", "NO"},
        {"BlockedCountries", "IN+PK"}}},
      {"directory document",
       R"({"101": "http://127.0.0.1:9/a.plist", "226": "settings.plist"})",
       {{"101", "http://127.0.0.1:9/a.plist"}, {"226", "settings.plist"}}},
      {"last value before the closing tags",
       R"({"a": "x", "last": "tail value"})",
       {{"a", "x"}, {"last", "tail value"}}},
      {"integer last", R"({"a": "x", "n": 42})", {{"a", "x"}, {"n", "42"}}},
      {"empty last value takes the value before it", R"({"a": "x", "b": ""})", {{"a", "x"}, {"b", "x"}}},
      {"empty value inside stays empty", R"({"a": "", "b": "y"})", {{"a", ""}, {"b", "y"}}},
      {"values over several lines are trimmed",
       R"({"k": "\n\t  spaced value \n  ", "z": "\n end \n"})",
       {{"k", "spaced value"}, {"z", "end"}}},
      {"empty dictionary", R"({})", {}},
  };
  test::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = dir.path() / "doc.plist";
    test::WritePlist(path, c.json);
    std::string error;
    auto parsed = PlistDataBinary::ManipulateXMLString(ReadAll(path), &error);
    // ASSERT, because the next line dereferences the result.
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(*parsed, c.expected);
  }
}

TEST(PlistDataBinary, ToleratesCarriageReturnsAndTextThatIsNoPlist) {
  std::string crlf =
      "<?xml version=\"1.0\"?>\r\n<plist version=\"1.0\">\r\n<dict>\r\n\t<key> rateCounter </key>\r\n"
      "\t<integer>\r\n\t\t7\r\n\t</integer>\r\n\t<key>Policypop</key>\r\n\t<string>NO</string>\r\n</dict>\r\n</"
      "plist>\r\n";
  auto parsed = PlistDataBinary::ManipulateXMLString(crlf);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, (Dictionary{{"rateCounter", "7"}, {"Policypop", "NO"}}));

  // Text without a single key counts as parsed and empty, so a caller cannot take a set result as
  // proof that it was given a plist.
  auto page = PlistDataBinary::ManipulateXMLString("<html><body>Sign in to the network</body></html>");
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->empty());
}

// A document whose keys cannot all be paired, or that names a key twice, is refused whole.
TEST(PlistDataBinary, RefusesUnpairableOrDuplicateKeys) {
  test::TempDir dir;
  struct Case {
    const char* name;
    std::string text;
    const char* errorMentions;
  };
  // Returns the text and not the path, since the rows of the table share one file name and the
  // second call overwrites the first.
  auto plistlib = [&](const char* json) {
    auto path = dir.path() / "doc.plist";
    test::WritePlist(path, json);
    return ReadAll(path);
  };
  // Booleans and reals are not taken as values, so the first two documents have two keys and one
  // value to pair. The third has as many values as keys, so counting would not catch it, and the
  // error must name the repeated key itself.
  const Case cases[] = {
      {"boolean as last value", plistlib(R"({"Show_Popup_Ads": 1, "Enabled": true})"), "keys"},
      {"real number inside", plistlib(R"({"ratio": 0.5, "a": "x"})"), "keys"},
      {"same key twice",
       "<plist><dict><key>rateCounter</key><integer>3</integer><key>rateCounter</key><integer>4</integer>"
       "<key>a</key><string>x</string></dict></plist>",
       "rateCounter"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(PlistDataBinary::ManipulateXMLString(c.text, &error));
    EXPECT_NE(error.find(c.errorMentions), std::string::npos) << error;
  }
}

TEST(PlistDataBinary, InstanceIsTheFirstCreated) {
  test::SceneFixture fixture;
  auto* first = fixture.Create("first")->AddComponent<PlistDataBinary>();
  fixture.Create("second")->AddComponent<PlistDataBinary>();
  EXPECT_EQ(PlistDataBinary::instance.get(), first);
}

}  // namespace
}  // namespace rb
