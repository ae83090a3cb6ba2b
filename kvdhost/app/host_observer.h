// What tests and benchmarks watch of a host. A host in production has no
// observer, so it keeps no record of what it printed or did.
#pragma once

#include <cstdint>
#include <string_view>

namespace host::app {

class HostObserver {
 public:
  virtual ~HostObserver() = default;
  // Text written to the command line (code page 932).
  virtual void printed(std::string_view) {}
  // An sds_redraw: the entity (-1 for none) and the mode.
  virtual void redrawn(int32_t, int) {}
  // An sds_defun asks to register a name; false refuses it (sds_defun answers 0).
  virtual bool defun_allowed(std::string_view) { return true; }
  // An sds_undef, with the name as given.
  virtual void undefined(std::string_view) {}
  // An ssget reached the selection engine.
  virtual void selected() {}
};

}  // namespace host::app
