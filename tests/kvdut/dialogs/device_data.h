// The data attributes of the devices in the dialog tests: the six tags a
// listed device carries, and a device given them with the values named.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/dxf_builder.h"

namespace dialogtest {

inline constexpr const char *kDataTags[] = {"CMT1", "CMT2", "CNT", "TYPE", "VOLT", "MAKER"};

// Tag and value pairs; a tag not named gets an empty value.
using DeviceData = std::vector<std::pair<const char *, std::string>>;

// Adds the six data attributes to an INSERT, in tag order.
inline testdxf::Ent &with_data(testdxf::Ent &device, const DeviceData &data) {
  for (const char *tag : kDataTags) {
    std::string value;
    for (const auto &[given, text] : data)
      if (std::string_view(given) == tag) value = text;
    device.attrib(tag, value);
  }
  return device;
}

}  // namespace dialogtest
