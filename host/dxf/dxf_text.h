// Private to the reader and writer: how angles and numbers are spelled in DXF.
#pragma once

#include <string>

namespace host::dxf {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadiansPerDegree = kPi / 180.0;

// A file's degrees as the radians an entity list holds.
inline double degrees_to_radians(double degrees) { return degrees * kRadiansPerDegree; }
// The shortest text that reads back as exactly this double, with ".0" when integral.
std::string format_real(double value);
// Degrees for radians, the shortest decimal that converts back to the same radians.
std::string format_angle(double radians);

}  // namespace host::dxf
