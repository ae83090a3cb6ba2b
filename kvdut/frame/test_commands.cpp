// Test commands that exercise entity creation and host variables end to end.
#include "kvdut/frame/test_commands.h"

#include <cstdlib>

#include "kvdut/drawing/text.h"

namespace {

constexpr double kCentre[3] = {10.0, 10.0, 0.0};
constexpr double kInPlaceRadius = 100.0;
constexpr double kBuiltRadius = 50.0;
constexpr double kNewRbRadius = 12.5;
constexpr const char *kCircle = "CIRCLE";

}  // namespace

int c_test(struct resbuf *) {
  // 1. Nodes assembled in place; they live only for this command.
  char type_text[] = "CIRCLE";
  struct resbuf radius {
  }, centre{}, type{};
  type.restype = 0;
  type.resval.rstring = type_text;
  type.rbnext = &centre;
  centre.restype = 10;
  for (int i = 0; i < 3; ++i) centre.resval.rpoint[i] = kCentre[i];
  centre.rbnext = &radius;
  radius.restype = 40;
  radius.resval.rreal = kInPlaceRadius;
  sds_entmake(&type);

  // 2. Built by the host from typed pairs.
  sds_point point = {kCentre[0], kCentre[1], kCentre[2]};
  struct resbuf *built = sds_buildlist(RTDXF0, kCircle, 10, point, 40, kBuiltRadius, 0);
  if (built) {
    sds_entmake(built);
    sds_relrb(built);
  }

  // 3. Nodes allocated one by one; the list owns a copy of the type text.
  struct resbuf *head = sds_newrb(0);
  struct resbuf *middle = sds_newrb(10);
  struct resbuf *tail = sds_newrb(40);
  char *text = static_cast<char *>(std::malloc(sizeof("CIRCLE")));
  if (head && middle && tail && text) {
    copy_text(text, sizeof("CIRCLE"), kCircle);
    head->resval.rstring = text;
    text = nullptr;
    for (int i = 0; i < 3; ++i) middle->resval.rpoint[i] = kCentre[i];
    tail->resval.rreal = kNewRbRadius;
    head->rbnext = middle;
    middle->rbnext = tail;
    sds_entmake(head);
    sds_relrb(head);
  } else {
    std::free(text);
    sds_relrb(head);
    sds_relrb(middle);
    sds_relrb(tail);
  }
  sds_retvoid();
  return RTNORM;
}

int c_test3(struct resbuf *) {
  sds_printf("\nCLAYER=%s", get_string_var("CLAYER"));
  sds_retvoid();
  return RTNORM;
}

const char *get_string_var(const char *name) {
  static char buffer[kTextSize];
  buffer[0] = '\0';
  struct resbuf value {};
  if (sds_getvar(name, &value) != RTNORM) return buffer;
  if (value.restype == RTSTR) {
    copy_text(buffer, sizeof buffer, value.resval.rstring);
    std::free(value.resval.rstring);
  }
  return buffer;
}
