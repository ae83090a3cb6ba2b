// Fuzz target: the device list's import. Whatever CSV the reader accepts
// must write back and read back as the same records; and the import, run
// with the input as its file against the sample drawing, never crashes,
// writes only attributes of devices it names, and changes nothing when it
// refuses the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "kvdut/devlist/csv.h"
#include "kvdut/devlist/device_csv.h"

namespace {

// The input as a file: a memory file reached through its /proc path.
std::string as_file(std::string_view bytes) {
  static const int fd = memfd_create("devices.csv", MFD_CLOEXEC);
  if (fd < 0) __builtin_trap();
  if (ftruncate(fd, 0) != 0) __builtin_trap();
  if (pwrite(fd, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) __builtin_trap();
  return "/proc/self/fd/" + std::to_string(fd);
}

const host::db::Drawing &sample_drawing() {
  static const host::db::Drawing drawing = [] {
    host::db::Drawing d;
    std::string error;
    if (!host::dxf::load_dxf(KVD_FUZZ_SAMPLE, d, error)) fuzzsupport::fail(error);
    return d;
  }();
  return drawing;
}

void check_round_trip(std::string_view text) {
  std::vector<CsvRecord> records;
  std::string error;
  if (!parse_csv(text, records, error)) return;
  // The mark first, as the export writes it: a first field may itself begin
  // with the mark's bytes.
  std::string written(kUtf8Bom);
  for (const auto &r : records) written += csv_record(r.fields);
  std::vector<CsvRecord> again;
  if (!parse_csv(written, again, error) || again.size() != records.size()) fuzzsupport::fail("records changed");
  for (size_t i = 0; i < records.size(); ++i)
    if (again[i].fields != records[i].fields) fuzzsupport::fail("fields changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  check_round_trip(text);

  host::app::Host host;
  host.drawing() = sample_drawing();
  host.selection().rebuild();
  host.files_allowed = false;
  DeviceImport report;
  std::string error;
  const bool imported = import_devices(as_file(text), "sample.dxf", report, error);
  if (!imported && host.modified()) fuzzsupport::fail("a refused file changed the drawing: " + error);
  if (report.cells_written > report.rows * 6 || report.devices_changed > report.rows)
    fuzzsupport::fail("more written than the rows name");
  if (report.cells_written == 0 && host.modified()) fuzzsupport::fail("the drawing changed with nothing written");
  return 0;
}
