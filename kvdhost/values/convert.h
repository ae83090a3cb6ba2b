// Conversions between result buffers, LISP values and entity groups.
#pragma once

#include <string>
#include <vector>

#include "kvdhost/db/entity.h"
#include "kvdhost/lisp/value.h"
#include "sds/sds.h"

namespace host::values {

// How a node of this type holds its value.
enum class RbKind { Invalid, None, Real, Point, Short, Long, String, Name };
// By RT code (5000 and up) or DXF group code (-5 to 1071).
RbKind rb_kind(int type);

// A zeroed node; the string, if any, is set by the caller (malloc'd). Throws
// std::bad_alloc when memory runs out, as copy_string does.
struct resbuf *new_node(int type);
// A malloc'd copy of the text.
char *copy_string(std::string_view text);
// A deep copy of a chain.
struct resbuf *copy_chain(const struct resbuf *list);

// A handler's value from sds_retlist: the list of the chain's items, RTLB/RTLE
// nesting sublists and RTDOTE making dotted pairs; group-typed nodes become
// (code . value) pairs as in entity lists.
lisp::Value chain_to_list(const struct resbuf *list);
// One value (sds_retval, sds_putsym): the first node, or the list it opens.
lisp::Value node_to_value(const struct resbuf *node);
// A LISP value as argument nodes: numbers, strings, names, T and nil as one
// node; a list of two or three numbers as a point; other lists nested by
// RTLB/RTLE with RTDOTE for dotted pairs.
struct resbuf *value_to_chain(const lisp::Value &value);

// An entity's groups as an entity list: -1 name, 0 type, then the groups.
struct resbuf *groups_to_chain(const sds_name name, const std::string &type, const std::vector<db::Group> &groups);
// The groups of an entity list (skipping -1), its type (group 0) and name
// (group -1); false with a message when a value has no group code's type.
bool chain_to_groups(const struct resbuf *list, std::vector<db::Group> &groups, std::string &type, int32_t name[2],
                     std::string &error);

// The same for LISP: ((-1 . <Entity name>) (0 . "LINE") (10 1.0 2.0 0.0) ...).
lisp::Value groups_to_list(const lisp::Value &ename, const std::string &type, const std::vector<db::Group> &groups);
bool list_to_groups(const lisp::Value &list, std::vector<db::Group> &groups, std::string &type, lisp::Value &ename,
                    std::string &error);

// A selection filter's groups, every code kept (0 the type, -4 operators).
bool chain_to_filter(const struct resbuf *list, std::vector<db::Group> &groups, std::string &error);
bool list_to_filter(const lisp::Value &list, std::vector<db::Group> &groups, std::string &error);

}  // namespace host::values
