#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/services/LogFile.h"
#include "platform/Engine.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

// The file's lines after the UTC time that each of them must begin with.
std::vector<std::string> Lines(const std::filesystem::path& file) {
  static const std::regex stamp(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z )");
  constexpr std::size_t kStamp = 25;  // "2026-12-25T00:50:12.345Z "
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) {
    const bool stamped = line.size() >= kStamp && std::regex_match(line.substr(0, kStamp), stamp);
    EXPECT_TRUE(stamped) << line.substr(0, 80);
    out.push_back(stamped ? line.substr(kStamp) : line);
  }
  return out;
}

class LogFileTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  // The data folder is not created here, so LogFile has to make it; the permission test checks
  // that folder too.
  std::filesystem::path file = dir.path() / "data" / "ragbrawl.log";
  std::filesystem::path Old(int n) const { return file.string() + "." + std::to_string(n); }
};

TEST_F(LogFileTest, RotatesAtItsSizeAndKeepsTheNewestOldFiles) {
  {
    LogFile log(file, LogFile::Echo::none, 200, 2);
    for (int i = 0; i < 40; ++i) Log::Info("line " + std::to_string(i) + " of the run");  // 24 bytes or so
  }
  for (const auto& f : {file, Old(1), Old(2)}) {
    ASSERT_TRUE(std::filesystem::exists(f)) << f;
    EXPECT_LE(std::filesystem::file_size(f), 200u) << f;
  }
  EXPECT_FALSE(std::filesystem::exists(Old(3)));
  EXPECT_EQ(Lines(file).back(), "info: line 39 of the run");
  // Nothing between the three files is lost: they hold the newest lines in order.
  std::vector<std::string> all;
  for (const auto& f : {Old(2), Old(1), file})
    for (auto& l : Lines(f)) all.push_back(l);
  ASSERT_FALSE(all.empty());
  const int first = 40 - static_cast<int>(all.size());
  for (std::size_t i = 0; i < all.size(); ++i)
    EXPECT_EQ(all[i], "info: line " + std::to_string(first + static_cast<int>(i)) + " of the run");

  // A run that finds its file full starts a fresh one.
  std::filesystem::resize_file(file, 300);
  {
    LogFile log(file, LogFile::Echo::none, 200, 2);
    Log::Info("next run");
  }
  EXPECT_EQ(Lines(file), std::vector<std::string>{"info: next run"});
  EXPECT_EQ(std::filesystem::file_size(Old(1)), 300u);
}

TEST_F(LogFileTest, OutsideTextCannotForgeLinesAndTheFileIsPrivate) {
  {
    LogFile log(file, LogFile::Echo::none);
    Log::Error(std::string("reply: ok\nerror: forged\r\x1b[31m\0tail", 34));
    Log::Info(std::string(100'000, 'x'));
    Log::Info(std::string(10'000, '\n'));  // short, but twice as long once escaped
  }
  auto lines = Lines(file);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "error: reply: ok\\nerror: forged\\r\\x1b[31m\\0tail");
  EXPECT_LT(lines[1].size(), 17'000u);
  EXPECT_NE(lines[1].find("(100000 bytes in all)"), std::string::npos);
  EXPECT_LT(lines[2].size(), 17'000u);
  EXPECT_NE(lines[2].find("\\n\\n... (10000 bytes in all)"), std::string::npos);
  auto perms = [](const std::filesystem::path& p) {
    return std::filesystem::status(p).permissions() & std::filesystem::perms::all;
  };
  EXPECT_EQ(perms(file), std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(perms(file.parent_path()), std::filesystem::perms::owner_all);
}

// With no file to write, standard error is all that is left: every line goes there, not only
// the shown ones.
TEST_F(LogFileTest, WithoutItsFileEveryLineGoesToStandardError) {
  std::filesystem::create_directories(file);  // a folder where the file should be: it cannot open
  testing::internal::CaptureStderr();
  {
    LogFile log(file, LogFile::Echo::shown);
    Log::Info("a diagnostic line");
    Log::Problem("a problem");
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("logging to standard error only"), std::string::npos) << err;
  EXPECT_NE(err.find("info: a diagnostic line"), std::string::npos) << err;
  EXPECT_NE(err.find("error: a problem"), std::string::npos) << err;
}

}  // namespace
}  // namespace rb
