// The two test commands and the host-variable reader they use.
#pragma once

#include "sds/sds.h"

// "c:test": makes three circles at (10, 10, 0) of radius 100, 50 and 12.5 from
// three differently built entity lists; no value.
int c_test(struct resbuf *args);
// "c:test3": prints the current layer after a line break; no value.
int c_test3(struct resbuf *args);
// The string value of a host variable in a 128-byte static buffer, shared by
// all callers and overwritten by each call; empty when it has none.
const char *get_string_var(const char *name);
