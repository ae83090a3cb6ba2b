// The device list's CSV export and import over AttAll's device rows, its
// frame lookup and its hand-over of changed part numbers.
#include "kvdut/devlist/device_csv.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "cp932/cp932.h"
#include "filesafe/atomic_write.h"
#include "kvdut/devices/device_list.h"
#include "kvdut/devices/hand_over.h"
#include "kvdut/devlist/csv.h"
#include "kvdut/drawing/attributes.h"
#include "kvdut/drawing/groups.h"
#include "kvdut/drawing/text.h"

namespace {

constexpr int kHandleGroup = 5;
constexpr int kCsvColumns = kCsvFirstCell + kDrawingNumberColumn + 1;
// The headings: the drawing file and the handle, then AttAll's (code page 932).
std::vector<std::string> csv_headings() {
  std::vector<std::string> headings{cp932::to_utf8("図面ファイル"), cp932::to_utf8("ハンドル")};
  for (const char *heading : kColumnHeadings) headings.push_back(cp932::to_utf8(heading));
  return headings;
}

std::string handle_of(const sds_name entity) {
  char handle[kTextSize] = "";
  get_group_string(entity, kHandleGroup, handle);
  return handle;
}

// Rows added at the end under an exclusive lock, so that hosts of a set
// running side by side write one after another; the heading goes first into
// an empty file.
bool append_file(const std::string &path, std::string_view heading, std::string_view rows, std::string &error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  bool ok = flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0;
  if (ok && st.st_size == 0) ok = filesafe::write_all(fd, heading);
  ok = ok && filesafe::write_all(fd, rows);
  if (!ok) error = path + ": " + std::strerror(errno);
  close(fd);
  return ok;
}

std::string read_file(const std::string &path, bool &ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

// A cell as the drawing holds it: code page 932, at most kTextSize - 1 bytes.
std::string drawing_text(const std::string &field, bool utf8) {
  const std::string cp932 = utf8 ? cp932::from_utf8(field) : field;
  char buffer[kTextSize];
  copy_text(buffer, sizeof buffer, cp932.c_str());
  return buffer;
}

}  // namespace

int export_devices(const std::string &path, std::string_view drawing_file, bool append, std::string &error) {
  DeviceListing listing;
  read_device_list(nullptr, listing);
  sort_device_rows(listing.rows);
  std::string heading(kUtf8Bom);
  heading += csv_record(csv_headings());
  std::string rows;
  const std::string file = cp932::to_utf8(drawing_file);
  for (const DeviceRow &row : listing.rows) {
    const int record = record_number(row.cells[kRecordColumn]);
    assert(record >= 1 && static_cast<size_t>(record) <= listing.devices.size() &&
           "every listed row holds the record number of its device entry");
    std::vector<std::string> fields{file, handle_of(listing.devices[static_cast<size_t>(record - 1)].entity)};
    for (int c = kKindColumn; c <= kDrawingNumberColumn; ++c)
      fields.push_back(cp932::to_utf8(row.cells[static_cast<size_t>(c)]));
    rows += csv_record(fields);
  }
  const bool ok =
      append ? append_file(path, heading, rows, error) : filesafe::write_file_atomically(path, heading + rows, error);
  return ok ? static_cast<int>(listing.rows.size()) : -1;
}

bool import_devices(const std::string &path, std::string_view drawing_file, DeviceImport &out, std::string &error) {
  out = DeviceImport{};
  bool readable = false;
  const std::string text = read_file(path, readable);
  std::vector<CsvRecord> records;
  if (!readable) {
    error = path + ": cannot read the file";
    return false;
  }
  if (!parse_csv(text, records, error)) {
    error = path + ": " + error;
    return false;
  }
  // A spreadsheet that saved in the drawing's own code page is taken as it is.
  const bool utf8 = cp932::is_valid_utf8(text);

  DeviceListing listing;
  read_device_list(nullptr, listing);
  std::map<std::string, size_t> by_handle;
  for (size_t i = 0; i < listing.devices.size(); ++i) by_handle[handle_of(listing.devices[i].entity)] = i;

  const std::string file = cp932::to_utf8(drawing_file);
  sds_name changed_types = {0, 0};
  sds_ssadd(nullptr, nullptr, changed_types);
  const auto note = [&](const CsvRecord &r, const std::string &text_cp932) {
    out.notes.push_back("line " + std::to_string(r.line) + ": " + text_cp932);
  };
  for (size_t k = 1; k < records.size(); ++k) {  // the first record is the heading
    const CsvRecord &r = records[k];
    if (r.fields.size() == 1 && r.fields[0].empty()) continue;
    if (r.fields.size() < kCsvColumns) {
      ++out.skipped;
      note(r, std::to_string(kCsvColumns) + " fields expected, " + std::to_string(r.fields.size()) + " found; skipped");
      continue;
    }
    if (r.fields[kCsvDrawingFile] != file) continue;
    ++out.rows;
    const std::string handle = r.fields[kCsvHandle];
    const std::string name = drawing_text(r.fields[kCsvFirstCell + kNameColumn], utf8);
    const auto found = by_handle.find(handle);
    if (found == by_handle.end() || listing.rows[found->second].cells[kNameColumn] != name) {
      ++out.skipped;
      note(r, found == by_handle.end()
                  ? "no device has the handle " + drawing_text(handle, utf8) + "; skipped"
                  : "the device " + drawing_text(handle, utf8) + " is " +
                        listing.rows[found->second].cells[kNameColumn] + ", not " + name + "; skipped");
      continue;
    }
    const DeviceRow &now = listing.rows[found->second];
    const sds_name &device = listing.devices[found->second].entity;
    const bool lamp = now.cells[kKindColumn] == kLampKind;
    bool changed = false;
    for (int c = kComment1Column; c <= kMakerColumn; ++c) {
      const std::string value = drawing_text(r.fields[static_cast<size_t>(kCsvFirstCell + c)], utf8);
      if (value == now.cells[static_cast<size_t>(c)]) continue;
      if (c == kContactColumn && !lamp) {
        note(r, std::string(column_tag(c)) + " is written on \"PL\" devices only; not written");
        continue;
      }
      if (set_attrib_value(device, column_tag(c), value.c_str()) != RTNORM) {
        note(r, "the device " + now.cells[kNameColumn] + " has no " + column_tag(c) + "; not written");
        continue;
      }
      ++out.cells_written;
      changed = true;
      if (c == kTypeColumn) sds_ssadd(device, changed_types, changed_types);
    }
    if (changed) ++out.devices_changed;
  }
  if (out.cells_written > 0)
    hand_over_selection(changed_types);
  else
    sds_ssfree(changed_types);
  return true;
}
