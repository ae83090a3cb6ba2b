// The sixteen LISP functions and commands, in function-code order.
#include "kvdut/frame/function_table.h"

#include "kvdut/dialogs/refdata/pick_list.h"
#include "kvdut/frame/dialog_commands.h"
#include "kvdut/frame/test_commands.h"
#include "kvdut/queries/device_count.h"
#include "kvdut/queries/type_queries.h"
#include "kvdut/wires/wire_numbers.h"
#include "kvdut/wires/wire_queries.h"

// Ties each LISP name to its handler. The request loop registers a name under its index here and
// later calls the handler at that same index, so moving an entry changes its code. A row fewer
// than kFunctionCount would leave a null name and handler to be registered.
const FunctionEntry kFunctionTable[kFunctionCount] = {
    {"C:cmd_ATTNED", c_cmd_attned},
    {"sds_ATTNED", attned},
    {"sds_get_sqname", get_sqname},
    {"sds_get_sqtype", get_sqtype},
    {"sds_get_sqtype1", get_sqtype1},
    {"sds_get_sqtype2", get_sqtype2},
    {"c:attall", c_attall},
    {"sds_get_sqcnt_in_all", get_sqcnt_in_all},
    {"sds_attall", attall},
    {"c:test", c_test},
    {"c:test3", c_test3},
    {"c:getline", c_getline},
    {"sds_get_line_all", get_line_all},
    {"sds_set_line_all", set_line_all},
    {"sds_get_senban_ename", get_senban_ename},
    {"sds_typened", typened},
};

// The extern declaration in the included header gives this const external linkage; the request
// loop links against it.
const ApplicationTable kApplication = {
    kFunctionTable, kFunctionCount, "\nkvdut シーケンス図ツール: 関数 %d 個を登録しました.\n", release_function_state};

void release_function_state() {
  close_dialogs();
  release_picked_value();
}
