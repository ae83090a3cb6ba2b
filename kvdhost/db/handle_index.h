// Entities by handle: the handles read from a file in one sorted array of
// numbers (small and built at once), the rest in a table by text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kvdhost/db/entity.h"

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
  // Indexes the first `count` entities, whose handles are plain numbers
  // rising with the entity index (as most files write them): found by a
  // binary search over the entities themselves, with no table at all.
  void build_in_entity_order(size_t count);
  // Indexes a handle whose text is not a plain number; the first one wins.
  void add(std::string_view handle, int32_t index);
  // Points the handle at `index`, replacing what it named.
  void set(std::string_view handle, int32_t index);
  // The entity of the handle (case-insensitive), or -1; `entities` are the
  // drawing's.
  int32_t find(std::string_view handle, const std::vector<Entity> &entities) const;
  void clear();

 private:
  std::vector<Entry> numbered_;                       // sorted by value, then index
  size_t in_entity_order_ = 0;                        // or the entities, so many of them
  std::unordered_map<std::string, int32_t> by_text_;  // upper-cased; wins over numbered_
};

}  // namespace host::db
