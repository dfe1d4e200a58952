/*
 * Checks URL resolution against a table of relative references and a few file and local http
 * addresses, then the helpers that extract a scheme and build file URLs from paths. The table
 * shares one base, so each row shows what a single reference form keeps or replaces.
 */
#include "platform/UrlResolve.h"

#include <gtest/gtest.h>

namespace rb {
namespace {

// The normal and abnormal examples of RFC 3986 section 5.4, plus the file:// cases the
// shipped documents rely on.
TEST(UrlResolve, ResolvesReferencesAsTheStandardDoes) {
  // The base path's last segment is "d;p" and its query is "q". A reference such as "../g" first
  // drops "d;p", leaving /b/c/, then climbs one folder to give /b/g; climbing past the root stops
  // there.
  const char* base = "http://a/b/c/d;p?q";
  const std::pair<const char*, const char*> cases[] = {
      {"g:h", "g:h"},           {"g", "http://a/b/c/g"},       {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"}, {"/g", "http://a/g"},           {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"}, {"g?y", "http://a/b/c/g?y"}, {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"}, {";x", "http://a/b/c/;x"},   {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},   {"./", "http://a/b/c/"},       {"..", "http://a/b/"},
      {"../g", "http://a/b/g"}, {"../..", "http://a/"},        {"../../g", "http://a/g"},
      {"../../../g", "http://a/g"}, {"/./g", "http://a/g"},    {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."}, {"..g", "http://a/b/c/..g"},   {"./../g", "http://a/b/g"},
      {"g/./h", "http://a/b/c/g/h"}, {"g/../h", "http://a/b/c/h"}, {"g;x=1/../y", "http://a/b/c/y"},
  };
  for (auto [ref, expected] : cases) EXPECT_EQ(url::Resolve(base, ref), expected) << ref;

  EXPECT_EQ(url::Resolve("file:///opt/game/assets/config/directory.plist", "settings.plist"),
            "file:///opt/game/assets/config/settings.plist");
  EXPECT_EQ(url::Resolve("file:///opt/a/config/directory.plist", "../privacy.html"), "file:///opt/a/privacy.html");
  EXPECT_EQ(url::Resolve("http://127.0.0.1:8000/dir.plist", "s/226.plist"), "http://127.0.0.1:8000/s/226.plist");
}

TEST(UrlResolve, SchemesAndFileUrls) {
  EXPECT_EQ(url::Scheme("HTTP://x"), "http");
  EXPECT_EQ(url::Scheme("config/directory.plist"), "");
  // A colon after a slash belongs to the path, and a scheme cannot begin with a digit.
  EXPECT_EQ(url::Scheme("a/b:c"), "");
  EXPECT_EQ(url::Scheme("1http://x"), "");
  // The percent sign itself must be escaped, or "%d" in a file name would read as the start of an
  // escape.
  EXPECT_EQ(url::FromPath("/tmp/a b/c%d#e.plist"), "file:///tmp/a%20b/c%25d%23e.plist");
  EXPECT_EQ(url::FolderBase("/tmp/x"), "file:///tmp/x/");
}

}  // namespace
}  // namespace rb
