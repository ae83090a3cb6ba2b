// Code page 932 text over glibc iconv: "CP932" is the Windows table (glibc's
// SHIFT_JIS is another one, without ① or ～ as Windows has them).
#include "cp932/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace cp932 {
namespace {

// Converts text between UTF-8 and code page 932, or another pair of encodings, and does the
// byte-level work on double-byte characters that the conversions rest on. Each conversion borrows
// an iconv converter from a shared, mutex-guarded pool and drives it through one loop, which hands
// any sequence iconv refuses to a callback supplied by the caller. That callback decides between
// an escape, a replacement mark and giving up, so the directions differ mainly in it. Going back
// to UTF-8, the text is also cut at its escapes, which are decoded here and never reach iconv.
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);
constexpr const char *kCodePage = "CP932";
constexpr const char *kUtf8 = "UTF-8";
constexpr const char *kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD
constexpr char kMissingByte = '?';

bool is_ascii(std::string_view text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// Open converters of one direction. Opening one is costly, and threads (the
// host's --each, the window's server) may convert at once: each conversion
// borrows one. Closed when the module holding them ends, an unloaded add-on
// included.
struct Pool {
  Pool(std::string to_encoding, std::string from_encoding)
      : to(std::move(to_encoding)), from(std::move(from_encoding)) {}
  std::string to;
  std::string from;
  std::mutex mutex;
  std::vector<iconv_t> idle;
  ~Pool() {
    for (iconv_t cd : idle) iconv_close(cd);
  }
};

Pool &to_cp932_pool() {
  static Pool pool(kCodePage, kUtf8);
  return pool;
}

Pool &to_utf8_pool() {
  static Pool pool(kUtf8, kCodePage);
  return pool;
}

// The pool of another pair of encodings (a drawing's code page), made the
// first time it is asked for and kept.
Pool &pool_for(const char *to, const char *from) {
  // Guards the map only; each pool's own mutex guards its converters. The returned reference stays
  // valid after the lock is released because std::map never moves its nodes and nothing erases
  // them.
  static std::mutex mutex;
  static std::map<std::string, Pool> pools;
  std::lock_guard<std::mutex> lock(mutex);
  const std::string key = std::string(to) + "<" + from;
  auto it = pools.find(key);
  // Built in place, since the mutex in a Pool makes it neither copyable nor movable.
  if (it == pools.end()) it = pools.try_emplace(key, to, from).first;
  return it->second;
}

// Holds one converter for the length of a scope and returns it to its pool, which must outlive it.
// When opening fails, get() gives kNoConverter and nothing is returned to the pool.
class Borrowed {
 public:
  explicit Borrowed(Pool &pool) : pool_(pool) {
    {
      std::lock_guard<std::mutex> lock(pool_.mutex);
      if (!pool_.idle.empty()) {
        cd_ = pool_.idle.back();
        pool_.idle.pop_back();
      }
    }
    // Opened outside the lock, so a slow open does not hold up other threads using the same pool.
    if (cd_ == kNoConverter) cd_ = iconv_open(pool_.to.c_str(), pool_.from.c_str());
    // Back to the initial state: the previous borrower may have stopped in the middle of its text.
    if (cd_ != kNoConverter) iconv(cd_, nullptr, nullptr, nullptr, nullptr);
  }
  ~Borrowed() {
    if (cd_ == kNoConverter) return;
    std::lock_guard<std::mutex> lock(pool_.mutex);
    pool_.idle.push_back(cd_);
  }
  Borrowed(const Borrowed &) = delete;
  Borrowed &operator=(const Borrowed &) = delete;
  iconv_t get() const { return cd_; }

 private:
  Pool &pool_;
  iconv_t cd_ = kNoConverter;
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The code unit of a \U+XXXX escape at text[i], or -1.
long escape_at(std::string_view text, size_t i) {
  // The length is tested first, so an i near or at the end of the text gives -1 without reading
  // past it.
  if (i + 7 > text.size() || text[i] != '\\' || text[i + 1] != 'U' || text[i + 2] != '+') return -1;
  long v = 0;
  for (size_t k = 3; k < 7; ++k) {
    const int d = hex_value(text[i + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

bool is_surrogate(long code_point) { return code_point >= 0xD800 && code_point <= 0xDFFF; }

// Runs iconv over `in`; on a sequence it cannot take, calls `stuck(pos)`,
// which appends a replacement and returns how many input bytes to skip (0
// stops: false).
template <class Stuck>
bool run_iconv(iconv_t cd, std::string_view in, std::string &out, Stuck stuck) {
  if (cd == kNoConverter) return false;
  char *src = const_cast<char *>(in.data());
  size_t left = in.size();
  char buf[4096];
  while (left > 0) {
    char *dst = buf;
    size_t room = sizeof buf;
    const size_t rc = iconv(cd, &src, &left, &dst, &room);
    // Appended before the result is looked at: iconv may have converted a good part before it
    // stopped, and the replacement must land after that part.
    out.append(buf, static_cast<size_t>(dst - buf));
    if (rc != static_cast<size_t>(-1)) continue;
    // Only the buffer was full; src and left already point at the rest, so the next round goes on
    // with an empty buffer.
    if (errno == E2BIG) continue;
    // EILSEQ, or EINVAL for a sequence cut off at the end.
    const size_t skip = stuck(static_cast<size_t>(src - in.data()));
    // A skip beyond the input would wrap the unsigned `left` round and run src off the end.
    if (skip == 0 || skip > left) return false;
    src += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  char *dst = buf;
  size_t room = sizeof buf;
  // With no input, iconv writes whatever closing bytes a stateful encoding still owes.
  iconv(cd, nullptr, nullptr, &dst, &room);
  out.append(buf, static_cast<size_t>(dst - buf));
  return true;
}

// ASCII letters in [first, last] moved by delta, stepping over double-byte characters.
std::string change_case(std::string_view text, char first, char last, int delta) {
  std::string out(text);
  // Stepping by whole characters keeps a trail byte such as 0x61 from being taken for the letter
  // a. Changing a letter never makes or removes a lead byte, so the steps stay right while `out`
  // is edited.
  for (size_t i = 0; i < out.size(); i += char_length(out, i))
    if (out[i] >= first && out[i] <= last) out[i] = static_cast<char>(out[i] + delta);
  return out;
}

}  // namespace

std::string upper(std::string_view text) { return change_case(text, 'a', 'z', 'A' - 'a'); }

std::string lower(std::string_view text) { return change_case(text, 'A', 'Z', 'a' - 'A'); }

std::string well_formed(std::string text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (!is_lead_byte(static_cast<unsigned char>(text[i]))) continue;
    // 0x81 0x41 is a pair and both bytes stay; in 0x81 0x20 only the first becomes '?', and the
    // second is then looked at as a character of its own.
    if (i + 1 < text.size() && is_trail_byte(static_cast<unsigned char>(text[i + 1])))
      ++i;
    else
      text[i] = kMissingByte;
  }
  return text;
}

long escaped_code_point(std::string_view text, size_t i, size_t &length) {
  const long u = escape_at(text, i);
  if (u < 0) return -1;
  length = 7;
  // A high surrogate counts as a pair only with a low one directly after it: \U+D83D\U+DE00 gives
  // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, length 14. Alone, either half is returned as it is
  // with length 7, and the caller must deal with it.
  if (u >= 0xD800 && u <= 0xDBFF) {
    const long low = escape_at(text, i + 7);
    if (low >= 0xDC00 && low <= 0xDFFF) {
      length = 14;
      return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
    }
  }
  return u;
}

void append_escape(std::string &out, unsigned long code_point) {
  char buf[48];
  if (code_point >= 0x10000) {
    // The reverse of the joining above: 0x1F600 leaves 0xF600, whose upper bits 0x3D and lower ten
    // bits 0x200 give D83D and DE00.
    const unsigned long v = code_point - 0x10000;
    std::snprintf(buf, sizeof buf, "\\U+%04lX\\U+%04lX", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
  } else {
    std::snprintf(buf, sizeof buf, "\\U+%04lX", code_point);
  }
  out += buf;
}

// Does not check the code point; surrogates have to be kept out by the caller, as to_utf8 does.
void append_utf8(std::string &out, unsigned long code_point) {
  const unsigned long cp = code_point;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Needs i < text.size(). The code point is written only on success.
size_t utf8_sequence(std::string_view text, size_t i, unsigned long &code_point) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(text[i + k]); };
  const unsigned char c = b(0);
  size_t n;
  unsigned long cp, min;
  if (c < 0x80) {
    code_point = c;
    return 1;
  } else if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1F, min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0F, min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3F);
  }
  // Refuses what the lead byte alone lets through: overlong forms (E0 80 80 gives 0, below 0x800),
  // surrogates (ED A0 80 gives 0xD800) and values past the range (F4 90 80 80 gives 0x110000).
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  code_point = cp;
  return n;
}

bool is_valid_utf8(std::string_view text) {
  unsigned long cp;
  for (size_t i = 0; i < text.size();) {
    const size_t n = utf8_sequence(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string from_utf8(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  const Borrowed cd(to_cp932_pool());
  run_iconv(cd.get(), utf8, out, [&](size_t pos) -> size_t {
    unsigned long cp;
    const size_t n = utf8_sequence(utf8, pos, cp);
    // Not UTF-8 at all: one byte is dropped and the next is tried afresh. Otherwise the character
    // is valid but has no code page 932 form, and is escaped whole.
    if (n == 0) {
      out += kMissingByte;
      return 1;
    }
    append_escape(out, cp);
    return n;
  });
  return out;
}

bool from_utf8_exactly(std::string_view utf8, std::string &out) {
  out.clear();
  if (is_ascii(utf8)) {
    out.assign(utf8);
    return true;
  }
  const Borrowed cd(to_cp932_pool());
  // Stopping at the first refusal leaves the part converted so far in `out`.
  return run_iconv(cd.get(), utf8, out, [](size_t) -> size_t { return 0; });
}

std::string to_utf8(std::string_view cp932_text) {
  std::string out;
  out.reserve(cp932_text.size() + cp932_text.size() / 2);
  // Converted in runs between the escapes; the converter is borrowed for
  // the first run that needs it.
  std::optional<Borrowed> cd;
  size_t start = 0;
  auto flush = [&](size_t end) {
    const std::string_view part = cp932_text.substr(start, end - start);
    if (is_ascii(part)) {
      out += part;
      return;
    }
    if (!cd) cd.emplace(to_utf8_pool());
    run_iconv(cd->get(), part, out, [&](size_t pos) -> size_t {
      out += kReplacementUtf8;
      // Measured within `part`, so the skip cannot reach into the escape that follows the run.
      return char_length(part, pos);
    });
  };
  for (size_t i = 0; i < cp932_text.size();) {
    size_t length = 0;
    const long cp = cp932_text[i] == '\\' ? escaped_code_point(cp932_text, i, length) : -1;
    // A lone surrogate has no UTF-8 form, so its escape stays in the text as plain characters.
    if (cp >= 0 && !is_surrogate(cp)) {
      flush(i);
      append_utf8(out, static_cast<unsigned long>(cp));
      i += length;
      start = i;
      continue;
    }
    // Whole characters again: a trail byte may be 0x5C, as in 0x95 0x5C, and must not be read as
    // the backslash of an escape.
    i += char_length(cp932_text, i);
  }
  flush(cp932_text.size());
  return out;
}

std::string from_utf8_if_valid(std::string_view text) {
  // Pure ASCII comes out the same either way. Code page 932 bytes that happen to form valid UTF-8
  // are converted as UTF-8.
  return is_valid_utf8(text) ? from_utf8(text) : std::string(text);
}

bool convert_encoding(const char *to, const char *from, std::string_view in, std::string &out,
                      const std::function<size_t(size_t)> &stuck) {
  const Borrowed cd(pool_for(to, from));
  return run_iconv(cd.get(), in, out, stuck);
}

bool encoding_known(const char *to, const char *from) {
  // A converter opened for this test goes back to the pool, ready for the next convert_encoding of
  // the same pair.
  const Borrowed cd(pool_for(to, from));
  return cd.get() != kNoConverter;
}

}  // namespace cp932
