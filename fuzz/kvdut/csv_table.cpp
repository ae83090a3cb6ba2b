// Fuzz target: the CSV reader of the device list's import. Whatever it
// accepts must write back and read back as the same records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "kvdut/devlist/csv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  std::vector<CsvRecord> records;
  std::string error;
  if (!parse_csv(text, records, error)) return 0;
  // The mark first, as the export writes it: a first field may itself begin
  // with the mark's bytes.
  std::string written(kUtf8Bom);
  for (const auto &r : records) written += csv_record(r.fields);
  std::vector<CsvRecord> again;
  if (!parse_csv(written, again, error) || again.size() != records.size()) std::abort();
  for (size_t i = 0; i < records.size(); ++i)
    if (again[i].fields != records[i].fields) std::abort();
  return 0;
}
