// Writing, rewriting and deleting the wire number of one wire:
// "sds_set_line_all".
#pragma once

#include "sds/sds.h"

// Default width factor of a new wire-number text.
constexpr double kDefaultWidthFactor = 0.8;

// (sds_set_line_all lines number mode [height [width]]): searches a band
// along each line for wire-number texts running along it and for "*SQWR*",
// "KVDTB*1" and "KVDTB*2" blocks. Mode 1 writes the number into every text
// found, or makes one text at the midpoint of the leftmost line (the topmost
// of lines level within 0.001) when none was found; mode -1 deletes the texts
// found; any other mode, or none, only searches. A number of more than 127
// bytes is cut at a character boundary. The value is always
// (texts to-blocks from-blocks reference-point reference-angle other-blocks);
// with fewer than three recognised arguments nothing is searched.
int set_line_all(struct resbuf *args);
