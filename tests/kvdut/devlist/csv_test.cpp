// CSV records as spreadsheets write them: quoting, doubled quotes, CR LF and
// LF, line breaks inside fields, a byte order mark, and text that is not CSV.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvdut/devlist/csv.h"

namespace {

using Fields = std::vector<std::string>;

// Keeps the fields and drops the line numbers, which have a test of their own. A refused text is
// recorded as a failure but the function still returns; ASSERT could not be used here because it
// needs a function returning void.
std::vector<Fields> parse(std::string_view text) {
  std::vector<CsvRecord> records;
  std::string error;
  EXPECT_TRUE(parse_csv(text, records, error)) << error;
  std::vector<Fields> out;
  for (const auto &r : records) out.push_back(r.fields);
  return out;
}

// A line end closes a record and opens none, so a last CR LF adds nothing, while an empty line
// between others is a record of one empty field. The byte order mark is a separate literal because
// the "a" after it would be read as one more hex digit of \xBF.
TEST(Csv, records_are_read_as_spreadsheets_write_them) {
  const struct {
    const char *name;
    std::string text;
    std::vector<Fields> records;
  } cases[] = {
      {"cr lf", "a,b\r\nc,d\r\n", {{"a", "b"}, {"c", "d"}}},
      {"lf and no last line end", "a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
      {"quoted comma", "\"a,b\",c\r\n", {{"a,b", "c"}}},
      {"doubled quote", "\"say \"\"hi\"\"\",x\r\n", {{"say \"hi\"", "x"}}},
      {"line breaks inside", "\"one\r\ntwo\nthree\",x\r\nnext\r\n", {{"one\r\ntwo\nthree", "x"}, {"next"}}},
      {"empty fields", ",,\r\n", {{"", "", ""}}},
      {"empty line", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
      {"byte order mark",
       "\xEF\xBB\xBF"
       "a,b\r\n",
       {{"a", "b"}}},
      {"quote inside an unquoted field kept", "5\"x,b\r\n", {{"5\"x", "b"}}},
      {"lone cr kept inside a field", "a\rb,c\r\n", {{"a\rb", "c"}}},
      {"quoted empty at the end", "a,\"\"", {{"a", ""}}},
      {"nothing", "", {}},
  };
  for (const auto &c : cases) EXPECT_EQ(parse(c.text), c.records) << c.name;
}

TEST(Csv, records_start_on_the_line_they_are_read_from) {
  std::vector<CsvRecord> records;
  std::string error;
  ASSERT_TRUE(parse_csv("a\r\n\"b\r\nc\"\r\nd\r\n", records, error));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].line, 1u);
  EXPECT_EQ(records[1].line, 2u);
  EXPECT_EQ(records[2].line, 4u);
}

TEST(Csv, text_that_is_not_csv_is_refused_with_its_line) {
  const struct {
    std::string text, error;
  } cases[] = {
      {"a\r\n\"open,b\r\nc", "line 2: a quoted field is not closed"},
      {"a\r\n\"x\"y,b\r\n", "line 2: text after a closing quote"},
  };
  for (const auto &c : cases) {
    std::vector<CsvRecord> records;
    std::string error;
    EXPECT_FALSE(parse_csv(c.text, records, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

// The exact text is compared as well as the round trip, which alone would pass if writer and
// reader shared a mistake.
TEST(Csv, written_records_read_back_the_same) {
  const std::vector<Fields> records = {{"plain", "a,b", "say \"hi\"", "two\r\nlines", ""}, {"last"}};
  std::string text;
  for (const auto &r : records) text += csv_record(r);
  EXPECT_EQ(text, "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",\r\nlast\r\n");
  EXPECT_EQ(parse(text), records);
}

}  // namespace
