// LISP values: construction, the printed forms and structural equality.
// Walks over lists are iterative so that long or deep data cannot exhaust the stack.
#include "kvdhost/lisp/value.h"

#include <charconv>
#include <cmath>
#include <utility>

#include "kvdhost/lisp/detail.h"

namespace host::lisp {

namespace {

std::shared_ptr<Object> new_object(Type type) {
  auto o = std::make_shared<Object>();
  o->type = type;
  return o;
}

// Cells that still have children, waiting to be freed by the outermost ~Object.
thread_local std::vector<Value> *pending_frees = nullptr;

// Takes over only values with children that nothing else refers to. Shared ones just lose a
// reference, and childless ones can be freed in place, since their destructor goes no deeper.
void detach_if_last(Value &v, std::vector<Value> &pending) {
  if (v && v.use_count() == 1 && (v->car || v->cdr)) pending.push_back(std::move(v));
}

}  // namespace

// Frees nested data in a loop instead of by recursion. The outermost destructor owns the queue and
// publishes it in pending_frees; destructors run from its loop find it set, hand over their
// children and return. For (1 2 3), the first cell queues the second, freeing that one queues the
// third, and the call depth does not grow with the length.
Object::~Object() {
  if (!car && !cdr) return;
  if (pending_frees) {
    detach_if_last(car, *pending_frees);
    detach_if_last(cdr, *pending_frees);
    return;
  }
  std::vector<Value> pending;
  pending_frees = &pending;
  detach_if_last(car, pending);
  detach_if_last(cdr, pending);
  while (!pending.empty()) {
    Value last = std::move(pending.back());
    pending.pop_back();
    last.reset();  // its own children are queued, not freed recursively
  }
  // Must be cleared before pending goes out of scope, or the next destructor on this thread would
  // push into a dead vector.
  pending_frees = nullptr;
}

Value make_int(int32_t v) {
  auto o = new_object(Type::Int);
  o->i = v;
  return o;
}

Value make_real(double v) {
  auto o = new_object(Type::Real);
  o->r = v;
  return o;
}

Value make_str(std::string v) {
  auto o = new_object(Type::Str);
  o->s = std::move(v);
  return o;
}

// Upper-casing here lets the comparisons below match names by their stored text, whatever case the
// caller used.
Value make_sym(std::string name) {
  auto o = new_object(Type::Sym);
  o->s = cp932::upper(name);
  return o;
}

// Values never change once made, so these two are shared.
Value make_t() {
  static const Value t = make_sym("T");
  return t;
}

Value make_void() {
  static const Value void_value = make_sym("");
  return void_value;
}

Value cons(Value car, Value cdr) {
  auto o = new_object(Type::Cons);
  o->car = std::move(car);
  o->cdr = std::move(cdr);
  return o;
}

// Comparisons use drawing and index only; the handle appears in the printed form.
Value make_ename(int32_t drawing, int32_t index, std::string handle) {
  auto o = new_object(Type::Ename);
  o->name[0] = drawing;
  o->name[1] = index;
  o->s = std::move(handle);
  return o;
}

Value make_pickset(int32_t id) {
  auto o = new_object(Type::PickSet);
  o->i = id;
  return o;
}

Value make_file(int32_t id, std::function<void(int32_t)> on_drop) {
  if (!on_drop) {
    auto o = new_object(Type::File);
    o->i = id;
    return o;
  }
  // make_shared takes no custom deleter, so this object is allocated by hand. The deleter runs
  // when the last copy of the Value goes, so on_drop gets the id once, just before the object is
  // deleted.
  auto *o = new Object{};
  o->type = Type::File;
  o->i = id;
  return std::shared_ptr<Object>(o, [on_drop = std::move(on_drop)](Object *dropped) {
    on_drop(dropped->i);
    delete dropped;
  });
}

Value make_subr(std::string name, Builtin fn) {
  auto o = new_object(Type::Subr);
  o->s = cp932::upper(name);
  o->fn = std::move(fn);
  return o;
}

Value make_list(const std::vector<Value> &items) {
  Value list;
  for (auto it = items.rbegin(); it != items.rend(); ++it) list = cons(*it, std::move(list));
  return list;
}

bool is_nil(const Value &v) { return !v; }

bool is_void(const Value &v) { return v && v->type == Type::Sym && v->s.empty(); }

bool is_type(const Value &v, Type t) { return v && v->type == t; }

bool is_number(const Value &v) { return v && (v->type == Type::Int || v->type == Type::Real); }

// v must already be known to be a number, as need_number makes sure: it is dereferenced unchecked,
// and anything but an Int yields its real field.
double as_double(const Value &v) { return v->type == Type::Int ? v->i : v->r; }

// A dotted tail is left out: (a b . c) gives a and b. Nil or an atom gives an empty vector.
std::vector<Value> list_items(const Value &list) {
  std::vector<Value> items;
  for (const Object *p = list.get(); p && p->type == Type::Cons; p = p->cdr.get()) items.push_back(p->car);
  return items;
}

namespace {

// 6 significant digits as %g gives them, always with a decimal point.
std::string format_real(double r) {
  if (std::isnan(r)) return "-1.#IND";
  if (std::isinf(r)) return r > 0 ? "1.#INF" : "-1.#INF";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::general, 6);
  std::string text(buf, res.ptr);
  // Adds the point that %g leaves out. Without it the real 3 would read back as an integer; it
  // becomes 3.0, and 1000000, which arrives here as 1e+06, becomes 1.0e+06.
  if (text.find('.') != std::string::npos) return text;
  size_t e = text.find('e');
  if (e == std::string::npos) return text + ".0";
  text.insert(e, ".0");
  return text;
}

void append_quoted(std::string &out, const std::string &s) {
  out += '"';
  for (size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // Both bytes are copied unescaped: the second may equal the backslash's code, and doubling it
    // would break the character.
    if (detail::char_length(s, i) == 2) {
      out.append(s, i, 2);
      ++i;
      continue;
    }
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case 0x1B: out += "\\e"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          // Always three digits, so that read_string cannot draw a digit that follows into the
          // code. Byte 0x7F gives \177.
          char oct[5] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7)), 0};
          out += oct;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// Conses, and anonymous user functions, which print as their lambda list.
Value as_list(const Value &v) {
  // A null result means "not printed as a list", so nil itself goes on to append_atom.
  if (!v) return nullptr;
  if (v->type == Type::Cons) return v;
  if (v->type == Type::Lambda && v->s.empty()) return cons(v->car, v->cdr);
  return nullptr;
}

void append_atom(std::string &out, const Value &v, bool readable) {
  if (!v) {
    out += "nil";
    return;
  }
  switch (v->type) {
    case Type::Int: out += std::to_string(v->i); break;
    case Type::Real: out += format_real(v->r); break;
    case Type::Str:
      if (readable)
        append_quoted(out, v->s);
      else
        out += v->s;
      break;
    case Type::Sym: out += v->s; break;
    case Type::Ename: out += "<Entity name: " + v->s + ">"; break;
    case Type::PickSet: out += "<Selection set: " + std::to_string(v->i) + ">"; break;
    case Type::File: out += "<File: #" + std::to_string(v->i) + ">"; break;
    case Type::Subr: out += "<Subr: #" + v->s + ">"; break;
    case Type::Lambda: out += "<USUBR: " + v->s + ">"; break;
    case Type::Cons: break;  // handled by the caller
  }
}

// A list being printed: rest is what is left to write, and first holds back the space before the
// first item.
struct OpenList {
  Value rest;
  bool first;
};

}  // namespace

std::string print_value(const Value &v, bool readable) {
  std::string out;
  std::vector<OpenList> open;
  auto begin = [&](const Value &item) {
    if (Value list = as_list(item)) {
      out += '(';
      open.push_back({std::move(list), true});
    } else {
      append_atom(out, item, readable);
    }
  };
  begin(v);
  while (!open.empty()) {
    OpenList &top = open.back();
    if (!top.rest) {
      out += ')';
      open.pop_back();
      continue;
    }
    if (top.rest->type != Type::Cons) {
      // Moving out of rest leaves it null, so the next turn writes the closing parenthesis: (1 .
      // 2) prints the 1, then the dot and the 2, then closes.
      Value tail = std::move(top.rest);
      out += " . ";
      begin(tail);
      continue;
    }
    if (!top.first) out += ' ';
    top.first = false;
    // The item is copied and rest advanced before begin runs, because begin may push onto open,
    // which can move its elements and leave top dangling.
    Value item = top.rest->car;
    top.rest = top.rest->cdr;
    begin(item);
  }
  return out;
}

namespace detail {

// Numbers, symbols and handles to outside things compare by content, but strings and lists only
// match when they are the same object. Types must agree, so 1 and 1.0 differ here, though
// equal_within accepts them.
bool values_eq(const Value &a, const Value &b) {
  if (a == b) return true;
  if (!a || !b || a->type != b->type) return false;
  switch (a->type) {
    case Type::Int: return a->i == b->i;
    case Type::Real: return a->r == b->r;
    case Type::Sym: return a->s == b->s;
    case Type::Ename: return a->name[0] == b->name[0] && a->name[1] == b->name[1];
    case Type::PickSet:
    case Type::File: return a->i == b->i;
    default: return false;
  }
}

// The tolerance applies to each pair of numbers on its own, at any depth: with a fuzz of 0.1, (1
// 2) matches (1.05 2).
bool equal_within(const Value &a, const Value &b, double fuzz) {
  // Raw pointers are enough, since a and b keep everything below them alive during the walk.
  std::vector<std::pair<const Object *, const Object *>> todo{{a.get(), b.get()}};
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x == y) continue;
    if (!x || !y) return false;
    bool x_num = x->type == Type::Int || x->type == Type::Real;
    bool y_num = y->type == Type::Int || y->type == Type::Real;
    if (x_num && y_num) {
      if (x->type == Type::Int && y->type == Type::Int) {
        if (x->i != y->i && std::abs(double(x->i) - double(y->i)) > fuzz) return false;
        continue;
      }
      double dx = x->type == Type::Int ? x->i : x->r;
      double dy = y->type == Type::Int ? y->i : y->r;
      // Equality is tested first because infinity minus infinity is NaN, which would fail the fuzz
      // test. The negated condition makes a NaN differ from everything but its own object, which
      // was skipped above.
      if (!(dx == dy || std::abs(dx - dy) <= fuzz)) return false;
      continue;
    }
    if (x->type != y->type) return false;
    switch (x->type) {
      case Type::Str:
      case Type::Sym:
        if (x->s != y->s) return false;
        break;
      case Type::Ename:
        if (x->name[0] != y->name[0] || x->name[1] != y->name[1]) return false;
        break;
      case Type::PickSet:
      case Type::File:
        if (x->i != y->i) return false;
        break;
      case Type::Cons:
      case Type::Lambda:
        if (x->type == Type::Lambda && x->s != y->s) return false;
        // The car is pushed last and so compared first. Items are therefore checked front to back,
        // and a long list keeps only one pair waiting per level of nesting.
        todo.push_back({x->cdr.get(), y->cdr.get()});
        todo.push_back({x->car.get(), y->car.get()});
        break;
      default: return false;  // distinct built-ins
    }
  }
  return true;
}

}  // namespace detail

// A fuzz of 0 still lets the integer 1 equal the real 1.0.
bool values_equal(const Value &a, const Value &b) { return detail::equal_within(a, b, 0); }

}  // namespace host::lisp
