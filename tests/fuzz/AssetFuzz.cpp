// A fuzz target for one loader of assets/, chosen by RAGBRAWL_FUZZ_LOADER when it is built:
// any text, whether or not its table accepts it, must neither crash, hang nor trip a sanitizer
// in the table's check or the loader's reader. The shipped file is the seed corpus.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// Every place of a document, as JSON pointers.
void Places(const json::Value& v, const std::string& at, std::vector<std::string>& out) {
  out.push_back(at);
  if (v.is_object())
    for (auto it = v.begin(); it != v.end(); ++it) Places(it.value(), at + "/" + it.key(), out);
  if (v.is_array())
    for (std::size_t i = 0; i < v.size(); ++i) Places(v[i], at + "/" + std::to_string(i), out);
}

// The shipped file the second half of each input mutates.
const json::Value& Shipped() {
  static const json::Value doc = [] {
    const std::string_view loader = RAGBRAWL_FUZZ_LOADER;
    const std::string file = loader == "pose" ? "poses/guard.json" : std::string(loader) + ".json";
    return json::ParseFile(std::string(RAGBRAWL_SOURCE_ASSETS) + "/" + file).value_or(json::Value());
  }();
  return doc;
}

}  // namespace

// Each input is tried twice: as a whole document, and as one change to the shipped file (its
// first two bytes pick the place, the rest is the value put there, as JSON or else as text),
// which reaches the loader's deepest fields with a wrong type or number far more often than
// byte mutations of a whole document do.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    Log::SetSink([](bool, bool, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto doc = json::Parse(text)) Read(*doc);

  static const std::vector<std::string> places = [] {
    std::vector<std::string> out;
    Places(Shipped(), "", out);
    return out;
  }();
  if (size < 2 || places.size() < 2) return 0;
  const std::size_t pick = (std::size_t(data[0]) << 8 | data[1]) % (places.size() - 1) + 1;
  json::Value changed = Shipped();
  auto value = json::Parse(text.substr(2));
  changed[json::Value::json_pointer(places[pick])] = value ? *value : json::Value(std::string(text.substr(2)));
  Read(changed);
  return 0;
}
