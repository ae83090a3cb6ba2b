// The exported entity operations over the drawing database.
#include <string>

#include "kvdhost/db/entity_list.h"
#include "kvdhost/pieces/pieces.h"
#include "kvdhost/values/convert.h"
#include "sds/sds.h"

using host::pieces::drawing_session;
using host::pieces::DrawingSession;

namespace {

// Exposes the drawing's entities to applications under two-word names: the drawing number and the
// entity's index. Calls taking a name resolve it to an index through the drawing session, where a
// negative index means failure, and calls that yield an entity build a name with this helper.
// Modifying and making first convert the caller's chain into groups, then hand these to the
// session, which does the change.
void set_name(sds_name out, int32_t index) {
  out[0] = host::pieces::kDrawingNumber;
  out[1] = index;
}

}  // namespace

extern "C" {

struct resbuf *sds_entget(const sds_name entity) {
  DrawingSession &session = drawing_session();
  const int32_t index = session.entity_index(entity);
  if (index < 0) return nullptr;
  const auto &e = session.drawing().entities[index];
  return host::values::groups_to_chain(entity, e.type, host::db::entity_view(e));
}

int sds_entnext(const sds_name entity, sds_name next) {
  if (!next) return RTERROR;
  DrawingSession &session = drawing_session();
  // A null name or one of two zeros leaves the start at -1, which asks for the first entity in
  // order.
  int32_t from = -1;
  if (entity && (entity[0] != 0 || entity[1] != 0)) {
    from = session.entity_index(entity, true);
    if (from < 0) return RTERROR;
  }
  const int32_t index = session.drawing().next_in_order(from);
  if (index < 0) return RTERROR;
  // The incoming name has been resolved by now, so one buffer may serve as both arguments when
  // walking the drawing.
  set_name(next, index);
  return RTNORM;
}

int sds_entlast(sds_name result) {
  if (!result) return RTERROR;
  const int32_t index = drawing_session().drawing().last_in_order();
  if (index < 0) return RTERROR;
  set_name(result, index);
  return RTNORM;
}

int sds_entmod(const struct resbuf *list) {
  std::vector<host::db::Group> groups;
  std::string type, error;
  int32_t name[2] = {0, 0};
  // The entity to change is named inside the list itself; the conversion extracts it along with
  // the type.
  if (!host::values::chain_to_groups(list, groups, type, name, error)) return RTERROR;
  return drawing_session().modify_entity(name, type, std::move(groups)) ? RTNORM : RTERROR;
}

// Checks only that the name resolves; nothing is regenerated.
int sds_entupd(const sds_name entity) { return drawing_session().entity_index(entity) >= 0 ? RTNORM : RTERROR; }

int sds_entmake(const struct resbuf *list) {
  std::vector<host::db::Group> groups;
  std::string type, error;
  int32_t name[2] = {0, 0};
  if (!list || !host::values::chain_to_groups(list, groups, type, name, error)) return RTERROR;
  // A name found in the list is not used, and the new entity's index is reported only as success.
  return drawing_session().make_entity(type, std::move(groups)) >= 0 ? RTNORM : RTERROR;
}

int sds_entdel(const sds_name entity) { return drawing_session().delete_entity(entity) ? RTNORM : RTERROR; }

}  // extern "C"
