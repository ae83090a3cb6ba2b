// Copying the ENTITIES section's group pairs: x and y coordinates shifted,
// handles renumbered, owners that point inside the copy renumbered with them.
#include "bench/kvdhost/scaled_sample.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

namespace bench {
namespace {

constexpr double kGap = 1.1;     // room between copies, as a share of the sample's extent
constexpr double kAspect = 1.6;  // the grid's width by its height
// Handles outside the ENTITIES section keep their values, so those of the sample must lie below
// this start for none to clash.
constexpr uint64_t kFirstHandle = 0x100000;

// `value` is a view into the text given to pairs_of, so that text must outlive the pairs.
struct Pair {
  int code;
  std::string_view value;
};

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.back() == '\r' || s.back() == ' ')) {
    if (s.front() == ' ')
      s.remove_prefix(1);
    else
      s.remove_suffix(1);
  }
  return s;
}

// A code line without a value line after it is dropped, and a code that isn't a number is kept as
// 0. Trimming matters here: from_chars takes no leading spaces, and DXF pads its codes.
std::vector<Pair> pairs_of(std::string_view text) {
  std::vector<Pair> out;
  size_t pos = 0;
  auto line = [&](std::string_view &l) {
    // After a last line with no newline `pos` is one past the size, where substr would throw.
    if (pos >= text.size()) return false;
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    l = trim(text.substr(pos, end - pos));
    pos = end + 1;
    return true;
  };
  std::string_view code, value;
  while (line(code) && line(value)) {
    int c = 0;
    std::from_chars(code.data(), code.data() + code.size(), c);
    out.push_back({c, value});
  }
  return out;
}

double number(std::string_view v) {
  double d = 0;
  std::from_chars(v.data(), v.data() + v.size(), d);
  return d;
}

std::string hex(uint64_t v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(v));
  return buffer;
}

void put(std::string &out, int code, std::string_view value) {
  out += std::to_string(code);
  out += "\r\n";
  out += value;
  out += "\r\n";
}

}  // namespace

ScaledSample scale_up(std::string_view sample_dxf, size_t entities) {
  ScaledSample s;
  const std::vector<Pair> pairs = pairs_of(sample_dxf);
  // The ENTITIES section: from the pair after its name up to ENDSEC.
  size_t begin = 0, end = 0;
  // Zero means "not found" for both bounds, which works because `begin` can't be less than 2.
  for (size_t i = 1; i < pairs.size(); ++i) {
    if (pairs[i].code == 2 && pairs[i].value == "ENTITIES" && pairs[i - 1].value == "SECTION") begin = i + 1;
    if (begin && !end && i >= begin && pairs[i].code == 0 && pairs[i].value == "ENDSEC") end = i;
  }
  if (!begin || !end) return s;
  size_t per_copy = 0;
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  for (size_t i = begin; i < end; ++i) {
    const Pair &p = pairs[i];
    if (p.code == 0) ++per_copy;
    if (p.code >= 10 && p.code <= 18) minx = std::min(minx, number(p.value)), maxx = std::max(maxx, number(p.value));
    if (p.code >= 20 && p.code <= 28) miny = std::min(miny, number(p.value)), maxy = std::max(maxy, number(p.value));
  }
  // With no coordinates the limits stay inverted and fail here too. A flat extent would give a
  // cell of zero size, and the column count divides by its width.
  if (per_copy == 0 || !(maxx > minx) || !(maxy > miny)) return s;
  // Rounded up to whole copies: 1,000,000 wanted at 300 a copy gives 3,334 copies and 1,000,200
  // entities.
  s.copies = (entities + per_copy - 1) / per_copy;
  s.entities = s.copies * per_copy;
  s.cell_width = (maxx - minx) * kGap;
  s.cell_height = (maxy - miny) * kGap;
  s.sample_x = minx;
  s.sample_y = miny;
  // From columns * width = kAspect * (copies / columns) * height. For 1,000 copies of a 200 x 100
  // cell, sqrt(800) rounds up to 29 columns, which makes 35 rows.
  s.columns =
      std::max<size_t>(1, static_cast<size_t>(std::ceil(std::sqrt(s.copies * s.cell_height / s.cell_width * kAspect))));

  std::string &out = s.dxf;
  out.reserve(sample_dxf.size() * s.copies + sample_dxf.size());
  uint64_t next = kFirstHandle;
  for (size_t i = 0; i < begin; ++i) put(out, pairs[i].code, pairs[i].value);
  std::map<std::string_view, std::string> renamed;
  for (size_t copy = 0; copy < s.copies; ++copy) {
    const double dx = static_cast<double>(copy % s.columns) * s.cell_width;
    const double dy = static_cast<double>(copy / s.columns) * s.cell_height;
    renamed.clear();
    // A pass of its own, so that an owner is renumbered even when its entity comes later in the
    // copy.
    for (size_t i = begin; i < end; ++i)
      if (pairs[i].code == 5) renamed[pairs[i].value] = hex(next++);
    for (size_t i = begin; i < end; ++i) {
      const Pair &p = pairs[i];
      if (p.code >= 10 && p.code <= 18) {
        put(out, p.code, std::to_string(number(p.value) + dx));
      } else if (p.code >= 20 && p.code <= 28) {
        put(out, p.code, std::to_string(number(p.value) + dy));
      } else if ((p.code == 5 || p.code == 330) && renamed.count(p.value)) {
        put(out, p.code, renamed[p.value]);
      } else {
        put(out, p.code, p.value);
      }
    }
  }
  // The rest, with a handle seed above every handle given out.
  for (size_t i = end; i < pairs.size(); ++i) put(out, pairs[i].code, pairs[i].value);
  // This spelling can be relied on because put writes codes unpadded with CRLF ends, whatever the
  // sample used. Without the variable the text stays as it is.
  const std::string seed = "$HANDSEED\r\n5\r\n";
  const size_t at = out.find(seed);
  if (at != std::string::npos) {
    const size_t value = at + seed.size();
    out.replace(value, out.find("\r\n", value) - value, hex(next + 1));
  }
  return s;
}

}  // namespace bench
