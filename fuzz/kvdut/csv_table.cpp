// Fuzz target: the device list's import. Whatever CSV the reader accepts
// must write back and read back as the same records; and the import, run
// with the input as its file against the sample drawing, never crashes,
// writes only attributes of devices it names, and changes nothing when it
// refuses the file.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "fuzz/support/memory_file.h"
#include "kvdut/devlist/csv.h"
#include "kvdut/devlist/device_csv.h"

namespace {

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
  const bool imported = import_devices(fuzzsupport::as_memory_file(text, "devices.csv"), "sample.dxf", report, error);
  if (!imported && host.modified()) fuzzsupport::fail("a refused file changed the drawing: " + error);
  if (report.cells_written > report.rows * 6 || report.devices_changed > report.rows)
    fuzzsupport::fail("more written than the rows name");
  if (report.cells_written == 0 && host.modified()) fuzzsupport::fail("the drawing changed with nothing written");
  return 0;
}
