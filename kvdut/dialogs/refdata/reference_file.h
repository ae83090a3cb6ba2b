// The reference files (part numbers, specifications, lamp colours): where
// they lie, reading one, the lines it offers for a device kind, and a chosen
// line cut into its two values. Plain bytes throughout; no window system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The reference files, looked for in the add-on's own folder.
constexpr const char *kTypesFile = "kvdtypes.txt";   // part number, maker
constexpr const char *kVoltsFile = "kvdvolts.txt";   // specification
constexpr const char *kColourFile = "kvdcolor.txt";  // lamp colour

// What the offered lines put between the fields that followed the kind.
constexpr std::string_view kShownFieldSeparator = "\t  ";

enum class ReferenceRead {
  Read,       // the text was read
  Missing,    // no file at the path (a folder there counts as none)
  Unreadable  // a file is there, but it cannot be opened or read to its end
};

// A chosen line cut into its first two values, trimmed; a value marked
// absent must not be written anywhere.
struct ReferenceFields {
  std::string first;
  bool has_first = false;
  std::string second;
  bool has_second = false;
};

// The folder part of the add-on's path: up to and including its last
// slash or backslash; empty when it has none.
std::string reference_folder(std::string_view app_path);
// Reads the whole file. Only a regular file is read, so that a pipe or a
// device at the path can never hang the dialog; `reason` then says why it
// could not be read.
ReferenceRead read_reference_file(const std::string &path, std::string &text, std::string &reason);
// A file's bytes as code page 932 text: a NUL ends them; UTF-8 (with or
// without its byte-order mark) is converted, anything else is taken as code
// page 932 already.
std::string reference_text(std::string_view bytes);
// The text's lines: a NUL ends the text; a line ends at CR, LF or CR LF; a
// last line without its end counts.
std::vector<std::string> reference_lines(std::string_view text);
// The lines offered for a kind, in file order: those that begin with the
// kind followed by a TAB, without that beginning, every further TAB shown as
// TAB and two spaces. An empty kind offers the lines that begin with a TAB.
std::vector<std::string> offered_lines(const std::vector<std::string> &lines, std::string_view kind);
// Cuts an offered line at its first TAB: the first value before it, the
// second up to the next TAB. A value is present when its text before
// trimming is not empty; both are then trimmed of spaces and control bytes.
ReferenceFields split_offered_line(std::string_view line);
// The text without the spaces and control bytes at both ends.
std::string trim_blanks(std::string_view text);
