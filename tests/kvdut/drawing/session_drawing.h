// A drawing built in code, saved to the test's temporary folder and opened in
// a host session; entity names looked up by handle.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sds/sds.h"
#include "support/dxf_builder.h"
#include "support/host_session.h"
#include "tests/support/outside_check.h"

namespace testdrawing {

// The piece written `times` times over, for texts longer than a buffer holds.
inline std::string repeat(const std::string &piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct OpenDrawing {
  std::string path;
  OpenDrawing(testhost::Session &s, const testdxf::Builder &b, const std::string &name)
      : path(testsupport::temp_path(name)) {
    EXPECT_TRUE(b.save(path)) << path;
    std::string error;
    EXPECT_TRUE(s.host.open_drawing(path, error)) << error;
  }
  ~OpenDrawing() { std::remove(path.c_str()); }
};

// The entity with this DXF handle, found by walking the drawing; false when none.
inline bool entity_by_handle(const std::string &handle, sds_name out) {
  sds_name at;
  for (int rc = sds_entnext(nullptr, at); rc == RTNORM; rc = sds_entnext(at, at)) {
    struct resbuf *list = sds_entget(at);
    bool same = false;
    for (const struct resbuf *rb = list; rb; rb = rb->rbnext)
      if (rb->restype == 5) {
        same = handle == rb->resval.rstring;
        break;
      }
    sds_relrb(list);
    if (same) {
      out[0] = at[0];
      out[1] = at[1];
      return true;
    }
  }
  return false;
}

// The LISP form of an entity name as the command line prints it.
inline std::string printed_name(const std::string &handle) { return "<Entity name: " + handle + ">"; }

}  // namespace testdrawing
