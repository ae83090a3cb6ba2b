// The device list's round trip as an SDS application of its own, beside the
// add-on: (kvd_export_devices "devices.csv" [append]) and
// (kvd_import_devices "devices.csv"). It loads quietly.
#include <cstdlib>
#include <iterator>
#include <string>

#include "cp932/cp932.h"
#include "kvdut/devlist/device_csv.h"
#include "kvdut/frame/application_table.h"

namespace {

constexpr const char *kTooFew = "too few arguments";
constexpr const char *kTooMany = "too many arguments";
constexpr const char *kNotAString = "bad argument type: stringp";
constexpr const char *kDrawingName = "DWGNAME";

int count_of(const struct resbuf *args) {
  int n = 0;
  for (; args; args = args->rbnext) ++n;
  return n;
}

int fail(const std::string &message) {
  sds_fail(message.c_str());
  return RTERROR;
}

// The call's arguments checked: a path first, at most `max` in all. The path
// (UTF-8) into `path`; false after sds_fail.
bool path_argument(const struct resbuf *args, int max, std::string &path) {
  const int n = count_of(args);
  if (n < 1) return fail(kTooFew), false;
  if (n > max) return fail(kTooMany), false;
  if (args->restype != RTSTR || !args->resval.rstring) return fail(kNotAString), false;
  path = cp932::to_utf8(args->resval.rstring);
  return true;
}

std::string drawing_name() {
  struct resbuf value {};
  if (sds_getvar(kDrawingName, &value) != RTNORM || value.restype != RTSTR) return {};
  std::string name = value.resval.rstring ? value.resval.rstring : "";
  std::free(value.resval.rstring);
  return name;
}

// The rows written.
int export_list(struct resbuf *args) {
  std::string path, error;
  if (!path_argument(args, 2, path)) return RTERROR;
  const bool append = args->rbnext && args->rbnext->restype != RTNIL;
  const int rows = export_devices(path, drawing_name(), append, error);
  if (rows < 0) return fail("kvd_export_devices: " + cp932::from_utf8(error));
  return sds_retint(rows);
}

// The attributes written; a line for every row skipped or cell not written.
// A second argument other than nil: a dry run, each change said, none made.
int import_list(struct resbuf *args) {
  std::string path, error;
  if (!path_argument(args, 2, path)) return RTERROR;
  const bool dry_run = args->rbnext && args->rbnext->restype != RTNIL;
  DeviceImport report;
  if (!import_devices(path, drawing_name(), report, error, dry_run))
    return fail("kvd_import_devices: " + cp932::from_utf8(error));
  for (const auto &note : report.notes) sds_printf("%s\n", note.c_str());
  sds_printf(dry_run ? "Device list, a dry run: %d rows, %d attributes to write on %d devices, %d rows skipped\n"
                     : "Device list: %d rows, %d attributes written on %d devices, %d rows skipped\n",
             report.rows, report.cells_written, report.devices_changed, report.skipped);
  return sds_retint(report.cells_written);
}

constexpr FunctionEntry kFunctions[] = {
    {"kvd_export_devices", export_list},
    {"kvd_import_devices", import_list},
};

}  // namespace

const ApplicationTable kApplication = {kFunctions, static_cast<int>(std::size(kFunctions)), nullptr, nullptr};
