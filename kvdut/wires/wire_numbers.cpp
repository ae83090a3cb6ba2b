// Wire-number writing: the band search along each line, the reference line,
// and the write, rewrite or delete of the texts found.
#include "kvdut/wires/wire_numbers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kvdut/drawing/dxf_groups.h"
#include "kvdut/drawing/groups.h"
#include "kvdut/drawing/text.h"
#include "kvdut/wires/line_network.h"
#include "kvdut/wires/sets.h"
#include "kvdut/wires/wire_text.h"

namespace {

constexpr short kWriteMode = 1;
constexpr short kDeleteMode = -1;
constexpr short kSearchMode = 0;
// Arguments recognised before a real that make it the height, the width factor.
constexpr int kRecognisedBeforeHeight = 3;
constexpr int kRecognisedBeforeWidth = 4;
constexpr int kLeastRecognised = 3;
// Midpoints closer than this in x are level; the higher one wins.
constexpr double kLevelTolerance = 0.001;
// How far the band's corners lie beyond the line's ends.
constexpr double kCornerOffset = 0.1;

constexpr const char *kBandBlocks = "*SQWR*,KVDTB*1,KVDTB*2";
constexpr const char *kToBlocks = "*SQWRTO*";
constexpr const char *kFromBlocks = "*SQWRFM*";

struct Arguments {
  sds_name lines = {0, 0};  // a name the host never issues: no lines
  char number[kTextSize] = "";
  short mode = kSearchMode;  // a call without a short integer only searches
  double height = kDefaultTextHeight;
  double width = kDefaultWidthFactor;
  int recognised = 0;
};

// What the search found, and where a new wire number belongs.
struct Findings {
  sds_name texts = {0, 0};
  sds_name to_blocks = {0, 0};
  sds_name from_blocks = {0, 0};
  sds_name other_blocks = {0, 0};
  sds_point reference = {0, 0, 0};
  double angle = 0;
  bool has_reference = false;
};

Arguments read_arguments(const struct resbuf *args) {
  Arguments a;
  for (const struct resbuf *rb = args; rb; rb = rb->rbnext) {
    switch (rb->restype) {
      case RTPICKS:
        a.lines[0] = rb->resval.rlname[0];
        a.lines[1] = rb->resval.rlname[1];
        break;
      case RTSTR: copy_text(a.number, kTextSize, rb->resval.rstring); break;
      case RTSHORT: a.mode = rb->resval.rint; break;
      case RTREAL:
        if (a.recognised == kRecognisedBeforeHeight) a.height = rb->resval.rreal;
        if (a.recognised == kRecognisedBeforeWidth) a.width = rb->resval.rreal;
        break;
      default: continue;
    }
    ++a.recognised;
  }
  return a;
}

// The leftmost line's midpoint gives the reference; among midpoints level in
// x, the topmost.
void update_reference(Findings &f, const sds_point midpoint, double angle) {
  bool replaces = !f.has_reference;
  if (!replaces && std::fabs(midpoint[0] - f.reference[0]) > kLevelTolerance)
    replaces = midpoint[0] < f.reference[0];
  else if (!replaces)
    replaces = midpoint[1] > f.reference[1];
  if (!replaces) return;
  for (int i = 0; i < 3; ++i) f.reference[i] = midpoint[i];
  f.angle = angle;
  f.has_reference = true;
}

// The band along the line: C1 and C2 just beyond its ends on the side away
// from the texts, U1 and U2 half a text height to the side of a plus a
// quarter turn.
struct resbuf *band_polygon(const sds_point p1, const sds_point p2, double a, double height) {
  sds_point u1, u2, c1, c2;
  sds_polar(p1, a + kHalfTurn * 0.5, height * 0.5, u1);
  sds_polar(p2, a + kHalfTurn * 0.5, height * 0.5, u2);
  sds_polar(p1, a + kHalfTurn * 0.25, -kCornerOffset, c1);
  sds_polar(p2, a - kHalfTurn * 0.25, kCornerOffset, c2);
  // Corners closer together than the ends: the line runs against a.
  if (sds_distance(p1, p2) > sds_distance(c1, c2)) {
    sds_polar(p1, a - kHalfTurn * 0.25, kCornerOffset, c1);
    sds_polar(p2, a + kHalfTurn * 0.25, -kCornerOffset, c2);
  }
  return sds_buildlist(RTPOINT, c1, RTPOINT, u1, RTPOINT, u2, RTPOINT, c2, 0);
}

// Sorts one selected entity into the groups: a text running along the line,
// or a block by its name.
void classify(const sds_name entity, double a, Findings &f) {
  char type[kTextSize] = "";
  get_group_string(entity, kTypeGroup, type);
  if (std::strcmp(type, kTextType) == 0) {
    double rotation = 0;
    get_group_real(entity, kAngleGroup, &rotation);
    if (runs_along(a, rotation)) add_to_set(f.texts, entity);
    return;
  }
  char name[kTextSize] = "";
  get_group_string(entity, kBlockNameGroup, name);
  if (sds_wcmatch(name, kToBlocks) == RTNORM)
    add_to_set(f.to_blocks, entity);
  else if (sds_wcmatch(name, kFromBlocks) == RTNORM)
    add_to_set(f.from_blocks, entity);
  else
    add_to_set(f.other_blocks, entity);
}

// An entity without both line ends (not a line) contributes nothing.
void search_line(const sds_name line, double height, const struct resbuf *filter, Findings &f) {
  sds_point p1, p2;
  if (!read_line_ends(line, p1, p2)) return;
  double a = reduced_line_angle(p1, p2);
  if (-kAngleTolerance < a && a < kAngleTolerance) a = 0;
  sds_point midpoint;
  for (int i = 0; i < 3; ++i) midpoint[i] = (p1[i] + p2[i]) * 0.5;
  update_reference(f, midpoint, a);
  struct resbuf *polygon = band_polygon(p1, p2, a, height);
  if (!polygon) return;
  sds_name found;
  if (sds_ssget("CP", polygon, nullptr, filter, found) == RTNORM) {
    const int32_t n = set_length(found);
    for (int32_t i = 0; i < n; ++i) {
      sds_name entity;
      if (sds_ssname(found, i, entity) == RTNORM) classify(entity, a, f);
    }
    sds_ssfree(found);
  }
  sds_relrb(polygon);
}

void search_lines(const Arguments &args, Findings &f) {
  struct resbuf *filter = sds_buildlist(kOperatorGroup, "<OR", kOperatorGroup, "<AND", RTDXF0, kTextType, kLayerGroup,
                                        kWireNumberLayer, kHorizontalJustifyGroup, kCentred, kVerticalJustifyGroup,
                                        kBottom, kOperatorGroup, "AND>", kOperatorGroup, "<AND", RTDXF0, kInsertType,
                                        kBlockNameGroup, kBandBlocks, kOperatorGroup, "AND>", kOperatorGroup, "OR>", 0);
  if (!filter) return;
  const int32_t n = set_length(args.lines);
  for (int32_t i = 0; i < n; ++i) {
    sds_name line;
    if (sds_ssname(args.lines, i, line) == RTNORM) search_line(line, args.height, filter, f);
  }
  sds_relrb(filter);
}

void make_wire_number(const Arguments &args, const Findings &f) {
  struct resbuf *list =
      sds_buildlist(RTDXF0, kTextType, kLayerGroup, kWireNumberLayer, kValueGroup, args.number, kFirstPointGroup,
                    f.reference, kSecondPointGroup, f.reference, kSizeGroup, args.height, kWidthGroup, args.width,
                    kAngleGroup, f.angle, kHorizontalJustifyGroup, kCentred, kVerticalJustifyGroup, kBottom, 0);
  if (!list) return;
  sds_entmake(list);
  sds_relrb(list);
}

// Replaces the text's first group 1 with the number; a text without one is left alone.
void rewrite_wire_number(const sds_name text, const char *number) {
  struct resbuf *list = sds_entget(text);
  for (struct resbuf *rb = list; rb; rb = rb->rbnext) {
    if (rb->restype != kValueGroup) continue;
    char *copy = static_cast<char *>(std::malloc(std::strlen(number) + 1));
    if (copy) {
      std::strcpy(copy, number);
      std::free(rb->resval.rstring);
      rb->resval.rstring = copy;
      sds_entmod(list);
    }
    break;
  }
  sds_relrb(list);
}

void act_on_texts(const Arguments &args, const Findings &f) {
  const int32_t n = set_length(f.texts);
  if (n == 0 && args.mode == kWriteMode) {
    make_wire_number(args, f);
    return;
  }
  if (args.mode != kWriteMode && args.mode != kDeleteMode) return;
  for (int32_t i = 0; i < n; ++i) {
    sds_name text;
    if (sds_ssname(f.texts, i, text) != RTNORM) continue;
    if (args.mode == kDeleteMode)
      sds_entdel(text);
    else
      rewrite_wire_number(text, args.number);
  }
}

void append(struct resbuf *&head, struct resbuf *&last, struct resbuf *node) {
  if (!node) return;
  (head ? last->rbnext : head) = node;
  last = node;
}

void append_names(struct resbuf *&head, struct resbuf *&last, const sds_name set) {
  append(head, last, sds_newrb(RTLB));
  const int32_t n = set_length(set);
  for (int32_t i = 0; i < n; ++i) {
    struct resbuf *node = sds_newrb(RTENAME);
    if (node && sds_ssname(set, i, node->resval.rlname) != RTNORM) {
      sds_relrb(node);
      continue;
    }
    append(head, last, node);
  }
  append(head, last, sds_newrb(RTLE));
}

void return_findings(const Findings &f) {
  struct resbuf *head = nullptr, *last = nullptr;
  append_names(head, last, f.texts);
  append_names(head, last, f.to_blocks);
  append_names(head, last, f.from_blocks);
  struct resbuf *point = sds_newrb(RT3DPOINT);
  if (point)
    for (int i = 0; i < 3; ++i) point->resval.rpoint[i] = f.reference[i];
  append(head, last, point);
  struct resbuf *angle = sds_newrb(RTREAL);
  if (angle) angle->resval.rreal = f.angle;
  append(head, last, angle);
  append_names(head, last, f.other_blocks);
  sds_retlist(head);
  sds_relrb(head);
}

}  // namespace

int set_line_all(struct resbuf *args) {
  const Arguments a = read_arguments(args);
  Findings f;
  make_empty_set(f.texts);
  make_empty_set(f.to_blocks);
  make_empty_set(f.from_blocks);
  make_empty_set(f.other_blocks);
  if (a.recognised >= kLeastRecognised) {
    search_lines(a, f);
    act_on_texts(a, f);
  }
  return_findings(f);
  sds_ssfree(f.texts);
  sds_ssfree(f.to_blocks);
  sds_ssfree(f.from_blocks);
  sds_ssfree(f.other_blocks);
  return RTNORM;
}
