// The device list's round trip through a spreadsheet, as LISP functions of
// the host: (kvd_export_devices "devices.csv" [append]) and
// (kvd_import_devices "devices.csv").
#include "cp932/cp932.h"
#include "devlist/device_csv.h"
#include "host/app/builtin_args.h"
#include "host/app/host.h"

namespace host::app {
namespace {

using lisp::Args;
using lisp::Interp;
using lisp::Type;
using lisp::Value;

std::string path_argument(const Args &a) {
  if (!lisp::is_type(a[0], Type::Str)) bad_argument("stringp", a[0]);
  return cp932::to_utf8(a[0]->s);
}

}  // namespace

void Host::bind_device_builtins() {
  // The rows written.
  lisp_.define("kvd_export_devices", [this](Interp &, Args &a) -> Value {
    need(a, 1, 2);
    const std::string path = path_argument(a);
    check_files_allowed(path);
    std::string error;
    const int rows = export_devices(path, variable("DWGNAME")->text, a.size() == 2 && !lisp::is_nil(a[1]), error);
    if (rows < 0) throw lisp::LispError{"kvd_export_devices: " + cp932::from_utf8(error)};
    return lisp::make_int(rows);
  });
  // The attributes written; a line for every row skipped or cell not written.
  lisp_.define("kvd_import_devices", [this](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    const std::string path = path_argument(a);
    check_files_allowed(path);
    DeviceImport report;
    std::string error;
    if (!import_devices(path, variable("DWGNAME")->text, report, error))
      throw lisp::LispError{"kvd_import_devices: " + cp932::from_utf8(error)};
    new_line_if_needed();
    for (const auto &note : report.notes) print(note + "\n");
    print("Device list: " + std::to_string(report.rows) + " rows, " + std::to_string(report.cells_written) +
          " attributes written on " + std::to_string(report.devices_changed) + " devices, " +
          std::to_string(report.skipped) + " rows skipped\n");
    return lisp::make_int(report.cells_written);
  });
}

}  // namespace host::app
