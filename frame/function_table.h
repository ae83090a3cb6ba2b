// The add-on's LISP functions and commands: the position of an entry is the
// function code the host is told at registration.
#pragma once

#include "sds/sds.h"

// A handler reads the call's arguments (owned by the dispatcher), hands its
// LISP value to the host with a return operation and returns RTNORM.
using FunctionHandler = int (*)(struct resbuf *args);

struct FunctionEntry {
  const char *name;  // registered exactly as written
  FunctionHandler handler;
};

constexpr int kFunctionCount = 16;
extern const FunctionEntry kFunctionTable[kFunctionCount];

// Frees what the handlers keep between calls (dialogs left open, the picked
// value); run on the unload request, while the library's code is still there.
void release_function_state();
