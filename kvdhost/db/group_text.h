// How a group's numbers are spelled in a file, and the values a file can hold.
#pragma once

#include <string>

#include "kvdhost/db/entity.h"

namespace host::db {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;

// A file's degrees as the radians an entity list holds.
inline double degrees_to_radians(double degrees) { return degrees * kRadiansPerDegree; }
// The shortest text that reads back as exactly this double, with ".0" when integral.
std::string format_real(double value);
// Degrees for radians, the shortest decimal that converts back to the same radians.
std::string format_angle(double radians);
// Makes a group's value one the file holds and reads back the same: false for
// nan, an infinity, or an angle whose degrees overflow; an angle becomes the
// radians its degrees read back as (a unit in the last place at most away).
bool hold_as_saved(Group &group);

}  // namespace host::db
