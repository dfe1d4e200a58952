#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

#include "content/ArenaBuilder.h"
#include "content/AssetCheck.h"
#include "content/AssetPaths.h"
#include "content/AssetSchema.h"
#include "content/EmbeddedAssets.h"
#include "content/GunTemplates.h"
#include "content/NinjaSetup.h"
#include "content/PoseFightAssets.h"
#include "content/RagdollFighter.h"
#include "support/SceneFixture.h"

namespace rb {
namespace {

namespace fs = std::filesystem;
using test::LogCapture;

// A copy of the shipped assets in a folder of its own, to be mutated.
struct AssetCopy {
  test::TempDir dir;
  AssetCopy() { fs::copy(AssetPaths::Find(), dir.path(), fs::copy_options::recursive); }
  fs::path operator/(const fs::path& file) const { return dir.path() / file; }
  // Puts `value` (JSON text) at `pointer` of `file`.
  void Set(const std::string& file, const std::string& pointer, const json::Value& value) const {
    auto doc = json::ParseFile(dir.path() / file);
    ASSERT_TRUE(doc) << file;
    const json::Value::json_pointer at(pointer);
    ASSERT_TRUE(doc->contains(at) || doc->contains(at.parent_pointer())) << file << pointer;
    (*doc)[at] = value;
    std::ofstream(dir.path() / file) << doc->dump();
  }
};

// What a loader made of a file, as a text of its names, counts and a few numbers of each entry:
// enough that a value changed in the file shows.
std::string Text(const FighterRoster& r) {
  std::string t;
  for (const FighterDesign& f : r.fighters)
    t += f.name + " " + std::to_string(f.health) + " " + std::to_string(f.AsOpponent().health) + "; ";
  return t;
}
std::string Text(const GunCatalogue& c) {
  std::string t = std::to_string(c.aimRange) + ": ";
  for (const GunDefinition& g : c.guns)
    t += g.name + " of " + std::to_string(g.parts.size()) + " parts " + std::to_string(g.bullet.damage) + "; ";
  return t;
}
std::string Text(const std::vector<ArenaDefinition>& arenas) {
  std::string t;
  for (const ArenaDefinition& a : arenas)
    t += a.name + " " + std::to_string(a.hurdles.size()) + " " + std::to_string(a.floor.size.x) + "; ";
  return t;
}
std::string Text(const NinjaSetup& n) {
  std::string t = std::to_string(n.values.playerHealth) + " " + std::to_string(n.values.bladeDamage) + ": ";
  for (const NinjaArenaDefinition& a : n.arenas)
    t += a.name + " " + std::to_string(a.opponents.size()) + " " + std::to_string(a.crates.size()) + "; ";
  return t;
}
std::string Text(const PoseDef& p) { return p.name + " " + std::to_string(p.points[0].y); }
std::string Text(const PoseFightAssets& a) {
  std::string t = std::to_string(a.fighters.size()) + " " + std::to_string(a.cameras.size()) + ": ";
  for (const WeaponDef& w : a.weapons) t += w.name + " " + std::to_string(w.length) + "; ";
  for (const PoseDef& p : a.opponentPoses) t += Text(p) + "; ";
  return t;
}

// What the loader of `file` made of the one in `folder`.
std::string Loaded(const std::string& file, const fs::path& folder) {
  if (file == "fighters.json") return Text(FighterRoster::Load(folder / file));
  if (file == "guns.json") return Text(GunCatalogue::Load(folder / file));
  if (file == "arenas.json") return Text(ArenaBuilder::Load(folder / file));
  if (file == "ninja.json") return Text(NinjaSetup::Load(folder / file));
  if (file == "posefight.json") return Text(PoseFightAssets::Load(folder / file));
  return Text(PoseDef::Load(folder, file));
}

// What the game falls back on for `file`: the shipped file as built in.
std::string BuiltIn(const std::string& file) {
  if (file == "fighters.json") return Text(FighterRoster::Defaults());
  if (file == "guns.json") return Text(GunCatalogue::Defaults());
  if (file == "arenas.json") return Text(ArenaBuilder::Defaults());
  if (file == "ninja.json") return Text(NinjaSetup::Defaults());
  if (file == "posefight.json") return Text(PoseFightAssets::Defaults());
  return Text(PoseDef::Defaults(file));
}

// A change to `file` that its table accepts, to tell the file's own content from the shipped one.
void Mark(const AssetCopy& assets, const std::string& file) {
  const std::string pointer = file == "fighters.json"                         ? "/fighters/0/name"
                              : file == "guns.json"                           ? "/guns/0/name"
                              : file == "arenas.json" || file == "ninja.json" ? "/arenas/0/name"
                              : file == "posefight.json"                      ? "/weapons/0/name"
                                                                              : "/name";
  assets.Set(file, pointer, "Mutant");
}

const char* const kLoadedFiles[] = {"fighters.json", "guns.json",      "arenas.json",
                                    "ninja.json",    "posefight.json", "poses/guard.json"};

json::Value Many(const json::Value& entry, std::size_t count) {
  json::Value list = json::Value::array();
  for (std::size_t i = 0; i < count; ++i) list.push_back(entry);
  return list;
}

// The shipped files load as they are, and what the game falls back on is the same content; a
// marked copy shows the comparison would see a file of other content.
TEST(AssetSchema, TheShippedAssetsAreCleanAndAreTheFallback) {
  EXPECT_EQ(AssetCheck::Folder(AssetPaths::Find()), std::vector<std::string>{});
  LogCapture log;
  for (const char* file : kLoadedFiles) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Loaded(file, AssetPaths::Find()), BuiltIn(file));
    AssetCopy marked;
    Mark(marked, file);
    const std::string own = Loaded(file, marked.dir.path());
    EXPECT_NE(own.find("Mutant"), std::string::npos) << own;
  }
  EXPECT_EQ(log.errors, std::vector<std::string>{});
}

// The bytes built into the game are the shipped files' of this tree, and every one passes its
// own table and loader: a shipped file that does not would stop the game at its first fallback.
TEST(AssetSchema, TheBuiltInFilesAreTheShippedOnesAndAreClean) {
  std::vector<std::string> shipped;
  for (const auto& entry : fs::recursive_directory_iterator(AssetPaths::Find())) {
    const std::string name = fs::relative(entry.path(), AssetPaths::Find()).generic_string();
    if (entry.path().extension() == ".json" && name != "settings.json") shipped.push_back(name);
  }
  std::sort(shipped.begin(), shipped.end());
  std::vector<std::string> builtIn;
  test::TempDir dir;
  for (const EmbeddedAssets::File& f : EmbeddedAssets::All()) {
    builtIn.emplace_back(f.name);
    std::ifstream in(AssetPaths::Find() / f.name, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(text == f.text) << f.name << " is not the shipped file";
    EXPECT_EQ(EmbeddedAssets::Find(f.name), f.text);
    fs::create_directories((dir.path() / f.name).parent_path());
    std::ofstream(dir.path() / f.name, std::ios::binary) << f.text;
  }
  EXPECT_EQ(builtIn, shipped);
  EXPECT_FALSE(EmbeddedAssets::Find("settings.json"));
  EXPECT_FALSE(EmbeddedAssets::Find("poses/none.json"));
  EXPECT_EQ(AssetCheck::Folder(dir.path()), std::vector<std::string>{});
}

// One value of a shipped file changed as a typo, a hand edit or a mutated file could change it:
// the loader refuses the whole file with one error line naming the file and the field and
// uses the shipped content in its place (a marked value of the same copy does not survive), and
// the checker names the same field. Each would otherwise
// abort the game at start, give a fight that never ends, or be replaced without a word.
TEST(AssetSchema, AMutatedFileIsRefusedWholeWithOneLineNamingTheField) {
  const json::Value opponent = json::Value::parse(R"({"at": [3.0, 0, 0]})");
  struct Case {
    const char* file;
    const char* pointer;
    json::Value value;
    const char* named;  // what the loader's line and the checker's line both hold
  };
  const Case cases[] = {
      // Type swaps.
      {"ninja.json", "/arenas/0/opponents", json::Value::parse(R"([["3.0", 0, 0]])"), "arenas[0].opponents[0][0]"},
      {"ninja.json", "/values", nullptr, "values: is null, not an object"},
      {"ninja.json", "/arenas/0/opponents/0", nullptr, "arenas[0].opponents[0]: is null"},
      {"ninja.json", "/values/playerHealth", "150", "values.playerHealth"},
      {"ninja.json", "/values/puppetSolverIterations", 80.5, "values.puppetSolverIterations"},
      {"fighters.json", "/fighters/0/colors/skin", 12, "fighters[0].colors.skin"},
      {"fighters.json", "/fighters/0/colors/shirt", "red", "fighters[0].colors.shirt"},
      {"fighters.json", "/fighters/0/name", json::Value::array({"x"}), "fighters[0].name"},
      {"fighters.json", "/fighters/1/opponent/health", "310", "fighters[1].opponent.health"},
      {"fighters.json", "/fighters/2/opponent/reach", 9, "fighters[2].opponent.reach"},
      {"guns.json", "/guns/0/gunType", "Laser", "guns[0].gunType"},
      {"arenas.json", "/arenas/0/fence/getOpp", "no", "arenas[0].fence.getOpp"},
      {"arenas.json", "/arenas/1/floor", json::Value::array(), "arenas[1].floor"},
      {"posefight.json", "/fighters/0/weaponId", 1.5, "fighters[0].weaponId"},
      {"posefight.json", "/cameras/0/follow", "nobody", "cameras[0].follow"},
      {"poses/guard.json", "/points/head", nullptr, "points.head"},
      // Numbers out of range.
      {"poses/guard.json", "/points/hips/1", 1e39, "points.hips[1]"},
      {"ninja.json", "/arenas/0/opponents/0/at/0", 1e9, "arenas[0].opponents[0].at[0]"},
      {"ninja.json", "/arenas/0/opponents/0/at/1", 1e300, "arenas[0].opponents[0].at[1]"},
      {"ninja.json", "/arenas/0/player/1", -50, "the player spawn does not stand on the floor"},
      {"ninja.json", "/arenas/0/opponents/0/at/0", 15, "an opponent spawn does not stand on the floor"},
      {"ninja.json", "/arenas/0/crates/0/position/1", 4, "a crate does not stand on the floor"},
      {"arenas.json", "/arenas/0/spawns/opponent/position/2", 9, "the opponent spawn does not stand on the floor"},
      {"ninja.json", "/values/waitBetSwing", json::Value::array({2, 1}), "values.waitBetSwing"},
      {"fighters.json", "/fighters/0/waitBetMove/1", 1e9, "fighters[0].waitBetMove[1]"},
      {"posefight.json", "/fighters/0/opponentWeapons/0", 99, "fighters[0].opponentWeapons[0]"},
      // Empty and huge lists.
      {"ninja.json", "/arenas/0/opponents", json::Value::array(), "arenas[0].opponents: is empty"},
      {"ninja.json", "/arenas/0/opponents", Many(opponent, 200), "arenas[0].opponents: holds 200 entries"},
      {"ninja.json", "/arenas", json::Value::array(), "arenas: is empty"},
      {"fighters.json", "/fighters", json::Value::array(), "fighters: is empty"},
      {"guns.json", "/guns", json::Value::array(), "guns: is empty"},
      {"posefight.json", "/opponentPoses", json::Value::array(), "opponentPoses: is empty"},
      {"arenas.json", "/arenas/0/hurdles", Many(json::Value::parse(R"({"body": {}})"), 100000),
       "arenas[0].hurdles: holds 100000 entries"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + c.pointer + " = " + c.value.dump().substr(0, 60));
    AssetCopy assets;
    Mark(assets, c.file);
    assets.Set(c.file, c.pointer, c.value);

    LogCapture log;
    EXPECT_EQ(Loaded(c.file, assets.dir.path()), BuiltIn(c.file)) << "the file was used";
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_NE(log.errors[0].find(c.file), std::string::npos) << log.errors[0];
    EXPECT_NE(log.errors[0].find(c.named), std::string::npos) << log.errors[0];
    EXPECT_EQ(log.shown.size(), 1u) << "whoever started the game is told";

    const auto lines = AssetCheck::Folder(assets.dir.path());
    ASSERT_FALSE(lines.empty());
    bool named = false;
    for (const std::string& line : lines)
      named = named || (line.starts_with(std::string(c.file) + ": ") && line.find(c.named) != std::string::npos);
    EXPECT_TRUE(named) << lines.front();
  }
}

// A field the game does not read is reported by the checker, but the game still uses the file:
// a field another build adds must not throw the whole file away.
// However many ignored fields come first, a wrong value after them still refuses the file.
TEST(AssetSchema, IgnoredFieldsBeforeAWrongValueDoNotHideIt) {
  json::Value first = json::Value::object();
  for (int i = 0; i < 80; ++i) first["stray" + std::to_string(i)] = i;
  json::Value doc = {{"fighters", json::Value::array({first, {{"health", "900"}}})}};
  const auto fatal = schema::FirstFatal(schema::Fighters(), doc);
  ASSERT_TRUE(fatal);
  EXPECT_NE(fatal->find("fighters[1].health"), std::string::npos) << *fatal;
}

TEST(AssetSchema, AnUnknownFieldIsReportedButTheFileIsUsed) {
  AssetCopy assets;
  Mark(assets, "fighters.json");
  assets.Set("fighters.json", "/fighters/0/helth", 900);
  LogCapture log;
  const std::string loaded = Loaded("fighters.json", assets.dir.path());
  EXPECT_NE(loaded.find("Mutant"), std::string::npos) << loaded;
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(
      AssetCheck::Folder(assets.dir.path()),
      std::vector<std::string>{"fighters.json: fighters[0].helth: is not a field this game reads; it is ignored"});
}

// The report of a file of many wrong values is bounded, and every file that cannot be read at
// all is named.
TEST(AssetSchema, TheCheckerNamesUnreadableFilesAndBoundsItsReport) {
  AssetCopy assets;
  assets.Set("arenas.json", "/arenas/0/decor", Many(json::Value::parse(R"({"size": "big"})"), 64));
  std::ofstream(assets / "guns.json") << "{\"guns\": [";
  fs::remove(assets / "poses/kick.json");
  const auto lines = AssetCheck::Folder(assets.dir.path());
  std::size_t arenaLines = 0;
  for (const std::string& line : lines) arenaLines += line.starts_with("arenas.json: ");
  EXPECT_EQ(arenaLines, 51u) << "50 problems and one line counting the rest";
  auto has = [&](const std::string& start) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(start); });
  };
  EXPECT_TRUE(has("arenas.json: and 14 more problems"));
  EXPECT_TRUE(has("guns.json: "));
  EXPECT_TRUE(has("poses/kick.json: cannot open the file"));
}

}  // namespace
}  // namespace rb
