/*
 * Turns reals and angles into the text a file stores, and fits values to what that text can hold.
 * format_angle() tries ever more decimals and hands what it can't settle to format_real().
 * hold_as_saved() runs the same formatting and parses the text again, so an angle in memory equals
 * the one reread.
 */
#include "kvdhost/db/group_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace host::db {
namespace {

constexpr int kMaxFixedDecimals = 15;

// The n catches "nan" and "inf", the e an exponent as in "1e+20"; none of them may get ".0"
// appended.
bool reads_as_integral(std::string_view text) { return text.find_first_of(".eEn") == std::string_view::npos; }

std::string shortest(double value) {
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  return std::string(buf, res.ptr);
}

}  // namespace

std::string format_real(double value) {
  std::string text = shortest(value);
  if (reads_as_integral(text)) text += ".0";
  return text;
}

std::string format_angle(double radians) {
  double degrees = radians / kRadiansPerDegree;
  if (!std::isfinite(degrees)) return format_real(degrees);
  // The fewest decimals that read back as the same radians: 30 degrees stays "30.0".
  char buf[512];
  // For 22.4 degrees, 0 decimals give "22", which is other radians, and 1 decimal gives "22.4",
  // which matches.
  for (int decimals = 0; decimals <= kMaxFixedDecimals; ++decimals) {
    auto res = std::to_chars(buf, buf + sizeof buf, degrees, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) break;
    double back = 0;
    std::from_chars(buf, res.ptr, back);
    if (degrees_to_radians(back) == radians) {
      std::string text(buf, res.ptr);
      if (decimals == 0) text += ".0";
      if (text == "-0.0") text = "0.0";
      return text;
    }
  }
  // Reached when 15 decimals are too few, as for a tiny angle.
  return format_real(degrees);
}

bool hold_as_saved(db::Group &group) {
  switch (group.kind) {
    case ValueKind::Real: {
      if (!std::isfinite(group.real)) return false;
      if (!is_angle_code(group.code)) return true;
      // Not every double in radians is some double in degrees times the
      // factor: take the one the saved degrees read back as.
      const std::string degrees = format_angle(group.real);
      double back = 0;
      std::from_chars(degrees.data(), degrees.data() + degrees.size(), back);
      // Huge radians overflow when divided, come back as "inf" and are refused here.
      if (!std::isfinite(back)) return false;
      group.real = degrees_to_radians(back);
      return true;
    }
    case ValueKind::Point:
      return std::isfinite(group.point[0]) && std::isfinite(group.point[1]) &&
             (!group.has_z || std::isfinite(group.point[2]));
    default: return true;
  }
}

}  // namespace host::db
