// Reading and writing CSV records; the reader walks the text once.
#include "kvdut/devlist/csv.h"

// Turns CSV text into records in a single pass, and fields back into CSV text. The parser moves
// one index over the bytes: each turn of the outer loop builds a record, each turn of the loop
// inside it a field. The line counter moves at every LF, also inside quotes, so CsvRecord::line
// and the messages count lines of the text and not records. After a failure the records finished
// before it are still in the output.
bool parse_csv(std::string_view text, std::vector<CsvRecord> &out, std::string &error) {
  out.clear();
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
  size_t i = 0, line = 1;
  while (i < text.size()) {
    CsvRecord record;
    record.line = line;
    for (;;) {  // one field
      std::string field;
      if (i < text.size() && text[i] == '"') {
        const size_t opened = line;
        ++i;
        for (;;) {
          if (i >= text.size()) {
            error = "line " + std::to_string(opened) + ": a quoted field is not closed";
            return false;
          }
          const char c = text[i++];
          if (c == '"') {
            if (i < text.size() && text[i] == '"') {
              field.push_back('"');
              ++i;
              continue;
            }
            break;
          }
          if (c == '\n') ++line;
          field.push_back(c);
        }
        if (i < text.size() && text[i] != ',' && text[i] != '\n' &&
            !(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n'))) {
          error = "line " + std::to_string(line) + ": text after a closing quote";
          return false;
        }
      } else {
        while (i < text.size() && text[i] != ',' && text[i] != '\n') field.push_back(text[i++]);
        // A CR is dropped only as part of a line end, before LF or at the end of the text; a CR
        // before a comma stays in the field.
        if (!field.empty() && field.back() == '\r' && (i >= text.size() || text[i] == '\n')) field.pop_back();
      }
      record.fields.push_back(std::move(field));
      if (i < text.size() && text[i] == ',') {
        ++i;
        continue;
      }
      if (i < text.size() && text[i] == '\r') ++i;
      if (i < text.size() && text[i] == '\n') {
        ++i;
        ++line;
      }
      break;
    }
    out.push_back(std::move(record));
  }
  return true;
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string out = "\"";
  for (const char c : text) {
    // A quote is written twice, so a"b becomes "a""b", which parse_csv reads back as a"b.
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string csv_record(const std::vector<std::string> &fields) {
  std::string out;
  for (size_t k = 0; k < fields.size(); ++k) {
    if (k) out.push_back(',');
    out += csv_field(fields[k]);
  }
  out += "\r\n";
  return out;
}
