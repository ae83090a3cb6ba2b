// The CAD host's wild-card matcher over code page 932 text.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace host::select {

// True when `text` matches `pattern`: # digit, @ letter, . non-alphanumeric,
// * any run, ? any one character, ~ negates (at the pattern's start),
// [...] and [~...] with ranges, ` escapes, commas separate alternatives.
// A double-byte character counts as one. Case-sensitive; see wcmatch_nocase.
bool wcmatch(std::string_view text, std::string_view pattern);
// The same, ignoring ASCII case: symbol-table names and entity types.
bool wcmatch_nocase(std::string_view text, std::string_view pattern);

// A pattern parsed once for matching many texts (filters test every entity).
//
// Rules beyond the summary above:
// - @ is an ASCII letter and # an ASCII digit; . is any other character,
//   a double-byte one included.
// - ~ negates only at the start of an alternative: "~A*,B*" is (not A*) or B*.
//   Elsewhere it is literal.
// - In [...], a ] right after [ or [~ is a member, a - between two members
//   makes a range (double-byte characters compare by their two-byte code), and
//   ` escapes the next member. A [ without a closing ] is a literal [.
// - A ` at the very end of the pattern is a literal `.
class WcPattern {
 public:
  WcPattern() = default;
  WcPattern(std::string_view pattern, bool nocase);
  bool matches(std::string_view text) const;

 private:
  enum class Kind : uint8_t { Literal, Any, Digit, Alpha, NonAlnum, Star, Set };
  struct Token {
    Kind kind = Kind::Literal;
    bool negated = false;  // Set: [~...]
    uint16_t code = 0;     // Literal
    uint32_t first = 0;    // Set: ranges [first, first + count) in ranges_
    uint32_t count = 0;
  };
  struct Alternative {
    bool negated = false;
    std::vector<Token> tokens;
  };
  bool token_matches(const Token &token, uint16_t unit) const;
  bool in_set(const Token &token, uint16_t unit) const;
  bool alternative_matches(const Alternative &alt, std::string_view text) const;

  bool nocase_ = false;
  std::vector<Alternative> alternatives_;
  std::vector<std::pair<uint16_t, uint16_t>> ranges_;
};

}  // namespace host::select
