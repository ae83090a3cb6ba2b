// A probe application's function table: the add-on's own request loop over
// handlers that show one host operation each, for the conversation tests.
#include <new>
#include <stdexcept>

#include "kvdut/frame/application_table.h"

namespace {

int echo_arguments(struct resbuf *args) { return sds_retlist(args); }
// Fails without giving a reason, so that it can be told apart from the handler below, which sets a
// message before returning the same code.
int fail_silently(struct resbuf *) { return RTERROR; }
int fail_with_message(struct resbuf *) {
  sds_fail("probe failed");
  return RTERROR;
}
int return_void(struct resbuf *) { return sds_retvoid(); }
// Reports success without having set any result, unlike the handler above, which returns an
// explicit void.
int return_nothing(struct resbuf *) { return RTNORM; }
int put_symbol(struct resbuf *args) { return sds_putsym("PROBE_SYM", args); }
int send_typed_input(struct resbuf *args) {
  // A call without arguments passes a null list, so that test must come before the type is read.
  if (!args || args->restype != RTSTR) return RTERROR;
  sds_sendmessage(args->resval.rstring);
  return sds_retvoid();
}
int exit_application(struct resbuf *) {
  sds_exit(0);
  return RTNORM;
}
int return_first_argument(struct resbuf *args) {
  if (!args) return sds_retnil();
  // Hands back one value taken from the head of the list, where probe_echo returns the whole list.
  return sds_retval(args);
}
// Exceptions of the application's own, which must not end the host.
int throw_foreign(struct resbuf *) { throw std::runtime_error("probe threw"); }
// Derives from std::exception but not from std::runtime_error, so it exercises a different type
// from the handler above.
int throw_out_of_memory(struct resbuf *) { throw std::bad_alloc(); }
int spare(struct resbuf *) { return sds_retnil(); }

}  // namespace

// Sizes the array and is also passed on in the application table. With fewer entries than this the
// rest would hold null pointers, so the two must be changed together.
constexpr int kFunctionCount = 16;
const FunctionEntry kFunctionTable[kFunctionCount] = {
    {"probe_echo", echo_arguments},
    {"probe_fail", fail_silently},
    {"probe_fail_msg", fail_with_message},
    {"probe_void", return_void},
    {"probe_nothing", return_nothing},
    {"probe_putsym", put_symbol},
    {"probe_send", send_typed_input},
    {"probe_exit", exit_application},
    {"probe_first", return_first_argument},
    {"c:probe", return_void},
    {"probe_throw", throw_foreign},
    {"probe_throw_oom", throw_out_of_memory},
    {"probe_12", spare},
    {"probe_13", spare},
    {"probe_14", spare},
    {"probe_15", spare},
};

const ApplicationTable kApplication = {kFunctionTable, kFunctionCount, "\nprobe: %d functions\n", nullptr};
