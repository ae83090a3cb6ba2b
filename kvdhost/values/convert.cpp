// Result buffers <-> LISP values <-> entity groups.
#include "kvdhost/values/convert.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "kvdhost/pieces/pieces.h"

namespace host::values {
namespace {

using lisp::Value;

// Converts values between result-buffer chains, LISP values and entity groups. rb_kind tells from
// a type code which union member of a node is in use; reading, copying and filtering chains depend
// on it, while the entity group conversions choose the member by db::value_kind. Chains are made
// of nodes from new_node, strings from copy_string and links from append, and pass to the caller.
// Nested lists are walked with an explicit stack in both directions. The converters that fill a
// group vector append to it, so after a false return it still holds the groups read before the bad
// one.
Value ename_value(const int32_t name[2]) {
  return lisp::make_ename(name[0], name[1], pieces::drawing_session().entity_label(name[1]));
}

// p[2] is read only when has_z is set, so a two-coordinate point becomes a list of two reals.
Value point_value(const double *p, bool has_z) {
  std::vector<Value> items{lisp::make_real(p[0]), lisp::make_real(p[1])};
  if (has_z) items.push_back(lisp::make_real(p[2]));
  return lisp::make_list(items);
}

// The value a node holds, as LISP sees it (no list structure).
Value scalar_value(const struct resbuf *rb) {
  // These types must be settled before rb_kind is asked: it counts RTPOINT as a plain point, which
  // would add a z, and RTPICKS as a name, which would make an ename of a selection set.
  switch (rb->restype) {
    case RTNIL: return nullptr;
    case RTT: return lisp::make_t();
    case RTVOID:
    case RTNONE: return lisp::make_void();
    case RTPOINT: return point_value(rb->resval.rpoint, false);
    case RTPICKS: return lisp::make_pickset(rb->resval.rlname[1]);
    default: break;
  }
  switch (rb_kind(rb->restype)) {
    case RbKind::Real: return lisp::make_real(rb->resval.rreal);
    case RbKind::Point: return point_value(rb->resval.rpoint, true);
    case RbKind::Short: return lisp::make_int(rb->resval.rint);
    case RbKind::Long: return lisp::make_int(rb->resval.rlong);
    // A null string pointer reads as the empty string.
    case RbKind::String: return lisp::make_str(rb->resval.rstring ? rb->resval.rstring : "");
    case RbKind::Name: return ename_value(rb->resval.rlname);
    default: return nullptr;
  }
}

// Negative codes pass as well, so a -1 node becomes (-1 . ename).
bool is_group_code(int type) { return type < RTNONE; }

// A node as a list item: group-typed nodes become (code . value).
Value item_value(const struct resbuf *rb) {
  Value v = scalar_value(rb);
  // RTDXF0 stands for group 0 but lies among the RT codes, so is_group_code would miss it and the
  // pair would be lost.
  if (rb->restype == RTDXF0) return lisp::cons(lisp::make_int(0), v);
  if (is_group_code(rb->restype)) return lisp::cons(lisp::make_int(rb->restype), v);
  return v;
}

// The items of a chain as a list: RTLB/RTLE nest sublists (an unclosed one
// ends with the chain), RTDOTE makes the next value the tail. With `nested`
// the chain starts inside a list, which its first unmatched RTLE closes.
// Iterative: an application's chain may nest deeper than the stack allows.
Value chain_items(const struct resbuf *rb, bool nested) {
  struct Open {
    std::vector<Value> items;
    Value tail;
    bool dotted = false;  // the next value is the tail
  };
  // The first entry is the result itself and stays until the final close; each RTLB puts another
  // on top.
  std::vector<Open> open(1);
  // Conses from the last item back to the first, starting with the tail. Items 1 and 2 with tail 3
  // give (1 2 . 3); without a tail the list ends in nil, and an empty list is nil itself.
  auto close = [&open] {
    Open top = std::move(open.back());
    open.pop_back();
    Value list = std::move(top.tail);
    for (auto it = top.items.rbegin(); it != top.items.rend(); ++it) list = lisp::cons(std::move(*it), std::move(list));
    return list;
  };
  auto add = [&open](Value v) {
    Open &top = open.back();
    if (top.dotted) {
      top.tail = std::move(v);
      top.dotted = false;
    } else {
      top.items.push_back(std::move(v));
    }
  };
  for (; rb; rb = rb->rbnext) {
    if (rb->restype == RTLB) {
      open.emplace_back();
    } else if (rb->restype == RTLE) {
      if (open.size() == 1 && nested) break;
      // close pops the inner list before add runs, so the result lands in its parent, as an item
      // or, after an RTDOTE there, as the parent's tail.
      if (open.size() > 1) add(close());  // a stray RTLE at the top is ignored
    } else if (rb->restype == RTDOTE) {
      // An RTDOTE that ends the chain has no value after it and is ignored.
      open.back().dotted = rb->rbnext != nullptr;
    } else {
      add(item_value(rb));
    }
  }
  while (open.size() > 1) add(close());
  return close();
}

// node may itself be a chain: last moves on to its end, so that the next append does not cut
// anything off. A null node changes nothing.
void append(struct resbuf *&head, struct resbuf *&last, struct resbuf *node) {
  if (!node) return;
  (head ? last->rbnext : head) = node;
  last = node;
  while (last->rbnext) last = last->rbnext;
}

// value_to_chain writes such a list as a single point node. The coordinates turn into reals on the
// way, so (1 2) comes back from the chain as (1.0 2.0).
bool is_point_list(const Value &v) {
  auto items = lisp::list_items(v);
  if (items.size() < 2 || items.size() > 3) return false;
  for (const auto &item : items)
    if (!lisp::is_number(item)) return false;
  // A proper list only: (1 . 2) is a dotted pair, not a point.
  Value tail = v;
  while (lisp::is_type(tail, lisp::Type::Cons)) tail = tail->cdr;
  return lisp::is_nil(tail);
}

// Takes anything but a cons; value_to_chain breaks lists up before calling it. The caller owns the
// node.
struct resbuf *scalar_node(const Value &v) {
  if (lisp::is_nil(v)) return new_node(RTNIL);
  switch (v->type) {
    case lisp::Type::Int: {
      // The smallest node type that holds the value is used: 32767 becomes an RTSHORT, 32768 an
      // RTLONG.
      if (v->i >= -32768 && v->i <= 32767) {
        auto *rb = new_node(RTSHORT);
        rb->resval.rint = static_cast<short>(v->i);
        return rb;
      }
      auto *rb = new_node(RTLONG);
      rb->resval.rlong = v->i;
      return rb;
    }
    case lisp::Type::Real: {
      auto *rb = new_node(RTREAL);
      rb->resval.rreal = v->r;
      return rb;
    }
    case lisp::Type::Str: {
      auto *rb = new_node(RTSTR);
      rb->resval.rstring = copy_string(v->s);
      return rb;
    }
    case lisp::Type::Sym: {
      // T and the symbol with an empty name have node types of their own; other symbols are passed
      // as strings holding their name.
      if (v->s == "T") return new_node(RTT);
      if (v->s.empty()) return new_node(RTVOID);
      auto *rb = new_node(RTSTR);
      rb->resval.rstring = copy_string(v->s);
      return rb;
    }
    case lisp::Type::Ename: {
      auto *rb = new_node(RTENAME);
      rb->resval.rlname[0] = v->name[0];
      rb->resval.rlname[1] = v->name[1];
      return rb;
    }
    case lisp::Type::PickSet: {
      auto *rb = new_node(RTPICKS);
      // The set's number goes into the second word, where scalar_value looks for it; the first
      // word only marks the name as a selection set.
      rb->resval.rlname[0] = pieces::kSelectionSetTag;
      rb->resval.rlname[1] = v->i;
      return rb;
    }
    default: {
      // Types without a node form are passed as their printed text.
      auto *rb = new_node(RTSTR);
      rb->resval.rstring = copy_string(lisp::print_value(v, true));
      return rb;
    }
  }
}

// Checks the LISP value against the type its code demands and leaves out untouched when it does
// not fit. Negative codes take strings only, which lets filter operators under -4 through.
bool group_from_value(int code, const Value &v, db::Group &out) {
  if (code < 0) {
    if (!lisp::is_type(v, lisp::Type::Str)) return false;
    out = db::Group::of_string(code, v->s);
    return true;
  }
  switch (db::value_kind(code)) {
    case db::ValueKind::String:
      if (!lisp::is_type(v, lisp::Type::Str)) return false;
      out = db::Group::of_string(code, v->s);
      return true;
    case db::ValueKind::Real:
      // Integers are accepted for real groups: (40 . 5) is stored as 5.0.
      if (!lisp::is_number(v)) return false;
      out = db::Group::of_real(code, lisp::as_double(v));
      return true;
    case db::ValueKind::Point: {
      auto items = lisp::list_items(v);
      if (items.size() < 2 || items.size() > 3) return false;
      // With two coordinates z stays 0 and the group is marked as having none, so groups_to_list
      // gives back two numbers.
      db::Point p{};
      for (size_t i = 0; i < items.size(); ++i) {
        if (!lisp::is_number(items[i])) return false;
        p[i] = lisp::as_double(items[i]);
      }
      out = db::Group::of_point(code, p, items.size() == 3);
      return true;
    }
    case db::ValueKind::Int16:
      // A 16-bit group cannot hold more: an application would see it cut short.
      if (!lisp::is_type(v, lisp::Type::Int) || v->i < INT16_MIN || v->i > INT16_MAX) return false;
      out = db::Group::of_int(code, v->i);
      return true;
    case db::ValueKind::Int32:
    case db::ValueKind::Int64:
      if (!lisp::is_type(v, lisp::Type::Int)) return false;
      out = db::Group::of_int(code, v->i);
      return true;
  }
  return false;
}

}  // namespace

// RT codes are sorted out first, then the negative group codes, and db::value_kind is asked only
// for 0 to 1071. None means the type is known but carries no value; Invalid means the type is
// unknown.
RbKind rb_kind(int type) {
  switch (type) {
    case RTREAL:
    case RTANG:
    case RTORINT: return RbKind::Real;
    case RTPOINT:
    case RT3DPOINT: return RbKind::Point;
    case RTSHORT: return RbKind::Short;
    case RTLONG: return RbKind::Long;
    case RTSTR:
    case RTDXF0: return RbKind::String;
    case RTENAME:
    case RTPICKS: return RbKind::Name;
    case RTNONE:
    case RTVOID:
    case RTLB:
    case RTLE:
    case RTDOTE:
    case RTNIL:
    case RTT: return RbKind::None;
    default: break;
  }
  if (type == -1 || type == -2) return RbKind::Name;
  if (type == -3) return RbKind::None;
  if (type == -4 || type == -5) return RbKind::String;
  if (type < 0 || type > 1071) return RbKind::Invalid;
  switch (db::value_kind(type)) {
    case db::ValueKind::String: return RbKind::String;
    case db::ValueKind::Real: return RbKind::Real;
    case db::ValueKind::Point: return RbKind::Point;
    case db::ValueKind::Int16: return RbKind::Short;
    case db::ValueKind::Int32: return RbKind::Long;
    // A 64-bit integer travels in a node as decimal text: groups_to_chain writes it that way and
    // chain_to_groups parses it back.
    case db::ValueKind::Int64: return RbKind::String;
  }
  return RbKind::Invalid;
}

struct resbuf *new_node(int type) {
  // Zeroed memory makes the node a complete chain of one, with a null link and a null string, so
  // it can be linked before its value is set.
  auto *rb = static_cast<struct resbuf *>(std::calloc(1, sizeof(struct resbuf)));
  if (!rb) throw std::bad_alloc();
  rb->restype = static_cast<short>(type);
  return rb;
}

// The view need not end in a zero byte, so one is added after the copied bytes.
char *copy_string(std::string_view text) {
  char *s = static_cast<char *>(std::malloc(text.size() + 1));
  if (!s) throw std::bad_alloc();
  std::memcpy(s, text.data(), text.size());
  s[text.size()] = '\0';
  return s;
}

struct resbuf *copy_chain(const struct resbuf *list) {
  struct resbuf *head = nullptr, *last = nullptr;
  try {
    for (; list; list = list->rbnext) {
      struct resbuf *rb = new_node(list->restype);
      // Linked before its string is copied: if copy_string throws, the handler below releases this
      // node with the rest.
      append(head, last, rb);
      // Strings need their own copy, since sharing the pointer would give two chains the same
      // memory to release. Other values lie in the union itself and are copied whole.
      if (rb_kind(list->restype) != RbKind::String)
        rb->resval = list->resval;
      else if (list->resval.rstring)
        rb->resval.rstring = copy_string(list->resval.rstring);
    }
  } catch (...) {
    sds_relrb(head);
    throw;
  }
  return head;
}

Value chain_to_list(const struct resbuf *list) { return chain_items(list, false); }

// Only the first node counts, or the list it opens; nodes after that are ignored. A null node
// gives nil.
Value node_to_value(const struct resbuf *node) {
  if (!node) return nullptr;
  if (node->restype != RTLB) return item_value(node);
  return chain_items(node->rbnext, true);
}

struct resbuf *value_to_chain(const Value &value) {
  struct resbuf *head = nullptr, *last = nullptr;
  // On failure (out of memory) the nodes made so far are released.
  struct Guard {
    // A reference, so the guard sees the head as it is when the function is left, not as it was at
    // the start.
    struct resbuf *&head;
    ~Guard() { sds_relrb(head); }
  } guard{head};
  // The rest of each list being written, innermost last: iterative, since a
  // LISP value may nest deeper than the stack allows.
  std::vector<Value> open;
  // Writes an atom or a point at once. For any other list it writes just the RTLB and leaves the
  // items to the loop below, which also adds the closing RTLE.
  auto write = [&](const Value &v) {
    if (!lisp::is_type(v, lisp::Type::Cons)) {
      append(head, last, scalar_node(v));
    } else if (is_point_list(v)) {
      auto items = lisp::list_items(v);
      auto *rb = new_node(items.size() == 3 ? RT3DPOINT : RTPOINT);
      append(head, last, rb);
      for (size_t i = 0; i < items.size(); ++i) rb->resval.rpoint[i] = lisp::as_double(items[i]);
    } else {
      append(head, last, new_node(RTLB));
      open.push_back(v);
    }
  };
  write(value);
  while (!open.empty()) {
    // Each turn handles one element of the innermost open list. ("A" (2 . 3)) becomes RTLB, "A",
    // RTLB, 2, RTDOTE, 3, RTLE, RTLE.
    Value rest = open.back();
    if (lisp::is_type(rest, lisp::Type::Cons)) {
      // The list must step on before its element is written: write may push a nested list, and
      // open.back() would then be that one.
      open.back() = rest->cdr;
      write(rest->car);
      continue;
    }
    open.pop_back();
    // What is left after the last cons is nil for a proper list; anything else is the tail of a
    // dotted one.
    if (!lisp::is_nil(rest)) {
      append(head, last, new_node(RTDOTE));
      append(head, last, scalar_node(rest));
    }
    append(head, last, new_node(RTLE));
  }
  struct resbuf *chain = head;
  // Clearing head disarms the guard, which would otherwise release the chain being returned.
  head = nullptr;
  return chain;
}

struct resbuf *groups_to_chain(const sds_name name, const std::string &type, const std::vector<db::Group> &groups) {
  struct resbuf *head = new_node(-1), *last = head;
  head->resval.rlname[0] = name[0];
  head->resval.rlname[1] = name[1];
  struct resbuf *type_node = new_node(0);
  type_node->resval.rstring = copy_string(type);
  append(head, last, type_node);
  for (const auto &g : groups) {
    struct resbuf *rb = new_node(g.code);
    switch (g.kind) {
      case db::ValueKind::String: rb->resval.rstring = copy_string(g.text); break;
      case db::ValueKind::Real: rb->resval.rreal = g.real; break;
      case db::ValueKind::Point:
        // All three coordinates are written whether or not the group has a z; the node does not
        // record the difference.
        for (int i = 0; i < 3; ++i) rb->resval.rpoint[i] = g.point[i];
        break;
      case db::ValueKind::Int16: rb->resval.rint = static_cast<short>(g.integer); break;
      case db::ValueKind::Int32: rb->resval.rlong = static_cast<int32_t>(g.integer); break;
      case db::ValueKind::Int64: rb->resval.rstring = copy_string(std::to_string(g.integer)); break;
    }
    append(head, last, rb);
  }
  return head;
}

// type and name are written only when the chain has a group 0 or -1, so the caller should set them
// beforehand. If one occurs twice, the later one wins.
bool chain_to_groups(const struct resbuf *list, std::vector<db::Group> &groups, std::string &type, int32_t name[2],
                     std::string &error) {
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext) {
    // Group 0 may come as a plain 0 or as RTDXF0; both mean the entity type.
    const int code = rb->restype == RTDXF0 ? 0 : rb->restype;
    if (code == -1) {
      name[0] = rb->resval.rlname[0];
      name[1] = rb->resval.rlname[1];
      continue;
    }
    if (code == 0) {
      type = rb->resval.rstring ? rb->resval.rstring : "";
      continue;
    }
    if (code < 0 || code > 1071) {
      error = "bad group code " + std::to_string(code);
      return false;
    }
    switch (db::value_kind(code)) {
      case db::ValueKind::String:
        groups.push_back(db::Group::of_string(code, rb->resval.rstring ? rb->resval.rstring : ""));
        break;
      case db::ValueKind::Real: groups.push_back(db::Group::of_real(code, rb->resval.rreal)); break;
      case db::ValueKind::Point:
        groups.push_back(db::Group::of_point(code, {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]}));
        break;
      case db::ValueKind::Int16: groups.push_back(db::Group::of_int(code, rb->resval.rint)); break;
      case db::ValueKind::Int32: groups.push_back(db::Group::of_int(code, rb->resval.rlong)); break;
      case db::ValueKind::Int64:
        // Text that does not start with a number gives 0, as does a null string.
        groups.push_back(
            db::Group::of_int(code, rb->resval.rstring ? std::strtoll(rb->resval.rstring, nullptr, 10) : 0));
        break;
    }
  }
  return true;
}

// A point is consed onto its code as a list, so group 10 appears as (10 1.0 2.0 0.0) and not as a
// pair holding a list.
Value groups_to_list(const Value &ename, const std::string &type, const std::vector<db::Group> &groups) {
  std::vector<Value> items;
  items.push_back(lisp::cons(lisp::make_int(-1), ename));
  items.push_back(lisp::cons(lisp::make_int(0), lisp::make_str(type)));
  for (const auto &g : groups) {
    Value v;
    switch (g.kind) {
      case db::ValueKind::String: v = lisp::make_str(g.text); break;
      case db::ValueKind::Real: v = lisp::make_real(g.real); break;
      case db::ValueKind::Point: v = point_value(g.point.data(), g.has_z); break;
      default: v = lisp::make_int(static_cast<int32_t>(g.integer)); break;
    }
    items.push_back(lisp::cons(lisp::make_int(g.code), v));
  }
  return lisp::make_list(items);
}

bool list_to_groups(const Value &list, std::vector<db::Group> &groups, std::string &type, Value &ename,
                    std::string &error) {
  for (const auto &item : lisp::list_items(list)) {
    if (!lisp::is_type(item, lisp::Type::Cons) || !lisp::is_type(item->car, lisp::Type::Int)) {
      error = "bad DXF group: " + lisp::print_value(item, true);
      return false;
    }
    const int code = item->car->i;
    // For a point such as (10 1.0 2.0) the cdr is the coordinate list, which is the form
    // group_from_value expects.
    const Value &v = item->cdr;
    if (code == -1) {
      ename = v;
      continue;
    }
    if (code == 0) {
      if (!lisp::is_type(v, lisp::Type::Str)) {
        error = "bad DXF group: " + lisp::print_value(item, true);
        return false;
      }
      type = v->s;
      continue;
    }
    db::Group g;
    if (code < 0 || code > 1071 || !group_from_value(code, v, g)) {
      error = "bad DXF group: " + lisp::print_value(item, true);
      return false;
    }
    groups.push_back(std::move(g));
  }
  return true;
}

// Unlike chain_to_groups this keeps group 0 and the string codes -4 and -5 as groups, in chain
// order. The codes -1, -2 and -3 hold names or nothing and end in the error.
bool chain_to_filter(const struct resbuf *list, std::vector<db::Group> &groups, std::string &error) {
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext) {
    const int code = rb->restype == RTDXF0 ? 0 : rb->restype;
    switch (rb_kind(code)) {
      case RbKind::String:
        groups.push_back(db::Group::of_string(code, rb->resval.rstring ? rb->resval.rstring : ""));
        break;
      case RbKind::Real: groups.push_back(db::Group::of_real(code, rb->resval.rreal)); break;
      case RbKind::Point:
        groups.push_back(db::Group::of_point(code, {rb->resval.rpoint[0], rb->resval.rpoint[1], rb->resval.rpoint[2]}));
        break;
      case RbKind::Short: groups.push_back(db::Group::of_int(code, rb->resval.rint)); break;
      case RbKind::Long: groups.push_back(db::Group::of_int(code, rb->resval.rlong)); break;
      default: error = "bad filter group " + std::to_string(code); return false;
    }
  }
  return true;
}

bool list_to_filter(const Value &list, std::vector<db::Group> &groups, std::string &error) {
  for (const auto &item : lisp::list_items(list)) {
    db::Group g;
    // The order of the tests matters: car may be read only once the item is known to be a cons,
    // and its number only once it is known to be an integer.
    if (!lisp::is_type(item, lisp::Type::Cons) || !lisp::is_type(item->car, lisp::Type::Int) || item->car->i < -5 ||
        item->car->i > 1071 || !group_from_value(item->car->i, item->cdr, g)) {
      error = "bad filter group: " + lisp::print_value(item, true);
      return false;
    }
    groups.push_back(std::move(g));
  }
  return true;
}

}  // namespace host::values
