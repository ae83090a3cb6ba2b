// A host that records what tests and benchmarks read back: everything
// printed, every redraw and sds_undef, the ssget calls that reached the
// selection engine; and that refuses sds_defun past a limit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kvdhost/app/host.h"

namespace testhost {

class RecordingHost : public host::app::Host, private host::app::HostObserver {
 public:
  RecordingHost() { observer = this; }
  // The host unloads its applications on the way out, after this part is gone.
  ~RecordingHost() override { observer = nullptr; }

  // Everything printed since the last clear, in code page 932.
  const std::string &transcript() const { return transcript_; }
  void clear_transcript() { transcript_.clear(); }

  std::vector<std::pair<int32_t, int>> redraw_log;  // every redraw: entity (-1 none), mode
  std::vector<std::string> undefined_log;           // every sds_undef, in order
  uint64_t selections_made = 0;
  int defun_limit = -1;  // sds_defun answers 0 once this many names were accepted

 private:
  void printed(std::string_view text) override { transcript_.append(text); }
  void redrawn(int32_t index, int mode) override { redraw_log.emplace_back(index, mode); }
  bool defun_allowed(std::string_view) override {
    if (defun_limit >= 0 && defuns_accepted_ >= defun_limit) return false;
    ++defuns_accepted_;
    return true;
  }
  void undefined(std::string_view name) override { undefined_log.emplace_back(name); }
  void selected() override { ++selections_made; }

  std::string transcript_;
  int defuns_accepted_ = 0;
};

}  // namespace testhost
