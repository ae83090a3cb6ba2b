// What the wire-number functions share: the half-turn constant, the defaults
// and test of a wire-number text, and the angle of a line as they reduce it.
#pragma once

#include "sds/sds.h"

// The wire functions' half turn: five decimals, not full precision.
constexpr double kHalfTurn = 3.14159;
// Rotations within this many radians of a line's angle stand on the line.
constexpr double kAngleTolerance = 0.001;
constexpr double kDefaultTextHeight = 25.0;
constexpr const char *kWireNumberLayer = "SENBAN";
// Groups 72 and 73 of a wire-number text: centred, on the baseline.
constexpr int kCentred = 1;
constexpr int kBottom = 1;

// The first real group of that code into out; out is unchanged when the
// entity is unknown or has no such group. RTNORM always.
int get_group_real(const sds_name entity, int group, double *out);
// The angle from p1 to p2, reduced below the half turn.
double reduced_line_angle(const sds_point p1, const sds_point p2);
// True when a text of this rotation runs along a line of this reduced angle,
// either way up.
bool runs_along(double line_angle, double rotation);
