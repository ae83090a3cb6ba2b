// The device list as a spreadsheet: AttAll's columns of every device of a
// drawing written to CSV (UTF-8 with a byte order mark), and such a file,
// edited, read back into the devices' attributes by the rules of "更新".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The file's columns, in order.
constexpr int kCsvDrawingFile = 0;  // the drawing's file name: which drawing of a set the row belongs to
constexpr int kCsvHandle = 1;       // the device block's handle
constexpr int kCsvFirstCell = 2;    // AttAll's columns 0 to 8 follow: kind, name, comments, contacts
                                    // or colour, part number, specification, maker, drawing number

// What an import did.
struct DeviceImport {
  int rows = 0;                    // rows of this drawing read
  int cells_written = 0;           // attributes changed
  int devices_changed = 0;         // devices with at least one attribute changed
  int skipped = 0;                 // rows whose device was not found as named
  std::vector<std::string> notes;  // one per skipped row or lost cell, code page 932
};

// Writes every device of the current drawing, in AttAll's order, as rows
// naming `drawing_file`; appended (under a lock, the heading only into an
// empty file) or as a new file that replaces `path` at once
// (filesafe::write_file_atomically: a link at `path` stays a link, the file
// keeps its mode). The rows written, or -1 with a message.
int export_devices(const std::string &path, std::string_view drawing_file, bool append, std::string &error);
// Reads the rows of `drawing_file` from the file and writes the cells that
// differ from the drawing: comments, part number, specification and maker,
// and contacts only on "PL" rows. The columns are found by the heading row
// (the export's, UTF-8 or code page 932, in any order; other columns noted and
// ignored); each line is read as UTF-8 unless it is not UTF-8. A row whose
// handle is gone, names another device or repeats an earlier row's device is
// skipped with a note; a cell longer than an attribute holds is written cut,
// with a note. Devices whose part number changed are handed over as "更新"
// hands them. False with a message when the file cannot be read, is not CSV,
// or its first line lacks the file or handle heading or repeats a heading;
// nothing is written then.
// With `dry_run`, nothing is written or handed over: a note for each cell
// says what would change, and the counts are what would be written.
bool import_devices(const std::string &path, std::string_view drawing_file, DeviceImport &out, std::string &error,
                    bool dry_run = false);
