// The evaluator and the built-ins: source text to the printed value of its
// last expression, to what it writes, or to the error it raises.
#include <gtest/gtest.h>

#include <string>

#include "kvdhost/lisp/interp.h"
#include "kvdhost/lisp/value.h"

namespace host::lisp {
namespace {

// Evaluates small LISP programs and compares the printed result, the written output or the error
// message with what the dialect gives. The tests go through run, which reads the source, evaluates
// its expressions in order and fills an Outcome; expect_values wraps it for tables in which only
// the value matters. Table cases each get a new Interp, so no definition leaks into the next one.
// Tests about restored bindings, step limits or host functions keep one Interp over several calls,
// because what survives from call to call is their subject.
struct Outcome {
  std::string value;   // prin1 form of the last expression's value
  std::string output;  // what princ, print and friends wrote
  std::string error;   // the LispError message, if one was raised
};

// Stops at the first LispError: value then stays empty, while output keeps what had been written
// up to that point. Other exceptions are not caught and fail the test.
Outcome run(Interp &in, const std::string &source) {
  Outcome o;
  in.output = [&o](std::string_view text) { o.output += text; };
  try {
    Value last;
    for (const Value &form : read_all(source)) last = in.eval(form);
    o.value = print_value(last, true);
  } catch (const LispError &e) {
    o.error = e.message;
  }
  // The callback refers to the local Outcome, so it must not stay installed after the return.
  in.output = nullptr;
  return o;
}

struct ValueCase {
  std::string source, value;
};

// The error is compared first, so a case that raises one shows its message and not just an empty
// value.
void expect_values(const std::vector<ValueCase> &cases) {
  for (const ValueCase &c : cases) {
    Interp in;
    Outcome o = run(in, c.source);
    EXPECT_EQ("", o.error) << c.source;
    EXPECT_EQ(c.value, o.value) << c.source;
  }
}

// Integers are 32 bits wide and wrap: 65536 * 65536 is 2^32 and gives 0. The smallest integer
// divided by -1 needs care in C++, where that division overflows, and must give itself. Division
// cuts toward zero, so -7 / 2 is -3.
TEST(LispEval, arithmetic_keeps_integers_wraps_and_mixes_to_reals) {
  // One real argument makes the result real, as in (max 1 2.0 3), which gives 3.0. (* 2147483647
  // 1.0 2) has turned real before the last factor and so does not wrap; printing shows six
  // significant digits. lsh fills with zeros: -1 moved right by 28 leaves the top four bits, which
  // is 15.
  expect_values({
      {"(+ 1 2)", "3"},
      {"(+ 1 2.0)", "3.0"},
      {"(+)", "0"},
      {"(*)", "1"},
      {"(- 5)", "-5"},
      {"(- 10 1 2)", "7"},
      {"(/ 7 2)", "3"},
      {"(/ -7 2)", "-3"},
      {"(/ 7 2.0)", "3.5"},
      {"(/ 7.0 2)", "3.5"},
      {"(/ 100 2 5)", "10"},
      {"(rem 7 3)", "1"},
      {"(rem -7 3)", "-1"},
      {"(rem 7.5 2)", "1.5"},
      {"(* 65536 65536)", "0"},
      {"(+ 2147483647 1)", "-2147483648"},
      {"(1+ 2147483647)", "-2147483648"},
      {"(/ -2147483648 -1)", "-2147483648"},
      {"(* 2147483647 1.0 2)", "4.29497e+09"},
      {"(1- 0)", "-1"},
      {"(abs -5)", "5"},
      {"(abs -2.5)", "2.5"},
      {"(max 1 2.0 3)", "3.0"},
      {"(min 4 2 8)", "2"},
      {"(fix 3.7)", "3"},
      {"(fix -3.7)", "-3"},
      {"(float 2)", "2.0"},
      {"(sqrt 16)", "4.0"},
      {"(expt 2 10)", "1024"},
      {"(expt 2.0 3)", "8.0"},
      {"(expt 2 -1)", "0"},
      {"(~ 5)", "-6"},
      {"(logand 12 10)", "8"},
      {"(logior 12 10)", "14"},
      {"(lsh 1 4)", "16"},
      {"(lsh -1 -28)", "15"},
      {"(atan 1 1)", "0.785398"},
      {"(exp 0)", "1.0"},
      {"(log 1)", "0.0"},
      {"(cos 0)", "1.0"},
      {"pi", "3.14159"},
      {"(gcd 12 18)", "6"},
  });
}

// eq asks for the same object, so two equal literals differ while a variable equals itself; equal
// compares content. Its third argument is a tolerance: 1.0 and 1.05 are 0.05 apart and pass with
// 0.1, but 1.0 and 1.5 do not.
TEST(LispEval, comparisons_and_predicates) {
  // Strings compare by unsigned bytes. The lead byte 0x82 is above "z" (0x7A), but as a signed
  // char it would be negative and sort below. nil counts both as an atom and as a list, and its
  // type is nil.
  expect_values({
      {"(= 1 1.0)", "T"},
      {"(= 1 1 2)", "nil"},
      {"(/= 1 2)", "T"},
      {"(/= 1 2 2)", "nil"},
      {"(< 1 2 3)", "T"},
      {"(< 1 3 2)", "nil"},
      {"(>= 3 3 1)", "T"},
      {"(<= 1 1 2)", "T"},
      {"(> 2.5 1)", "T"},
      {"(= \"a\" \"a\")", "T"},
      {"(< \"abc\" \"abd\")", "T"},
      {"(> \"\x82\xA0\" \"z\")", "T"},
      {"(eq 'a 'a)", "T"},
      {"(eq \"a\" \"a\")", "nil"},
      {"(eq '(1) '(1))", "nil"},
      {"(setq l '(1)) (eq l l)", "T"},
      {"(equal '(1 (2 \"x\")) '(1 (2 \"x\")))", "T"},
      {"(equal 1.0 1.05 0.1)", "T"},
      {"(equal 1.0 1.5 0.1)", "nil"},
      {"(equal 1 1.0)", "T"},
      {"(not nil)", "T"},
      {"(null '(1))", "nil"},
      {"(atom 'a)", "T"},
      {"(atom '(1))", "nil"},
      {"(atom nil)", "T"},
      {"(listp nil)", "T"},
      {"(listp 'a)", "nil"},
      {"(numberp 1.5)", "T"},
      {"(numberp \"1\")", "nil"},
      {"(minusp -1)", "T"},
      {"(zerop 0.0)", "T"},
      {"(boundp 'zz)", "nil"},
      {"(setq zz 1) (boundp 'zz)", "T"},
      {"(list (type 1) (type 1.0) (type \"s\") (type 'a) (type '(1)) (type car) (type nil))",
       "(INT REAL STR SYM LIST SUBR nil)"},
      {"(defun f () 1) (type f)", "USUBR"},
  });
}

// Only nil is false, so 0 takes the first branch of if. and and or give T instead of the deciding
// value, whereas a cond clause without a body gives the value of its test.
TEST(LispEval, special_forms) {
  // A quoted list of parameters and body can be called like a function, and lambda itself
  // evaluates to such a list. defun makes a USUBR instead. Symbols print in upper case, and an
  // unbound one evaluates to nil without an error.
  expect_values({
      {"(quote (1 2))", "(1 2)"},
      {"(function car)", "CAR"},
      {"(setq a 1 b (+ a 1)) (list a b)", "(1 2)"},
      {"(setq a 1 b 2)", "2"},
      {"(defun foo (x) x)", "FOO"},
      {"(defun foo (x) (* x 2)) (foo 4)", "8"},
      {"((lambda (x y) (+ x y)) 1 2)", "3"},
      {"(if nil 1 2)", "2"},
      {"(if 0 1 2)", "1"},
      {"(if nil 1)", "nil"},
      {"(cond ((= 1 2) 'a) ((= 1 1) 'b))", "B"},
      {"(cond (5))", "5"},
      {"(cond (nil 1))", "nil"},
      {"(setq i 0 s 0) (while (< i 5) (setq s (+ s i) i (1+ i))) s", "10"},
      {"(while nil 1)", "nil"},
      {"(setq n 0) (repeat 4 (setq n (+ n 2)))", "8"},
      {"(repeat 0 1)", "nil"},
      {"(setq s 0) (foreach v '(1 2 3) (setq s (+ s v)))", "6"},
      {"(progn 1 2 3)", "3"},
      {"(progn)", "nil"},
      {"(and 1 2)", "T"},
      {"(and 1 nil)", "nil"},
      {"(and)", "T"},
      {"(or nil 2)", "T"},
      {"(or)", "nil"},
      {"(set 'q 7) q", "7"},
      {"(eval '(+ 1 2))", "3"},
      {"(eval 'unbound-sym)", "nil"},
      {"T", "T"},
      {"zz", "nil"},
      {"1.5", "1.5"},
      {"(defun fact (n) (if (< n 2) 1 (* n (fact (1- n))))) (fact 10)", "3628800"},
      {"(setq f (lambda (x) (* x 3))) (f 2)", "6"},
      {"(setq g '((x) (+ x 1))) (g 1)", "2"},
      {"(defun f (x) x) f", "<USUBR: F>"},
      {"(lambda (x) x)", "((X) X)"},
  });
}

// In the case that gives (3 5 nil), f has its own a, which starts as nil although the outer a is
// 5. b is global and keeps that nil, f returns its local 3, and the outer a is still 5 after the
// call.
TEST(LispEval, scope_is_dynamic_and_locals_after_slash_start_nil) {
  expect_values({
      // A callee sees its caller's binding of x.
      {"(setq x 1) (defun show () x) (defun outer (x) (show)) (outer 2)", "2"},
      // ... which ends with the call.
      {"(setq x 1) (defun outer (x) (setq x 5)) (outer 2) x", "1"},
      {"(setq a 5) (defun f (/ a) (setq b a) (setq a 3) a) (list (f) a b)", "(3 5 nil)"},
      {"(defun f (p / q) (setq q (list p q)) q) (f 1)", "(1 nil)"},
      // A local that was unbound is unbound again afterwards.
      {"(defun f (/ fresh) (setq fresh 1)) (f) (boundp 'fresh)", "nil"},
      {"(setq v 'outer) (foreach v '(1 2) v) v", "OUTER"},
      // A function defined inside another is global unless its name is local.
      {"(defun make () (defun inner () 'in)) (make) (inner)", "IN"},
      {"(defun make (/ inner) (defun inner () 'in)) (make) (boundp 'inner)", "nil"},
  });
}

// One interpreter is used throughout: the error leaves bad while x is bound to 5 and y is local,
// and the next calls must see x as 1 and y unbound again.
TEST(LispEval, bindings_are_restored_when_an_error_unwinds) {
  Interp in;
  EXPECT_EQ("bad argument type: consp: 5", run(in, "(setq x 1) (defun bad (x / y) (car x)) (bad 5)").error);
  EXPECT_EQ("1", run(in, "x").value);
  EXPECT_EQ("nil", run(in, "y").value);
}

// mapcar stops at the end of the shortest list, so '(1 2) with '(10 20 30) gives two sums. nth
// outside the list gives nil, also for -1, and read takes just the first expression of its text.
TEST(LispEval, list_functions) {
  // subst takes the new item, the old item and the list, and finds the old one by content: the
  // pair given as the old item is a different object from the one in the list. apply also accepts
  // and, which is otherwise a special form.
  expect_values({
      {"(car '(1 2 3))", "1"},
      {"(cdr '(1 2 3))", "(2 3)"},
      {"(car nil)", "nil"},
      {"(cadr '(1 2 3))", "2"},
      {"(caddr '(1 2 3))", "3"},
      {"(cddr '(1 2 3))", "(3)"},
      {"(caar '((1) 2))", "1"},
      {"(cdar '((1 . 5)))", "5"},
      {"(cdddr '(1 2 3 4))", "(4)"},
      {"(cons 1 2)", "(1 . 2)"},
      {"(cons 1 '(2))", "(1 2)"},
      {"(cons 1 nil)", "(1)"},
      {"(list 1 \"a\" 'b)", "(1 \"a\" B)"},
      {"(list)", "nil"},
      {"(append '(1) '(2 3) nil '(4))", "(1 2 3 4)"},
      {"(append)", "nil"},
      {"(length '(1 2 3))", "3"},
      {"(length nil)", "0"},
      {"(nth 1 '(a b c))", "B"},
      {"(nth 5 '(a))", "nil"},
      {"(nth -1 '(a))", "nil"},
      {"(reverse '(1 2 3))", "(3 2 1)"},
      {"(last '(1 2 3))", "3"},
      {"(last nil)", "nil"},
      {"(assoc 8 '((0 . \"LINE\") (8 . \"0\")))", "(8 . \"0\")"},
      {"(assoc 9 '((8 . 1)))", "nil"},
      {"(member 2 '(1 2 3))", "(2 3)"},
      {"(member 4 '(1 2 3))", "nil"},
      {"(subst '(8 . \"A\") '(8 . \"0\") '((0 . \"LINE\") (8 . \"0\")))", "((0 . \"LINE\") (8 . \"A\"))"},
      {"(mapcar '1+ '(1 2 3))", "(2 3 4)"},
      {"(mapcar '+ '(1 2) '(10 20 30))", "(11 22)"},
      {"(mapcar '(lambda (x) (* x x)) '(1 2 3))", "(1 4 9)"},
      {"(mapcar (function (lambda (x) (* x 2))) '(1 2))", "(2 4)"},
      {"(apply '+ '(1 2 3))", "6"},
      {"(apply 'and '(1 nil))", "nil"},
      {"(apply 'max '(1 5 2))", "5"},
      {"(apply '(lambda (a b) (- a b)) '(5 1))", "4"},
      {"(vl-position 'c '(a b c))", "2"},
      {"(vl-position 'z '(a))", "nil"},
      {"(read \"(a . 1)\")", "(A . 1)"},
      {"(read \"\")", "nil"},
      {"(read \"x y\")", "X"},
  });
}

// In code page 932 the second byte of a character can equal an ASCII character: 0x5C is also the
// backslash, and 0x41 and 0x61 are also letters. Length, substr, strcase and search must therefore
// step by whole characters. Searching "b" after one double-byte character gives 1, where a byte
// count would give 2.
TEST(LispEval, string_functions_count_double_byte_characters_as_one) {
  // Some literals below are split before a b, because a \x escape takes every hex digit that
  // follows and would swallow it.
  const std::string nihon = "\x93\xFA\x96\x7B";  // two double-byte characters
  // rtos rounds ties away from zero: 2.5 gives 3 and -0.125 gives -0.13, where printf commonly
  // rounds to the even digit. A result that rounds to zero loses its minus sign. ascii joins both
  // bytes, so 0x82 0xA0 is 130 * 256 + 160 = 33440, and chr reverses it. substr counts from 1, but
  // vl-string-search counts from 0.
  expect_values({
      {"(strcat \"a\" \"b\" \"c\")", "\"abc\""},
      {"(strcat)", "\"\""},
      {"(strlen \"abc\")", "3"},
      {"(strlen \"" + nihon + "\")", "2"},
      {"(strlen \"a\x95\x5C"
       "b\")",
       "3"},
      {"(strlen \"a\" \"bc\")", "3"},
      {"(substr \"abcdef\" 2 3)", "\"bcd\""},
      {"(substr \"abc\" 2)", "\"bc\""},
      {"(substr \"abc\" 5)", "\"\""},
      {"(substr \"abc\" 2 0)", "\"\""},
      {"(substr \"" + nihon + "\x8A\xBF\" 2 1)", "\"\x96\x7B\""},
      {"(substr \"a\x95\x5C"
       "b\" 2 1)",
       "\"\x95\x5C\""},
      {"(substr \"a\x95\x5C"
       "b\" 3)",
       "\"b\""},
      {"(strcase \"abc\")", "\"ABC\""},
      {"(strcase \"ABC\" T)", "\"abc\""},
      {"(strcase \"a\x83\x41\" T)", "\"a\x83\x41\""},  // trail byte 'A' untouched
      {"(strcase \"a\x83\x61\")", "\"A\x83\x61\""},    // trail byte 'a' untouched
      {"(itoa -12)", "\"-12\""},
      {"(atoi \"42abc\")", "42"},
      {"(atoi \" -7\")", "-7"},
      {"(atoi \"x\")", "0"},
      {"(atof \"1.5e2\")", "150.0"},
      {"(atof \"abc\")", "0.0"},
      {"(atof \"-2.5x\")", "-2.5"},
      {"(rtos 3.14159)", "\"3.1416\""},
      {"(rtos 2 2 2)", "\"2.00\""},
      {"(rtos 2.5 2 0)", "\"3\""},
      {"(rtos -0.125 2 2)", "\"-0.13\""},
      {"(rtos 1234.56 1 3)", "\"1.235E+03\""},
      {"(rtos 1234.5 1 3)", "\"1.235E+03\""},
      {"(rtos -0.00001 2 2)", "\"0.00\""},
      {"(rtos -1.5 2 1)", "\"-1.5\""},
      {"(chr 65)", "\"A\""},
      {"(ascii \"A\")", "65"},
      {"(ascii \"\x82\xA0\")", "33440"},
      {"(chr 33440)", "\"\x82\xA0\""},
      {"(ascii \"\")", "0"},
      {"(vl-string-search \"c\" \"abcabc\")", "2"},
      {"(vl-string-search \"c\" \"abcabc\" 3)", "5"},
      {"(vl-string-search \"z\" \"abc\")", "nil"},
      {"(vl-string-search \"\\\\\" \"\x95\x5C\")", "nil"},  // never inside a character
      {"(vl-string-search \"b\" \"\x95\x5C"
       "b\")",
       "1"},
      {"(vl-princ-to-string '(1 \"a\"))", "\"(1 a)\""},
      {"(vl-prin1-to-string \"a\")", "\"\\\"a\\\"\""},
  });
}

// What is written and what is returned are checked apart: princ writes a real line break, yet its
// value prints with the escape. print puts a line break before and a space after. princ without
// arguments returns something that prints as nothing, which lets a program end quietly.
TEST(LispEval, output_functions_write_what_the_dialect_writes) {
  struct Case {
    std::string source, output, value;
  };
  // In the case with 0x95 0x5C, the second byte looks like a backslash but belongs to the
  // character, so prin1 must not escape it.
  const Case cases[] = {
      {"(princ \"a\\nb\")", "a\nb", "\"a\\nb\""},
      {"(prin1 \"a\\nb\")", "\"a\\nb\"", "\"a\\nb\""},
      {"(print 'x)", "\nX ", "X"},
      {"(princ 12.5) (terpri) (princ '(1 \"s\"))", "12.5\n(1 s)", "(1 \"s\")"},
      {"(prompt \"hi\")", "hi", "nil"},
      {"(prin1 \"\x95\x5C\")", "\"\x95\x5C\"", "\"\x95\x5C\""},
      {"(princ)", "", ""},
      {"(princ 'a) (princ)", "A", ""},
  };
  for (const Case &c : cases) {
    Interp in;
    Outcome o = run(in, c.source);
    EXPECT_EQ("", o.error) << c.source;
    EXPECT_EQ(c.output, o.output) << c.source;
    EXPECT_EQ(c.value, o.value) << c.source;
  }
}

// The value in a message is printed in its readable form, so a string keeps its quotes. A symbol
// that holds a non-function gets the same message as an unbound one, while a number in the
// function's place is a "bad function".
TEST(LispEval, errors_carry_the_dialects_messages) {
  struct Case {
    const char *source, *message;
  };
  // Real division by zero raises an error too and does not give infinity. load fails here because
  // no loader is set, and exit also arrives as a LispError, which the host has to tell apart by
  // its message.
  const Case cases[] = {
      {"(foo 1)", "no function definition: FOO"},
      {"(setq x 5) (x)", "no function definition: X"},
      {"(1 2)", "bad function: 1"},
      {"(+ 1 \"x\")", "bad argument type: numberp: \"x\""},
      {"(+ 1 nil)", "bad argument type: numberp: nil"},
      {"(car 1)", "bad argument type: consp: 1"},
      {"(strlen 5)", "bad argument type: stringp: 5"},
      {"(itoa 1.5)", "bad argument type: fixnump: 1.5"},
      {"(length 'a)", "bad argument type: listp: A"},
      {"(setq 1 2)", "bad argument type: symbolp: 1"},
      {"(< 1 \"a\")", "bad argument type: numberp: \"a\""},
      {"(defun f (a) a) (f)", "too few arguments"},
      {"(defun f (a) a) (f 1 2)", "too many arguments"},
      {"(car)", "too few arguments"},
      {"(cons 1 2 3)", "too many arguments"},
      {"(if)", "too few arguments"},
      {"(if 1 2 3 4)", "too many arguments"},
      {"(/ 1 0)", "divide by zero"},
      {"(/ 1.0 0)", "divide by zero"},
      {"(rem 1 0)", "divide by zero"},
      {"(sqrt -1)", "function undefined for argument: -1"},
      {"(read \"(a\")", "malformed list on input"},
      {"(load \"x.lsp\")", "LOAD failed: \"x.lsp\""},
      {"(exit)", "quit / exit abort"},
  };
  for (const Case &c : cases) {
    Interp in;
    EXPECT_EQ(c.message, run(in, c.source).error) << c.source;
  }
}

// Each program overflows by another route: plain calls, calls in tail position, mapcar and eval.
TEST(LispEval, runaway_recursion_reports_stack_overflow_and_the_interpreter_goes_on) {
  const char *runaway[] = {
      "(defun down (n) (+ 1 (down n))) (down 0)",
      "(defun spin (n) (spin (1+ n))) (spin 0)",  // a tail call still counts
      "(defun viamap (n) (mapcar 'viamap (list n))) (viamap 0)",
      "(defun viaeval (n) (eval (list 'viaeval n))) (viaeval 0)",
  };
  for (const char *source : runaway) {
    Interp in;
    // n is also the parameter of all four functions, so it is rebound at each level. Finding KEPT
    // afterwards shows that the unwinding undid every one of those bindings.
    run(in, "(setq n 'kept)");
    EXPECT_EQ("stack overflow", run(in, source).error) << source;
    EXPECT_EQ("KEPT", run(in, "n").value) << source;
    EXPECT_EQ("3", run(in, "(+ 1 2)").value) << source;
  }
  // Deeply nested source rather than calls.
  std::string nested;
  for (int i = 0; i < 100000; ++i) nested += "(+ 1 ";
  // The parentheses balance, so the error can only come from the depth and not from a malformed
  // list.
  nested += "0" + std::string(100000, ')');
  Interp in;
  EXPECT_EQ("stack overflow", run(in, nested).error);
}

// What untrusted input may cost is bounded: no loop runs forever under a limit.
TEST(LispEval, a_step_limit_ends_endless_loops_until_it_is_set_again) {
  // The repeat has no body, so its passes must count as steps by themselves, or two billion of
  // them would run. The last program also grows a list, which means the limit bounds its memory as
  // well as its time.
  const char *endless[] = {
      "(while t)",
      "(repeat 2000000000)",
      "(setq l '(1)) (foreach x l (while t))",
      "(setq l '(1)) (while t (setq l (cons 1 l)))",
  };
  for (const char *source : endless) {
    Interp in;
    in.set_step_limit(100000);
    EXPECT_EQ("too many evaluation steps", run(in, source).error) << source;
  }
  Interp in;
  // The budget is shared by the calls that follow. Ten thousand passes fit into it, but the
  // hundred thousand after them do not.
  in.set_step_limit(100000);
  EXPECT_EQ("10000", run(in, "(setq n 0) (repeat 10000 (setq n (1+ n))) n").value);
  EXPECT_EQ("too many evaluation steps", run(in, "(repeat 100000 (setq n (1+ n)))").error);
  // With the old budget used up, even the short check below would fail without this.
  in.set_step_limit(100000);  // a fresh budget
  // n went past 10000, so the stopped loop had run for a while and its assignments were kept.
  EXPECT_EQ("T", run(in, "(> n 10000)").value);
}

// The counterpart of the overflow tests: the depth check must not be so strict that it refuses
// ordinary recursion.
TEST(LispEval, recursion_a_thousand_calls_deep_succeeds) {
  expect_values({
      {"(defun count (n) (if (= n 0) 0 (1+ (count (1- n))))) (count 1000)", "1000"},
      {"(defun build (n / l) (if (> n 0) (cons n (build (1- n))))) (length (build 1000))", "1000"},
  });
}

// The nested list has 100000 levels around nil, so its text is 2 * 100000 + 3 = 200003 characters.
// Printing, reading, comparing and freeing it must not use native stack for each level, or this
// depth would exhaust it.
TEST(LispEval, long_and_deep_lists_are_built_printed_and_freed) {
  expect_values({
      {"(setq l nil) (repeat 100000 (setq l (cons 1 l))) (length l)", "100000"},
      {"(setq l nil) (repeat 100000 (setq l (list l))) (strlen (vl-prin1-to-string l))", "200003"},
      {"(setq l nil) (repeat 100000 (setq l (list l))) (equal l (read (vl-prin1-to-string l)))", "T"},
  });
}

TEST(LispInterp, host_functions_and_globals) {
  Interp in;
  // Names given by the host in lower case reach the same symbol as in LISP source, which reads as
  // upper case. A host function can be passed to mapcar and prints as a Subr like a built-in.
  in.define("twice", [](Interp &, Args &a) { return make_int(a.at(0)->i * 2); });
  in.set_global("clayer", make_str("0"));
  EXPECT_EQ("6", run(in, "(twice 3)").value);
  EXPECT_EQ("(2 4)", run(in, "(mapcar 'twice '(1 2))").value);
  EXPECT_EQ("<Subr: #TWICE>", run(in, "twice").value);
  EXPECT_EQ("\"0\"", run(in, "clayer").value);
  // Set as "clayer" and asked for as "CLAYER": the lookup must not depend on case.
  EXPECT_TRUE(in.is_bound("CLAYER"));
  in.unbind("clayer");
  EXPECT_FALSE(in.is_bound("clayer"));
  run(in, "(setq made 12)");
  EXPECT_EQ(12, in.get_global("made")->i);

  Args args{make_int(5)};
  // apply takes either a symbol that names a function, as here, or the function value itself, as
  // in the last check.
  EXPECT_EQ(10, in.apply(make_sym("twice"), args)->i);
  run(in, "(defun plus1 (x) (1+ x))");
  Args more{make_int(5)};
  EXPECT_EQ(6, in.apply(in.get_global("plus1"), more)->i);
}

TEST(LispInterp, load_goes_through_the_hosts_loader) {
  Interp in;
  std::string loaded;
  // The host decides what a path means. Whatever the loader returns becomes the value of load, and
  // evaluating in the same interpreter is what makes from-file visible afterwards.
  in.load_file = [&](const std::string &path) -> Value {
    loaded = path;
    if (path == "missing.lsp") throw LispError{"LOAD failed: \"missing.lsp\""};
    return in.eval(read_all("(setq from-file 1)")[0]);
  };
  EXPECT_EQ("1", run(in, "(load \"lib.lsp\")").value);
  EXPECT_EQ("lib.lsp", loaded);
  EXPECT_EQ("1", run(in, "from-file").value);
  EXPECT_EQ("LOAD failed: \"missing.lsp\"", run(in, "(load \"missing.lsp\")").error);
  // A second argument to load is returned in place of the error when the loader throws, so a
  // program can test for a missing file.
  EXPECT_EQ("\"no\"", run(in, "(load \"missing.lsp\" \"no\")").value);
}

}  // namespace
}  // namespace host::lisp
