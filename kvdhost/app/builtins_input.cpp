// The get functions and initget: questions a program asks the user, answered
// by the words typed after the command's name, the window (a click gives a
// point), the terminal with -i, or --pick for points in batch runs. initget's
// bits and keywords apply to the next get function only, as a CAD host does.
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "cp932/cp932.h"
#include "kvdhost/app/builtin_args.h"
#include "kvdhost/app/command_text.h"
#include "kvdhost/app/host.h"

namespace host::app {
namespace {

using lisp::Args;
using lisp::Interp;
using lisp::LispError;
using lisp::Type;
using lisp::Value;

// initget's bits.
constexpr int kNoNull = 1, kNoZero = 2, kNoNegative = 4, kArbitraryInput = 128;

constexpr const char *kNeedsAnswer = "An answer is required.";
constexpr const char *kInvalidPoint = "Invalid point.";
constexpr const char *kNeedsInteger = "Requires an integer value.";
constexpr const char *kNeedsReal = "Requires a real value.";
constexpr const char *kNeedsNonZero = "Value must be nonzero.";
constexpr const char *kNeedsPositive = "Value must be positive.";
constexpr const char *kInvalidKeyword = "Invalid option keyword.";
constexpr const char *kNoAnswer = "Function cancelled";  // nothing can answer the question

// The keyword `typed` names, or an empty string. A keyword's capitals are the
// least the user types ("LType": LT, LTY, LTYPE); without capitals, the whole
// word.
std::string keyword_for(const std::vector<std::string> &keywords, std::string_view typed) {
  const std::string upper = cp932::upper(trim(typed));
  if (upper.empty()) return {};
  for (const std::string &keyword : keywords) {
    const std::string whole = cp932::upper(keyword);
    size_t least = 0;
    std::string capitals;
    for (size_t i = 0; i < keyword.size(); ++i)
      if (std::isupper(static_cast<unsigned char>(keyword[i]))) {
        capitals += keyword[i];
        least = i + 1;
      }
    if (capitals.empty()) least = keyword.size();
    if (upper == capitals || (whole.starts_with(upper) && upper.size() >= least)) return keyword;
  }
  return {};
}

// "x,y" or "x,y,z", "@dx,dy" from `base`: false when it is not a point.
bool parse_point(std::string_view text, const db::Point &base, bool has_base, db::Point &out) {
  text = trim(text);
  const bool relative = !text.empty() && text.front() == '@';
  if (relative) text.remove_prefix(1);
  const auto parts = split(text, ",");
  if (parts.size() < 2 || parts.size() > 3) return false;
  for (size_t i = 0; i < 3; ++i) {
    if (i >= parts.size()) {
      out[i] = 0;
      continue;
    }
    char *end = nullptr;
    out[i] = std::strtod(parts[i].c_str(), &end);
    if (*end || !std::isfinite(out[i])) return false;
  }
  if (relative) {
    if (!has_base) return false;
    for (size_t i = 0; i < 3; ++i) out[i] += base[i];
  }
  return true;
}

// The optional prompt argument at `at`.
std::string prompt_at(const Args &a, size_t at) {
  if (a.size() <= at || lisp::is_nil(a[at])) return {};
  if (!lisp::is_type(a[at], Type::Str)) bad_argument("stringp", a[at]);
  return a[at]->s;
}

}  // namespace

int Host::ask_input(const std::string &prompt, bool point_allowed, InputAnswer &answer) {
  answer = {};
  if (!answers_.empty()) return next_answer(prompt, answer.text) ? RTNORM : RTCAN;
  if (point_allowed && !pick_answers.empty()) {
    answer.text = pick_answers.front();
    pick_answers.pop_front();
    new_line_if_needed();
    print(prompt + answer.text + "\n");
    return RTNORM;
  }
  if (ask_window) {
    const WindowAnswer reply = ask_window({point_allowed ? WindowPrompt::Point : WindowPrompt::Text, prompt});
    new_line_if_needed();
    if (reply.kind == WindowAnswer::Cancelled) {
      print(prompt + kCancelNotice + "\n");
      return RTCAN;
    }
    if (reply.kind == WindowAnswer::Picked) {
      answer.clicked = true;
      answer.point = reply.point;
      print(prompt + "\n");
      return RTNORM;
    }
    answer.text = reply.text;
    print(prompt + answer.text + "\n");
    return RTNORM;
  }
  if (terminal_answers) return next_answer(prompt, answer.text) ? RTNORM : RTCAN;
  new_line_if_needed();
  print(prompt + kCancelNotice + "\n");
  return RTCAN;
}

void Host::bind_input_builtins() {
  lisp_.define("initget", [this](Interp &, Args &a) -> Value {
    need(a, 0, 2);
    size_t i = 0;
    input_bits_ = 0;
    input_keywords_.clear();
    if (i < a.size() && lisp::is_type(a[i], Type::Int)) input_bits_ = a[i++]->i;
    if (i < a.size() && !lisp::is_nil(a[i])) {
      if (!lisp::is_type(a[i], Type::Str)) bad_argument("stringp", a[i]);
      // "Yes No _Yes No": what follows "_" is the same keywords untranslated.
      for (const auto &word : split(a[i]->s, " ,"))
        if (word.front() != '_') input_keywords_.push_back(word);
      ++i;
    }
    if (i != a.size()) bad_argument("stringp", a[i]);
    return nullptr;
  });

  // One question: asked again until the answer is acceptable. `accept`
  // returns the value, or sets `complaint`.
  using Accept = std::function<Value(const InputAnswer &, std::string &complaint)>;
  auto ask = [this](const std::string &prompt, bool point_allowed, const Accept &accept) -> Value {
    const int bits = std::exchange(input_bits_, 0);
    const std::vector<std::string> keywords = std::exchange(input_keywords_, {});
    while (true) {
      InputAnswer answer;
      if (ask_input(prompt, point_allowed, answer) != RTNORM) throw LispError{kNoAnswer};
      if (!answer.clicked && trim(answer.text).empty()) {
        if (!(bits & kNoNull)) return nullptr;
        print(std::string(kNeedsAnswer) + "\n");
        continue;
      }
      if (!answer.clicked) {
        const std::string keyword = keyword_for(keywords, answer.text);
        if (!keyword.empty()) return lisp::make_str(keyword);
      }
      std::string complaint;
      Value v = accept(answer, complaint);
      if (complaint.empty()) {
        if (lisp::is_number(v) && (bits & kNoZero) && lisp::as_double(v) == 0) complaint = kNeedsNonZero;
        if (lisp::is_number(v) && (bits & kNoNegative) && lisp::as_double(v) < 0) complaint = kNeedsPositive;
      }
      if (complaint.empty()) return v;
      if (bits & kArbitraryInput) return lisp::make_str(answer.text);
      new_line_if_needed();
      print(complaint + "\n");
    }
  };

  // getpoint and getcorner: a point typed or clicked; "@dx,dy" from the base.
  auto get_point = [this, ask](Args &a, bool corner) -> Value {
    need(a, corner ? 1 : 0, 2);
    size_t i = 0;
    db::Point base{};
    const bool has_base = !a.empty() && is_point(a[0]);
    if (has_base) base = point_of(a[i++]);
    if (corner && !has_base) bad_argument("pointp", a[0]);
    const std::string prompt = prompt_at(a, i);
    if (i + (a.size() > i ? 1 : 0) != a.size()) bad_argument("stringp", a.back());
    return ask(prompt, true, [&](const InputAnswer &answer, std::string &complaint) -> Value {
      db::Point p{};
      if (answer.clicked) {
        p = answer.point;
      } else if (!parse_point(answer.text, base, has_base, p)) {
        complaint = kInvalidPoint;
        return nullptr;
      }
      return point_value(p);
    });
  };
  lisp_.define("getpoint", [get_point](Interp &, Args &a) { return get_point(a, false); });
  lisp_.define("getcorner", [get_point](Interp &, Args &a) { return get_point(a, true); });

  lisp_.define("getint", [ask](Interp &, Args &a) -> Value {
    need(a, 0, 1);
    return ask(prompt_at(a, 0), false, [](const InputAnswer &answer, std::string &complaint) -> Value {
      const std::string_view text = trim(answer.text);
      int32_t n = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (error != std::errc() || end != text.data() + text.size() || n < -32768 || n > 32767) {
        complaint = kNeedsInteger;
        return nullptr;
      }
      return lisp::make_int(n);
    });
  });
  lisp_.define("getreal", [ask](Interp &, Args &a) -> Value {
    need(a, 0, 1);
    return ask(prompt_at(a, 0), false, [](const InputAnswer &answer, std::string &complaint) -> Value {
      const std::string text(trim(answer.text));
      char *end = nullptr;
      const double x = std::strtod(text.c_str(), &end);
      if (*end || !std::isfinite(x)) {
        complaint = kNeedsReal;
        return nullptr;
      }
      return lisp::make_real(x);
    });
  });
  lisp_.define("getkword", [this, ask](Interp &, Args &a) -> Value {
    need(a, 0, 1);
    // Without keywords to match, whatever is answered gives nil.
    if (input_keywords_.empty()) {
      input_bits_ = 0;
      InputAnswer answer;
      if (ask_input(prompt_at(a, 0), false, answer) != RTNORM) throw LispError{kNoAnswer};
      return nullptr;
    }
    // Only a keyword answers: anything else is asked again.
    return ask(prompt_at(a, 0), false, [](const InputAnswer &, std::string &complaint) -> Value {
      complaint = kInvalidKeyword;
      return nullptr;
    });
  });
  lisp_.define("getstring", [this](Interp &, Args &a) -> Value {
    need(a, 0, 2);
    size_t i = 0;
    bool spaces = false;
    if (a.size() == 2 || (a.size() == 1 && !lisp::is_type(a[0], Type::Str))) spaces = !lisp::is_nil(a[i++]);
    const std::string prompt = prompt_at(a, i);
    input_bits_ = 0;
    input_keywords_.clear();
    InputAnswer answer;
    if (ask_input(prompt, false, answer) != RTNORM) throw LispError{kNoAnswer};
    std::string text = answer.text;
    // Without `spaces`, a space ends the answer as Enter does.
    if (!spaces) text = std::string(trim(text)).substr(0, std::string(trim(text)).find_first_of(" \t"));
    return lisp::make_str(text);
  });
}

}  // namespace host::app
