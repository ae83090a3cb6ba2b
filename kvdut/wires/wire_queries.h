// The LISP functions and command that work on whole wires through the
// network trace: "c:getline", "sds_get_line_all", "sds_get_senban_ename".
#pragma once

#include "sds/sds.h"

// "c:getline": traces the picked line's wire, prints the trace time in
// seconds and the line count (0 when nothing was picked), and colours the
// lines red. No value.
int c_getline(struct resbuf *args);
// "sds_get_line_all": the entity names of the wire through the first entity
// name argument, in trace order; nil without one.
int get_line_all(struct resbuf *args);
// "sds_get_senban_ename": the wire-number text of the wire through the given
// line for the given text height (default 25.0). Takes two arguments among
// entity names and reals, at least one a name; the last of each kind wins.
// The text found for the last line that has one; nil when there is none.
int get_senban_ename(struct resbuf *args);
