// The device list's CSV export and import over AttAll's device rows, its
// frame lookup and its hand-over of changed part numbers.
#include "kvdut/devlist/device_csv.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// Writes the drawing's device rows to a CSV file and reads an edited file back into the block
// attributes. The export sorts the rows and finds each row's handle through its record number. The
// import parses the whole file and resolves its headings before it touches the drawing, then
// matches rows to devices by handle and name and writes the cells that differ. Devices with a
// changed part number gather in one selection set, which is handed over or freed at the end. Error
// messages are UTF-8, while notes and the cells compared with the drawing are code page 932.
constexpr int kHandleGroup = 5;
constexpr int kCsvColumns = kCsvFirstCell + kDrawingNumberColumn + 1;
// The headings: the drawing file and the handle, then AttAll's; UTF-8 as the file holds them.
constexpr const char8_t *kFileHeading = u8"図面ファイル";
constexpr const char8_t *kHandleHeading = u8"ハンドル";

std::string utf8_text(const char8_t *text) { return reinterpret_cast<const char *>(text); }

std::vector<std::string> csv_headings() {
  std::vector<std::string> headings{utf8_text(kFileHeading), utf8_text(kHandleHeading)};
  for (const char8_t *heading : kColumnHeadingsUtf8) headings.push_back(utf8_text(heading));
  return headings;
}

// The buffer starts empty, so a lookup that stores nothing gives an empty handle.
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
  // The size is read only once the lock is held. Read earlier, two hosts could both see an empty
  // file and both write the heading.
  struct stat st {};
  bool ok = flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0;
  if (ok && st.st_size == 0) ok = filesafe::write_all(fd, heading);
  ok = ok && filesafe::write_all(fd, rows);
  // The message is made before close, which may change errno; closing the descriptor then releases
  // the lock.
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

// A cell as the drawing holds it: at most kTextSize - 1 bytes of code page 932.
std::string drawing_text(const std::string &cp932_text) {
  char buffer[kTextSize];
  copy_text(buffer, sizeof buffer, cp932_text.c_str());
  return buffer;
}

// A cell typed over several lines (Alt+Enter) as one line: each line break
// (CR LF, CR or LF) a space. False when there was none.
bool join_lines(std::string &text) {
  if (text.find_first_of("\r\n") == std::string::npos) return false;
  std::string out;
  // At CR LF the CR is stepped over and the LF becomes the space, so the pair gives one space and
  // not two. Two line breaks in a row give two spaces.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    out += text[i] == '\r' || text[i] == '\n' ? ' ' : text[i];
  }
  text = std::move(out);
  return true;
}

// How many other drawings' names a "no row is of this drawing" note lists.
constexpr size_t kOtherFilesNamed = 5;

}  // namespace

int export_devices(const std::string &path, std::string_view drawing_file, bool append, std::string &error) {
  DeviceListing listing;
  read_device_list(nullptr, listing);
  // Only the rows are sorted; listing.devices stays in record order. From here on a row's position
  // says nothing about its device, and the record number is the only link between them.
  sort_device_rows(listing.rows);
  std::string heading(kUtf8Bom);
  heading += csv_record(csv_headings());
  std::string rows;
  const std::string file = cp932::to_utf8(drawing_file);
  for (const DeviceRow &row : listing.rows) {
    const int record = record_number(row.cells[kRecordColumn]);
    assert(record >= 1 && static_cast<size_t>(record) <= listing.devices.size() &&
           "every listed row holds the record number of its device entry");
    // Record numbers are 1-based, so record 3 is devices[2].
    std::vector<std::string> fields{file, handle_of(listing.devices[static_cast<size_t>(record - 1)].entity)};
    for (int c = kKindColumn; c <= kDrawingNumberColumn; ++c)
      fields.push_back(cp932::to_utf8(row.cells[static_cast<size_t>(c)]));
    rows += csv_record(fields);
  }
  // A drawing without devices gives no rows, yet a new file still gets its heading line and the
  // result is 0, which callers can tell from the -1 of a failure.
  const bool ok =
      append ? append_file(path, heading, rows, error) : filesafe::write_file_atomically(path, heading + rows, error);
  return ok ? static_cast<int>(listing.rows.size()) : -1;
}

namespace {

// Where the import finds each column: by the heading row, in any order.
struct Columns {
  int file = -1;
  int handle = -1;
  int cells[kDrawingNumberColumn + 1];  // by AttAll column; -1 where the file has none
  size_t width = 0;                     // the heading row's fields
};

// A field as code page 932: UTF-8 unless its own line is not UTF-8, as a
// spreadsheet that saved in the drawing's code page writes it.
std::string cp932_field(const std::string &field, bool utf8) { return utf8 ? cp932::from_utf8(field) : field; }

// The record is judged as a whole: one field that is not UTF-8 makes all its fields code page 932.
// Judged alone, a short code page 932 field could happen to be valid UTF-8 and be converted
// wrongly.
bool is_utf8_record(const CsvRecord &r) {
  for (const std::string &f : r.fields)
    if (!cp932::is_valid_utf8(f)) return false;
  return true;
}

// The columns the heading row names. False with a message when a heading the
// import needs is missing or one is there twice; headings it does not know
// are noted once and their columns ignored.
bool find_columns(const CsvRecord &heading, Columns &out, std::vector<std::string> &notes, std::string &error) {
  // The array has no initializer of its own, and both the test for repeated headings and the
  // import take a negative entry to mean that the column is absent.
  std::fill(std::begin(out.cells), std::end(out.cells), -1);
  out.width = heading.fields.size();
  const bool utf8 = is_utf8_record(heading);
  const std::string file_heading = cp932::from_utf8(utf8_text(kFileHeading));
  const std::string handle_heading = cp932::from_utf8(utf8_text(kHandleHeading));
  std::vector<std::string> unknown;
  for (size_t k = 0; k < heading.fields.size(); ++k) {
    const std::string name = cp932_field(heading.fields[k], utf8);
    // The slot points to the member that takes this column's index. The file and handle headings
    // are tried first, and the loop over AttAll's headings runs only while no slot is found.
    int *slot = nullptr;
    if (name == file_heading) slot = &out.file;
    if (name == handle_heading) slot = &out.handle;
    for (int c = kKindColumn; c <= kDrawingNumberColumn && !slot; ++c)
      if (name == column_heading(c)) slot = &out.cells[c];
    if (!slot) {
      if (!name.empty()) unknown.push_back("\"" + name + "\"");
      continue;
    }
    if (*slot >= 0) {
      error = "line " + std::to_string(heading.line) + ": the heading \"" + cp932::to_utf8(name) + "\" is there twice";
      return false;
    }
    *slot = static_cast<int>(k);
  }
  // Only these two columns are required. Any other may be missing from the file, and the import
  // then leaves its attribute alone.
  for (const auto &[slot, name] : {std::pair{out.file, file_heading}, std::pair{out.handle, handle_heading}})
    if (slot < 0) {
      error = "line " + std::to_string(heading.line) + ": no column is headed \"" + cp932::to_utf8(name) +
              "\" (the first line must be the device list's heading row)";
      return false;
    }
  if (!unknown.empty()) {
    std::string list;
    for (const std::string &u : unknown) list += (list.empty() ? "" : ", ") + u;
    notes.push_back("line " + std::to_string(heading.line) + ": columns not of the device list, ignored: " + list);
  }
  return true;
}

}  // namespace

bool import_devices(const std::string &path, std::string_view drawing_file, DeviceImport &out, std::string &error,
                    bool dry_run) {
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
  Columns columns;
  // The test for an empty list comes first because front() needs at least one record; find_columns
  // sets the message in the other cases.
  if (records.empty() || !find_columns(records.front(), columns, out.notes, error)) {
    if (records.empty()) error = "the file is empty";
    error = path + ": " + error;
    return false;
  }

  DeviceListing listing;
  // The rows are deliberately left unsorted here: rows[i] and devices[i] both belong to record i +
  // 1, so the one index kept in by_handle serves both vectors. Sorting the rows would pair devices
  // with the wrong cells.
  read_device_list(nullptr, listing);
  std::map<std::string, size_t> by_handle;  // upper-cased, as handles are hex
  for (size_t i = 0; i < listing.devices.size(); ++i) by_handle[cp932::upper(handle_of(listing.devices[i].entity))] = i;
  std::map<size_t, size_t> written_by;  // device -> the line that wrote it

  const std::string file = cp932::to_utf8(drawing_file);
  std::vector<std::string> other_files;
  sds_name changed_types = {0, 0};
  // This makes a new empty selection set. It must be handed over or freed before the function
  // returns, so the loop below skips rows with continue and never returns early.
  sds_ssadd(nullptr, nullptr, changed_types);
  const auto note = [&](const CsvRecord &r, const std::string &text_cp932) {
    out.notes.push_back("line " + std::to_string(r.line) + ": " + text_cp932);
  };
  for (size_t k = 1; k < records.size(); ++k) {
    const CsvRecord &r = records[k];
    // The parser gives an empty line as one empty field; it is passed over without a note or a
    // count.
    if (r.fields.size() == 1 && r.fields[0].empty()) continue;
    // Every column index is below columns.width, so this test is what makes the field accesses
    // below stay in range. With an 11-field heading, a row of 9 is skipped, while a row of 12 is
    // read and its last field ignored.
    if (r.fields.size() < columns.width) {
      ++out.skipped;
      note(r,
           std::to_string(columns.width) + " fields expected, " + std::to_string(r.fields.size()) + " found; skipped");
      continue;
    }
    const bool utf8 = is_utf8_record(r);
    const std::string &row_file = r.fields[static_cast<size_t>(columns.file)];
    // Either form of the name is enough: the field as it stands against the UTF-8 name, or the
    // converted field against the code page 932 name. Rows of other drawings count neither as read
    // nor as skipped.
    if (row_file != file && cp932_field(row_file, utf8) != drawing_file) {
      if (other_files.size() < kOtherFilesNamed &&
          std::find(other_files.begin(), other_files.end(), row_file) == other_files.end())
        other_files.push_back(row_file);
      continue;
    }
    ++out.rows;
    const std::string handle = cp932_field(r.fields[static_cast<size_t>(columns.handle)], utf8);
    const auto found = by_handle.find(cp932::upper(handle));
    const int name_column = columns.cells[kNameColumn];
    const std::string name =
        name_column < 0 ? std::string() : drawing_text(cp932_field(r.fields[static_cast<size_t>(name_column)], utf8));
    if (found == by_handle.end()) {
      ++out.skipped;
      note(r, "no device has the handle " + handle + "; skipped");
      continue;
    }
    // The handle alone is not trusted to identify the device: the name must match too, so that a
    // row is not written to a block that bears the handle but is another device. Without a name
    // column the handle decides alone.
    if (name_column >= 0 && listing.rows[found->second].cells[kNameColumn] != name) {
      ++out.skipped;
      note(r, "the device " + handle + " is " + listing.rows[found->second].cells[kNameColumn] + ", not " + name +
                  "; skipped");
      continue;
    }
    if (const auto earlier = written_by.find(found->second); earlier != written_by.end()) {
      ++out.skipped;
      note(r, "the device " + handle + " was already read from line " + std::to_string(earlier->second) + "; skipped");
      continue;
    }
    // The device is marked before its cells are compared, so the first matching row wins even when
    // it changes nothing.
    written_by[found->second] = r.line;
    const DeviceRow &now = listing.rows[found->second];
    const sds_name &device = listing.devices[found->second].entity;
    // The kind comes from the drawing and not from the file, so editing the kind cell cannot open
    // the contact column for writing.
    const bool lamp = now.cells[kKindColumn] == kLampKind;
    bool changed = false;
    for (int c = kComment1Column; c <= kMakerColumn; ++c) {
      const int column = columns.cells[c];
      if (column < 0) continue;
      std::string whole = cp932_field(r.fields[static_cast<size_t>(column)], utf8);
      if (join_lines(whole))
        note(r, "a line break in " + std::string(column_tag(c)) + " is read as a space (an attribute is one line)");
      const std::string value = drawing_text(whole);
      // The comparison is made after the cut to attribute length. An overlong cell whose kept part
      // equals the present value therefore counts as unchanged and gets no note.
      if (value == now.cells[static_cast<size_t>(c)]) continue;
      if (c == kContactColumn && !lamp) {
        note(r, std::string(column_tag(c)) + " is written on \"PL\" devices only; not written");
        continue;
      }
      char present[kTextSize];
      // The value read is not used, only whether the tag exists. This lets a dry run report a
      // missing attribute, since it stops short of the write in the next condition.
      const bool has_tag = get_attrib_value(device, column_tag(c), present) == RTNORM;
      if (!has_tag || (!dry_run && set_attrib_value(device, column_tag(c), value.c_str()) != RTNORM)) {
        note(r, "the device " + now.cells[kNameColumn] + " has no " + column_tag(c) + "; not written");
        continue;
      }
      if (value.size() < whole.size())
        note(r, std::string(column_tag(c)) + " is longer than an attribute holds; written cut to " +
                    std::to_string(value.size()) + " bytes");
      if (dry_run)
        note(r, now.cells[kNameColumn] + " " + column_tag(c) + ": \"" + now.cells[static_cast<size_t>(c)] + "\" -> \"" +
                    value + "\"");
      ++out.cells_written;
      changed = true;
      // A dry run collects devices here as well, but its set is freed at the end and not handed
      // over.
      if (c == kTypeColumn) sds_ssadd(device, changed_types, changed_types);
    }
    if (changed) ++out.devices_changed;
  }
  // This explains a result of zero rows, as when the drawing was renamed after the export. The
  // names were collected once each, up to kOtherFilesNamed.
  if (out.rows == 0 && !other_files.empty()) {
    std::string list;
    for (const std::string &f : other_files) list += (list.empty() ? "" : ", ") + cp932::from_utf8(f);
    out.notes.push_back("no row is of this drawing (" + std::string(drawing_file) +
                        "); the file names rows of: " + list);
  }
  // One written cell of any column is enough for the hand-over, even if no part number changed:
  // hand_over_selection then frees the empty set and still sends the update expression. In the
  // other cases the set is freed here.
  if (out.cells_written > 0 && !dry_run)
    hand_over_selection(changed_types);
  else
    sds_ssfree(changed_types);
  return true;
}
