// CSV text as spreadsheets write it (RFC 4180): records of fields separated
// by commas, ended by CR LF or LF, fields quoted when they hold a comma, a
// quote or a line break, a quote inside doubled; a byte order mark first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct CsvRecord {
  std::vector<std::string> fields;
  size_t line = 0;  // the 1-based line of the text the record starts on
};

// The records of `text`; a last line end and a leading UTF-8 byte order mark
// are dropped, an empty line is a record of one empty field. False with a
// message naming the line when a quoted field is not closed or text follows
// its closing quote.
bool parse_csv(std::string_view text, std::vector<CsvRecord> &out, std::string &error);
// One field as written: quoted when it holds a comma, a quote, CR or LF.
std::string csv_field(std::string_view text);
// One record: its fields joined by commas, ended by CR LF.
std::string csv_record(const std::vector<std::string> &fields);

// The UTF-8 byte order mark, which spreadsheets read as "this is UTF-8".
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
