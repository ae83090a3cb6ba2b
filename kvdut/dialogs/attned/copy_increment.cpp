// "+1upｺﾋﾟｰ": the current cell's text copied down its column with its last
// number increased by one per row.
#include <cstdint>
#include <limits>
#include <string>

#include "kvdut/dialogs/attned/attned.h"
#include "ui/message.h"

namespace {

constexpr const char *kDigits = "0123456789";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal value of a digit run; false when it exceeds a 32-bit signed
// integer. Leading zeros do not count against it.
bool parse_int32(const std::string &digits, int64_t &value) {
  value = 0;
  for (char c : digits) {
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<int32_t>::max()) return false;
  }
  return true;
}

// The number in decimal, zero-padded on the left to width; never cut.
std::string padded(int64_t number, size_t width) {
  std::string text = std::to_string(number);
  if (text.size() < width) text.insert(0, width - text.size(), '0');
  return text;
}

}  // namespace

// The last run of ASCII digits is the number; no byte of a double-byte
// character is a digit (trail bytes start at 0x40). Counting goes on past
// 2147483647 rather than wrapping: the rows read 2147483648, 2147483649, ...
void TattnedForm1::N1up1Click() {
  const int col = StringGrid1->Col();
  const int row = StringGrid1->Row();
  const std::string text = StringGrid1->Cells[col][row];
  const size_t last = text.find_last_of(kDigits);
  if (last == std::string::npos) return;
  size_t first = last;
  while (first > 0 && is_digit(text[first - 1])) --first;
  const std::string prefix = text.substr(0, first);
  const std::string digits = text.substr(first, last - first + 1);
  const std::string suffix = text.substr(last + 1);

  int64_t value = 0;
  if (!parse_int32(digits, value)) {
    ui::show_error(ui::invalid_integer_message(digits));
    return;
  }
  for (int i = row + 1; i < StringGrid1->RowCount(); ++i) {
    ++value;
    StringGrid1->Cells[col][i] = prefix + padded(value, digits.size()) + suffix;
  }
}
