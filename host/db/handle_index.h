// Entities by handle: the handles read from a file in one sorted array of
// numbers (small and built at once), the rest in a table by text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace host::db {

class HandleIndex {
 public:
  // One handle as read, for build().
  struct Entry {
    uint64_t value;
    int32_t index;
  };

  // The handle's number when it is written as such: hex digits without a
  // leading zero, at most 16 of them; false for any other text.
  static bool plain_number(std::string_view handle, uint64_t &value);

  // Indexes the handles read from a file, `numbered` in entity order; the
  // first entity of a handle wins, as it does for add().
  void build(std::vector<Entry> numbered);
  // Indexes a handle whose text is not a plain number; the first one wins.
  void add(std::string_view handle, int32_t index);
  // Points the handle at `index`, replacing what it named.
  void set(std::string_view handle, int32_t index);
  // The entity of the handle (case-insensitive), or -1.
  int32_t find(std::string_view handle) const;
  void clear();

 private:
  std::vector<Entry> numbered_;                       // sorted by value, then index
  std::unordered_map<std::string, int32_t> by_text_;  // upper-cased; wins over numbered_
};

}  // namespace host::db
