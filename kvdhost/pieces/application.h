// A loaded SDS application: its library, the coroutine its request loop runs
// on, and the state of the request being served.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "kvdhost/lisp/value.h"
#include "kvdhost/pieces/coroutine.h"
#include "sds/sds.h"

namespace host::pieces {

// What an exception that reached one of the host's edges (the command line,
// an application's coroutine) says, for "; error: ...".
std::string describe_exception(std::exception_ptr e);

class Application {
 public:
  // Opens the library and finds SDS_EntryPoint; false with a message otherwise.
  static std::unique_ptr<Application> open(const std::string &path, std::string &error);
  ~Application();  // unwinds the coroutine, then closes the library

  // Sends a request and waits for the application's next sds_link; returns the
  // reply status it carried (RSRSLT or RSERR). RSERR when the application has
  // ended or is already serving a request; when an exception ended it, `failure`
  // says so.
  int request(int code);
  // Runs the application's entry point up to its first sds_link.
  bool start();

  const std::string &path() const { return path_; }
  // Distinct for every application loaded in the process, never reused.
  uint64_t serial() const { return serial_; }
  bool running() const { return coroutine_ && coroutine_->inside(); }
  bool ended() const { return !coroutine_ || coroutine_->finished(); }

  // Called on the application's side of the conversation.
  int link(int status);      // sds_link
  [[noreturn]] void exit();  // sds_exit

  // The call being served (request 102).
  bool in_call = false;
  int function_code = -1;
  struct resbuf *arguments = nullptr;  // owned by the host for the call
  int argument_fetches = 0;            // sds_getargs calls during the call
  bool has_result = false;
  lisp::Value result;
  std::string failure;  // from sds_fail
  // Registrations in the order they were made: (name, code).
  std::vector<std::pair<std::string, int>> registered;

 private:
  Application() = default;
  std::string path_;
  uint64_t serial_ = 0;
  void *library_ = nullptr;
  void (*entry_)(int32_t) = nullptr;
  std::unique_ptr<Coroutine> coroutine_;
  int next_request_ = 0;
  int reply_status_ = RSRSLT;
};

}  // namespace host::pieces
