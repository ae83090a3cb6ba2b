// Composing a device's name from its attributes in one walk.
#include "kvdut/drawing/device_name.h"

#include <cstring>
#include <string>

#include "kvdut/drawing/attributes.h"

namespace {

// Each recognised tag adds its weight; all three parts seen (or RYNAME) make 7.
constexpr int kWeightName0 = 1;
constexpr int kWeightName1 = 2;
constexpr int kWeightName2 = 4;
constexpr int kWeightWhole = 7;
constexpr int kAllParts = 7;

}  // namespace

int get_device_name_parts(const sds_name block, char *part0, char *part1, char *part2) {
  // Emptied first, so a part whose tag is missing reads as an empty string and can still be
  // joined.
  part0[0] = part1[0] = part2[0] = '\0';
  int sum = 0;
  int result = RTERROR;
  walk_attributes(block, [&](const AttributePair &pair) {
    if (std::strcmp(pair.tag, "NAME0") == 0) {
      copy_text(part0, kTextSize, pair.value);
      sum += kWeightName0;
      result = RTNORM;
    } else if (std::strcmp(pair.tag, "NAME1") == 0) {
      copy_text(part1, kTextSize, pair.value);
      sum += kWeightName1;
    } else if (std::strcmp(pair.tag, "NAME2") == 0) {
      copy_text(part2, kTextSize, pair.value);
      sum += kWeightName2;
    } else if (std::strcmp(pair.tag, "RYNAME") == 0) {
      // The whole name goes into part0. With part1 and part2 empty, compose_device_name then
      // returns it unchanged.
      copy_text(part0, kTextSize, pair.value);
      sum += kWeightWhole;
      result = RTNORM;
    }
    // Stops early once the name is complete: 1 + 2 + 4 for the three parts in any order, or 7 for
    // RYNAME alone. NAME0 and NAME2 without NAME1 give 5, so the walk runs on to its own end.
    return sum == kAllParts;
  });
  return result;
}

void compose_device_name(const char *part0, const char *part1, const char *part2, char *out) {
  // Joined in full before out is written, so three long parts cannot overrun the buffer and out
  // may be the same buffer as one of the parts.
  const std::string joined = std::string(part0) + part1 + part2;
  copy_text(out, kTextSize, joined.c_str());
}

int get_device_name(const sds_name block, char *out) {
  char part0[kTextSize], part1[kTextSize], part2[kTextSize];
  const int result = get_device_name_parts(block, part0, part1, part2);
  compose_device_name(part0, part1, part2, out);
  return result;
}
