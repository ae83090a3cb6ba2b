// A host with one application loaded, for tests that drive the conversation.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "cp932/cp932.h"
#include "kvdhost/app/host.h"
#include "support/recording_host.h"

namespace testhost {

inline std::string cp932(std::string_view utf8) { return cp932::from_utf8(utf8); }
inline std::string utf8(std::string_view cp932) { return cp932::to_utf8(cp932); }

struct Session {
  testhost::RecordingHost host;
  host::app::Application *app = nullptr;

  explicit Session(const char *app_path = KVDUT_PATH) {
    std::string error;
    EXPECT_TRUE(host.load_application(app_path, error)) << error;
    if (!host.applications().empty()) app = host.applications().back().get();
  }

  // Runs one line of command-line input (UTF-8) and returns what it printed, as UTF-8.
  std::string run(std::string_view input) {
    host.clear_transcript();
    host.run_input(cp932(input));
    return utf8(host.transcript());
  }
};

}  // namespace testhost
