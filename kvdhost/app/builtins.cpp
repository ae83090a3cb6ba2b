// LISP functions over the drawing, host variables and applications.
#include <cctype>

#include "cp932/cp932.h"
#include "kvdhost/app/builtin_args.h"
#include "kvdhost/app/host.h"
#include "kvdhost/db/entity_list.h"
#include "kvdhost/values/convert.h"

namespace host::app {
namespace {

using lisp::Args;
using lisp::Interp;
using lisp::LispError;
using lisp::Type;
using lisp::Value;

// Returns argument i once its type is right, otherwise throws with the check's name. It indexes
// args directly, so need() has to run first to guarantee the argument exists.
const Value &arg_of(const Args &args, size_t i, Type type, const char *check) {
  if (!lisp::is_type(args[i], type)) bad_argument(check, args[i]);
  return args[i];
}

// Short and long variables both become LISP integers. A type with no case of its own is read as a
// point and always gives three reals.
Value variable_value(const Variable &v) {
  switch (v.type) {
    case RTSTR: return lisp::make_str(v.text);
    case RTSHORT:
    case RTLONG: return lisp::make_int(v.integer);
    case RTREAL: return lisp::make_real(v.real);
    default:
      return lisp::make_list({lisp::make_real(v.point[0]), lisp::make_real(v.point[1]), lisp::make_real(v.point[2])});
  }
}

// The way back from a LISP value to a variable. Integers are tagged RTSHORT whatever their size,
// and a list must hold two or three numbers. On false, out may already be partly filled, so
// callers must not use it then.
bool value_variable(const Value &value, Variable &out) {
  if (lisp::is_type(value, Type::Str)) {
    out.type = RTSTR;
    out.text = value->s;
    return true;
  }
  if (lisp::is_type(value, Type::Int)) {
    out.type = RTSHORT;
    out.integer = value->i;
    return true;
  }
  if (lisp::is_type(value, Type::Real)) {
    out.type = RTREAL;
    out.real = value->r;
    return true;
  }
  auto items = lisp::list_items(value);
  if (items.size() < 2 || items.size() > 3) return false;
  out.type = RT3DPOINT;
  // A list of two numbers writes only the first two coordinates; the third keeps whatever out held
  // before the call.
  for (size_t i = 0; i < items.size(); ++i) {
    if (!lisp::is_number(items[i])) return false;
    out.point[i] = lisp::as_double(items[i]);
  }
  return true;
}

}  // namespace

void Host::bind_builtins() {
  bind_selection_builtins();
  bind_input_builtins();
  bind_table_builtins();
  bind_file_builtins();
  // Gives -1 for a value that is not an entity name instead of throwing, so each caller decides
  // what that means: entget has already refused such a value, while entupd answers nil.
  auto index_of = [this](const Value &v) -> int32_t {
    if (!lisp::is_type(v, Type::Ename)) return -1;
    return entity_index(v->name);
  };

  // A second argument is accepted by the count check but not read.
  lisp_.define("entget", [this, index_of](Interp &, Args &a) -> Value {
    need(a, 1, 2);
    arg_of(a, 0, Type::Ename, "lentityp");
    const int32_t index = index_of(a[0]);
    if (index < 0) return nullptr;
    const db::Entity &e = drawing_.entities[index];
    return values::groups_to_list(entity_value(index), e.type, db::entity_view(e));
  });
  lisp_.define("entnext", [this](Interp &, Args &a) -> Value {
    need(a, 0, 1);
    // Without an argument, or with nil, -1 goes to next_in_order in place of an entity's index. A
    // name that cannot be resolved must return nil before that call, or its negative index would
    // be taken for this same starting value.
    int32_t from = -1;
    if (!a.empty() && !lisp::is_nil(a[0])) {
      arg_of(a, 0, Type::Ename, "lentityp");
      from = entity_index(a[0]->name, true);
      if (from < 0) return nullptr;
    }
    const int32_t next = drawing_.next_in_order(from);
    return next < 0 ? nullptr : entity_value(next);
  });
  lisp_.define("entlast", [this](Interp &, Args &a) -> Value {
    need(a, 0, 0);
    const int32_t last = drawing_.last_in_order();
    return last < 0 ? nullptr : entity_value(last);
  });
  lisp_.define("handent", [this](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    arg_of(a, 0, Type::Str, "stringp");
    const int32_t index = drawing_.find_handle(a[0]->s);
    // The handle lookup can return an entity marked deleted, so the mark is tested here and such
    // an entity gives nil.
    if (index < 0 || drawing_.entities[index].deleted) return nullptr;
    return entity_value(index);
  });
  lisp_.define("entmod", [this](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    std::vector<db::Group> groups;
    std::string type, error;
    Value ename;
    // A list that cannot be converted is an error carrying the converter's message, but a
    // well-formed list without an entity name only gives nil.
    if (!values::list_to_groups(a[0], groups, type, ename, error)) throw LispError{error};
    if (!lisp::is_type(ename, Type::Ename)) return nullptr;
    // Success returns the caller's own list, not the entity's data read back.
    return modify_entity(ename->name, type, std::move(groups)) ? a[0] : nullptr;
  });
  lisp_.define("entmake", [this](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    std::vector<db::Group> groups;
    std::string type, error;
    Value ename;
    if (!values::list_to_groups(a[0], groups, type, ename, error)) throw LispError{error};
    // An entity name found in the list is ignored here, so a list obtained from entget can serve
    // as the pattern for a new entity.
    return make_entity(type, std::move(groups)) >= 0 ? a[0] : nullptr;
  });
  lisp_.define("entdel", [this](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    arg_of(a, 0, Type::Ename, "lentityp");
    return delete_entity(a[0]->name) ? a[0] : nullptr;
  });
  lisp_.define("entupd", [index_of](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    return index_of(a[0]) >= 0 ? a[0] : nullptr;
  });

  lisp_.define("getvar", [this](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    arg_of(a, 0, Type::Str, "stringp");
    const Variable *v = variable(a[0]->s);
    return v ? variable_value(*v) : nullptr;
  });
  lisp_.define("setvar", [this](Interp &, Args &a) -> Value {
    need(a, 2, 2);
    arg_of(a, 0, Type::Str, "stringp");
    Variable v;
    // The short circuit keeps set_variable from seeing a half-filled variable. A value with no
    // variable form and a refusal by set_variable end in the same message.
    if (!value_variable(a[1], v) || !set_variable(a[0]->s, v))
      throw LispError{"variable setting rejected: " + lisp::print_value(a[0], true) + " " +
                      lisp::print_value(a[1], true)};
    return a[1];
  });

  lisp_.define("xload", [this](Interp &, Args &a) -> Value {
    need(a, 1, 2);
    arg_of(a, 0, Type::Str, "stringp");
    std::string error;
    // Strings are code page 932 in LISP, while the loader takes UTF-8 and reports errors in it,
    // hence the conversion in each direction.
    if (load_application(cp932::to_utf8(a[0]->s), error)) return a[0];
    // The optional second argument replaces the error on failure: (xload "a" nil) returns nil
    // where (xload "a") would throw.
    if (a.size() == 2) return a[1];
    throw LispError{"XLOAD failed: " + cp932::from_utf8(error)};
  });
  lisp_.define("xunload", [this](Interp &, Args &a) -> Value {
    need(a, 1, 2);
    arg_of(a, 0, Type::Str, "stringp");
    if (unload_application(cp932::to_utf8(a[0]->s))) return a[0];
    if (a.size() == 2) return a[1];
    throw LispError{"XUNLOAD failed: " + a[0]->s};
  });
  lisp_.define("ads", [this](Interp &, Args &a) -> Value {
    need(a, 0, 0);
    std::vector<Value> paths;
    for (const auto &app : apps_) paths.push_back(lisp::make_str(app->path()));
    return lisp::make_list(paths);
  });
}

}  // namespace host::app
