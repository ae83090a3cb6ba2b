// Private to host/lisp: code page 932 character steps, argument checks shared
// by the built-ins, the one-expression reader, and the built-in tables.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "cp932/cp932.h"
#include "kvdhost/lisp/interp.h"
#include "kvdhost/lisp/value.h"

namespace host::lisp::detail {

// Code page 932 character steps: the byte after a lead byte belongs to the
// same character whatever it is (it may be '\\' 0x5C).
using cp932::char_length;
using cp932::is_lead_byte;

// Throws LispError with `message`.
[[noreturn]] void fail(std::string message);
// Throws "bad argument type: PREDICATE: VALUE".
[[noreturn]] void bad_type(std::string_view predicate, const Value &v);
// Throws "too few arguments" / "too many arguments" outside [min, max].
void need_count(const Args &args, size_t min, size_t max);
double need_number(const Value &v);
int32_t need_int(const Value &v);
const std::string &need_str(const Value &v);
// A proper or dotted list, or nil; anything else is refused as listp.
void need_list(const Value &v);
// Writes to Interp::output when one is set.
void write_output(Interp &in, std::string_view text);

// Reads the expression starting at or after source[pos]; false when only
// blanks and comments remain. Advances pos past it.
bool read_next(std::string_view source, size_t &pos, Value &out);

// `equal` with a numeric tolerance.
bool equal_within(const Value &a, const Value &b, double fuzz);
// `eq`: the same object, or the same number, symbol, entity name or set.
bool values_eq(const Value &a, const Value &b);

// The built-in tables, one per family.
void define_number_builtins(Interp &in);
void define_list_builtins(Interp &in);
void define_string_builtins(Interp &in);
void define_system_builtins(Interp &in);

}  // namespace host::lisp::detail
