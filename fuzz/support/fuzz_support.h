// Shared by the fuzz targets: a failure libFuzzer reports, the comparison
// behind the save-and-reload checks, and a host over the fixture drawing with
// nothing that reaches outside the process.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kvdhost/app/host.h"
#include "kvdhost/db/drawing.h"
#include "kvdhost/dxf/dxf.h"

namespace fuzzsupport {

// Evaluation steps for one input: enough for every seed script, and no input
// runs for long.
constexpr uint64_t kStepLimit = 20000;

// Ends the run as a finding, saying why.
[[noreturn]] inline void fail(std::string_view why) {
  std::fputs("fuzz check failed: ", stderr);
  std::fwrite(why.data(), 1, why.size(), stderr);  // it may quote text with NUL bytes
  std::fputc('\n', stderr);
  std::abort();
}

// Equal numbers, or both nan (which only an application's result buffers carry).
inline bool same_number(double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); }

inline bool same_group(const host::db::Group &a, const host::db::Group &b) {
  using host::db::ValueKind;
  if (a.code != b.code || a.kind != b.kind) return false;
  switch (a.kind) {
    case ValueKind::String: return a.text == b.text;
    case ValueKind::Real: return same_number(a.real, b.real);
    case ValueKind::Point:
      return a.has_z == b.has_z && same_number(a.point[0], b.point[0]) && same_number(a.point[1], b.point[1]) &&
             (!a.has_z || same_number(a.point[2], b.point[2]));
    default: return a.integer == b.integer;
  }
}

// A group's value for a message.
inline std::string describe(const host::db::Group &g) {
  using host::db::ValueKind;
  switch (g.kind) {
    case ValueKind::String: return "\"" + g.text + "\"";
    case ValueKind::Real: return std::to_string(g.real);
    case ValueKind::Point:
      return "(" + std::to_string(g.point[0]) + " " + std::to_string(g.point[1]) +
             (g.has_z ? " " + std::to_string(g.point[2]) : std::string()) + ")";
    default: return std::to_string(g.integer) + " (integer)";
  }
}

// Empty when the two lists hold the same groups; otherwise what differs first.
inline std::string group_difference(const std::vector<host::db::Group> &a, const std::vector<host::db::Group> &b) {
  if (a.size() != b.size()) return std::to_string(a.size()) + " groups become " + std::to_string(b.size());
  for (size_t k = 0; k < a.size(); ++k)
    if (!same_group(a[k], b[k]))
      return "group " + std::to_string(a[k].code) + " " + describe(a[k]) + " becomes " + std::to_string(b[k].code) +
             " " + describe(b[k]);
  return "";
}

// Empty when `saved` (a drawing read back) holds the entities of `original`
// that are not deleted, in order, with the same types, handles, spaces and
// groups; otherwise what differs first.
inline std::string entity_difference(const host::db::Drawing &original, const host::db::Drawing &saved) {
  size_t j = 0;
  for (size_t i = 0; i < original.entities.size(); ++i) {
    const host::db::Entity &a = original.entities[i];
    if (a.deleted) continue;
    const std::string where = "entity " + std::to_string(i) + " (" + a.type + ")";
    if (j >= saved.entities.size()) return where + " is missing";
    const host::db::Entity &b = saved.entities[j++];
    if (a.type != b.type) return where + " reads back as " + b.type;
    if (a.handle != b.handle || a.space != b.space) return where + ": handle or space differs";
    if (std::string diff = group_difference(a.groups(), b.groups()); !diff.empty()) return where + ": " + diff;
  }
  if (j != saved.entities.size()) return "extra entities read back";
  return "";
}

// Saves the drawing as text, reads it back, and fails unless it loads to the
// same entities. A drawing nothing changed is saved as read: nothing to check.
inline void check_saved_drawing_reloads(const host::db::Drawing &d) {
  bool changed = d.entities.size() != static_cast<size_t>(d.loaded_count);
  for (const host::db::Entity &e : d.entities) changed = changed || e.modified || e.deleted;
  if (!changed) return;
  std::string error;
  host::db::Drawing again;
  if (!host::dxf::parse_dxf(host::dxf::write_dxf(d), "saved.dxf", again, error))
    fail("saved drawing does not load: " + error);
  if (std::string diff = entity_difference(d, again); !diff.empty())
    fail("saved drawing reads back different: " + diff);
}

// The drawing every host-level target starts from.
inline const host::db::Drawing &fixture_drawing() {
  static const host::db::Drawing drawing = [] {
    host::db::Drawing d;
    std::string error;
    if (!host::dxf::load_dxf(KVD_FUZZ_DRAWING, d, error)) fail(error);
    return d;
  }();
  return drawing;
}

// A fresh host over the fixture drawing for each input: no file is read or
// loaded, evaluation is bounded, interactive requests are answered only from
// queued answers.
struct FuzzHost {
  host::app::Host host;
  FuzzHost() {
    host.drawing() = fixture_drawing();
    host.selection().rebuild();
    host.files_allowed = false;
    host.lisp().set_step_limit(kStepLimit);
  }
};

}  // namespace fuzzsupport
