// Filter lists: parsed into a tree of groupings and group tests, then
// evaluated over an entity's listed groups.
#include "kvdhost/select/filter.h"

#include <cmath>

#include "kvdhost/db/entity_list.h"

namespace host::select {
namespace {

constexpr int kOperatorCode = -4;
constexpr int kTypeCode = 0;
constexpr int kPaperSpaceCode = 67;
constexpr int kLayoutCode = 410;
constexpr char kModelLayout[] = "Model";
// Equals the size of Node::ops in filter.h, which make_test fills up to this bound, so the two
// must change together.
constexpr int kMaxCoordinates = 3;

// Only the bytes a to z change, whatever the locale; any other byte passes through as it is.
std::string upper(std::string_view s) {
  std::string out(s);
  for (char &c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// Symbol-table names and entity types compare without regard to ASCII case,
// as a CAD host's tables do; other strings (text values, handles) with case.
bool compares_without_case(int code) { return code == kTypeCode || code == 2 || code == 6 || code == 7 || code == 8; }

bool is_numeric(db::ValueKind k) {
  return k == db::ValueKind::Real || k == db::ValueKind::Int16 || k == db::ValueKind::Int32 ||
         k == db::ValueKind::Int64;
}

// Both conversions read the integer field for every kind but Real, so test_value calls them only
// after is_numeric has accepted both operands.
double as_real(const db::Group &g) { return g.kind == db::ValueKind::Real ? g.real : static_cast<double>(g.integer); }
int64_t as_integer(const db::Group &g) {
  return g.kind == db::ValueKind::Real ? static_cast<int64_t>(std::llround(g.real)) : g.integer;
}

}  // namespace

// Turns the flat list into a tree under root_, an And node, so that matches can walk it for many
// entities without checking it again. parse appends to root_ as it reads, so a failure midway
// leaves a partial tree, which is thrown away. valid_ then stays false and tells a refused list
// from an empty one.
bool Filter::compile(const std::vector<db::Group> &groups, std::string &error) {
  root_ = Node{};
  valid_ = false;
  size_t i = 0;
  if (!parse(groups, i, root_, "", 0, error)) {
    root_ = Node{};
    return false;
  }
  valid_ = true;
  return true;
}

// Reads tests and groupings into `parent` up to `closing` ("" at top level).
bool Filter::parse(const std::vector<db::Group> &groups, size_t &i, Node &parent, std::string_view closing, int depth,
                   std::string &error) {
  // Openers and closers are compared after upper(), so "<and" works too. Each closer is also what
  // the recursive call receives as `closing`.
  static const struct {
    const char *open, *close;
    Kind kind;
  } kGroupings[] = {
      {"<AND", "AND>", Kind::And}, {"<OR", "OR>", Kind::Or}, {"<XOR", "XOR>", Kind::Xor}, {"<NOT", "NOT>", Kind::Not}};
  while (i < groups.size()) {
    const db::Group &g = groups[i];
    // A plain group is a test without an operator, which test_value treats as equality or as a
    // pattern match.
    if (g.code != kOperatorCode) {
      Node test;
      if (!make_test(g, "", test, error)) return false;
      parent.children.push_back(std::move(test));
      ++i;
      continue;
    }
    if (g.kind != db::ValueKind::String) {
      error = "filter: a -4 group must hold an operator string";
      return false;
    }
    std::string op = upper(g.text);
    // Steps past the operator before any branch, so the recursive call starts at the first operand
    // and a relational operator finds its group at i.
    ++i;
    bool handled = false;
    for (const auto &grouping : kGroupings) {
      if (op == grouping.close) {
        // Only the innermost open grouping may be closed: in "<AND" "<OR" ... "AND>" the inner
        // call expects "OR>" and fails here. On success i already stands after the closer, where
        // the caller goes on.
        if (op != closing) {
          error = "filter: " + op + " without its opening";
          return false;
        }
        return true;
      }
      if (op != grouping.open) continue;
      // The top level has depth 0, so the 100th nested opener is met at depth 99 and accepted, and
      // the 101st at depth 100 is refused before recursing.
      if (depth == kMaxFilterNesting) {
        error = "filter: groupings nested deeper than " + std::to_string(kMaxFilterNesting);
        return false;
      }
      Node node;
      node.kind = grouping.kind;
      if (!parse(groups, i, node, grouping.close, depth + 1, error)) return false;
      // eval indexes the children of Xor and Not without checking, so their operand counts are
      // settled here. A nested grouping counts as one operand, however many tests it holds.
      size_t n = node.children.size();
      if (node.kind == Kind::Xor && n != 2) {
        error = "filter: <XOR needs exactly two operands";
        return false;
      }
      if (node.kind == Kind::Not && n != 1) {
        error = "filter: <NOT needs exactly one operand";
        return false;
      }
      if (n == 0) {
        error = "filter: " + op + " has no operands";
        return false;
      }
      parent.children.push_back(std::move(node));
      handled = true;
      break;
    }
    if (handled) continue;
    // A relational operator: it applies to the group after it.
    if (i >= groups.size() || groups[i].code == kOperatorCode) {
      error = "filter: operator \"" + g.text + "\" has no group after it";
      return false;
    }
    Node test;
    if (!make_test(groups[i], g.text, test, error)) return false;
    parent.children.push_back(std::move(test));
    ++i;
  }
  // The list ended inside a grouping. At the top level `closing` is empty and the end of the list
  // is the normal way out.
  if (!closing.empty()) {
    error = "filter: missing " + std::string(closing);
    return false;
  }
  return true;
}

// Fills a Test node and refuses operators that don't suit the group's kind, so test_value needs no
// error path. Without an operator op_count stays 0.
bool Filter::make_test(const db::Group &group, std::string_view ops, Node &out, std::string &error) {
  out.kind = Kind::Test;
  out.value = group;
  out.op_count = 0;
  if (!ops.empty()) {
    size_t start = 0;
    // Splits at commas: ">,>,*" gives Gt, Gt and Any with op_count 3. An empty part, as after the
    // trailing comma of "<,", matches no operator and is refused.
    for (;;) {
      size_t comma = ops.find(',', start);
      std::string_view part =
          ops.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
      // Checked before the store below, since a fourth operator would be written past the end of
      // ops.
      if (out.op_count == kMaxCoordinates) {
        error = "filter: too many coordinates in operator \"" + std::string(ops) + "\"";
        return false;
      }
      Op op;
      if (part == "*")
        op = Op::Any;
      else if (part == "=")
        op = Op::Eq;
      else if (part == "!=" || part == "/=" || part == "<>")
        op = Op::Ne;
      else if (part == "<")
        op = Op::Lt;
      else if (part == "<=")
        op = Op::Le;
      else if (part == ">")
        op = Op::Gt;
      else if (part == ">=")
        op = Op::Ge;
      else if (part == "&")
        op = Op::BitAny;
      else if (part == "&=")
        op = Op::BitAll;
      else {
        error = "filter: unknown operator \"" + std::string(ops) + "\"";
        return false;
      }
      out.ops[out.op_count++] = op;
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
  }
  bool point = group.kind == db::ValueKind::Point;
  // A single operator is fine on a point and then applies to each coordinate compared.
  if (out.op_count > 1 && !point) {
    error = "filter: per-coordinate operator \"" + std::string(ops) + "\" on a group that is not a point";
    return false;
  }
  for (int k = 0; k < out.op_count; ++k) {
    Op op = out.ops[k];
    bool bitwise = op == Op::BitAny || op == Op::BitAll;
    bool ordering = op == Op::Lt || op == Op::Le || op == Op::Gt || op == Op::Ge;
    if (bitwise && (point || group.kind == db::ValueKind::Real || group.kind == db::ValueKind::String)) {
      error = "filter: operator \"" + std::string(ops) + "\" needs an integer group";
      return false;
    }
    if (ordering && group.kind == db::ValueKind::String) {
      error = "filter: operator \"" + std::string(ops) + "\" does not apply to a string group";
      return false;
    }
  }
  // The pattern is prepared once here, with the case rule of its group code, and reused for each
  // entity.
  if (group.kind == db::ValueKind::String) out.pattern = WcPattern(group.text, compares_without_case(group.code));
  return true;
}

// valid_ is tested first because a refused list also has an empty root_, which would otherwise let
// everything pass. A filter that was never compiled has valid_ true and passes everything. The
// entity's groups are listed once and shared by all tests in the tree.
bool Filter::matches(const db::Entity &entity) const {
  if (!valid_) return false;
  if (root_.children.empty()) return true;
  std::vector<db::Group> view = db::entity_view(entity);
  return eval(root_, entity, view);
}

// Stops at the first child that decides an And or Or, so putting cheap or selective tests first
// saves work. Only the root can be without children, and matches has already dealt with that.
bool Filter::eval(const Node &node, const db::Entity &entity, const std::vector<db::Group> &view) const {
  switch (node.kind) {
    case Kind::Test: return test(node, entity, view);
    case Kind::And:
      for (const Node &c : node.children)
        if (!eval(c, entity, view)) return false;
      return true;
    case Kind::Or:
      for (const Node &c : node.children)
        if (eval(c, entity, view)) return true;
      return false;
    case Kind::Xor: return eval(node.children[0], entity, view) != eval(node.children[1], entity, view);
    case Kind::Not: return !eval(node.children[0], entity, view);
  }
  return false;
}

// One passing group is enough when a code repeats. "!=" therefore holds if some group of the code
// differs, while <NOT around an equality test needs that none is equal. An entity without the code
// fails "!=" but passes the <NOT form, unless a default below applies.
bool Filter::test(const Node &node, const db::Entity &entity, const std::vector<db::Group> &view) const {
  int code = node.value.code;
  if (code == kTypeCode) return test_value(node, db::Group::of_string(kTypeCode, entity.type));
  bool found = false;
  for (const db::Group &g : view) {
    if (g.code != code) continue;
    found = true;
    if (test_value(node, g)) return true;
  }
  // The defaults below stand in only for absent groups; one that is listed and fails is final.
  if (found) return false;
  // Groups an entity list leaves out for model-space entities.
  if (code == kPaperSpaceCode && entity.space != db::Space::Paper)
    return test_value(node, db::Group::of_int(kPaperSpaceCode, 0));
  if (code == kLayoutCode && entity.space == db::Space::Model)
    return test_value(node, db::Group::of_string(kLayoutCode, kModelLayout));
  return false;
}

bool Filter::test_value(const Node &node, const db::Group &g) const {
  const db::Group &want = node.value;
  Op op = node.op_count > 0 ? node.ops[0] : Op::Default;
  if (op == Op::Any) return true;

  if (want.kind == db::ValueKind::String) {
    if (g.kind != db::ValueKind::String) return false;
    bool match = node.pattern.matches(g.text);
    // Only equality and inequality are left here, as make_test refuses ordering and bitwise
    // operators on strings.
    return op == Op::Ne ? !match : match;
  }

  // The fuzz widens equality and narrows "<" and ">" to match: 0.9999995 against 1 is equal and
  // not less, as 0.9999995 is above 0.999999. "<=" accepts it as well.
  auto compare_reals = [](Op o, double a, double b) {
    switch (o) {
      case Op::Default:
      case Op::Eq: return std::abs(a - b) <= kRealFuzz;
      case Op::Ne: return std::abs(a - b) > kRealFuzz;
      case Op::Lt: return a < b - kRealFuzz;
      case Op::Le: return a <= b + kRealFuzz;
      case Op::Gt: return a > b + kRealFuzz;
      case Op::Ge: return a >= b - kRealFuzz;
      case Op::Any: return true;
      default: return false;
    }
  };

  if (want.kind == db::ValueKind::Point) {
    if (g.kind != db::ValueKind::Point) return false;
    // A point given without z is compared in x and y only.
    int coordinates = node.op_count > 1 ? node.op_count : (want.has_z ? kMaxCoordinates : 2);
    for (int k = 0; k < coordinates; ++k) {
      Op o = node.op_count > 1 ? node.ops[k] : op;
      if (!compare_reals(o, g.point[k], want.point[k])) return false;
    }
    return true;
  }

  if (!is_numeric(g.kind) || !is_numeric(want.kind)) return false;
  // A real on either side makes the comparison fuzzy, so an integer 2 in the filter equals a
  // listed 2.0.
  if (g.kind == db::ValueKind::Real || want.kind == db::ValueKind::Real) {
    // The filter's value is an integer here, since make_test refuses bitwise operators on reals.
    // The entity's real is rounded to the nearest integer first, so 2.7 is tested as 3.
    if (op == Op::BitAny || op == Op::BitAll) {
      int64_t v = as_integer(g), mask = as_integer(want);
      return op == Op::BitAny ? (v & mask) != 0 : (v & mask) == mask;
    }
    return compare_reals(op, as_real(g), as_real(want));
  }
  // Two integers are compared exactly, without the fuzz or the loss of digits that a double brings
  // to large values.
  int64_t v = g.integer, w = want.integer;
  switch (op) {
    case Op::Default:
    case Op::Eq: return v == w;
    case Op::Ne: return v != w;
    case Op::Lt: return v < w;
    case Op::Le: return v <= w;
    case Op::Gt: return v > w;
    case Op::Ge: return v >= w;
    // With v = 5 and w = 3 the shared bits are 1: "&" holds because that is not zero, "&=" below
    // fails because it is not 3.
    case Op::BitAny: return (v & w) != 0;
    case Op::BitAll: return (v & w) == w;
    case Op::Any: return true;
  }
  return false;
}

}  // namespace host::select
