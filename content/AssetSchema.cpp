/*
 * Describes JSON documents as trees of nodes and walks a document alongside its tree, noting each
 * mismatch with its path. The builders make the nodes, and the table functions assemble them once,
 * on first call, into statics that live until the program ends and may be shared between tables.
 * Check runs one Checker over a document and returns its problems up to a limit; FirstFatal boils
 * that result down to a single line. The tables look at one value at a time, apart from the order
 * of a span's two ends, so rules that tie fields together have to be kept elsewhere.
 */
#include "content/AssetSchema.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/LogText.h"

namespace rb::schema {

// ---------------------------------------------------------------------------------------------
// Builders

namespace {

// The object is created as a non-const Node and only handed out as const. That is what makes the
// const_pointer_cast in the builders below legal while they fill in choices, entries or fields;
// after a builder returns, a node is no longer changed.
NodePtr Make(Type type, double min = -std::numeric_limits<double>::max(),
             double max = std::numeric_limits<double>::max()) {
  auto n = std::make_shared<Node>();
  n->type = type;
  n->min = min;
  n->max = max;
  return n;
}

}  // namespace

NodePtr Number(double min, double max) { return Make(Type::Number, min, max); }
NodePtr Integer(double min, double max) { return Make(Type::Integer, min, max); }
NodePtr Bool() { return Make(Type::Bool); }
NodePtr Text(std::size_t longest) { return Make(Type::Text, 0, double(longest)); }
NodePtr OneOf(std::vector<std::string> choices) {
  // The length limit is tested before the choices, so a choice longer than 200 could never be
  // matched.
  auto n = std::const_pointer_cast<Node>(Make(Type::Text, 0, 200));
  n->choices = std::move(choices);
  return n;
}
NodePtr Colour() { return Make(Type::Colour); }
NodePtr Vector3(double min, double max) { return Make(Type::Vector3, min, max); }
NodePtr Span(double min, double max) { return Make(Type::Span, min, max); }
NodePtr List(NodePtr element, std::size_t fewest, std::size_t most) {
  auto n = std::const_pointer_cast<Node>(Make(Type::List));
  n->fewest = fewest;
  n->most = most;
  n->element = std::move(element);
  return n;
}
NodePtr Object(std::vector<Field> fields) {
  auto n = std::const_pointer_cast<Node>(Make(Type::Object));
  n->fields = std::move(fields);
  return n;
}
NodePtr Either(std::vector<NodePtr> alternatives) {
  auto n = std::const_pointer_cast<Node>(Make(Type::Either));
  n->either = std::move(alternatives);
  return n;
}
Field Required(std::string key, NodePtr node) { return {std::move(key), std::move(node), true}; }
Field Optional(std::string key, NodePtr node) { return {std::move(key), std::move(node), false}; }

// ---------------------------------------------------------------------------------------------
// Checking

namespace {

// Keeps six significant digits and drops trailing zeros: 200.0 shows as 200, 0.05 as 0.05 and
// 1000000 as 1e+06.
std::string Shown(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// A value as it stands in the file, cut short: a wrong value may be a megabyte of text.
std::string Quoted(const json::Value& v) {
  // Dumped without indentation to stay on one line. A text keeps its quotes, so "3.0" can be told
  // from the number 3.0 in a report. The replace handler matters because the default one throws on
  // invalid UTF-8.
  return LogText::Excerpt(v.dump(-1, ' ', false, json::Value::error_handler_t::replace), 40);
}

const char* Noun(Type t) {
  switch (t) {
    case Type::Number:
      return "a number";
    case Type::Integer:
      return "a whole number";
    case Type::Bool:
      return "true or false";
    case Type::Text:
      return "a text";
    case Type::Colour:
      return "a colour \"#rrggbb\"";
    case Type::Vector3:
      return "a list of three numbers [x, y, z]";
    case Type::Span:
      return "a range [least, most]";
    case Type::List:
      return "a list";
    case Type::Object:
      return "an object";
    case Type::Either:
      break;
  }
  return "a value of another form";
}

// Compared by hand because std::isxdigit is undefined for a negative char, which a byte of
// non-ASCII text can be.
bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether `v` has the JSON shape of `t` (its values not yet looked at).
bool HasShape(Type t, const json::Value& v) {
  switch (t) {
    case Type::Number:
      return v.is_number();
    case Type::Integer:
      // Goes by how the number was written: 3 is an integer, while 3.0 is stored as floating point
      // and refused.
      return v.is_number_integer();
    case Type::Bool:
      return v.is_boolean();
    case Type::Text:
    case Type::Colour:
      return v.is_string();
    case Type::Vector3:
    case Type::Span:
    case Type::List:
      return v.is_array();
    case Type::Object:
      return v.is_object();
    // Reached for an Either listed inside another Either: it accepts any value here and sorts it
    // out in its own Visit, so alternatives listed after it are not tried.
    case Type::Either:
      return true;
  }
  return false;
}

// One walk over one document. Visit descends through table and value together, and Add decides
// whether a problem is kept in `problems` or only counted in `*more_`, which may be null. An
// instance serves a single document, since its state is not reset.
class Checker {
 public:
  Checker(std::size_t limit, std::size_t* more) : limit_(limit), more_(more) {}

  // `where` is the path walked so far, empty for the document itself; each step down adds ".key"
  // or "[i]". A value of the wrong shape gets one problem and is not entered, so the typed reads
  // further down cannot meet a type they would throw on.
  void Visit(const Node& node, const json::Value& v, const std::string& where) {
    // The first alternative whose shape fits is final, even if the value then fails its checks.
    // For an opponent in ninja.json, [1, 2] is an array, so it is judged as a place and reported
    // as not being three numbers; the object form is not tried. Two alternatives sharing a JSON
    // shape would therefore leave the second unused.
    if (node.type == Type::Either) {
      for (const NodePtr& alt : node.either)
        if (HasShape(alt->type, v)) return Visit(*alt, v, where);
      std::string nouns;
      // Joins the nouns as in a sentence: two give "a or b", three give "a, b or c".
      for (std::size_t i = 0; i < node.either.size(); ++i)
        nouns += std::string(i == 0 ? "" : (i + 1 == node.either.size() ? " or " : ", ")) + Noun(node.either[i]->type);
      return Add(where, "is " + Quoted(v) + ", not " + nouns);
    }
    if (!HasShape(node.type, v)) return Add(where, "is " + Quoted(v) + ", not " + Noun(node.type));
    switch (node.type) {
      case Type::Number:
      case Type::Integer:
        return InRange(node, v.get<double>(), where);
      case Type::Bool:
      case Type::Either:
        return;
      case Type::Text: {
        const auto& s = v.get_ref<const std::string&>();
        if (double(s.size()) > node.max)
          return Add(where, "is " + std::to_string(s.size()) + " characters long, more than " + Shown(node.max));
        if (!node.choices.empty() && std::find(node.choices.begin(), node.choices.end(), s) == node.choices.end()) {
          std::string list;
          for (std::size_t i = 0; i < node.choices.size(); ++i) list += (i ? ", \"" : "\"") + node.choices[i] + "\"";
          return Add(where, "is " + Quoted(v) + ", not one of " + list);
        }
        return;
      }
      case Type::Colour: {
        const auto& s = v.get_ref<const std::string&>();
        // Seven characters are "#rrggbb" and nine add an alpha pair. "#abc" fails on its size,
        // "#12345g" on its last digit.
        bool ok = (s.size() == 7 || s.size() == 9) && s[0] == '#';
        for (std::size_t i = 1; ok && i < s.size(); ++i) ok = IsHex(s[i]);
        if (!ok) Add(where, "is " + Quoted(v) + ", not " + Noun(Type::Colour));
        return;
      }
      case Type::Vector3:
      case Type::Span: {
        const std::size_t want = node.type == Type::Vector3 ? 3 : 2;
        // Returns before any entry is read, as indexing a const array past its end is undefined.
        if (v.size() != want) return Add(where, "is " + Quoted(v) + ", not " + Noun(node.type));
        for (std::size_t i = 0; i < want; ++i) {
          const std::string at = where + "[" + std::to_string(i) + "]";
          if (!v[i].is_number()) {
            Add(at, "is " + Quoted(v[i]) + ", not a number");
            continue;
          }
          InRange(node, v[i].get<double>(), at);
        }
        // Both ends must be numbers before they are compared, since a wrong entry was reported
        // above without leaving the case. [5, 2] is refused even with both ends in range; [2, 2]
        // passes.
        if (node.type == Type::Span && v[0].is_number() && v[1].is_number() && v[1].get<double>() < v[0].get<double>())
          Add(where, "is " + Quoted(v) + ": its least is above its most");
        return;
      }
      case Type::List: {
        // A list with a wrong count gets this one problem and its entries are not visited, so a
        // list of a million entries costs no more than a short one.
        if (v.size() < node.fewest)
          return Add(where, v.empty() ? "is empty; it needs at least " + std::to_string(node.fewest) + " entries"
                                      : "holds " + std::to_string(v.size()) + " entries, fewer than " +
                                            std::to_string(node.fewest));
        if (v.size() > node.most)
          return Add(where, "holds " + std::to_string(v.size()) + " entries, more than " + std::to_string(node.most));
        for (std::size_t i = 0; i < v.size(); ++i) Visit(*node.element, v[i], where + "[" + std::to_string(i) + "]");
        return;
      }
      case Type::Object: {
        // The table's fields come first and in table order, so problems with known fields are
        // listed in the order of the rows, whatever the order in the file.
        for (const Field& f : node.fields) {
          const std::string at = where.empty() ? f.key : where + "." + f.key;
          auto it = v.find(f.key);
          // Only an absent key counts as left out. A key written with null is found and visited,
          // so `"name": null` is reported as "is null, not a text" even though the field is
          // optional.
          if (it == v.end()) {
            if (f.required) Add(at, "is missing");
            continue;
          }
          Visit(*f.node, *it, at);
        }
        for (auto it = v.begin(); it != v.end(); ++it) {
          const bool known =
              std::any_of(node.fields.begin(), node.fields.end(), [&](const Field& f) { return f.key == it.key(); });
          if (!known) {
            // The key is the file's own text and can have any length, so it is shortened before it
            // enters the path. This is the one problem added as not fatal.
            const std::string key = LogText::Excerpt(it.key(), 40);
            Add(where.empty() ? key : where + "." + key, "is not a field this game reads; it is ignored", false);
          }
        }
        return;
      }
    }
  }

  std::vector<Problem> problems;

 private:
  void InRange(const Node& node, double d, const std::string& where) {
    // Both ends belong to the range. The negated form also puts NaN outside, since every
    // comparison with NaN is false.
    if (!(d >= node.min && d <= node.max))
      Add(where, "is " + Shown(d) + ", outside " + Shown(node.min) + " to " + Shown(node.max));
  }
  bool Full() const { return problems.size() >= limit_; }
  // A report full of ignored fields still keeps the first problem that makes the file unusable,
  // so a document is never taken for usable because its fatal line came late.
  void Add(const std::string& where, std::string what, bool fatal = true) {
    // Once full, only a first fatal problem still gets in, so the list can end up one longer than
    // the limit. With a limit of 50, fifty ignored fields followed by two wrong numbers leave 51
    // problems and add 1 to `*more_`.
    if (Full() && !(fatal && !fatalKept_)) {
      if (more_) ++*more_;
      return;
    }
    fatalKept_ = fatalKept_ || fatal;
    problems.push_back({where, std::move(what), fatal});
  }

  std::size_t limit_;
  std::size_t* more_;
  bool fatalKept_ = false;
};

}  // namespace

std::vector<Problem> Check(const Node& node, const json::Value& value, std::size_t limit, std::size_t* more) {
  Checker c(limit, more);
  c.Visit(node, value, "");
  // A member is not moved by a plain return, so without std::move the whole list would be copied.
  return std::move(c.problems);
}

std::optional<std::string> FirstFatal(const Node& node, const json::Value& value) {
  std::size_t more = 0;
  auto problems = Check(node, value, 50, &more);
  std::size_t fatal = 0;
  const Problem* first = nullptr;
  // `first` points into `problems`, which must therefore stay alive and unchanged until the line
  // is built. The counter goes on after the first hit, because the ending below depends on whether
  // there was a second.
  for (const Problem& p : problems)
    if (p.fatal && fatal++ == 0) first = &p;
  if (!first) return std::nullopt;
  std::string line = first->Line();
  // Ignored fields within the limit do not bring this ending: one fatal problem beside three
  // unknown keys gives the plain line. Anything cut off by the limit does, whether fatal or not.
  if (fatal > 1 || more > 0) line += "; and more problems (ragbrawl --check-assets lists them)";
  return line;
}

// ---------------------------------------------------------------------------------------------
// The tables. Limits keep every authored value where the game stays playable: a place is on an
// arena of a few metres, a strength of the order of a fighter's strike, a list no longer than
// anything the menus or the fights can show.

namespace {

constexpr double kPlace = 50;     // metres from an arena's centre
constexpr double kOffset = 200;   // a part's offset from its parent
constexpr double kAngle = 360;    // degrees
constexpr double kDamage = 1000;  // per blow
// The most entries a list made by Parts may have; it holds for each list by itself, not for an
// arena or gun as a whole.
constexpr std::size_t kParts = 64;

NodePtr PartNode() {
  // Every row is optional, so `{}` passes as a part; a required `floor` or `body` only means that
  // the object itself must be there.
  static const NodePtr n = Object({
      Optional("name", Text()),
      Optional("shape", OneOf({"box", "sphere", "capsule", "cylinder", "plane"})),
      Optional("size", Vector3(0.001, 200)),
      Optional("position", Vector3(-kOffset, kOffset)),
      Optional("rotation", Vector3(-kAngle, kAngle)),
      Optional("color", Colour()),
      Optional("emission", Colour()),
      Optional("material", Text()),
      Optional("metallic", Number(0, 1)),
      Optional("smoothness", Number(0, 1)),
      Optional("collider", Bool()),
  });
  return n;
}

NodePtr Parts(std::size_t fewest = 0) { return List(PartNode(), fewest, kParts); }

// What every arena of both fights has: its name, sky, sun, floor and scenery.
std::vector<Field> SettingFields() {
  // A new vector for each caller, because With moves the fields out of it.
  return {
      Optional("name", Text(60)),
      Optional("sky", Object({Optional("top", Colour()), Optional("horizon", Colour()), Optional("ground", Colour()),
                              Optional("fogStart", Number(0, 10000)), Optional("fogEnd", Number(0, 10000))})),
      Optional("sun", Object({Optional("rotation", Vector3(-kAngle, kAngle)), Optional("color", Colour()),
                              Optional("intensity", Number(0, 10)), Optional("ambient", Colour())})),
      Required("floor", PartNode()),
      Optional("decor", Parts()),
  };
}

// The second group goes after the first, so the shared fields are reported first. Keys are not
// compared: one present in both groups would be visited twice and its problems listed twice.
NodePtr With(std::vector<Field> fields, std::vector<Field> more) {
  fields.insert(fields.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  return Object(std::move(fields));
}

NodePtr Place() { return Vector3(-kPlace, kPlace); }
NodePtr Yaw() { return Number(-kAngle, kAngle); }
NodePtr Spot() { return Object({Required("position", Place()), Optional("yaw", Yaw())}); }

// FighterDesign uses these rows twice, for the design itself and inside `opponent`, so a row added
// here is accepted in both places.
std::vector<Field> FighterValueFields() {
  return {
      Optional("name", Text(40)),
      Optional("colors", Object({Optional("skin", Colour()), Optional("shirt", Colour()), Optional("pants", Colour()),
                                 Optional("gloves", Colour()), Optional("shoes", Colour())})),
      Optional("height", Number(0.6, 1.5)),
      Optional("reach", Number(0.5, 1.5)),
      Optional("bulk", Number(0.6, 1.6)),
      Optional("mass", Number(20, 200)),
      Optional("health", Number(1, 10000)),
      Optional("punchDamage", Number(0, kDamage)),
      Optional("kickDamage", Number(0, kDamage)),
      Optional("forwardSpeed", Number(0, 10)),
      Optional("backwardSpeed", Number(0, 10)),
      Optional("stopForcing", Number(0, 5)),
      Optional("closeIn", Number(0, 20)),
      Optional("closestApproach", Number(0, 5)),
      Optional("driveStrength", Number(0.1, 10)),
      Optional("push", Number(0, 500)),
      Optional("waitBetAction", Span(0, 60)),
      Optional("waitBetIdle", Span(0, 60)),
      Optional("waitBetMove", Span(0, 60)),
  };
}

}  // namespace

// The pointer returned by PartNode is a temporary, but the static inside that function also holds
// the node, so the reference stays valid.
const Node& Part() { return *PartNode(); }

const Node& FighterDesign() {
  // The opponent's values are a fighter's, over the design's own; an opponent has none of its own.
  static const NodePtr n = With(FighterValueFields(), {Optional("opponent", Object(FighterValueFields()))});
  return *n;
}

const Node& Fighters() {
  // The deleter does nothing because the node belongs to FighterDesign's own static; a default one
  // would free it a second time. That static is finished while this one is being built, so it is
  // also destroyed later and the pointer does not outlive its node.
  static const NodePtr n =
      Object({Required("fighters", List(std::shared_ptr<const Node>(&FighterDesign(), [](auto*) {}), 1, 32))});
  return *n;
}

const Node& Shop() {
  // Shared by both lists below. Being an Integer, it refuses 99.5, and 0 is allowed.
  static const NodePtr price = Integer(0, 1000000);
  static const NodePtr n =
      Object({Required("upgradePrices", List(price, 1, 64)), Required("fighterPrices", List(price, 1, 32))});
  return *n;
}

const Node& Guns() {
  static const NodePtr gun = Object({
      Required("gunType", OneOf({"GrenadeLauncher", "Pistol", "ARA1"})),
      Optional("name", Text(40)),
      Optional("waitForShoot", Number(0.2, 60)),
      Optional("muzzle", Vector3(-2, 2)),
      Optional("bullet", Object({Optional("time", Number(0.05, 10)), Optional("damage", Number(0, kDamage)),
                                 Optional("radius", Number(0.01, 1)), Optional("color", Colour()),
                                 Optional("emission", Colour())})),
      Optional("parts", Parts()),
  });
  // Entries are checked one by one and not against each other, so two guns with the same `gunType`
  // pass this table.
  static const NodePtr n = Object({
      Optional("aim", Object({Optional("height", Number(0, 5)), Optional("range", Number(0.5, 100))})),
      Optional("pickup", Object({Optional("scale", Number(0.1, 10)), Optional("trigger", Vector3(0.1, 10))})),
      Required("guns", List(gun, 1, 3)),
  });
  return *n;
}

const Node& Arenas() {
  static const NodePtr hurdle = Object({
      Optional("name", Text(60)),
      Optional("damage", Number(0, kDamage)),
      Optional("getOpp", Bool()),
      Required("body", PartNode()),
      Optional("decor", Parts()),
  });
  // Besides its `floor`, an arena needs both spawns with a position, a fence with at least one
  // segment, at least one hurdle with a `body`, and both pickup places. The rest may be left out.
  static const NodePtr arena = With(
      SettingFields(), {
                           Required("spawns", Object({Required("player", Spot()), Required("opponent", Spot())})),
                           Required("fence", Object({Optional("damage", Number(0, kDamage)), Optional("getOpp", Bool()),
                                                     Required("segments", Parts(1)), Optional("decor", Parts())})),
                           Required("hurdles", List(hurdle, 1, 16)),
                           Required("pickups", Object({Required("player", Place()), Required("opponent", Place())})),
                       });
  static const NodePtr n = Object({Required("arenas", List(arena, 1, 32))});
  return *n;
}

const Node& NinjaValues() {
  // No row is required, so an empty `values` object passes. A span may go below zero but must
  // still rise: an `elbowRange` of [-10, 120] is accepted, while [120, -10] is refused although
  // both numbers are in range.
  static const NodePtr n = Object({
      Optional("playerHealth", Number(1, 10000)),  Optional("opponentHealth", Number(1, 10000)),
      Optional("bladeDamage", Number(0, kDamage)), Optional("opponentBladeDamage", Number(0, kDamage)),
      Optional("handSpeed", Number(0.5, 30)),      Optional("walkSpeed", Number(0, 10)),
      Optional("reach", Number(0.3, 5)),           Optional("waitBetSwing", Span(0, 30)),
      Optional("windUpSeconds", Number(0.05, 5)),  Optional("strikeSeconds", Number(0.05, 5)),
      Optional("staggerSeconds", Number(0, 5)),    Optional("swordLength", Number(0.3, 2.5)),
      Optional("puppetMass", Number(1, 500)),      Optional("upperArmMass", Number(0.1, 100)),
      Optional("lowerArmMass", Number(0.1, 100)),  Optional("puppetSolverIterations", Integer(1, 255)),
      Optional("wristLimit", Number(0, 170)),      Optional("wristSpring", Number(0, 100000)),
      Optional("wristDamper", Number(0, 10000)),   Optional("elbowRange", Span(-170, 170)),
      Optional("shoulderLimit", Number(0, 170)),   Optional("armSpring", Number(0, 100000)),
      Optional("armDamper", Number(0, 10000)),
  });
  return *n;
}

// An opponent is either a bare place such as [2, 0, 1] or an object such as {"at": [2, 0, 1],
// "health": 2}. Either can tell them apart because one is an array and the other an object.
const Node& Ninja() {
  // One to three opponents: the fight's camera and its crowd are made for no more.
  static const NodePtr opponent =
      Either({Place(), Object({Required("at", Place()), Optional("health", Number(0.05, 10)),
                               Optional("damage", Number(0, 10)), Optional("pace", Number(0.2, 5))})});
  static const NodePtr crate =
      Object({Required("position", Place()), Optional("size", Vector3(0.05, 10)), Optional("color", Colour())});
  static const NodePtr arena =
      With(SettingFields(),
           {
               Required("player", Place()),
               Required("opponents", List(opponent, 1, 3)),
               Optional("camera", Object({Optional("nearest", Number(1, 60)), Optional("farthest", Number(1, 60))})),
               Optional("crates", List(crate, 0, 16)),
           });
  // As in Fighters, the `values` table is borrowed from another function's static, hence the
  // deleter that does nothing.
  static const NodePtr n = Object({
      Optional("values", std::shared_ptr<const Node>(&NinjaValues(), [](auto*) {})),
      Required("arenas", List(arena, 1, 32)),
  });
  return *n;
}

const Node& PoseFight() {
  // The top id matches the most weapons the list may hold, 16 counted from 0, and not the number a
  // document really lists: with three weapons, an id of 9 still passes here.
  static const NodePtr weaponId = Integer(0, 15);
  static const NodePtr n = [] {
    std::vector<Field> spots;
    // These keys are matched letter by letter, `Poition` included. Respelling one here would make
    // the file's key an ignored field and report the new one as missing, which refuses the file.
    for (const char* name :
         {"playerStartPosition", "playerStartPositionUp", "playerStartPositionDown", "opponentStartPosition",
          "opponentStartPositionUp", "opponentStartPositionDown", "playerPosePoition", "playerPosePoitionUp",
          "playerPosePoitionDown", "opponentPosePoition", "opponentPosePoitionUp", "opponentPosePoitionDown",
          "playerClashPosition", "playerClashPositionUp", "playerClashPositionDown", "opponentClashPosition",
          "opponentClashPositionUp", "opponentClashPositionDown"})
      spots.push_back(Required(name, Spot()));
    // Some optional fields are strict once present: `spots` then needs all eighteen places, and
    // `cameras` exactly six entries, since its lower and upper limits are both 6.
    return Object({
        Required("weapons", List(Object({Optional("name", Text(40)), Optional("length", Number(0.2, 3)),
                                         Optional("blade", Colour()), Optional("handle", Colour())}),
                                 1, 16)),
        Optional("fighters", List(Object({Optional("weaponId", weaponId), Optional("coinWeaponId", weaponId),
                                          Optional("rewardWeaponId", weaponId),
                                          Optional("opponentWeapons", List(weaponId, 0, 16))}),
                                  0, 32)),
        Optional("spots", Object(std::move(spots))),
        Optional("dragBox", Object({Required("max", Place()), Required("min", Place())})),
        Optional("cameras",
                 List(Object({Optional("name", Text(60)), Optional("follow", OneOf({"", "player", "opponent"})),
                              Optional("position", Vector3(-100, 100)), Optional("lookAt", Vector3(-100, 100)),
                              Optional("offset", Vector3(-100, 100))}),
                      6, 6)),
        Optional("playerPose", Text()),
        Optional("opponentPoses", List(Text(), 1, 32)),
    });
  }();
  return *n;
}

const Node& Pose() {
  // Points are in the fighter's own frame, about its feet: a few metres at most.
  static const NodePtr n = [] {
    // All eleven points are required, so a pose that lacks only `neck` is refused.
    std::vector<Field> points;
    for (const char* key : {"hips", "head", "leftWrist", "rightWrist", "leftFoot", "rightFoot", "leftElbow",
                            "rightElbow", "leftKnee", "rightKnee", "neck"})
      points.push_back(Required(key, Vector3(-3, 3)));
    return Object({Optional("name", Text(60)), Required("points", Object(std::move(points)))});
  }();
  return *n;
}

// The path must be relative to the assets folder, as the names are compared whole: "ninja.json"
// finds its table, "old/ninja.json" finds none. generic_string writes forward slashes on every
// platform, which the "poses/" test relies on. "poses/guard.json" gets the pose table and
// "poses/notes.txt" gets nullptr.
const Node* ForFile(const std::filesystem::path& relative) {
  const std::string name = relative.generic_string();
  if (name == "fighters.json") return &Fighters();
  if (name == "guns.json") return &Guns();
  if (name == "arenas.json") return &Arenas();
  if (name == "ninja.json") return &Ninja();
  if (name == "shop.json") return &Shop();
  if (name == "posefight.json") return &PoseFight();
  if (name.starts_with("poses/") && relative.extension() == ".json") return &Pose();
  return nullptr;
}

}  // namespace rb::schema
