// The handle index: a binary search over the handles read, a table for the rest.
#include "kvdhost/db/handle_index.h"

#include <algorithm>

#include "cp932/cp932.h"

namespace host::db {
namespace {

// Sixteen digits of four bits fill a uint64_t, so the shift in plain_number() drops none.
constexpr size_t kMostHexDigits = 16;

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Equal handles order by entity index, which puts the first entity to use one in front, where
// find() lands.
bool by_value(const HandleIndex::Entry &a, const HandleIndex::Entry &b) {
  return a.value < b.value || (a.value == b.value && a.index < b.index);
}

}  // namespace

bool HandleIndex::plain_number(std::string_view handle, uint64_t &value) {
  // A leading zero would give one number two spellings, "1F" and "01F"; such text, "0" included,
  // is left to by_text_.
  if (handle.empty() || handle.size() > kMostHexDigits || handle.front() == '0') return false;
  value = 0;
  for (char c : handle) {
    int d = hex_digit(c);
    if (d < 0) return false;
    value = value << 4 | static_cast<uint64_t>(d);
  }
  return true;
}

// find() reads numbered_ only while in_entity_order_ is 0, so after build_in_entity_order() a
// clear() has to come first.
void HandleIndex::build(std::vector<Entry> numbered) {
  if (!std::is_sorted(numbered.begin(), numbered.end(), by_value))
    std::sort(numbered.begin(), numbered.end(), by_value);
  numbered_ = std::move(numbered);
}

void HandleIndex::build_in_entity_order(size_t count) {
  numbered_.clear();
  in_entity_order_ = count;
}

void HandleIndex::add(std::string_view handle, int32_t index) { by_text_.emplace(cp932::upper(handle), index); }

void HandleIndex::set(std::string_view handle, int32_t index) { by_text_[cp932::upper(handle)] = index; }

int32_t HandleIndex::find(std::string_view handle, const std::vector<Entity> &entities) const {
  // Looked up first, so that set() can redirect a handle the numbers also hold.
  if (!by_text_.empty()) {
    auto it = by_text_.find(cp932::upper(handle));
    if (it != by_text_.end()) return it->second;
  }
  uint64_t value = 0;
  if (!plain_number(handle, value)) return -1;
  if (in_entity_order_ > 0) {
    size_t low = 0, high = std::min(in_entity_order_, entities.size());
    // With handles 1A, 1C, 20 and 1C wanted, mid 1 lowers high to 1, then mid 0 raises low to 1,
    // ending the loop.
    while (low < high) {
      const size_t mid = low + (high - low) / 2;
      uint64_t there = 0;
      plain_number(entities[mid].handle, there);
      if (there < value)
        low = mid + 1;
      else
        high = mid;
    }
    uint64_t there = 0;
    // low is merely the first handle not below the wanted one: it may be past the end or a
    // different handle.
    if (low < entities.size() && low < in_entity_order_ && plain_number(entities[low].handle, there) && there == value)
      return static_cast<int32_t>(low);
    return -1;
  }
  // INT32_MIN sorts the key ahead of the entries with the same value.
  auto it = std::lower_bound(numbered_.begin(), numbered_.end(), Entry{value, INT32_MIN}, by_value);
  return it != numbered_.end() && it->value == value ? it->index : -1;
}

void HandleIndex::clear() {
  numbered_.clear();
  in_entity_order_ = 0;
  by_text_.clear();
}

}  // namespace host::db
