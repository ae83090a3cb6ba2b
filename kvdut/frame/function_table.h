// The add-on's LISP functions and commands: the position of an entry is the
// function code the host is told at registration.
#pragma once

#include "kvdut/frame/application_table.h"

constexpr int kFunctionCount = 16;
extern const FunctionEntry kFunctionTable[kFunctionCount];

// Frees what the handlers keep between calls (dialogs left open, the picked
// value).
void release_function_state();
