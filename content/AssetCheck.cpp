/*
 * Checks a folder's authored files in a fixed order and gathers one line of text per problem. Each
 * file is parsed, compared with its table and then handed to its loader, but the last step is
 * taken only when the table found nothing fatal. KindOf pairs a file name with its table and its
 * reader, and a reader wraps a loader so that just its failure text is kept. The list of files can
 * grow while it is walked, because the pose fight's document may name poses that the folder
 * listing did not give.
 */
#include "content/AssetCheck.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "content/ArenaBuilder.h"
#include "content/AssetSchema.h"
#include "content/GunTemplates.h"
#include "content/NinjaSetup.h"
#include "content/PoseFightAssets.h"
#include "content/RagdollFighter.h"
#include "content/ShopPrices.h"
#include "platform/LogText.h"

namespace rb {

namespace {

namespace fs = std::filesystem;

// The loader's own verdict on a document its table accepts: its failure, or nothing.
using Reader = std::function<std::optional<std::string>(const json::Value&)>;

template <typename Result>
std::optional<std::string> Verdict(const Result& result, const std::string& why) {
  if (result) return std::nullopt;
  return why;
}

struct FileKind {
  const schema::Node* table;
  Reader read;
};

// A reader that runs a loader's own `FromJson(document, &why)` and keeps only its verdict.
template <typename FromJson>
Reader VerdictOf(FromJson fromJson) {
  return [fromJson](const json::Value& d) {
    std::string why;
    // `why` is bound by reference, so the order in which the two arguments are evaluated does not
    // matter: its text is read inside Verdict, after the loader has run.
    return Verdict(fromJson(d, &why), why);
  };
}

FileKind KindOf(const fs::path& file) {
  const std::string name = file.generic_string();
  if (name == "fighters.json") return {&schema::Fighters(), VerdictOf(&FighterRoster::FromJson)};
  if (name == "guns.json") return {&schema::Guns(), VerdictOf(&GunCatalogue::FromJson)};
  if (name == "arenas.json") return {&schema::Arenas(), VerdictOf(&ArenaBuilder::FromJson)};
  if (name == "ninja.json") return {&schema::Ninja(), VerdictOf(&NinjaSetup::FromJson)};
  if (name == "shop.json")
    return {&schema::Shop(), VerdictOf([](const json::Value& d, std::string* why) {
              return ShopPrices::FromJson(d, ShopPrices::kFighters, why);
            })};
  if (name == "posefight.json")
    // Its pose files are checked on their own; here only the document itself.
    return {&schema::PoseFight(), VerdictOf([](const json::Value& d, std::string* why) {
              // A copy, because Folder still reads both erased keys from the original document
              // afterwards.
              json::Value alone = d;
              alone.erase("playerPose");
              alone.erase("opponentPoses");
              return PoseFightAssets::FromJson(alone, {}, why);
            })};
  // Any other name counts as a pose, including a file that posefight.json names outside `poses`.
  return {&schema::Pose(), VerdictOf(&PoseDef::FromJson)};
}

}  // namespace

std::vector<std::string> AssetCheck::Folder(const fs::path& folder) {
  std::vector<std::string> lines;
  // The pose files named by the pose fight join the list as it is read.
  std::vector<fs::path> files = {"fighters.json", "guns.json", "arenas.json",
                                 "ninja.json",    "shop.json", "posefight.json"};
  std::error_code ec;
  std::vector<fs::path> poses;
  for (fs::directory_iterator it(folder / "poses", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") poses.push_back(fs::path("poses") / it->path().filename());
  // Directory order is unspecified; sorting keeps the report the same from run to run.
  std::sort(poses.begin(), poses.end());
  files.insert(files.end(), poses.begin(), poses.end());

  auto report = [&](const fs::path& file, const std::string& line) {
    lines.push_back(file.generic_string() + ": " + line);
  };
  // Indexed, with the size read again on each turn, and `file` copied below: the push_back at the
  // end may reallocate `files`, which would leave an iterator or reference dangling.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const fs::path file = files[i];
    std::string why;
    auto doc = json::ParseFile(folder / file, &why);
    if (!doc) {
      report(file, LogText::Excerpt(why, 120));
      continue;
    }
    const FileKind kind = KindOf(file);
    std::size_t more = 0;
    bool fatal = false;
    for (const schema::Problem& p : schema::Check(*kind.table, *doc, 50, &more)) {
      report(file, p.Line());
      fatal = fatal || p.fatal;
    }
    if (more) report(file, "and " + std::to_string(more) + " more problems");
    // Ignored fields do not keep the loader from running. Check keeps the first fatal problem even
    // past its limit of 50, so this flag also holds for a cut report.
    if (!fatal)
      if (auto verdict = kind.read(*doc)) report(file, *verdict);
    if (file != "posefight.json") continue;
    std::vector<std::string> named;
    if (auto p = json::TryGet<std::string>(*doc, "playerPose")) named.push_back(*p);
    if (json::Has(*doc, "opponentPoses") && (*doc)["opponentPoses"].is_array())
      for (const auto& p : (*doc)["opponentPoses"])
        if (p.is_string()) named.push_back(p.get<std::string>());
    for (const std::string& p : named) {
      // Normalised so that "poses/./guard.json" equals the listed "poses/guard.json" and is not
      // checked twice.
      const fs::path pose = fs::path(p).lexically_normal();
      if (std::find(files.begin(), files.end(), pose) == files.end()) files.push_back(pose);
    }
  }
  return lines;
}

}  // namespace rb
