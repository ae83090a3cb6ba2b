/*
 * Keeps one process-wide set of pointers to the running host's pieces and hands them out as
 * references. make_current() returns the set it replaces, so a caller can restore it later. Each
 * accessor asserts its pointer, so a host must be current before sds_* operations run.
 */
#include "kvdhost/pieces/pieces.h"

#include <cassert>

namespace host::pieces {
namespace {

Pieces g_current;

}  // namespace

Pieces make_current(const Pieces &pieces) {
  const Pieces before = g_current;
  g_current = pieces;
  return before;
}

Pieces current_pieces() { return g_current; }

DrawingSession &drawing_session() {
  assert(g_current.drawing && "an sds_* operation ran with no host");
  return *g_current.drawing;
}

Applications &applications() {
  assert(g_current.applications && "an sds_* operation ran with no host");
  return *g_current.applications;
}

CommandLine &command_line() {
  assert(g_current.command_line && "an sds_* operation ran with no host");
  return *g_current.command_line;
}

Variables &variables() {
  assert(g_current.variables && "an sds_* operation ran with no host");
  return *g_current.variables;
}

Interaction &interaction() {
  assert(g_current.interaction && "an sds_* operation ran with no host");
  return *g_current.interaction;
}

}  // namespace host::pieces
