// `ragbrawl --headless --autoplay`: the bot plays whole fights through the UI, one report line
// per fight, the same lines for the same seed, and the stored progression agrees with them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/services/Database.h"
#include "engine/services/SqliteStore.h"
#include "game/core/SharedPref.h"
#include "support/RagbrawlProcess.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

struct FightLine {
  int fight = 0, level = 0, coins = 0;
  std::string mode, outcome;
  double seconds = 0;
  std::string bot;
  std::optional<double> playerHealth;  // none in a pose fight
  std::string decided;
  int healthLevel = 0, damageLevel = 0, earningLevel = 0, fighter = -1, fighters = 0;  // fighters: unlocked
};

struct Summary {
  int fights = -1, wins = -1, losses = -1;
  double gameSeconds = -1, wallSeconds = -1;
  // Ninja fights: the puppets followed, how many looped round their hand, the share of steps
  // with a chest above its hand.
  int puppets = 0, looped = 0;
  double chestAbove = 0;
};

// The closing line, the last of the output; what comes before it is the fight lines.
Summary ParseSummary(const std::string& out, std::string* fightLines = nullptr) {
  static const std::regex line(
      R"(autoplay fights=(\d+) wins=(\d+) losses=(\d+) game_seconds=(\d+\.\d\d) wall_seconds=(\d+\.\d\d)(?: puppets=(\d+) looped=(\d+) chest_above=(\d\.\d{3}))? \(level= is the stored Level, from 0; the screen shows it \+ 1\)\n$)");
  const std::size_t start = out.rfind("autoplay ");
  if (fightLines) *fightLines = out.substr(0, start == std::string::npos ? out.size() : start);
  std::smatch m;
  const std::string last = start == std::string::npos ? "" : out.substr(start);
  if (!std::regex_match(last, m, line)) {
    ADD_FAILURE() << "no closing line: " << last;
    return {};
  }
  Summary s{std::stoi(m[1]), std::stoi(m[2]), std::stoi(m[3]), std::stod(m[4]), std::stod(m[5])};
  if (m[6].matched)
    s = {s.fights, s.wins, s.losses, s.gameSeconds, s.wallSeconds, std::stoi(m[6]), std::stoi(m[7]), std::stod(m[8])};
  return s;
}

std::vector<FightLine> ParseLines(const std::string& out) {
  static const std::regex line(
      R"(fight=(\d+) level=(\d+) mode=(\w+) outcome=(win|lose) seconds=(\d+\.\d\d) coins=(\d+))"
      R"( bot=(\w+) player_health=(none|\d+\.\d) decided=(\S+) upgrades=(\d+)/(\d+)/(\d+) fighter=(\d+) fighters=(\d+))"
      R"((?: body_turn=\d+ hand_turn=\d+ chest_above=\d\.\d{3})?)");
  std::vector<FightLine> fights;
  std::string lines;
  ParseSummary(out, &lines);
  std::istringstream in(lines);
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    EXPECT_TRUE(std::regex_match(text, m, line)) << "unexpected line: " << text;
    if (m.empty()) continue;
    FightLine f;
    f.fight = std::stoi(m[1]);
    f.level = std::stoi(m[2]);
    f.mode = m[3];
    f.outcome = m[4];
    f.seconds = std::stod(m[5]);
    f.coins = std::stoi(m[6]);
    f.bot = m[7];
    if (m[8] != "none") f.playerHealth = std::stod(m[8]);
    f.decided = m[9];
    f.healthLevel = std::stoi(m[10]);
    f.damageLevel = std::stoi(m[11]);
    f.earningLevel = std::stoi(m[12]);
    f.fighter = std::stoi(m[13]);
    f.fighters = std::stoi(m[14]);
    fights.push_back(f);
  }
  return fights;
}

// The end of a process's error output, enough to see why it stopped.
std::string Tail(const std::string& text, std::size_t chars = 1500) {
  return text.size() <= chars ? text : "..." + text.substr(text.size() - chars);
}

std::vector<std::string> Autoplay(const test::TempDir& dir, int fights, const std::string& mode, int seed = 3) {
  return {"--headless",         "--autoplay", "--fights", std::to_string(fights), "--seed",
          std::to_string(seed), "--mode",     mode,       "--data-dir",           dir.path().string()};
}

// The analytics' level_win and level_lose events in order: true for a win.
std::vector<bool> Outcomes(const test::TempDir& dir) {
  std::vector<bool> out;
  std::istringstream analytics(test::ReadFile(dir.path() / "analytics.jsonl"));
  for (std::string line; std::getline(analytics, line);) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    const std::string name = e.is_discarded() ? "" : e.value("event", "");
    if (name == "level_win" || name == "level_lose") out.push_back(name == "level_win");
  }
  return out;
}

TEST(Autoplay, SeededRunsPrintTheSameLinesAndTheStoreAgrees) {
  test::TempDir first, second;
  const test::ProcessResult a = test::RunRagbrawl(Autoplay(first, 3, "ragdoll"), first.path());
  const test::ProcessResult b = test::RunRagbrawl(Autoplay(second, 3, "ragdoll"), second.path());
  ASSERT_EQ(a.exitCode, 0) << Tail(a.err);
  ASSERT_EQ(b.exitCode, 0) << Tail(b.err);
  std::string linesA, linesB;
  ParseSummary(a.out, &linesA);
  ParseSummary(b.out, &linesB);
  EXPECT_EQ(linesA, linesB) << "only the closing line's wall-clock seconds may differ";

  const std::vector<FightLine> fights = ParseLines(a.out);
  ASSERT_EQ(fights.size(), 3u) << a.out;
  int level = 0, coins = 0;
  for (std::size_t i = 0; i < fights.size(); ++i) {
    const FightLine& f = fights[i];
    SCOPED_TRACE("fight " + std::to_string(f.fight));
    EXPECT_EQ(f.fight, static_cast<int>(i) + 1);
    EXPECT_EQ(f.mode, "ragdoll");
    EXPECT_EQ(f.level, level) << "a win raises the level, a loss repeats it";
    EXPECT_GT(f.seconds, 0.0);
    if (f.outcome == "win")
      EXPECT_GE(f.coins, coins + 30) << "a won fight pays at least its base reward";
    else
      EXPECT_EQ(f.coins, coins) << "a lost fight pays nothing";
    level += f.outcome == "win";
    coins = f.coins;
  }

  Database db(first.path() / "store.db");
  SqliteStore store(db);
  EXPECT_EQ(store.GetInt(SharedPref::Level, -1), level);
  EXPECT_EQ(store.GetInt(SharedPref::Coins, -1), coins);
  EXPECT_EQ(store.GetString(SharedPref::PolicyPopupApear, ""), "true") << "the bot accepted the privacy notice";
  const std::string analytics = test::ReadFile(first.path() / "analytics.jsonl");
  EXPECT_NE(analytics.find("\"level_start\""), std::string::npos);
  EXPECT_NE(analytics.find("\"level_number\""), std::string::npos);
}

// A long run: both outcomes happen, every fight ends (a knock-out is the only way a fight ends),
// and the stored progression and the analytics follow the wins exactly.
TEST(Autoplay, TwentyFightsFollowTheProgressionRules) {
  test::TempDir dir;
  const test::ProcessResult run = test::RunRagbrawl(Autoplay(dir, 20, "ragdoll"), dir.path());
  ASSERT_EQ(run.exitCode, 0) << Tail(run.err);
  const std::vector<FightLine> fights = ParseLines(run.out);
  ASSERT_EQ(fights.size(), 20u) << run.out;
  int wins = 0;
  double fightSeconds = 0;
  for (const FightLine& f : fights) {
    wins += f.outcome == "win", fightSeconds += f.seconds;
    SCOPED_TRACE("fight " + std::to_string(f.fight));
    EXPECT_EQ(f.bot, "player") << "the default style";
    EXPECT_EQ(f.decided, "ko");
    ASSERT_TRUE(f.playerHealth.has_value());
    if (f.outcome == "win")
      EXPECT_GT(*f.playerHealth, 0.0) << "the player stands at the end of a won fist fight";
    else
      EXPECT_EQ(*f.playerHealth, 0.0) << "a lost one is the player's knock-out";
    EXPECT_EQ(std::tie(f.healthLevel, f.damageLevel, f.earningLevel, f.fighter, f.fighters),
              std::make_tuple(1, 1, 1, 0, 1))
        << "the player style buys nothing";
  }
  EXPECT_GT(wins, 0);
  EXPECT_LT(wins, 20) << "both outcomes occur";
  const Summary summary = ParseSummary(run.out);
  EXPECT_EQ(summary.fights, 20);
  EXPECT_EQ(summary.wins, wins);
  EXPECT_EQ(summary.losses, 20 - wins);
  EXPECT_GT(summary.gameSeconds, fightSeconds) << "the run's game clock holds every fight and the menus between";
  EXPECT_GT(summary.wallSeconds, 0.0);

  Database db(dir.path() / "store.db");
  SqliteStore store(db);
  const int steps = wins / 4;  // every fourth win brings the next opponent, arena and bonuses
  EXPECT_EQ(store.GetInt(SharedPref::Level, -1), wins);
  EXPECT_EQ(store.GetInt(SharedPref::winCount, -1), wins);
  EXPECT_FLOAT_EQ(store.GetFloat(SharedPref::OpponentPower, -1.0f), 5.0f * static_cast<float>(steps));
  EXPECT_FLOAT_EQ(store.GetFloat(SharedPref::OpponentHealth, -1.0f), 20.0f * static_cast<float>(steps));
  // The selections wrap to 0 when they reach the roster or arena count: read them back as
  // indexes into those lists.
  EXPECT_GE(store.GetInt(SharedPref::OpponentLevel, -1), 0);
  EXPECT_LE(store.GetInt(SharedPref::OpponentLevel, -1), steps);
  EXPECT_GE(store.GetInt(SharedPref::ENVLevel, -1), 0);
  EXPECT_LE(store.GetInt(SharedPref::ENVLevel, -1), steps);
  EXPECT_EQ(store.GetInt(SharedPref::Coins, -1), fights.back().coins);

  int starts = 0, won = 0, lost = 0;
  std::istringstream analytics(test::ReadFile(dir.path() / "analytics.jsonl"));
  int level = 0;
  std::size_t next = 0;
  for (std::string line; std::getline(analytics, line);) {
    const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
    ASSERT_FALSE(e.is_discarded()) << line;
    const std::string name = e.value("event", "");
    const int number = e["params"].value("level_number", -1);
    if (name == "level_start") {
      ++starts;
      EXPECT_EQ(number, level) << line;
    } else if (name == "level_win" || name == "level_lose") {
      ASSERT_LT(next, fights.size()) << line;
      EXPECT_EQ(number, level) << "the end of a fight reports the level it was fought at";
      const bool isWin = name == "level_win";
      EXPECT_EQ(isWin, fights[next].outcome == "win") << line;
      (isWin ? won : lost)++;
      level += isWin;
      ++next;
    }
  }
  EXPECT_EQ(won, wins);
  EXPECT_EQ(lost, 20 - wins);
  EXPECT_GE(starts, 20);
}

// Ninja fights through the real stick: one line per fight with its mode, the same lines for the
// same seed, both outcomes over a few seeds, and the store and the analytics follow the wins.
TEST(Autoplay, NinjaFightsRepeatPerSeedEndBothWaysAndTheStoreAgrees) {
  auto run = [](const test::TempDir& dir, int fights, int seed) {
    return test::RunRagbrawl({"--headless", "--autoplay", "--fights", std::to_string(fights), "--seed",
                              std::to_string(seed), "--mode", "ninja", "--data-dir", dir.path().string()},
                             dir.path());
  };
  test::TempDir again;
  int wins = 0, losses = 0, cutsInWins = 0;
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::TempDir dir;
    const test::ProcessResult r = run(dir, 8, seed);
    ASSERT_EQ(r.exitCode, 0) << Tail(r.err);
    if (seed == 1) {
      const test::ProcessResult repeat = run(again, 8, seed);
      ASSERT_EQ(repeat.exitCode, 0) << Tail(repeat.err);
      std::string linesRepeat, linesRun;
      ParseSummary(repeat.out, &linesRepeat);
      ParseSummary(r.out, &linesRun);
      EXPECT_EQ(linesRepeat, linesRun) << "a seeded run repeats its fights exactly";
    }
    const std::vector<FightLine> fights = ParseLines(r.out);
    ASSERT_EQ(fights.size(), 8u) << r.out;
    int level = 0, coins = 0, won = 0;
    for (const FightLine& f : fights) {
      EXPECT_EQ(f.mode, "ninja");
      std::smatch cut;
      ASSERT_TRUE(std::regex_match(f.decided, cut, std::regex(R"(cuts:(\d+))"))) << f.decided;
      cutsInWins += f.outcome == "win" ? std::stoi(cut[1]) : 0;
      ASSERT_TRUE(f.playerHealth.has_value());
      if (f.outcome == "win")
        EXPECT_GT(*f.playerHealth, 0.0);
      else
        EXPECT_EQ(*f.playerHealth, 0.0) << "a lost ninja fight is the player's knock-out";
      EXPECT_EQ(f.level, level);
      if (f.outcome == "win")
        EXPECT_GE(f.coins, coins + 30) << "a won ninja fight pays at least its base reward";
      else
        EXPECT_EQ(f.coins, coins);
      level += f.outcome == "win";
      won += f.outcome == "win";
      coins = f.coins;
    }
    wins += won;
    losses += 8 - won;

    Database db(dir.path() / "store.db");
    SqliteStore store(db);
    EXPECT_EQ(store.GetInt(SharedPref::Level, -1), won);
    EXPECT_EQ(store.GetInt(SharedPref::Coins, -1), coins);
    // Every fourth win brings the next arena (with one more opponent) and a stronger opponent.
    EXPECT_EQ(store.GetInt(SharedPref::ENVLevel, -1), won / 4);
    EXPECT_FLOAT_EQ(store.GetFloat(SharedPref::OpponentPower, -1.0f), 5.0f * static_cast<float>(won / 4));
    std::istringstream analytics(test::ReadFile(dir.path() / "analytics.jsonl"));
    int starts = 0, winEvents = 0, loseEvents = 0;
    for (std::string line; std::getline(analytics, line);) {
      const nlohmann::json e = nlohmann::json::parse(line, nullptr, false);
      ASSERT_FALSE(e.is_discarded()) << line;
      const std::string name = e.value("event", "");
      starts += name == "level_start";
      winEvents += name == "level_win";
      loseEvents += name == "level_lose";
    }
    EXPECT_EQ(winEvents, won);
    EXPECT_EQ(loseEvents, 8 - won);
    EXPECT_GE(starts, 8);

    // The puppet hangs from its hand through every fight: never looped round it, upside down
    // for brief swings only.
    const Summary summary = ParseSummary(r.out);
    EXPECT_EQ(summary.puppets, 8);
    EXPECT_EQ(summary.looped, 0);
    EXPECT_LT(summary.chestAbove, 0.05);
  }
  EXPECT_GT(wins, 0);
  EXPECT_GT(losses, 0) << "a careless moment costs a fight now and then";
  EXPECT_GT(cutsInWins, 0) << "the blade passing through an opponent takes limbs off";
}

// Pose fights played through the UI: the bot picks weapons, drags circles and confirms; a seed
// repeats its run, a few seeds show both outcomes, and the store and the analytics follow.
TEST(Autoplay, PoseFightsPlayThroughTheUiAndTheStoreAgrees) {
  int wins = 0, losses = 0, bladeWins = 0;
  for (int seed : {1, 2, 3}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    test::TempDir dir, again;
    const test::ProcessResult run = test::RunRagbrawl(Autoplay(dir, 4, "angle", seed), dir.path());
    ASSERT_EQ(run.exitCode, 0) << Tail(run.err);
    if (seed == 1) {
      const test::ProcessResult repeat = test::RunRagbrawl(Autoplay(again, 4, "angle", seed), again.path());
      std::string linesRun, linesRepeat;
      ParseSummary(run.out, &linesRun);
      ParseSummary(repeat.out, &linesRepeat);
      EXPECT_EQ(linesRepeat, linesRun) << "a seeded run repeats exactly, but for the wall-clock seconds";
    }
    const std::vector<FightLine> fights = ParseLines(run.out);
    ASSERT_EQ(fights.size(), 4u) << run.out;
    int level = 0, coins = 0;
    for (const FightLine& f : fights) {
      EXPECT_EQ(f.mode, "angle");
      EXPECT_EQ(f.level, level);
      EXPECT_FALSE(f.playerHealth.has_value()) << "a pose fight has no health";
      // A blow names the striking part and the part it landed on; a charge with none decided
      // nothing, which loses.
      static const std::regex blow(
          R"((weapon|LeftFoot|RightFoot)>(Pelvis|Spine|Chest|Head|(Left|Right)(UpperArm|UpperLeg|LowerLeg)))");
      if (f.outcome == "win")
        EXPECT_TRUE(std::regex_match(f.decided, blow)) << f.decided;
      else
        EXPECT_TRUE(f.decided == "none" || std::regex_match(f.decided, blow)) << f.decided;
      bladeWins += f.outcome == "win" && f.decided.rfind("weapon>", 0) == 0;
      // The coin weapon may have cost 10 on the way.
      if (f.outcome == "win")
        EXPECT_GE(f.coins, coins + 50 - 10) << "a won pose fight pays its base reward of 50";
      else
        EXPECT_GE(f.coins, coins - 10);
      level += f.outcome == "win";
      wins += f.outcome == "win";
      losses += f.outcome == "lose";
      coins = f.coins;
    }
    Database db(dir.path() / "store.db");
    SqliteStore store(db);
    EXPECT_EQ(store.GetInt(SharedPref::Level, -1), level);
    EXPECT_EQ(store.GetInt(SharedPref::Coins, -1), coins);
    std::vector<bool> expected;
    for (const FightLine& f : fights) expected.push_back(f.outcome == "win");
    EXPECT_EQ(Outcomes(dir), expected) << "one level_win or level_lose per fight, as printed";
  }
  EXPECT_GT(bladeWins, 0) << "the weapon decides most bouts";
  EXPECT_GT(wins, 0);
  EXPECT_GT(losses, 0);
}

// Random poses mostly fall short: such a charge runs its whole length, decides nothing and loses.
TEST(Autoplay, APoseThatFallsShortDecidesNothingAndLoses) {
  test::TempDir dir;
  std::vector<std::string> args = Autoplay(dir, 4, "angle");
  args.insert(args.end(), {"--bot", "random"});
  const test::ProcessResult run = test::RunRagbrawl(args, dir.path());
  ASSERT_EQ(run.exitCode, 0) << Tail(run.err);
  int empty = 0;
  for (const FightLine& f : ParseLines(run.out)) {
    empty += f.decided == "none";
    EXPECT_TRUE(f.decided != "none" || f.outcome == "lose") << "fight " << f.fight;
  }
  EXPECT_GT(empty, 0) << run.out;
}

// The shipped rule: fist fights at levels 0 and 1, pose fights at 2 and 3, and so on; a loss
// repeats the level and its mode.
TEST(Autoplay, TheMixedRuleAlternatesFistAndPoseFightsInPairsOfLevels) {
  test::TempDir dir;
  const test::ProcessResult run = test::RunRagbrawl(Autoplay(dir, 6, "all"), dir.path());
  ASSERT_EQ(run.exitCode, 0) << Tail(run.err);
  const std::vector<FightLine> fights = ParseLines(run.out);
  ASSERT_EQ(fights.size(), 6u) << run.out;
  bool sawPose = false;
  for (const FightLine& f : fights) {
    EXPECT_EQ(f.mode, (f.level / 2) % 2 == 1 ? "angle" : "ragdoll") << "level " << f.level;
    sawPose |= f.mode == "angle";
  }
  EXPECT_TRUE(sawPose) << run.out;
}

// The buyer spends what the coin counter shows before its fight, cheapest first: in the
// fist-fight menu 700 coins buy the three upgrades of the first price (30), the three of the
// second (100) and health at the third (200), left to right, and keep 110. The ninja menu's
// upgrades popup sells earning only: 700 coins buy its first four levels (30, 100, 200, 320) and
// keep 50. Before a pose fight the fighters it fights with come first: 800 coins buy the
// fighters of 150 and 300 in the shop, then the popup's first three earning levels (30, 100,
// 200), and keep 20. The player style, given the same coins, keeps them.
TEST(Autoplay, TheBuyerSpendsItsCoinsCheapestFirstBeforeAFight) {
  struct Case {
    const char* mode;
    const char* bot;
    int coins;
    std::tuple<int, int, int> levels;
    int fighter, left;
  };
  for (const Case& c :
       {Case{"ragdoll", "buyer", 700, {4, 3, 3}, 0, 110}, Case{"ninja", "buyer", 700, {1, 1, 5}, 0, 50},
        Case{"angle", "buyer", 800, {1, 1, 4}, 2, 20}, Case{"ragdoll", "player", 700, {1, 1, 1}, 0, 700},
        Case{"ninja", "player", 700, {1, 1, 1}, 0, 700}}) {
    SCOPED_TRACE(std::string(c.bot) + " in " + c.mode);
    test::TempDir dir;
    {
      Database db(dir.path() / "store.db");
      SqliteStore store(db);
      store.SetInt(SharedPref::Coins, c.coins);
    }
    std::vector<std::string> args = Autoplay(dir, 1, c.mode);
    args.insert(args.end(), {"--bot", c.bot});
    const test::ProcessResult run = test::RunRagbrawl(args, dir.path());
    ASSERT_EQ(run.exitCode, 0) << Tail(run.err);
    const std::vector<FightLine> fights = ParseLines(run.out);
    ASSERT_EQ(fights.size(), 1u) << run.out;
    const FightLine& f = fights[0];
    EXPECT_EQ(f.bot, c.bot);
    EXPECT_EQ(std::tie(f.healthLevel, f.damageLevel, f.earningLevel), c.levels);
    EXPECT_EQ(f.fighter, c.fighter);
    EXPECT_EQ(f.fighters, c.fighter + 1) << "the starter and those bought";
    // What is left, and the fight's pay on a win (a coin weapon may have cost 10 on the way).
    if (f.outcome == "win")
      EXPECT_GE(f.coins, c.left + 30 - 10);
    else
      EXPECT_GE(f.coins, c.left - 10);
    // At most the largest base reward (50) with the earning bonus bought, at the bar's top (x5).
    const int mostPay = (50 + 20 * (std::get<2>(c.levels) - 1)) * 5;
    EXPECT_LE(f.coins, c.left + (f.outcome == "win" ? mostPay : 0));

    Database db(dir.path() / "store.db");
    SqliteStore store(db);
    EXPECT_EQ(store.GetInt(SharedPref::HealthLevel, 1), std::get<0>(c.levels));
    EXPECT_EQ(store.GetInt(SharedPref::CurrentCharacterIndex, 0), c.fighter);
    for (int fighter = 1; fighter <= 2; ++fighter)
      EXPECT_EQ(store.GetInt(std::string(SharedPref::CharacterUnlock) + std::to_string(fighter), 0),
                c.fighter >= fighter ? 1 : 0)
          << "fighter " << fighter;
  }
}

// The random style's stick and drags come from the run's seed: the same seed plays the same
// fights, another seed others.
TEST(Autoplay, TheRandomStyleRepeatsWithItsSeed) {
  for (const char* mode : {"ragdoll", "angle"}) {
    SCOPED_TRACE(mode);
    std::vector<std::string> lines;
    for (int seed : {5, 5, 6}) {
      test::TempDir dir;
      std::vector<std::string> args = Autoplay(dir, 3, mode, seed);
      args.insert(args.end(), {"--bot", "random"});
      const test::ProcessResult run = test::RunRagbrawl(args, dir.path());
      ASSERT_EQ(run.exitCode, 0) << Tail(run.err);
      for (const FightLine& f : ParseLines(run.out)) EXPECT_EQ(f.bot, "random");
      ParseSummary(run.out, &lines.emplace_back());
    }
    EXPECT_EQ(lines[0], lines[1]) << "a seeded run repeats exactly";
    EXPECT_NE(lines[0], lines[2]) << "another seed, other fights";
  }
}

TEST(Autoplay, BadOptionsAreRefused) {
  test::TempDir dir;
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"--autoplay", "--fights", "0"},
                                                                                    {"--autoplay", "--fights", "many"},
                                                                                    {"--mode", "boxing"},
                                                                                    {"--autoplay", "--bot", "lazy"},
                                                                                    {"--bot", "idle"}}) {
    const test::ProcessResult r = test::RunRagbrawl(args, dir.path());
    EXPECT_EQ(r.exitCode, 2) << args[1];
    EXPECT_TRUE(r.out.empty());
  }
}

}  // namespace
}  // namespace rb
