// Line network tracing: the chain walk from a line's two ends, junction blocks
// along lines, lines through junctions, and the passes that join them.
#include "kvdut/wires/line_network.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "kvdut/drawing/dxf_groups.h"
#include "kvdut/drawing/groups.h"
#include "kvdut/drawing/text.h"
#include "kvdut/wires/sets.h"

namespace {

constexpr const char *kWalkTypes = "LINE,ARC";
constexpr const char *kJunctionBlocks = "*KOUTEN";

constexpr double kUnread = std::numeric_limits<double>::quiet_NaN();

bool same_entity(const sds_name a, const sds_name b) { return a[0] == b[0] && a[1] == b[1]; }

void set_unread(sds_point p) { p[0] = p[1] = p[2] = kUnread; }
bool is_read(const sds_point p) { return !std::isnan(p[0]); }

void copy_point(const double *from, sds_point to) {
  for (int i = 0; i < 3; ++i) to[i] = from[i];
}

// The two ends of a walk candidate: a line's groups 10 and 11, or else an
// arc's end points; unread points when it cannot be read. True for a line.
bool read_candidate_ends(const sds_name entity, sds_point first, sds_point second) {
  char type[kTextSize] = "";
  get_entity_type(entity, type);
  set_unread(first);
  set_unread(second);
  if (std::strcmp(type, kLineType) == 0) {
    get_line_ends(entity, first, second);
    return true;
  }
  get_arc_ends(entity, first, second);
  return false;
}

// The host has no operation that empties a set, so the set is replaced.
bool empty_set(sds_name set) {
  sds_ssfree(set);
  return make_empty_set(set);
}

struct Arc {
  sds_name name;
};

bool was_crossed(const std::vector<Arc> &crossed, const sds_name entity) {
  for (const Arc &arc : crossed)
    if (same_entity(arc.name, entity)) return true;
  return false;
}

// One walk from point p: steps onto the first untraced line or arc in the
// selection's order that has an end within the contact tolerance of p, and
// goes on from its other end. Lines go into set; arcs are remembered in
// crossed so that this walk never turns back over them.
void walk_from(sds_point p, const struct resbuf *filter, const sds_name set, std::vector<Arc> crossed) {
  for (;;) {
    const sds_point upper = {p[0] + kSearchHalfWidth, p[1] + kSearchHalfWidth, p[2]};
    const sds_point lower = {p[0] - kSearchHalfWidth, p[1] - kSearchHalfWidth, p[2]};
    sds_name found;
    if (sds_ssget("C", upper, lower, filter, found) != RTNORM) return;
    const int32_t n = set_length(found);
    bool taken = false, line = false;
    sds_name next;
    // Fewer than two: only the entity just walked over touches p.
    for (int32_t i = 0; n >= 2 && i < n && !taken; ++i) {
      if (sds_ssname(found, i, next) != RTNORM) continue;
      if (set_holds(set, next) || was_crossed(crossed, next)) continue;
      sds_point first, second;
      line = read_candidate_ends(next, first, second);
      if (sds_distance(p, first) <= kEndContactTolerance) {
        copy_point(second, p);
        taken = true;
      } else if (sds_distance(p, second) <= kEndContactTolerance) {
        copy_point(first, p);
        taken = true;
      }
    }
    sds_ssfree(found);
    if (!taken) return;
    if (!line) {
      crossed.push_back({{next[0], next[1]}});
      continue;
    }
    // A line the set refuses would be stepped onto again and again.
    if (!add_to_set(set, next)) return;
  }
}

}  // namespace

int get_entity_type(const sds_name entity, char *type) {
  struct resbuf *list = sds_entget(entity);
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext)
    if (rb->restype == kTypeGroup) {
      copy_text(type, kTextSize, rb->resval.rstring);
      break;
    }
  sds_relrb(list);
  return RTNORM;
}

int get_line_ends(const sds_name entity, sds_point first, sds_point second) {
  struct resbuf *list = sds_entget(entity);
  if (!list) return RTERROR;
  bool have_first = false;
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext) {
    if (rb->restype == kFirstPointGroup && !have_first) {
      copy_point(rb->resval.rpoint, first);
      have_first = true;
    } else if (rb->restype == kSecondPointGroup) {
      copy_point(rb->resval.rpoint, second);
      break;
    }
  }
  sds_relrb(list);
  return RTNORM;
}

bool read_line_ends(const sds_name entity, sds_point first, sds_point second) {
  set_unread(first);
  set_unread(second);
  return get_line_ends(entity, first, second) == RTNORM && is_read(first) && is_read(second);
}

int get_arc_ends(const sds_name arc, sds_point start, sds_point end) {
  struct resbuf *list = sds_entget(arc);
  if (!list) return RTERROR;
  sds_point centre = {0, 0, 0};
  double radius = 0, start_angle = 0, end_angle = 0;
  for (const struct resbuf *rb = list; rb; rb = rb->rbnext) {
    if (rb->restype == kFirstPointGroup) copy_point(rb->resval.rpoint, centre);
    if (rb->restype == kSizeGroup) radius = rb->resval.rreal;
    if (rb->restype == kAngleGroup) start_angle = rb->resval.rreal;
    if (rb->restype == kEndAngleGroup) {
      end_angle = rb->resval.rreal;
      break;
    }
  }
  sds_relrb(list);
  sds_polar(centre, start_angle, radius, start);
  sds_polar(centre, end_angle, radius, end);
  return RTNORM;
}

int trace_line_chain(const sds_name start, const sds_name set) {
  if (!set_holds(set, start)) add_to_set(set, start);
  // A line walks from its two ends; an arc picked as the start from its two
  // ends without being crossed again; anything else has no ends to walk from.
  char type[kTextSize] = "";
  get_entity_type(start, type);
  sds_point ends[2];
  std::vector<Arc> crossed;
  if (std::strcmp(type, kArcType) == 0) {
    if (get_arc_ends(start, ends[0], ends[1]) != RTNORM) return RTNORM;
    crossed.push_back({{start[0], start[1]}});
  } else if (std::strcmp(type, kLineType) != 0 || !read_line_ends(start, ends[0], ends[1])) {
    return RTNORM;
  }
  struct resbuf *filter = sds_buildlist(RTDXF0, kWalkTypes, kColourGroup, kColourByLayer, 0);
  if (!filter) return RTNORM;
  for (sds_point &end : ends) walk_from(end, filter, set, crossed);
  sds_relrb(filter);
  return RTNORM;
}

int find_junctions(const sds_name lines, const sds_name seen, const sds_name found) {
  struct resbuf *filter = sds_buildlist(RTDXF0, kInsertType, kBlockNameGroup, kJunctionBlocks, 0);
  if (!filter) return RTNORM;
  const int32_t n = set_length(lines);
  for (int32_t i = 0; i < n; ++i) {
    sds_name line;
    sds_point first, second;
    if (sds_ssname(lines, i, line) != RTNORM || !read_line_ends(line, first, second)) continue;
    struct resbuf *fence = sds_buildlist(RTPOINT, first, RTPOINT, second, 0);
    if (!fence) continue;
    sds_name crossing;
    if (sds_ssget("F", fence, nullptr, filter, crossing) == RTNORM) {
      const int32_t m = set_length(crossing);
      for (int32_t k = 0; k < m; ++k) {
        sds_name junction;
        if (sds_ssname(crossing, k, junction) == RTNORM && !set_holds(seen, junction)) add_to_set(found, junction);
      }
      sds_ssfree(crossing);
    }
    sds_relrb(fence);
  }
  sds_relrb(filter);
  return RTNORM;
}

int find_lines_at_junctions(const sds_name junctions, const sds_name known, const sds_name found) {
  struct resbuf *filter = sds_buildlist(RTDXF0, kLineType, kColourGroup, kColourByLayer, 0);
  if (!filter) return RTNORM;
  const int32_t n = set_length(junctions);
  for (int32_t i = 0; i < n; ++i) {
    sds_name junction;
    sds_point at;
    set_unread(at);
    if (sds_ssname(junctions, i, junction) != RTNORM) continue;
    get_group_point(junction, kFirstPointGroup, at);
    if (!is_read(at)) continue;
    const sds_point upper = {at[0] + kSearchHalfWidth, at[1] + kSearchHalfWidth, at[2]};
    const sds_point lower = {at[0] - kSearchHalfWidth, at[1] - kSearchHalfWidth, at[2]};
    sds_name through;
    if (sds_ssget("C", upper, lower, filter, through) != RTNORM) continue;
    const int32_t m = set_length(through);
    for (int32_t k = 0; k < m; ++k) {
      sds_name line;
      if (sds_ssname(through, k, line) == RTNORM && !set_holds(known, line)) add_to_set(found, line);
    }
    sds_ssfree(through);
  }
  sds_relrb(filter);
  return RTNORM;
}

int trace_wire_network(const sds_name start, sds_name result) {
  if (!make_empty_set(result)) return RTERROR;
  sds_name seen = {0, 0}, junction_lines = {0, 0}, pass = {0, 0};  // names the host never issues
  const bool made = make_empty_set(seen) && make_empty_set(junction_lines) && make_empty_set(pass);
  if (made) {
    trace_line_chain(start, pass);
    add_all_members(pass, result);
    // Each pass that goes on adds a junction block not seen before, so the passes end.
    for (;;) {
      sds_name pass_junctions = {0, 0};
      if (!make_empty_set(pass_junctions)) break;
      find_junctions(pass, seen, pass_junctions);
      if (set_length(pass_junctions) > 0) find_lines_at_junctions(pass_junctions, result, junction_lines);
      if (set_length(pass_junctions) == 0 || set_length(junction_lines) == 0 || !empty_set(pass)) {
        sds_ssfree(pass_junctions);
        break;
      }
      const int32_t n = set_length(junction_lines);
      for (int32_t i = 0; i < n; ++i) {
        sds_name line;
        if (sds_ssname(junction_lines, i, line) == RTNORM) trace_line_chain(line, pass);
      }
      add_all_members(pass, result);
      add_all_members(pass_junctions, seen);
      sds_ssfree(pass_junctions);
    }
  }
  sds_ssfree(seen);
  sds_ssfree(junction_lines);
  sds_ssfree(pass);
  return RTNORM;
}
