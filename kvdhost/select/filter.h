// Selection filter lists: group tests, wild-card patterns, -4 relational
// tests and nestable <AND <OR <XOR <NOT groupings, checked once and then
// matched against many entities.
#pragma once

#include <string>
#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/select/wcmatch.h"

namespace host::select {

// Two reals (and point coordinates) within this distance compare equal.
constexpr double kRealFuzz = 1e-6;
// Groupings nest no deeper than this: parsing and matching recurse per level.
constexpr int kMaxFilterNesting = 100;

// A filter list as an application passes it to ssget: groups as in an entity
// list, -4 groups carrying "<AND" "AND>" "<OR" "OR>" "<XOR" "XOR>" "<NOT"
// "NOT>" or a relational operator ("*" "=" "!=" "/=" "<>" "<" "<=" ">" ">="
// "&" "&=", comma-separated per coordinate for points) that applies to the
// group after it. Top-level groups must all hold.
//
// A group test holds when some group of that code in the entity's listed
// groups (db::entity_view, so 62 = 256 where the file omits the colour)
// passes it; 67 defaults to 0 and 410 to "Model" for model-space entities.
// Strings match as wild-card patterns; entity types (0) and symbol-table names
// (layer 8, block name 2, text style 7, linetype 6) ignore ASCII case, as a
// CAD host's tables do. Reals compare within kRealFuzz; "<" means less by
// more than the fuzz and "<=" less or within it.
class Filter {
 public:
  // Checks and keeps the list. False with a message when it is malformed
  // (unbalanced or unknown -4 operators, groupings nested deeper than
  // kMaxFilterNesting, <XOR without two operands, <NOT
  // without one, an operator with no group after it or one that does not suit
  // the group's type); the filter then matches nothing.
  bool compile(const std::vector<db::Group> &groups, std::string &error);
  // True when the list has no tests (everything passes).
  bool empty() const { return root_.children.empty(); }
  // True when the entity passes the filter.
  bool matches(const db::Entity &entity) const;

 private:
  enum class Op : uint8_t { Default, Any, Eq, Ne, Lt, Le, Gt, Ge, BitAny, BitAll };
  enum class Kind : uint8_t { And, Or, Xor, Not, Test };
  struct Node {
    Kind kind = Kind::And;
    std::vector<Node> children;
    db::Group value;  // Test
    Op ops[3] = {Op::Default, Op::Default, Op::Default};
    int op_count = 0;   // 0: no operator, 1: one for all coordinates, 2-3: per coordinate
    WcPattern pattern;  // Test on a string group
  };
  bool parse(const std::vector<db::Group> &groups, size_t &i, Node &parent, std::string_view closing, int depth,
             std::string &error);
  bool make_test(const db::Group &group, std::string_view ops, Node &out, std::string &error);
  bool eval(const Node &node, const db::Entity &entity, const std::vector<db::Group> &view) const;
  bool test(const Node &node, const db::Entity &entity, const std::vector<db::Group> &view) const;
  bool test_value(const Node &node, const db::Group &group) const;

  Node root_;
  bool valid_ = true;
};

}  // namespace host::select
