// LISP functions for selection sets, picks, wild-cards, geometry, the
// display and host commands.
#include <cmath>

#include "cp932/cp932.h"
#include "kvdhost/app/builtin_args.h"
#include "kvdhost/app/command_text.h"
#include "kvdhost/app/host.h"
#include "kvdhost/values/convert.h"

namespace host::app {
namespace {

using lisp::Args;
using lisp::Interp;
using lisp::LispError;
using lisp::Type;
using lisp::Value;

// A filter list is a list of dotted pairs; a point list is a list of points.
bool is_filter(const Value &v) {
  // Only the first item is examined. ((0 . "LINE")) passes because its first item is a pair
  // starting with an integer; ((1 2) (3 4)) also starts that way, and the is_point test is what
  // rejects it.
  auto items = lisp::list_items(v);
  return !items.empty() && lisp::is_type(items[0], Type::Cons) && lisp::is_type(items[0]->car, Type::Int) &&
         !is_point(items[0]);
}

// Beyond this a real is no position in any set (and would not convert).
constexpr double kMaxSetPosition = 0x1p62;

// A position in a set from an integer or a real (sets may outgrow 32 bits);
// false for a real that no set can reach, nan and the infinities included.
bool set_position(const Value &v, int64_t &out) {
  // An integer passes unchanged, negative ones included, so the range check is left to the set
  // lookup.
  if (lisp::is_type(v, Type::Int)) {
    out = v->i;
    return true;
  }
  // Reads the real field without testing the type, so callers must have made sure the value is a
  // number. The comparison is negated on purpose: nan compares false with everything and is
  // therefore refused, which a plain >= test would let through.
  if (!(std::fabs(v->r) < kMaxSetPosition)) return false;
  // The cast drops the fraction towards zero: 2.9 gives position 2, and -0.5 gives 0.
  out = static_cast<int64_t>(v->r);
  return true;
}

// Checks the type and then that the host still holds the set, because a LISP value can outlast the
// set it names. Both failures raise an error, so callers can use the returned id directly.
int64_t set_of(const Value &v, Host &host) {
  if (!lisp::is_type(v, Type::PickSet)) bad_argument("lselsetp", v);
  if (!host.sets().exists(v->i)) throw LispError{"bad argument type: lselsetp: " + lisp::print_value(v, true)};
  return v->i;
}

}  // namespace

void Host::bind_selection_builtins() {
  // The arguments are optional and read left to right: mode, points, filter. The index i moves
  // past each one recognised, and anything left over at the end is an error.
  lisp_.define("ssget", [this](Interp &, Args &a) -> Value {
    need(a, 0, 4);
    std::string mode;
    size_t i = 0;
    if (i < a.size() && lisp::is_type(a[i], Type::Str)) mode = a[i++]->s;
    std::vector<geom::Vec2> points;
    // The normalised name only decides which point arguments to expect; select_entities receives
    // the mode as it was written.
    const std::string upper_mode = command_name(mode);
    if (upper_mode == "W" || upper_mode == "C") {
      // The general count check cannot catch this case. For (ssget "W" p1), i is 1 and the size is
      // 2, which is less than 3, so it throws before a[2] would be read.
      if (a.size() < i + 2) throw LispError{"too few arguments"};
      for (int k = 0; k < 2; ++k, ++i) {
        const db::Point p = point_of(a[i]);
        points.push_back({p[0], p[1]});
      }
    } else if (upper_mode == "F" || upper_mode == "CP" || upper_mode == "WP") {
      if (a.size() <= i) throw LispError{"too few arguments"};
      // Each item must be a point or point_of throws. Z is dropped, as selection works on 2D
      // points.
      for (const auto &item : lisp::list_items(a[i])) {
        const db::Point p = point_of(item);
        points.push_back({p[0], p[1]});
      }
      ++i;
    }
    std::vector<db::Group> filter;
    if (i < a.size()) {
      std::string error;
      // nil stands for no filter. When is_filter refuses the value the converter never runs and
      // error stays empty, so a message is built from the value; otherwise the converter's own
      // message is used.
      if (!lisp::is_nil(a[i]) && (!is_filter(a[i]) || !values::list_to_filter(a[i], filter, error)))
        throw LispError{error.empty() ? "bad argument type: filter " + lisp::print_value(a[i], true) : error};
      ++i;
    }
    if (i != a.size()) throw LispError{"too many arguments"};
    int64_t id = 0;
    if (select_entities(mode, points, filter, id) != RTNORM) {
      // A failed selection is an error only when the host recorded a reason; without one it simply
      // gives nil.
      if (!selection_error().empty()) throw LispError{"ssget: " + selection_error()};
      return nullptr;
    }
    return lisp::make_pickset(static_cast<int32_t>(id));
  });
  lisp_.define("sslength", [this](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    return lisp::make_int(static_cast<int32_t>(sets_.length(set_of(a[0], *this))));
  });
  lisp_.define("ssname", [this](Interp &, Args &a) -> Value {
    need(a, 2, 2);
    const int64_t id = set_of(a[0], *this);
    // This check must precede set_position, which treats whatever is not an integer as a real.
    if (!lisp::is_number(a[1])) bad_argument("numberp", a[1]);
    int64_t position = 0;
    int32_t index;
    if (!set_position(a[1], position) || !sets_.member_at(id, position, index)) return nullptr;
    return entity_value(index);
  });
  lisp_.define("ssadd", [this](Interp &, Args &a) -> Value {
    need(a, 0, 2);
    // No arguments create an empty set and a lone entity name creates a set of one. With two
    // arguments the existing set is changed in place and the same value returned. The entity is
    // resolved first, so an unknown one gives nil before the set argument is looked at.
    if (a.empty()) return lisp::make_pickset(static_cast<int32_t>(sets_.create()));
    if (!lisp::is_type(a[0], Type::Ename)) bad_argument("lentityp", a[0]);
    const int32_t index = entity_index(a[0]->name);
    if (index < 0) return nullptr;
    if (a.size() == 1) return lisp::make_pickset(static_cast<int32_t>(sets_.create({index})));
    const int64_t id = set_of(a[1], *this);
    sets_.add(id, index);
    return a[1];
  });
  lisp_.define("ssdel", [this](Interp &, Args &a) -> Value {
    need(a, 2, 2);
    if (!lisp::is_type(a[0], Type::Ename)) bad_argument("lentityp", a[0]);
    const int64_t id = set_of(a[1], *this);
    return sets_.remove(id, a[0]->name[1]) && a[0]->name[0] == kDrawingNumber ? a[1] : nullptr;
  });
  lisp_.define("ssmemb", [this](Interp &, Args &a) -> Value {
    need(a, 2, 2);
    if (!lisp::is_type(a[0], Type::Ename)) bad_argument("lentityp", a[0]);
    const int64_t id = set_of(a[1], *this);
    const int32_t index = entity_index(a[0]->name, true);
    return index >= 0 && sets_.contains(id, index) ? a[0] : nullptr;
  });
  lisp_.define("wcmatch", [](Interp &, Args &a) -> Value {
    need(a, 2, 2);
    if (!lisp::is_type(a[0], Type::Str)) bad_argument("stringp", a[0]);
    if (!lisp::is_type(a[1], Type::Str)) bad_argument("stringp", a[1]);
    return select::wcmatch(a[0]->s, a[1]->s) ? lisp::make_t() : nullptr;
  });
  lisp_.define("entsel", [this](Interp &, Args &a) -> Value {
    need(a, 0, 1);
    std::string prompt;
    if (!a.empty()) {
      if (!lisp::is_type(a[0], Type::Str)) bad_argument("stringp", a[0]);
      prompt = a[0]->s;
    }
    int32_t index = -1;
    db::Point at{};
    // Any result but RTNORM gives nil rather than an error, so a program can test for a missed
    // pick.
    if (pick_entity(prompt, index, at) != RTNORM) return nullptr;
    return lisp::make_list({entity_value(index), point_value(at)});
  });
  lisp_.define("angle", [](Interp &, Args &a) -> Value {
    need(a, 2, 2);
    const db::Point p = point_of(a[0]), q = point_of(a[1]);
    return lisp::make_real(sds_angle(p.data(), q.data()));
  });
  lisp_.define("distance", [](Interp &, Args &a) -> Value {
    need(a, 2, 2);
    // One 2D argument is enough to flatten both points: from (0 0) to (3 4 12) the distance is 5,
    // whereas (0 0 0) to (3 4 12) gives 13.
    db::Point p = point_of(a[0]), q = point_of(a[1]);
    // Two 2D points measure in the plane, as the classic function does.
    if (lisp::list_items(a[0]).size() == 2 || lisp::list_items(a[1]).size() == 2) p[2] = q[2] = 0;
    return lisp::make_real(sds_distance(p.data(), q.data()));
  });
  lisp_.define("polar", [](Interp &, Args &a) -> Value {
    need(a, 3, 3);
    const db::Point p = point_of(a[0]);
    if (!lisp::is_number(a[1])) bad_argument("numberp", a[1]);
    if (!lisp::is_number(a[2])) bad_argument("numberp", a[2]);
    db::Point out{};
    sds_polar(p.data(), lisp::as_double(a[1]), lisp::as_double(a[2]), out.data());
    // The result has as many coordinates as the start point was given with, so a 2D point stays
    // 2D.
    if (lisp::list_items(a[0]).size() == 2) return lisp::make_list({lisp::make_real(out[0]), lisp::make_real(out[1])});
    return point_value(out);
  });
  lisp_.define("redraw", [this](Interp &, Args &a) -> Value {
    need(a, 0, 2);
    int32_t index = -1;
    if (!a.empty() && !lisp::is_nil(a[0])) {
      if (!lisp::is_type(a[0], Type::Ename)) bad_argument("lentityp", a[0]);
      index = entity_index(a[0]->name);
      // Returning here keeps an unresolved name from reaching redraw as -1, the value used when no
      // entity is given.
      if (index < 0) return nullptr;
    }
    // The default mode is 0 without an entity and 1 with one; an explicit second argument
    // overrides either, even after a nil first argument.
    int mode = index < 0 ? 0 : 1;
    if (a.size() == 2) {
      if (!lisp::is_type(a[1], Type::Int)) bad_argument("fixnump", a[1]);
      mode = a[1]->i;
    }
    redraw(index, mode);
    return nullptr;
  });
  lisp_.define("grdraw", [this](Interp &, Args &a) -> Value {
    need(a, 3, 4);
    const db::Point from = point_of(a[0]), to = point_of(a[1]);
    if (!lisp::is_type(a[2], Type::Int)) bad_argument("fixnump", a[2]);
    int highlight = 0;
    // A fourth argument that is not an integer is ignored and leaves 0, unlike the third, which
    // must be an integer.
    if (a.size() == 4 && lisp::is_type(a[3], Type::Int)) highlight = a[3]->i;
    add_temp_vector({from, to, a[2]->i, highlight});
    return nullptr;
  });
  lisp_.define("command", [this](Interp &, Args &a) -> Value {
    // There is no count check: the arguments go on as they are, and a failure quotes the whole
    // list in its message.
    if (run_command_values(a) != RTNORM)
      throw LispError{"invalid command: " + lisp::print_value(lisp::make_list(a), true)};
    return nullptr;
  });
}

}  // namespace host::app
