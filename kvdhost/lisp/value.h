// LISP values: nil, T, integers, reals, strings, symbols, conses, entity
// names, selection sets, functions. Strings are code page 932 bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host::lisp {

class Interp;
struct Object;
// nil is the null pointer; every other value is a shared, immutable object.
using Value = std::shared_ptr<const Object>;
using Args = std::vector<Value>;
// A built-in or external function: gets its evaluated arguments.
using Builtin = std::function<Value(Interp &, Args &)>;

enum class Type : uint8_t {
  Int,  // 32-bit, as the CAD host's LISP
  Real,
  Str,
  Sym,  // name upper-cased at read; "T" is true; "" is the void value
  Cons,
  Ename,    // two words: drawing number, entity index; handle for printing
  PickSet,  // selection-set id
  Subr,     // built-in or external function
  Lambda,   // user function: params and body
  File      // an open file's id
};

struct Object {
  Type type;
  int32_t i = 0;             // Int; PickSet id
  double r = 0;              // Real
  std::string s;             // Str, Sym name, Subr name, Ename handle
  Value car, cdr;            // Cons; Lambda: car params, cdr body
  int32_t name[2] = {0, 0};  // Ename words
  Builtin fn;                // Subr

  // Frees long or deeply nested lists without recursing once per cell.
  ~Object();
};

Value make_int(int32_t v);
Value make_real(double v);
Value make_str(std::string v);
Value make_sym(std::string name);  // upper-cases ASCII letters
Value make_t();
Value make_void();  // what (princ) returns; prints nothing
Value cons(Value car, Value cdr);
Value make_ename(int32_t drawing, int32_t index, std::string handle);
Value make_pickset(int32_t id);
// An open file's value; `on_drop`, when given, runs with the id once the
// last copy of the value is gone.
Value make_file(int32_t id, std::function<void(int32_t)> on_drop = {});
Value make_subr(std::string name, Builtin fn);
Value make_list(const std::vector<Value> &items);

bool is_nil(const Value &v);
bool is_void(const Value &v);
bool is_type(const Value &v, Type t);
bool is_number(const Value &v);
double as_double(const Value &v);  // Int or Real; caller checked is_number
// The elements of a proper list (a dotted tail is dropped).
std::vector<Value> list_items(const Value &list);

// The printed form: princ style (strings raw) or prin1 style (quoted, escaped).
// Reals as the CAD host prints them (6 significant digits, always a point),
// entity names as "<Entity name: HANDLE>", sets as "<Selection set: N>".
std::string print_value(const Value &v, bool readable);

// Structural equality as `equal` tests it (reals within fuzz 0).
bool values_equal(const Value &a, const Value &b);

}  // namespace host::lisp
