// Taking a LISP call's string arguments by type, in order, into text buffers.
#pragma once

#include "kvdut/drawing/text.h"
#include "sds/sds.h"

// Copies the first `wanted` RTSTR arguments into texts (kTextSize bytes each,
// cut at a character boundary), skipping arguments of other types; returns
// how many were found.
int take_string_arguments(const struct resbuf *args, char (*texts)[kTextSize], int wanted);
