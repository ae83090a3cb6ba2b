// The wild-card matcher: patterns are split into alternatives of tokens, text
// is walked one code page 932 character (one or two bytes) at a time.
#include "kvdhost/select/wcmatch.h"

namespace host::select {
namespace {

// Parses a wild-card pattern once into alternatives of tokens, then tests texts against it. The
// constructor puts the ranges of bracket sets into the shared ranges_, where a token finds its own
// by offset and count. matches tries the alternatives in pattern order and stops at the first that
// succeeds; alternative_matches walks text and tokens together and asks token_matches about single
// characters. Pattern and text are both cut by unit_at, so a trail byte that equals a special
// character is not mistaken for one.
constexpr char kEscape = '`';
constexpr char kNegate = '~';
constexpr char kAlternative = ',';

bool is_lead_byte(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
bool is_trail_byte(unsigned char b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// One character of `s` at `i`: its code (lead << 8 | trail for a double-byte
// one) and its length. A lead byte without a valid trail counts alone.
struct Unit {
  uint16_t code = 0;
  size_t length = 0;
};
// Needs i < s.size(). The bytes 0x83 0x5B give code 0x835B and length 2, although 0x5B alone is
// '['.
Unit unit_at(std::string_view s, size_t i) {
  unsigned char b = static_cast<unsigned char>(s[i]);
  if (is_lead_byte(b) && i + 1 < s.size() && is_trail_byte(static_cast<unsigned char>(s[i + 1])))
    return {static_cast<uint16_t>(b << 8 | static_cast<unsigned char>(s[i + 1])), 2};
  return {b, 1};
}

bool is_digit(uint16_t c) { return c >= '0' && c <= '9'; }
bool is_alpha(uint16_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
// Only single-byte letters fold: a double-byte code never reaches this range.
uint16_t fold(uint16_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint16_t>(c - 'a' + 'A') : c; }

}  // namespace

// An empty pattern still yields one alternative without tokens, which matches only empty text.
// "A," likewise ends with an empty alternative after A.
WcPattern::WcPattern(std::string_view pattern, bool nocase) : nocase_(nocase) {
  size_t i = 0;
  for (;;) {
    Alternative alt;
    if (i < pattern.size() && pattern[i] == kNegate) {
      alt.negated = true;
      ++i;
    }
    // A break inside the switch leaves only the switch, so this flag carries the comma out to the
    // token loop and then decides whether another alternative follows.
    bool ended_by_comma = false;
    while (i < pattern.size()) {
      Unit u = unit_at(pattern, i);
      i += u.length;
      Token t;
      switch (u.code) {
        case kAlternative: ended_by_comma = true; break;
        case '#': t.kind = Kind::Digit; break;
        case '@': t.kind = Kind::Alpha; break;
        case '.': t.kind = Kind::NonAlnum; break;
        case '*': t.kind = Kind::Star; break;
        case '?': t.kind = Kind::Any; break;
        case kEscape:
          t.code = kEscape;
          if (i < pattern.size()) {
            Unit next = unit_at(pattern, i);
            i += next.length;
            t.code = next.code;
          }
          break;
        case '[': {
          // Parse the set ahead; without a closing ] the [ stays a literal.
          size_t j = i;
          bool negated = false;
          if (j < pattern.size() && pattern[j] == kNegate) {
            negated = true;
            ++j;
          }
          std::vector<std::pair<uint16_t, uint16_t>> set;
          bool closed = false;
          bool first = true;
          while (j < pattern.size()) {
            Unit m = unit_at(pattern, j);
            if (m.code == ']' && !first) {
              j += m.length;
              closed = true;
              break;
            }
            first = false;
            j += m.length;
            // Unescaping comes after the test for the closing bracket, so "[A`]B]" holds A, ] and
            // B.
            if (m.code == kEscape && j < pattern.size()) {
              m = unit_at(pattern, j);
              j += m.length;
            }
            uint16_t lo = m.code, hi = m.code;
            // A - just before ] is left for the next turn as a member: "[A-]" holds A and -.
            if (j + 1 < pattern.size() && pattern[j] == '-' && pattern[j + 1] != ']') {
              Unit end = unit_at(pattern, j + 1);
              j += 1 + end.length;
              if (end.code == kEscape && j < pattern.size()) {
                end = unit_at(pattern, j);
                j += end.length;
              }
              hi = end.code;
              // in_set needs the lower code first; the swap makes [9-0] the same as [0-9].
              if (hi < lo) std::swap(lo, hi);
            }
            set.push_back({lo, hi});
          }
          // i still stands just after the [, so what was read ahead is parsed again as ordinary
          // tokens.
          if (!closed) {
            t.code = '[';
            break;
          }
          t.kind = Kind::Set;
          t.negated = negated;
          t.first = static_cast<uint32_t>(ranges_.size());
          t.count = static_cast<uint32_t>(set.size());
          ranges_.insert(ranges_.end(), set.begin(), set.end());
          i = j;
          break;
        }
        default: t.code = u.code; break;
      }
      if (ended_by_comma) break;
      alt.tokens.push_back(t);
    }
    alternatives_.push_back(std::move(alt));
    if (!ended_by_comma) break;
  }
}

bool WcPattern::in_set(const Token &token, uint16_t c) const {
  for (uint32_t k = token.first; k < token.first + token.count; ++k)
    if (c >= ranges_[k].first && c <= ranges_[k].second) return true;
  return false;
}

bool WcPattern::token_matches(const Token &token, uint16_t c) const {
  switch (token.kind) {
    case Kind::Any: return true;
    case Kind::Star: return true;
    case Kind::Digit: return is_digit(c);
    case Kind::Alpha: return is_alpha(c);
    case Kind::NonAlnum: return !is_digit(c) && !is_alpha(c);
    case Kind::Literal: return c == token.code || (nocase_ && fold(c) == fold(token.code));
    case Kind::Set: {
      bool in = in_set(token, c);
      // Flipping 0x20 turns 'a' (0x61) into 'A' (0x41) and back. Negation is applied after both
      // cases were tried, so [~a] rejects A too when case is ignored.
      if (!in && nocase_ && is_alpha(c)) in = in_set(token, static_cast<uint16_t>(c ^ 0x20));
      return in != token.negated;
    }
  }
  return false;
}

// Glob matching with one remembered star: linear backtracking, never exponential.
bool WcPattern::alternative_matches(const Alternative &alt, std::string_view text) const {
  const std::vector<Token> &tokens = alt.tokens;
  size_t ti = 0, pi = 0;
  size_t star_pi = SIZE_MAX, star_ti = 0;
  while (ti < text.size()) {
    if (pi < tokens.size() && tokens[pi].kind == Kind::Star) {
      // The star first takes nothing. A later star replaces the remembered one.
      star_pi = pi++;
      star_ti = ti;
      continue;
    }
    Unit u = unit_at(text, ti);
    if (pi < tokens.size() && token_matches(tokens[pi], u.code)) {
      ++pi;
      ti += u.length;
      continue;
    }
    if (star_pi == SIZE_MAX) return false;
    // On a mismatch the star takes one more whole character and the tokens after it start over.
    // With "*AB" on "AAB", B fails at the second A, so the retry begins there and succeeds.
    pi = star_pi + 1;
    star_ti += unit_at(text, star_ti).length;
    ti = star_ti;
  }
  while (pi < tokens.size() && tokens[pi].kind == Kind::Star) ++pi;
  return pi == tokens.size();
}

bool WcPattern::matches(std::string_view text) const {
  // A negated alternative succeeds when its tokens fail: for "~A*,B*" the text "AB" fails both
  // alternatives, "C" passes the first.
  for (const Alternative &alt : alternatives_)
    if (alternative_matches(alt, text) != alt.negated) return true;
  return false;
}

bool wcmatch(std::string_view text, std::string_view pattern) { return WcPattern(pattern, false).matches(text); }

bool wcmatch_nocase(std::string_view text, std::string_view pattern) { return WcPattern(pattern, true).matches(text); }

}  // namespace host::select
