// What each authored file in assets/ may hold, written once per file as a small table: every
// field's type, its range (for a list, how many entries) and whether it must be there (an
// optional field left out keeps the value of the record it is read into). The loaders check a whole document against
// its table before reading it, so a wrong type, a number out of range or a list too long is named in one line
// ("ninja.json: arenas[0].opponents[0].at[0]: is "3.0", not a number") and the file is refused as a whole instead of
// being half read; `ragbrawl --check-assets` runs the same tables over a folder (AssetCheck.h).
//
// Adding a field to a file is adding one row to its table (AssetSchema.cpp); a field present in
// a file but missing from its table is reported by the checker and ignored by the game.
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Json.h"

namespace rb::schema {

enum class Type { Number, Integer, Bool, Text, Colour, Vector3, Span, List, Object, Either };

struct Node;
using NodePtr = std::shared_ptr<const Node>;

struct Field {
  std::string key;
  NodePtr node;
  bool required = false;
};

struct Node {
  Type type = Type::Number;
  // Number, Integer, Vector3 and Span: the range of every number. Text: the length.
  double min = -std::numeric_limits<double>::max(), max = std::numeric_limits<double>::max();
  // List: how many entries.
  std::size_t fewest = 0, most = 0;
  std::vector<std::string> choices;  // Text: one of these when not empty
  NodePtr element;                   // List
  std::vector<Field> fields;         // Object
  std::vector<NodePtr> either;       // Either: the first alternative whose type matches
};

// Builders for the tables.
NodePtr Number(double min, double max);
NodePtr Integer(double min, double max);
NodePtr Bool();
NodePtr Text(std::size_t longest = 200);
NodePtr OneOf(std::vector<std::string> choices);
NodePtr Colour();                         // "#rrggbb" or "#rrggbbaa"
NodePtr Vector3(double min, double max);  // [x, y, z]
NodePtr Span(double min, double max);     // [least, most] with least <= most
NodePtr List(NodePtr element, std::size_t fewest, std::size_t most);
NodePtr Object(std::vector<Field> fields);
NodePtr Either(std::vector<NodePtr> alternatives);
Field Required(std::string key, NodePtr node);
Field Optional(std::string key, NodePtr node);

struct Problem {
  std::string where;  // the field's path in the document: "arenas[0].opponents[1].at"
  std::string what;   // "is "3.0", not a number"
  bool fatal = true;  // false for a field the table does not know, which the game ignores
  std::string Line() const { return (where.empty() ? std::string("the document") : where) + ": " + what; }
};

// Every problem of `value` against `node`, at most `limit` of them (the rest counted in
// `*more` when given), so that a list of a million wrong entries costs a bounded report.
std::vector<Problem> Check(const Node& node, const json::Value& value, std::size_t limit = 50,
                           std::size_t* more = nullptr);
// The first problem that makes the document unusable, as one line, or nothing.
std::optional<std::string> FirstFatal(const Node& node, const json::Value& value);

// The tables of the shipped files.
const Node& Fighters();   // fighters.json
const Node& Guns();       // guns.json
const Node& Arenas();     // arenas.json
const Node& Ninja();      // ninja.json
const Node& PoseFight();  // posefight.json
const Node& Pose();       // poses/*.json
const Node& Shop();       // shop.json
// Sub-tables the loaders also check a part against.
const Node& FighterDesign();
const Node& NinjaValues();
const Node& Part();

// The table for a file of assets/ by its path relative to the folder ("ninja.json",
// "poses/guard.json"), or nullptr for a file that has none.
const Node* ForFile(const std::filesystem::path& relative);

}  // namespace rb::schema
