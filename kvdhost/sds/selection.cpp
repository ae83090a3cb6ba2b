// The exported selection, pick, geometry, display and command operations.
#include <cmath>
#include <cstdarg>
#include <numbers>

#include "cp932/cp932.h"
#include "kvdhost/pieces/pieces.h"
#include "kvdhost/select/wcmatch.h"
#include "kvdhost/values/convert.h"
#include "sds/sds.h"

using host::pieces::drawing_session;
using host::pieces::DrawingSession;

namespace {

// The first word of a selection set's name, apart from entity names' drawing number.
constexpr int32_t kSetTag = host::pieces::kSelectionSetTag;

// Accepts a name only if it carries the set tag and its id is still known to the session; an
// entity name fails on the first word. The id may be left unset on failure, so callers must test
// the answer before using it.
bool set_id(const sds_name set, int64_t &id) {
  if (!set || set[0] != kSetTag) return false;
  id = set[1];
  return drawing_session().sets().exists(id);
}

void name_set(sds_name out, int64_t id) {
  out[0] = kSetTag;
  out[1] = static_cast<int32_t>(id);
}

void name_entity(sds_name out, int32_t index) {
  out[0] = host::pieces::kDrawingNumber;
  out[1] = index;
}

host::geom::Vec2 vec(const double *p) { return {p[0], p[1]}; }

}  // namespace

extern "C" {

// The two untyped pointers change meaning with the mode: W and C take two points, while F, CP and
// WP take a chain of point nodes in the first and ignore the second. In other modes both are
// ignored and the selection gets no points.
int sds_ssget(const char *mode, const void *pt1, const void *pt2, const struct resbuf *filter, sds_name set) {
  if (!set) return RTERROR;
  std::vector<host::db::Group> groups;
  std::string error;
  if (!host::values::chain_to_filter(filter, groups, error)) return RTERROR;
  std::vector<host::geom::Vec2> points;
  const std::string m = mode ? mode : "";
  const std::string upper_mode = cp932::upper(m);
  if (upper_mode == "W" || upper_mode == "C") {
    if (!pt1 || !pt2) return RTERROR;
    points = {vec(static_cast<const double *>(pt1)), vec(static_cast<const double *>(pt2))};
  } else if (upper_mode == "F" || upper_mode == "CP" || upper_mode == "WP") {
    for (auto *rb = static_cast<const struct resbuf *>(pt1); rb; rb = rb->rbnext) {
      if (rb->restype != RTPOINT && rb->restype != RT3DPOINT) return RTERROR;
      points.push_back(vec(rb->resval.rpoint));
    }
  }
  int64_t id = 0;
  // The mode goes on as the caller spelled it, since the upper-cased copy serves only to choose
  // how points are read. The set's name is written only on success.
  const int rc = drawing_session().select_entities(m, points, groups, id);
  if (rc == RTNORM) name_set(set, id);
  return rc;
}

int sds_sslength(const sds_name set, int32_t *length) {
  int64_t id;
  if (!length || !set_id(set, id)) return RTERROR;
  *length = static_cast<int32_t>(drawing_session().sets().length(id));
  return RTNORM;
}

int sds_ssname(const sds_name set, int32_t index, sds_name entity) {
  int64_t id;
  int32_t member;
  // An index that member_at refuses ends in RTERROR, and the caller's name stays untouched.
  if (!entity || !set_id(set, id) || !drawing_session().sets().member_at(id, index, member)) return RTERROR;
  name_entity(entity, member);
  return RTNORM;
}

// Null arguments choose the operation: without a set a new one is made, holding the entity if one
// is given and empty otherwise. With a set, the entity is added to it and the result names that
// same set, or nothing is added if the entity is null.
int sds_ssadd(const sds_name entity, const sds_name set, sds_name result) {
  DrawingSession &host = drawing_session();
  if (!result) return RTERROR;
  int32_t index = -1;
  if (entity) {
    // The entity is resolved before any set is made, so a bad name leaves no stray empty set
    // behind.
    index = host.entity_index(entity);
    if (index < 0) return RTERROR;
  }
  if (!set) {
    const int64_t id = entity ? host.sets().create({index}) : host.sets().create();
    name_set(result, id);
    return RTNORM;
  }
  int64_t id;
  if (!set_id(set, id)) return RTERROR;
  if (entity) host.sets().add(id, index);
  name_set(result, id);
  return RTNORM;
}

int sds_ssmemb(const sds_name entity, const sds_name set) {
  int64_t id;
  if (!entity || !set_id(set, id)) return RTERROR;
  const int32_t index = drawing_session().entity_index(entity, true);
  // RTERROR means either that the entity is not a member or that a name was bad; the two cannot be
  // told apart.
  return index >= 0 && drawing_session().sets().contains(id, index) ? RTNORM : RTERROR;
}

int sds_ssfree(const sds_name set) {
  int64_t id;
  if (!set_id(set, id)) return RTERROR;
  return drawing_session().sets().free(id) ? RTNORM : RTERROR;
}

int sds_entsel(const char *prompt, sds_name entity, sds_point point) {
  if (!entity) return RTERROR;
  int32_t index = -1;
  host::db::Point at{};
  const int rc = host::pieces::interaction().pick_entity(prompt ? prompt : "", index, at);
  // The pick's own code is passed on unchanged, so a caller may see results other than RTERROR,
  // and neither output is written.
  if (rc != RTNORM) return rc;
  name_entity(entity, index);
  if (point)
    for (int i = 0; i < 3; ++i) point[i] = at[i];
  return RTNORM;
}

int sds_wcmatch(const char *text, const char *pattern) {
  if (!text || !pattern) return RTERROR;
  // A plain mismatch is reported as RTERROR, the same as a null argument.
  return host::select::wcmatch(text, pattern) ? RTNORM : RTERROR;
}

sds_real sds_angle(const sds_point p1, const sds_point p2) {
  if (!p1 || !p2) return 0;
  double a = std::atan2(p2[1] - p1[1], p2[0] - p1[0]);
  // Brings the angle from atan2's range into 0 to 2 pi: from (0,0) to (0,-1), -pi/2 becomes 3
  // pi/2. Height is ignored, and coinciding points give 0.
  if (a < 0) a += 2 * std::numbers::pi;
  return a;
}

// Moves in the xy plane and keeps the base's z: from (1,2,5) at angle 0 and distance 3 the result
// is (4,2,5). Each coordinate depends only on its own base coordinate, so base and result may be
// the same array.
void sds_polar(const sds_point base, sds_real angle, sds_real distance, sds_point result) {
  if (!base || !result) return;
  result[0] = base[0] + distance * std::cos(angle);
  result[1] = base[1] + distance * std::sin(angle);
  result[2] = base[2];
}

// Measured in space, unlike sds_angle: (0,0,0) to (1,2,2) gives 3.
sds_real sds_distance(const sds_point p1, const sds_point p2) {
  if (!p1 || !p2) return 0;
  return std::hypot(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2]);
}

int sds_grdraw(const sds_point from, const sds_point to, int colour, int highlight) {
  if (!from || !to) return RTERROR;
  host::pieces::interaction().add_temp_vector({{from[0], from[1], from[2]}, {to[0], to[1], to[2]}, colour, highlight});
  return RTNORM;
}

int sds_redraw(const sds_name entity, int mode) {
  // A null name is passed on as index -1, which stands for no particular entity; a name that does
  // not resolve is an error instead.
  if (!entity) return host::pieces::interaction().redraw(-1, mode);
  const int32_t index = drawing_session().entity_index(entity);
  if (index < 0) return RTERROR;
  return host::pieces::interaction().redraw(index, mode);
}

// Reads pairs of type and value up to a type of 0 and collects them as LISP values. The command is
// run only after all of them have been read, so a bad argument means that no part of it is
// executed.
int sds_command(int type, ...) {
  std::vector<host::lisp::Value> values;
  va_list ap;
  va_start(ap, type);
  bool ok = true;
  for (; type != 0 && ok; type = va_arg(ap, int)) {
    switch (type) {
      case RTSTR: {
        const char *s = va_arg(ap, const char *);
        values.push_back(host::lisp::make_str(s ? s : ""));
        break;
      }
      case RTREAL:
      case RTANG:
      case RTORINT: values.push_back(host::lisp::make_real(va_arg(ap, double))); break;
      case RTSHORT:
      // Both integer types are read as an int, so a value passed as a wider type would not match
      // what is read here.
      case RTLONG: values.push_back(host::lisp::make_int(va_arg(ap, int))); break;
      case RTPOINT:
      case RT3DPOINT: {
        const double *p = va_arg(ap, const double *);
        if (!p) {
          ok = false;
          break;
        }
        // RTPOINT yields a z of 0 whatever the array holds, and the command still receives three
        // coordinates.
        values.push_back(host::lisp::make_list({host::lisp::make_real(p[0]), host::lisp::make_real(p[1]),
                                                host::lisp::make_real(type == RTPOINT ? 0.0 : p[2])}));
        break;
      }
      case RTENAME: {
        const int32_t *n = va_arg(ap, const int32_t *);
        // A null or unresolvable name gives a negative index and rejects the whole command.
        const int32_t index = n ? drawing_session().entity_index(n) : -1;
        if (index < 0) {
          ok = false;
          break;
        }
        values.push_back(drawing_session().entity_value(index));
        break;
      }
      // This type has no value after it; it stands for an empty string, and the next argument must
      // be another type code.
      case RTNONE: values.push_back(host::lisp::make_str("")); break;
      default:
        ok = false;  // an argument of unknown size: the rest cannot be read
        break;
    }
  }
  va_end(ap);
  if (!ok) return RTERROR;
  return host::pieces::command_line().run_command_values(values);
}

}  // extern "C"
