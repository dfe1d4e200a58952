// The sound device on a machine without a sound card: ALSA's complaints about it go to the log
// like every other diagnostic, not to the terminal of the person who started the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/desktop/SdlAudioOutput.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

TEST(SdlAudioOutput, AlsaComplaintsGoToTheLogNotTheTerminal) {
  const char* saved = std::getenv("SDL_AUDIODRIVER");
  const std::string before = saved ? saved : "";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  test::LogCapture log;
  testing::internal::CaptureStderr();
  { SdlAudioOutput output; }
  const std::string err = testing::internal::GetCapturedStderr();
  if (saved)
    setenv("SDL_AUDIODRIVER", before.c_str(), 1);
  else
    unsetenv("SDL_AUDIODRIVER");
  if (!log.HasInfo("Sound: ALSA") && err.find("ALSA lib") == std::string::npos)
    GTEST_SKIP() << "ALSA had nothing to complain about here (a sound card, or no ALSA)";
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
  EXPECT_TRUE(log.HasInfo("Sound: ALSA")) << "the complaints are kept in the log";
}

}  // namespace
}  // namespace rb
