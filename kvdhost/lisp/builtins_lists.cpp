// List built-ins (car/cdr family, construction, search, mapping) and the
// predicates on values (eq, equal, atom, type, ...).
#include <algorithm>
#include <limits>
#include <utility>

#include "kvdhost/lisp/detail.h"

namespace host::lisp::detail {

namespace {

// As the upper bound for need_count() this means no limit on the arguments.
constexpr size_t kAny = std::numeric_limits<size_t>::max();

Value truth(bool b) { return b ? make_t() : nullptr; }

// The car of nil is nil, so a chain such as cadr runs quietly past the end of a short list; a
// value that is neither nil nor a cell is an error.
Value car_of(const Value &v) {
  if (v && v->type != Type::Cons) bad_type("consp", v);
  return v ? v->car : nullptr;
}

Value cdr_of(const Value &v) {
  if (v && v->type != Type::Cons) bad_type("consp", v);
  return v ? v->cdr : nullptr;
}

// "cadr" applies its letters right to left: (car (cdr x)).
void define_cxr(Interp &interp, const std::string &letters) {
  // The letters are captured by value because the function outlives the loop that made them.
  interp.define("C" + letters + "R", [letters](Interp &, Args &a) {
    need_count(a, 1, 1);
    Value v = a[0];
    for (auto it = letters.rbegin(); it != letters.rend(); ++it) v = *it == 'A' ? car_of(v) : cdr_of(v);
    return v;
  });
}

// Defines the 2 + 4 + 8 = 14 names of one to three letters. Each bit of the mask picks a letter,
// lowest bit first: length 2 with mask 1 gives "DA", hence CDAR.
void define_cxrs(Interp &interp) {
  for (int len = 1; len <= 3; ++len) {
    for (int mask = 0; mask < (1 << len); ++mask) {
      std::string letters;
      for (int k = 0; k < len; ++k) letters += (mask >> k) & 1 ? 'D' : 'A';
      define_cxr(interp, letters);
    }
  }
}

// Copies the items of `list` ending in `tail`.
Value copy_onto(const Value &list, Value tail) {
  std::vector<Value> items = list_items(list);
  // Cells are built from the last item back, as each needs the one behind it: (1 2) onto (3) gives
  // (2 3), then (1 2 3). The tail is shared, not copied.
  for (auto it = items.rbegin(); it != items.rend(); ++it) tail = cons(std::move(*it), std::move(tail));
  return tail;
}

Value type_of(const Value &v) {
  // Nil is a null pointer with no type to read, so its type is nil.
  if (!v) return nullptr;
  switch (v->type) {
    case Type::Int: return make_sym("INT");
    case Type::Real: return make_sym("REAL");
    case Type::Str: return make_sym("STR");
    case Type::Sym: return make_sym("SYM");
    case Type::Cons: return make_sym("LIST");
    case Type::Ename: return make_sym("ENAME");
    case Type::PickSet: return make_sym("PICKSET");
    case Type::Subr: return make_sym("SUBR");
    case Type::Lambda: return make_sym("USUBR");
    case Type::File: return make_sym("FILE");
  }
  return nullptr;
}

}  // namespace

void define_list_builtins(Interp &interp) {
  define_cxrs(interp);
  interp.define("CONS", [](Interp &, Args &a) {
    need_count(a, 2, 2);
    return cons(a[0], a[1]);
  });
  interp.define("LIST", [](Interp &, Args &a) { return make_list(a); });
  interp.define("APPEND", [](Interp &, Args &a) {
    for (const Value &v : a) need_list(v);
    Value result = a.empty() ? nullptr : a.back();
    // Works from right to left with the last argument as the shared tail. For three arguments k is
    // 2 and then 1, copying a[1] and then a[0]; with one argument the loop does not run and that
    // list is returned itself.
    for (size_t k = a.size(); k-- > 1;) result = copy_onto(a[k - 1], std::move(result));
    return result;
  });
  interp.define("LENGTH", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    need_list(a[0]);
    int32_t n = 0;
    const Object *p = a[0].get();
    for (; p && p->type == Type::Cons; p = p->cdr.get()) ++n;
    // A proper list ends with p null. In (1 2 . 3) the walk stops at the atom 3, and the whole
    // list is reported.
    if (p) bad_type("listp", a[0]);
    return make_int(n);
  });
  interp.define("NTH", [](Interp &, Args &a) {
    need_count(a, 2, 2);
    int32_t n = need_int(a[0]);
    need_list(a[1]);
    // Positions count from 0: 1 in (A B C) gives B. A negative position, or one past the end,
    // gives nil and no error.
    if (n < 0) return Value();
    const Object *p = a[1].get();
    for (; p && p->type == Type::Cons && n > 0; p = p->cdr.get()) --n;
    return p && p->type == Type::Cons ? p->car : nullptr;
  });
  interp.define("REVERSE", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    need_list(a[0]);
    // Each item goes in front of those before it, so (1 2 3) grows as (1), (2 1), (3 2 1).
    Value result;
    for (const Object *p = a[0].get(); p && p->type == Type::Cons; p = p->cdr.get())
      result = cons(p->car, std::move(result));
    return result;
  });
  interp.define("LAST", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    need_list(a[0]);
    const Object *p = a[0].get();
    while (p && p->cdr && p->cdr->type == Type::Cons) p = p->cdr.get();
    // The walk stops at the last cell, so (1 2 . 3) gives 2 and an empty list gives nil.
    return p ? p->car : nullptr;
  });
  interp.define("ASSOC", [](Interp &, Args &a) {
    need_count(a, 2, 2);
    need_list(a[1]);
    // Items that are not cells are passed over. The matching entry itself is returned, not a copy:
    // B in ((A . 1) 5 (B . 2)) gives (B . 2).
    for (const Object *p = a[1].get(); p && p->type == Type::Cons; p = p->cdr.get())
      if (is_type(p->car, Type::Cons) && values_equal(p->car->car, a[0])) return p->car;
    return Value();
  });
  interp.define("MEMBER", [](Interp &, Args &a) {
    need_count(a, 2, 2);
    need_list(a[1]);
    // The result is the rest of the list from the match on, sharing its cells: 2 in (1 2 3) gives
    // (2 3).
    for (Value p = a[1]; is_type(p, Type::Cons); p = p->cdr)
      if (values_equal(p->car, a[0])) return p;
    return Value();
  });
  interp.define("VL-POSITION", [](Interp &, Args &a) {
    need_count(a, 2, 2);
    need_list(a[1]);
    // The first item is at 0, so nil can only mean not found.
    int32_t index = 0;
    for (const Object *p = a[1].get(); p && p->type == Type::Cons; p = p->cdr.get(), ++index)
      if (values_equal(p->car, a[0])) return make_int(index);
    return Value();
  });
  // Top-level items only, as the dialect's subst does.
  interp.define("SUBST", [](Interp &, Args &a) {
    need_count(a, 3, 3);
    need_list(a[2]);
    // The arguments are new, old, list: 9, 1 and (1 2 1) give (9 2 9). The items are a copy, so
    // the caller's list keeps its own.
    std::vector<Value> items = list_items(a[2]);
    for (Value &item : items)
      if (values_equal(item, a[1])) item = a[0];
    return make_list(items);
  });
  interp.define("MAPCAR", [](Interp &in, Args &a) {
    need_count(a, 2, kAny);
    // Plain pointers are enough to walk with, because the argument list holds the lists while the
    // function runs.
    std::vector<const Object *> lists;
    for (size_t k = 1; k < a.size(); ++k) {
      need_list(a[k]);
      lists.push_back(a[k].get());
    }
    std::vector<Value> results;
    for (;;) {
      Args call;
      for (const Object *&p : lists) {
        // The shortest list ends the mapping and a call gathered halfway is dropped: + over (1 2
        // 3) and (10 20) gives (11 22).
        if (!p || p->type != Type::Cons) return make_list(results);
        call.push_back(p->car);
        p = p->cdr.get();
      }
      results.push_back(in.apply(a[0], call));
    }
  });
  // A sorted copy of the list, in the order the function tells with (f a b)
  // true when a goes first; equal elements keep their order.
  interp.define("VL-SORT", [](Interp &in, Args &a) {
    need_count(a, 2, 2);
    need_list(a[0]);
    // Duplicates are kept: (3 1 3) sorted with < gives (1 3 3).
    std::vector<Value> items = list_items(a[0]);
    const Value order = a[1];
    std::stable_sort(items.begin(), items.end(), [&](const Value &x, const Value &y) {
      Args call{x, y};
      return !is_nil(in.apply(order, call));
    });
    return make_list(items);
  });
  interp.define("APPLY", [](Interp &in, Args &a) {
    need_count(a, 2, 2);
    need_list(a[1]);
    // The list's items become the arguments, so + with (1 2 3) is called as (+ 1 2 3).
    Args call = list_items(a[1]);
    return in.apply(a[0], call);
  });

  interp.define("EQ", [](Interp &, Args &a) {
    need_count(a, 2, 2);
    return truth(values_eq(a[0], a[1]));
  });
  interp.define("EQUAL", [](Interp &, Args &a) {
    need_count(a, 2, 3);
    // Without a third argument the tolerance is 0.
    double fuzz = a.size() == 3 ? need_number(a[2]) : 0;
    return truth(equal_within(a[0], a[1], fuzz));
  });
  // Nil is also false here, so one function serves both NOT and NULL.
  auto is_nil_fn = [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return truth(!a[0]);
  };
  interp.define("NOT", is_nil_fn);
  interp.define("NULL", is_nil_fn);
  interp.define("ATOM", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    // Whatever is not a cell is an atom, nil included; LISTP accepts nil as well, which makes it
    // both.
    return truth(!is_type(a[0], Type::Cons));
  });
  interp.define("LISTP", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return truth(!a[0] || a[0]->type == Type::Cons);
  });
  interp.define("VL-CONSP", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return truth(is_type(a[0], Type::Cons));
  });
  interp.define("TYPE", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return type_of(a[0]);
  });
}

}  // namespace host::lisp::detail
