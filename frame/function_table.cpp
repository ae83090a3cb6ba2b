// The sixteen LISP functions and commands, in function-code order.
#include "frame/function_table.h"

#include "frame/test_commands.h"

namespace {

// Handlers whose features are not built yet answer nil.
int not_yet_available(struct resbuf *) {
  sds_retnil();
  return RTNORM;
}

}  // namespace

const FunctionEntry kFunctionTable[kFunctionCount] = {
    {"C:cmd_ATTNED", not_yet_available},
    {"sds_ATTNED", not_yet_available},
    {"sds_get_sqname", not_yet_available},
    {"sds_get_sqtype", not_yet_available},
    {"sds_get_sqtype1", not_yet_available},
    {"sds_get_sqtype2", not_yet_available},
    {"c:attall", not_yet_available},
    {"sds_get_sqcnt_in_all", not_yet_available},
    {"sds_attall", not_yet_available},
    {"c:test", c_test},
    {"c:test3", c_test3},
    {"c:getline", not_yet_available},
    {"sds_get_line_all", not_yet_available},
    {"sds_set_line_all", not_yet_available},
    {"sds_get_senban_ename", not_yet_available},
    {"sds_typened", not_yet_available},
};
