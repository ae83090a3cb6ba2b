// Whole-wire queries: trace and colour a picked wire, list a wire's lines,
// find a wire's number text.
#include "kvdut/wires/wire_queries.h"

#include <time.h>

#include <cstdint>

#include "kvdut/drawing/dxf_groups.h"
#include "kvdut/wires/line_network.h"
#include "kvdut/wires/sets.h"
#include "kvdut/wires/wire_text.h"

namespace {

constexpr const char *kPickPrompt = "\nLINE : ";
constexpr double kSecondsPerTick = 0.001;
constexpr short kRed = 1;

constexpr int64_t kMillisecondsPerSecond = 1000;
constexpr int64_t kNanosecondsPerMillisecond = 1000000;

// A millisecond count from the monotonic clock, wrapping as a 32-bit count.
// (<chrono> cannot be compiled for the add-on's code page.)
uint32_t tick_count() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t ms =
      static_cast<int64_t>(now.tv_sec) * kMillisecondsPerSecond + now.tv_nsec / kNanosecondsPerMillisecond;
  return static_cast<uint32_t>(ms);
}

// Sets the first colour group of each member to red; members without one keep theirs.
void colour_red(const sds_name lines) {
  const int32_t n = set_length(lines);
  for (int32_t i = 0; i < n; ++i) {
    sds_name line;
    if (sds_ssname(lines, i, line) != RTNORM) continue;
    struct resbuf *list = sds_entget(line);
    for (struct resbuf *rb = list; rb; rb = rb->rbnext)
      if (rb->restype == kColourGroup) {
        rb->resval.rint = kRed;
        sds_entmod(list);
        break;
      }
    sds_relrb(list);
  }
}

// A chain of the set's members as entity names, in the set's order; nullptr when empty.
struct resbuf *name_chain(const sds_name set) {
  struct resbuf *head = nullptr, *last = nullptr;
  const int32_t n = set_length(set);
  for (int32_t i = 0; i < n; ++i) {
    sds_name member;
    if (sds_ssname(set, i, member) != RTNORM) continue;
    struct resbuf *node = sds_newrb(RTENAME);
    if (!node) break;
    node->resval.rlname[0] = member[0];
    node->resval.rlname[1] = member[1];
    (head ? last->rbnext : head) = node;
    last = node;
  }
  return head;
}

// The first text of the fence along the line, half a text height to the side
// of its angle plus a quarter turn, that runs along the line.
bool find_text_on_line(const sds_name line, double height, const struct resbuf *filter, sds_name answer) {
  sds_point p1, p2;
  if (!read_line_ends(line, p1, p2)) return false;
  const double a = reduced_line_angle(p1, p2);
  sds_point q1, q2;
  sds_polar(p1, a + kHalfTurn * 0.5, height * 0.5, q1);
  sds_polar(p2, a + kHalfTurn * 0.5, height * 0.5, q2);
  struct resbuf *fence = sds_buildlist(RTPOINT, q1, RTPOINT, q2, 0);
  if (!fence) return false;
  bool found = false;
  sds_name texts;
  if (sds_ssget("F", fence, nullptr, filter, texts) == RTNORM) {
    const int32_t n = set_length(texts);
    for (int32_t i = 0; i < n && !found; ++i) {
      sds_name text;
      double rotation = 0;
      if (sds_ssname(texts, i, text) != RTNORM) continue;
      get_group_real(text, kAngleGroup, &rotation);
      if (!runs_along(a, rotation)) continue;
      answer[0] = text[0];
      answer[1] = text[1];
      found = true;
    }
    sds_ssfree(texts);
  }
  sds_relrb(fence);
  return found;
}

}  // namespace

int c_getline(struct resbuf *) {
  sds_name picked, lines = {0, 0};
  sds_point at;
  int32_t count = 0;
  if (sds_entsel(kPickPrompt, picked, at) == RTNORM) {
    const uint32_t before = tick_count();
    trace_wire_network(picked, lines);
    const uint32_t elapsed = tick_count() - before;
    sds_printf("\n%f", elapsed * kSecondsPerTick);
    count = set_length(lines);
  }
  sds_printf("\nline=%ld", static_cast<long>(count));
  colour_red(lines);
  sds_ssfree(lines);
  sds_retvoid();
  return RTNORM;
}

int get_line_all(struct resbuf *args) {
  const struct resbuf *start = args;
  while (start && start->restype != RTENAME) start = start->rbnext;
  if (!start) {
    sds_retnil();
    return RTNORM;
  }
  sds_name lines = {0, 0};
  trace_wire_network(start->resval.rlname, lines);
  struct resbuf *names = name_chain(lines);
  sds_ssfree(lines);
  if (names)
    sds_retlist(names);
  else
    sds_retnil();
  sds_relrb(names);
  return RTNORM;
}

int get_senban_ename(struct resbuf *args) {
  sds_name start = {0, 0};
  bool have_start = false;
  double height = kDefaultTextHeight;
  int counted = 0;
  for (const struct resbuf *rb = args; rb; rb = rb->rbnext) {
    if (rb->restype == RTENAME) {
      start[0] = rb->resval.rlname[0];
      start[1] = rb->resval.rlname[1];
      have_start = true;
      ++counted;
    } else if (rb->restype == RTREAL) {
      height = rb->resval.rreal;
      ++counted;
    }
  }
  constexpr int kArgumentCount = 2;
  if (counted != kArgumentCount || !have_start) {
    sds_retnil();
    return RTNORM;
  }
  sds_name lines = {0, 0};
  trace_wire_network(start, lines);
  struct resbuf *filter = sds_buildlist(RTDXF0, kTextType, kLayerGroup, kWireNumberLayer, kHorizontalJustifyGroup,
                                        kCentred, kVerticalJustifyGroup, kBottom, 0);
  sds_name answer = {0, 0};
  bool found = false;
  const int32_t n = filter ? set_length(lines) : 0;
  // A later line's text replaces an earlier one's.
  for (int32_t i = 0; i < n; ++i) {
    sds_name line;
    if (sds_ssname(lines, i, line) == RTNORM && find_text_on_line(line, height, filter, answer)) found = true;
  }
  sds_relrb(filter);
  sds_ssfree(lines);
  if (found)
    sds_retname(answer, RTENAME);
  else
    sds_retnil();
  return RTNORM;
}
