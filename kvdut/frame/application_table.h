// An SDS application's side of the conversation, which the request loop
// serves: its functions in function-code order, its load banner and what it
// frees on unload. Every application linking the request loop defines one.
#pragma once

#include "sds/sds.h"

// A handler reads the call's arguments (owned by the dispatcher), hands its
// LISP value to the host with a return operation and returns RTNORM.
using FunctionHandler = int (*)(struct resbuf *args);

struct FunctionEntry {
  const char *name;  // registered exactly as written
  FunctionHandler handler;
};

struct ApplicationTable {
  const FunctionEntry *functions;  // the position of an entry is its function code
  int count;
  const char *banner;  // printed on load with the count as its one %d; nullptr for a quiet load
  void (*release)();   // run on the unload request, while the library's code is still there; may be null
};

extern const ApplicationTable kApplication;
