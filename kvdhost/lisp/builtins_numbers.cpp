// Arithmetic, bitwise and comparison built-ins. Integers are 32-bit and wrap
// as the dialect's do; a real anywhere makes the result real.
#include <cmath>
#include <limits>
#include <utility>

#include "kvdhost/lisp/detail.h"

namespace host::lisp::detail {

namespace {

// Builds the numeric part of the built-in table and the helpers behind it. Arguments arrive
// already evaluated; the arithmetic family turns them into Num with to_num, folds them pairwise
// through combine, and converts back to a Value only at the end. Ordering and equality go through
// compare, whose three-way result the chain helpers test between neighbours, while bitwise work
// runs on unsigned words. Bad counts, types and domains leave by an exception from the checking
// helpers, and the code here keeps no state between calls.
constexpr size_t kAny = std::numeric_limits<size_t>::max();
constexpr const char *kDivideByZero = "divide by zero";

// Integer arithmetic is done on uint32_t and converted back, because signed overflow is undefined
// in C++ while unsigned overflow wraps modulo 2^32.
int32_t wrap(uint32_t v) { return static_cast<int32_t>(v); }
uint32_t bits(int32_t v) { return static_cast<uint32_t>(v); }

// A number as arithmetic carries it along.
struct Num {
  bool real = false;
  int32_t i = 0;
  double r = 0;
  double as_real() const { return real ? r : i; }
  Value value() const { return real ? make_real(r) : make_int(i); }
};

Num to_num(const Value &v) {
  // Called only for its check. It has to come before v->type is read, since nil is a null pointer.
  need_number(v);
  if (v->type == Type::Int) return {false, v->i, 0};
  return {true, 0, v->r};
}

Num real_num(double r) { return {true, 0, r}; }

enum class Op { Add, Sub, Mul, Div, Rem };

Num combine(Num a, Num b, Op op) {
  if (!a.real && !b.real) {
    switch (op) {
      case Op::Add: return {false, wrap(bits(a.i) + bits(b.i)), 0};
      case Op::Sub: return {false, wrap(bits(a.i) - bits(b.i)), 0};
      case Op::Mul: return {false, wrap(bits(a.i) * bits(b.i)), 0};
      case Op::Div:
      case Op::Rem:
        if (b.i == 0) fail(kDivideByZero);
        // -2147483648 / -1 does not fit in 32 bits and is undefined in C++, for % as well.
        // Negating in unsigned form wraps it back to -2147483648, and a remainder by -1 is 0 for
        // any dividend.
        if (b.i == -1) return {false, op == Op::Div ? wrap(0u - bits(a.i)) : 0, 0};
        return {false, op == Op::Div ? a.i / b.i : a.i % b.i, 0};
    }
  }
  // Reached when at least one side is real; a 32-bit integer converts to double exactly.
  double x = a.as_real(), y = b.as_real();
  switch (op) {
    case Op::Add: return real_num(x + y);
    case Op::Sub: return real_num(x - y);
    case Op::Mul: return real_num(x * y);
    case Op::Div:
      if (y == 0) fail(kDivideByZero);
      return real_num(x / y);
    case Op::Rem:
      if (y == 0) fail(kDivideByZero);
      return real_num(std::fmod(x, y));
  }
  return a;
}

// Folds left; with no arguments gives 0 (1 for *), and - of one argument negates.
Value arithmetic(const Args &args, Op op) {
  if (args.empty()) return make_int(op == Op::Mul ? 1 : 0);
  // The accumulator turns real only at the first real operand, so earlier steps remain integer
  // ones: (/ 7 2 2.0) gives 7 / 2 = 3, then 3 / 2.0 = 1.5. A lone argument to an operator other
  // than - comes back unchanged.
  Num acc = to_num(args[0]);
  if (args.size() == 1 && op == Op::Sub) return combine({false, 0, 0}, acc, Op::Sub).value();
  for (size_t k = 1; k < args.size(); ++k) acc = combine(acc, to_num(args[k]), op);
  return acc.value();
}

Value real_function(const Args &args, double (*fn)(double)) {
  need_count(args, 1, 1);
  return make_real(fn(need_number(args[0])));
}

[[noreturn]] void undefined_for(const Value &v) { fail("function undefined for argument: " + print_value(v, true)); }

Value expt(const Value &base, const Value &power) {
  Num b = to_num(base), p = to_num(power);
  if (!b.real && !p.real) {
    // The exact result is 1 / b^|p|, truncated to an integer, so only bases 1 and -1 give anything
    // but 0. The parity test compares with 0 because -3 % 2 is -1 in C++.
    if (p.i < 0) {
      if (b.i == 0) fail(kDivideByZero);
      if (b.i == 1) return make_int(1);
      if (b.i == -1) return make_int(p.i % 2 == 0 ? 1 : -1);
      return make_int(0);
    }
    uint32_t result = 1, factor = bits(b.i);
    // Square and multiply over the bits of the power, wrapping as repeated * would. For 3^5
    // (binary 101) result becomes 3, factor goes 9 then 81, and the last bit gives 3 * 81 = 243.
    // Power 0 skips the loop and leaves 1.
    for (uint32_t e = bits(p.i); e != 0; e >>= 1) {
      if (e & 1) result *= factor;
      factor *= factor;
    }
    return make_int(wrap(result));
  }
  double r = std::pow(b.as_real(), p.as_real());
  // std::pow gives NaN for a negative base with a fractional power, such as -8 to 0.5; the error
  // names the base.
  if (std::isnan(r)) undefined_for(base);
  return make_real(r);
}

// -1, 0 or 1; numbers with numbers, strings with strings (bytes, unsigned).
int compare(const Value &a, const Value &b) {
  // The left operand picks the kind of comparison, and need_str or need_number then refuses a
  // right operand of another kind.
  if (is_type(a, Type::Str)) {
    int c = need_str(a).compare(need_str(b));
    return (c > 0) - (c < 0);
  }
  double x = need_number(a), y = need_number(b);
  return (x > y) - (x < y);
}

// True when every neighbouring pair satisfies `holds`.
template <typename Pred>
Value compare_chain(const Args &args, Pred holds) {
  // A single argument has no neighbour to fail against, so it gives T whatever its type. The loop
  // stops at the first failing pair, leaving later arguments unchecked.
  need_count(args, 1, kAny);
  for (size_t k = 1; k < args.size(); ++k)
    if (!holds(compare(args[k - 1], args[k]))) return nullptr;
  return make_t();
}

// = and /= compare a number or string as < does (refusing a mismatch), and
// any other values as eq does.
bool numerically_equal(const Value &a, const Value &b) {
  if (is_number(a) || is_type(a, Type::Str)) return compare(a, b) == 0;
  return values_eq(a, b);
}

template <typename Fn>
Value bitwise_fold(const Args &args, Fn fn) {
  if (args.empty()) return make_int(0);
  uint32_t acc = bits(need_int(args[0]));
  for (size_t k = 1; k < args.size(); ++k) acc = fn(acc, bits(need_int(args[k])));
  return make_int(wrap(acc));
}

}  // namespace

void define_number_builtins(Interp &interp) {
  interp.define("+", [](Interp &, Args &a) { return arithmetic(a, Op::Add); });
  interp.define("-", [](Interp &, Args &a) { return arithmetic(a, Op::Sub); });
  interp.define("*", [](Interp &, Args &a) { return arithmetic(a, Op::Mul); });
  interp.define("/", [](Interp &, Args &a) { return arithmetic(a, Op::Div); });
  interp.define("REM", [](Interp &, Args &a) { return arithmetic(a, Op::Rem); });
  interp.define("1+", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return combine(to_num(a[0]), {false, 1, 0}, Op::Add).value();
  });
  interp.define("1-", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return combine(to_num(a[0]), {false, 1, 0}, Op::Sub).value();
  });
  interp.define("ABS", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    Num n = to_num(a[0]);
    if (n.real) return make_real(std::fabs(n.r));
    return make_int(n.i < 0 ? wrap(0u - bits(n.i)) : n.i);
  });
  // Tracks separately whether a real was seen, because the winner may be an integer: (MAX 3 2.5)
  // picks 3 but returns 3.0. On a tie the earlier argument stays.
  auto extreme = [](Args &a, bool want_max) {
    need_count(a, 1, kAny);
    Num best = to_num(a[0]);
    bool real = best.real;
    for (size_t k = 1; k < a.size(); ++k) {
      Num n = to_num(a[k]);
      real = real || n.real;
      if (want_max ? n.as_real() > best.as_real() : n.as_real() < best.as_real()) best = n;
    }
    return real ? make_real(best.as_real()) : make_int(best.i);
  };
  interp.define("MAX", [extreme](Interp &, Args &a) { return extreme(a, true); });
  interp.define("MIN", [extreme](Interp &, Args &a) { return extreme(a, false); });
  interp.define("FIX", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    Num n = to_num(a[0]);
    if (!n.real) return make_int(n.i);
    // Truncates toward zero, so -2.7 gives -2. The range test must precede the cast, which is
    // undefined for a double outside int32_t; NaN fails the test and stays real.
    double t = std::trunc(n.r);
    // Beyond 32 bits the truncated value stays real rather than wrapping.
    if (t >= std::numeric_limits<int32_t>::min() && t <= std::numeric_limits<int32_t>::max())
      return make_int(static_cast<int32_t>(t));
    return make_real(t);
  });
  interp.define("FLOAT", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return make_real(need_number(a[0]));
  });
  interp.define("SQRT", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    double x = need_number(a[0]);
    if (x < 0) undefined_for(a[0]);
    return make_real(std::sqrt(x));
  });
  interp.define("LOG", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    double x = need_number(a[0]);
    if (x <= 0) undefined_for(a[0]);
    return make_real(std::log(x));
  });
  interp.define("SIN", [](Interp &, Args &a) { return real_function(a, [](double x) { return std::sin(x); }); });
  interp.define("COS", [](Interp &, Args &a) { return real_function(a, [](double x) { return std::cos(x); }); });
  interp.define("EXP", [](Interp &, Args &a) { return real_function(a, [](double x) { return std::exp(x); }); });
  interp.define("ATAN", [](Interp &, Args &a) {
    need_count(a, 1, 2);
    double y = need_number(a[0]);
    if (a.size() == 1) return make_real(std::atan(y));
    // The two-argument form uses both signs to find the quadrant: (ATAN 1 -1) is about 2.356,
    // where the arctangent of the quotient would be -0.785.
    return make_real(std::atan2(y, need_number(a[1])));
  });
  interp.define("EXPT", [](Interp &, Args &a) {
    need_count(a, 2, 2);
    return expt(a[0], a[1]);
  });
  interp.define("GCD", [](Interp &, Args &a) {
    need_count(a, 2, 2);
    // Widened to 64 bits because the absolute value of -2147483648 does not fit in 32. Euclid's
    // steps for 12 and 18 run (12, 18), (18, 12), (12, 6), (6, 0), giving 6.
    int64_t x = std::abs(int64_t(need_int(a[0]))), y = std::abs(int64_t(need_int(a[1])));
    while (y != 0) x = std::exchange(y, x % y);
    return make_int(wrap(static_cast<uint32_t>(x)));
  });
  interp.define("~", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return make_int(~need_int(a[0]));
  });
  interp.define("LOGAND",
                [](Interp &, Args &a) { return bitwise_fold(a, [](uint32_t x, uint32_t y) { return x & y; }); });
  interp.define("LOGIOR",
                [](Interp &, Args &a) { return bitwise_fold(a, [](uint32_t x, uint32_t y) { return x | y; }); });
  interp.define("LSH", [](Interp &, Args &a) {
    need_count(a, 0, 2);
    uint32_t v = a.empty() ? 0 : bits(need_int(a[0]));
    int32_t shift = a.size() < 2 ? 0 : need_int(a[1]);
    // C++ leaves shifts by 32 or more undefined, so they are answered here; this also keeps -shift
    // below from overflowing. Right shifts act on the unsigned word and fill with zeros: (LSH -1
    // -28) is 15.
    if (shift >= 32 || shift <= -32) return make_int(0);
    return make_int(wrap(shift >= 0 ? v << shift : v >> -shift));
  });

  interp.define("=", [](Interp &, Args &a) {
    need_count(a, 1, kAny);
    for (size_t k = 1; k < a.size(); ++k)
      if (!numerically_equal(a[k - 1], a[k])) return Value();
    return make_t();
  });
  // Only neighbours are compared, so (/= 1 2 1) is T.
  interp.define("/=", [](Interp &, Args &a) {
    need_count(a, 1, kAny);
    for (size_t k = 1; k < a.size(); ++k)
      if (numerically_equal(a[k - 1], a[k])) return Value();
    return make_t();
  });
  interp.define("<", [](Interp &, Args &a) { return compare_chain(a, [](int c) { return c < 0; }); });
  interp.define(">", [](Interp &, Args &a) { return compare_chain(a, [](int c) { return c > 0; }); });
  interp.define("<=", [](Interp &, Args &a) { return compare_chain(a, [](int c) { return c <= 0; }); });
  interp.define(">=", [](Interp &, Args &a) { return compare_chain(a, [](int c) { return c >= 0; }); });

  interp.define("NUMBERP", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return is_number(a[0]) ? make_t() : nullptr;
  });
  interp.define("MINUSP", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return need_number(a[0]) < 0 ? make_t() : nullptr;
  });
  interp.define("ZEROP", [](Interp &, Args &a) {
    need_count(a, 1, 1);
    return need_number(a[0]) == 0 ? make_t() : nullptr;
  });
}

}  // namespace host::lisp::detail
