/*
 * Turns posefight.json and the pose files it names into plain values. Loading runs from parsing
 * through the schema check to Read, which lays the document over a starting set of values and
 * fetches each pose through a callback. For a file on disk, the start is the shipped values and a
 * bad pose is replaced singly; for the built-in file, the start is empty and poses come straight
 * from the embedded assets. Any other fault rejects the whole document, and Load then returns the
 * shipped fight.
 */
#include "content/PoseFightAssets.h"

#include "content/AssetSchema.h"
#include "content/EmbeddedAssets.h"
#include "content/MeshPart.h"
#include "game/posefight/PoseFightRecords.h"
#include "platform/Engine.h"

namespace rb {

namespace {

// Accepts exactly three numbers; `out` is written only after all of them pass, so a failed read
// leaves it as it was.
bool ReadVec3(const json::Value& v, Vector3& out) {
  if (!v.is_array() || v.size() != 3) return false;
  for (const auto& e : v)
    if (!e.is_number()) return false;
  out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  return true;
}

std::optional<WeaponDef> ReadWeapon(const json::Value& v, std::string* error) {
  if (!v.is_object()) {
    if (error) *error = "a weapon is not an object";
    return std::nullopt;
  }
  WeaponDef w;
  w.name = json::Get<std::string>(v, "name", w.name);
  w.length = json::Get<float>(v, "length", w.length);
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too.
  if (!(w.length >= 0.2f && w.length <= 3.0f)) {
    if (error) *error = "weapon '" + w.name + "' has a length outside 0.2 to 3";
    return std::nullopt;
  }
  w.blade = jsonread::Colour(v, "blade", w.blade);
  w.handle = jsonread::Colour(v, "handle", w.handle);
  return w;
}

}  // namespace

std::optional<PoseDef> PoseDef::FromJson(const json::Value& v, std::string* error) {
  if (!v.is_object() || !json::Has(v, "points") || !v["points"].is_object()) {
    if (error) *error = "no \"points\" object";
    return std::nullopt;
  }
  PoseDef pose;
  pose.name = json::Get<std::string>(v, "name", pose.name);
  const json::Value& points = v["points"];
  // The position in kKeys is the position in `points`, so the two orders must stay the same. All
  // eleven points are required; the first one missing or malformed ends the read and is named in
  // the error.
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    if (!json::Has(points, kKeys[i]) || !ReadVec3(points[kKeys[i]], pose.points[i])) {
      if (error) *error = std::string("the point \"") + kKeys[i] + "\" is missing or not [x, y, z]";
      return std::nullopt;
    }
  }
  return pose;
}

PoseDef PoseDef::Load(const std::filesystem::path& folder, const std::string& name) {
  const std::filesystem::path file = folder / name;
  std::string why;
  if (auto doc = json::ParseFile(file, &why)) {
    if (auto bad = schema::FirstFatal(schema::Pose(), *doc))
      why = *bad;
    else if (auto pose = FromJson(*doc, &why))
      return *pose;
  }
  Log::Problem("Pose '" + file.string() + "' not usable (" + why + "); using the shipped pose.");
  return Defaults(name);
}

PoseDef PoseDef::Defaults(const std::string& name) {
  // Embedded files are looked up by a normalised path with forward slashes, so
  // "./poses/guard.json" finds "poses/guard.json".
  const std::string shipped = std::filesystem::path(name).lexically_normal().generic_string();
  if (!EmbeddedAssets::Find(shipped)) return PoseFightAssets::Defaults().playerPose;
  return EmbeddedAssets::Read(shipped, FromJson);
}

const FighterWeapons& PoseFightAssets::WeaponsOf(std::size_t fighter) const {
  // Static because a reference is returned. The empty case must be handled first, since size() - 1
  // below would wrap around. Otherwise the index is clamped: with three entries, fighter 5 gets
  // entry 2.
  static const FighterWeapons none;
  if (fighters.empty()) return none;
  return fighters[std::min(fighter, fighters.size() - 1)];
}

std::optional<PoseFightAssets> PoseFightAssets::FromJson(const json::Value& d, const std::filesystem::path& folder,
                                                         std::string* error) {
  // Starts from the shipped values, so optional sections left out keep them. The lambda may hold
  // `folder` by reference because Read finishes with it before returning.
  return Read(
      d, Defaults(), [&folder](const std::string& name) { return PoseDef::Load(folder, name); }, error);
}

// Works on its own copy `a`: a failure halfway through discards everything filled in so far. A
// list that is present replaces the starting one entirely and is not merged with it.
std::optional<PoseFightAssets> PoseFightAssets::Read(const json::Value& d, PoseFightAssets a,
                                                     const std::function<PoseDef(const std::string&)>& pose,
                                                     std::string* error) {
  auto fail = [error](std::string why) -> std::optional<PoseFightAssets> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };
  if (!d.is_object()) return fail("not an object");

  // Unlike the other sections, the weapons may not be left out, nor be empty.
  if (!json::Has(d, "weapons") || !d["weapons"].is_array() || d["weapons"].empty()) return fail("no \"weapons\" list");
  a.weapons.clear();
  for (const auto& w : d["weapons"]) {
    // ReadWeapon has already set the reason, so this returns directly and does not overwrite it
    // through fail().
    auto weapon = ReadWeapon(w, error);
    if (!weapon) return std::nullopt;
    a.weapons.push_back(*weapon);
  }
  const int count = static_cast<int>(a.weapons.size());

  if (json::Has(d, "fighters")) {
    if (!d["fighters"].is_array()) return fail("\"fighters\" is not a list");
    a.fighters.clear();
    for (const auto& f : d["fighters"]) {
      if (!f.is_object()) return fail("a fighter's weapons are not an object");
      FighterWeapons fw;
      fw.weaponId = json::Get<int>(f, "weaponId", fw.weaponId);
      fw.coinWeaponId = json::Get<int>(f, "coinWeaponId", fw.coinWeaponId);
      fw.rewardWeaponId = json::Get<int>(f, "rewardWeaponId", fw.rewardWeaponId);
      if (json::Has(f, "opponentWeapons")) {
        const json::Value& list = f["opponentWeapons"];
        if (!list.is_array()) return fail("a fighter's \"opponentWeapons\" is not a list");
        for (const auto& id : list) {
          if (!id.is_number_integer()) return fail("a fighter's \"opponentWeapons\" holds a weapon that is no index");
          fw.opponentWeapons.push_back(id.get<int>());
        }
      }
      // Ids left out take the defaults 0, 1 and 2, and these are checked as well. With only two
      // weapons listed, a fighter that omits rewardWeaponId is therefore rejected, because 2 is
      // not below the count of 2.
      for (int id : {fw.weaponId, fw.coinWeaponId, fw.rewardWeaponId})
        if (id < 0 || id >= count)
          return fail("a fighter names weapon " + std::to_string(id) + ", which is not listed");
      // PoseFighter::Build uses these ids directly as indices into the weapon list.
      for (int id : fw.opponentWeapons)
        if (id < 0 || id >= count)
          return fail("a fighter names weapon " + std::to_string(id) + ", which is not listed");
      a.fighters.push_back(fw);
    }
  }
  for (const FighterWeapons& fw : a.fighters)
    for (int id : {fw.weaponId, fw.coinWeaponId, fw.rewardWeaponId})
      if (id >= count) return fail("a fighter names weapon " + std::to_string(id) + ", which is not listed");

  if (json::Has(d, "spots")) {
    const json::Value& s = d["spots"];
    if (!s.is_object()) return fail("\"spots\" is not an object");
    // Once "spots" is given, every named spot must be in it with a position. A missing yaw becomes
    // 0, not the shipped spot's yaw.
    for (std::size_t i = 0; i < a.spots.size(); ++i) {
      const std::string key(PlayerAndOpponentPositions::kNames[i]);
      if (!json::Has(s, key)) return fail("the spot \"" + key + "\" is missing");
      const json::Value& spot = s[key];
      if (!spot.is_object() || !json::Has(spot, "position") || !ReadVec3(spot["position"], a.spots[i].position))
        return fail("the spot \"" + key + "\" has no position [x, y, z]");
      a.spots[i].yaw = json::Get<float>(spot, "yaw", 0.0f);
    }
  }

  if (json::Has(d, "dragBox")) {
    const json::Value& b = d["dragBox"];
    if (!b.is_object() || !json::Has(b, "max") || !json::Has(b, "min") || !ReadVec3(b["max"], a.dragMax) ||
        !ReadVec3(b["min"], a.dragMin))
      return fail("\"dragBox\" needs \"max\" and \"min\" as [x, y, z]");
  }

  if (json::Has(d, "cameras")) {
    const json::Value& c = d["cameras"];
    // Cameras are identified by their place in the list, so the number is fixed and the order
    // matters.
    if (!c.is_array() || c.size() != 6) return fail("\"cameras\" is not a list of six cameras");
    a.cameras.clear();
    for (const auto& cam : c) {
      if (!cam.is_object()) return fail("a camera is not an object");
      CameraDef def;
      def.name = json::Get<std::string>(cam, "name", "");
      def.follow = json::Get<std::string>(cam, "follow", "");
      def.position = jsonread::Vec3(cam, "position", def.position);
      def.lookAt = jsonread::Vec3(cam, "lookAt", def.lookAt);
      def.offset = jsonread::Vec3(cam, "offset", def.offset);
      // An empty `follow`, also the result of leaving it out, means a standing camera.
      if (def.follow != "" && def.follow != "player" && def.follow != "opponent")
        return fail("camera '" + def.name + "' follows neither \"player\" nor \"opponent\"");
      a.cameras.push_back(def);
    }
  }

  // Pose files: each one that is wrong falls back on its own, so one typo costs one pose.
  if (auto player = json::TryGet<std::string>(d, "playerPose")) a.playerPose = pose(*player);
  // The callback returns a pose in every case, so only the list itself can fail here: when it is
  // empty, not an array, or holds something other than a string.
  if (json::Has(d, "opponentPoses")) {
    if (!d["opponentPoses"].is_array() || d["opponentPoses"].empty())
      return fail("\"opponentPoses\" is not a list of files");
    a.opponentPoses.clear();
    for (const auto& p : d["opponentPoses"]) {
      if (!p.is_string()) return fail("an opponent pose is not a file name");
      a.opponentPoses.push_back(pose(p.get<std::string>()));
    }
  }
  return a;
}

PoseFightAssets PoseFightAssets::Load(const std::filesystem::path& file) {
  std::string why;
  if (auto doc = json::ParseFile(file, &why)) {
    // The schema check comes first; FromJson sees only documents without a fatal finding. `why`
    // carries the reason from whichever stage stopped.
    if (auto bad = schema::FirstFatal(schema::PoseFight(), *doc))
      why = *bad;
    else if (auto assets = FromJson(*doc, file.parent_path(), &why))
      return *assets;
  }
  Log::Problem("Pose fight from '" + file.string() + "' not usable (" + why + "); using the shipped pose fight.");
  return Defaults();
}

PoseFightAssets PoseFightAssets::Defaults() {
  // The shipped poses are read as the shipped file names them; a name it does not ship is a
  // broken build, as any other fault of a built-in file is.
  static const PoseFightAssets shipped =
      EmbeddedAssets::Read("posefight.json", [](const json::Value& d, std::string* why) {
        // Calls Read directly because FromJson asks for Defaults(), which would re-enter the
        // initialisation of `shipped`. The poses avoid PoseDef::Defaults for the same reason: for
        // an unknown name it comes back here.
        return Read(
            d, PoseFightAssets{},
            [](const std::string& name) {
              return EmbeddedAssets::Read(std::filesystem::path(name).lexically_normal().generic_string(),
                                          PoseDef::FromJson);
            },
            why);
      });
  return shipped;
}

}  // namespace rb
