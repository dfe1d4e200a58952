// A fuzz target for one loader of assets/, chosen by RAGBRAWL_FUZZ_LOADER when it is built:
// any text, whether or not its table accepts it, must neither crash, hang nor trip a sanitizer
// in the table's check or the loader's reader. The shipped file is the seed corpus.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "content/ArenaBuilder.h"
#include "content/AssetSchema.h"
#include "content/GunTemplates.h"
#include "content/NinjaArenaBuilder.h"
#include "content/NinjaFighter.h"
#include "content/PoseFightAssets.h"
#include "content/RagdollFighter.h"
#include "platform/Engine.h"

namespace {

using namespace rb;

void Read(const json::Value& d) {
  std::string why;
  const std::string_view loader = RAGBRAWL_FUZZ_LOADER;
  if (loader == "fighters") {
    schema::Check(schema::Fighters(), d);
    (void)FighterRoster::FromJson(d, &why);
  } else if (loader == "guns") {
    schema::Check(schema::Guns(), d);
    (void)GunCatalogue::FromJson(d, &why);
  } else if (loader == "arenas") {
    schema::Check(schema::Arenas(), d);
    (void)ArenaBuilder::FromJson(d, &why);
  } else if (loader == "ninja") {
    schema::Check(schema::Ninja(), d);
    if (json::Has(d, "values")) (void)NinjaValues::FromJson(d["values"], &why);
    (void)NinjaArenaBuilder::FromJson(d, &why);
  } else if (loader == "posefight") {
    schema::Check(schema::PoseFight(), d);
    // The pose files it names are read by the pose target; a fuzzed name must not reach the disk.
    json::Value alone = d;
    if (alone.is_object()) {
      alone.erase("playerPose");
      alone.erase("opponentPoses");
    }
    (void)PoseFightAssets::FromJson(alone, {}, &why);
  } else {
    schema::Check(schema::Pose(), d);
    (void)PoseDef::FromJson(d, &why);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    rb::Log::SetSink([](bool, bool, std::string_view) {});
    return true;
  }();
  (void)quiet;
  if (auto doc = rb::json::Parse(std::string_view(reinterpret_cast<const char*>(data), size))) Read(*doc);
  return 0;
}
