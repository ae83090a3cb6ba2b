// Building AttAll's device list from the drawing, and its order.
#include "kvdut/devices/device_list.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cstring>
#include <iterator>

#include "cp932/cp932.h"
#include "kvdut/drawing/attributes.h"
#include "kvdut/drawing/device_name.h"
#include "kvdut/drawing/dxf_groups.h"
#include "kvdut/drawing/frame_index.h"
#include "kvdut/drawing/groups.h"

namespace {

// The kind code: the two bytes after the prefix "KVD".
constexpr size_t kKindStart = 3;
// With the prefix this makes five bytes the shortest block name that has a kind.
constexpr size_t kKindLength = 2;

// One device block as a row, with the record number it gets.
DeviceRow read_row(const sds_name entity, int record, const FrameIndex &frames) {
  DeviceRow row;
  char block[kTextSize] = "";
  get_group_string(entity, kBlockNameGroup, block);
  row.cells[kKindColumn] = device_kind(block);

  char part0[kTextSize], part1[kTextSize], part2[kTextSize], name[kTextSize];
  get_device_name_parts(entity, part0, part1, part2);
  compose_device_name(part0, part1, part2, name);
  row.cells[kNameColumn] = name;
  row.cells[kNamePart0Column] = part0;
  row.cells[kNamePart1Column] = part1;
  row.cells[kNamePart2Column] = part2;

  char values[std::size(kDataTags)][kTextSize] = {};
  char *outputs[std::size(kDataTags)];
  for (size_t k = 0; k < std::size(kDataTags); ++k) outputs[k] = values[k];
  get_attrib_values(entity, kDataTags, outputs, std::size(kDataTags));
  // Values are placed by position, so the columns from kComment1Column on must follow the order of
  // kDataTags without gaps.
  for (size_t k = 0; k < std::size(kDataTags); ++k) row.cells[kComment1Column + k] = values[k];
  row.cells[kRecordColumn] = std::to_string(record);

  sds_point at = {0, 0, 0};
  get_group_point(entity, kFirstPointGroup, at);
  // A device for which no frame is found keeps an empty drawing number.
  if (const FrameRecord *frame = find_frame(frames, at)) row.cells[kDrawingNumberColumn] = frame->number;
  return row;
}

}  // namespace

// Replaces all of out. The result tells whether the selection succeeded; on false the listing is
// empty.
bool read_device_list(const sds_name target, DeviceListing &out) {
  out = DeviceListing{};
  const FrameList frame_list = collect_frames(kFramePattern);
  const FrameIndex frames = build_frame_index(frame_list.get());

  struct resbuf *filter = sds_buildlist(RTDXF0, kInsertType, kBlockNameGroup, kDeviceBlockPattern, 0);
  sds_name set;
  const bool selected = filter && sds_ssget("X", nullptr, nullptr, filter, set) == RTNORM;
  if (selected) {
    int32_t length = 0;
    sds_sslength(set, &length);
    // A negative length would turn into a huge size_t, so it is raised to 0 first.
    out.rows.reserve(static_cast<size_t>(std::max(length, 0)));
    out.devices.reserve(out.rows.capacity());
    for (int32_t i = 0; i < length; ++i) {
      DeviceListEntry entry{};
      if (sds_ssname(set, i, entry.entity) != RTNORM) continue;
      // Counted from the entries stored, not from i: if the entity at index 1 cannot be read, the
      // one at index 2 becomes record 2 and the numbers stay without gaps.
      const int record = static_cast<int>(out.devices.size()) + 1;
      if (target && target[0] == entry.entity[0] && target[1] == entry.entity[1]) out.target_record = record;
      out.rows.push_back(read_row(entry.entity, record, frames));
      out.devices.push_back(entry);
    }
    sds_ssfree(set);
  }
  sds_relrb(filter);
  assert(out.rows.size() == out.devices.size() && "row i and device entry i are both record i + 1");
  return selected;
}

// The headings are converted once, on the first call, and live until the program ends, so the
// reference stays valid.
const std::string &column_heading(int column) {
  static const auto headings = [] {
    std::array<std::string, kDrawingNumberColumn + 1> out;
    for (size_t c = 0; c < out.size(); ++c)
      out[c] = cp932::from_utf8(reinterpret_cast<const char *>(kColumnHeadingsUtf8[c]));
    return out;
  }();
  assert(column >= kKindColumn && column <= kDrawingNumberColumn && "only shown columns have headings");
  return headings[static_cast<size_t>(column)];
}

// Compares names as unsigned bytes, not by locale; when one name begins the other, the shorter
// comes first.
int compare_device_rows(const DeviceRow &a, const DeviceRow &b) {
  const std::string &x = a.cells[kNameColumn], &y = b.cells[kNameColumn];
  const int c = std::memcmp(x.data(), y.data(), std::min(x.size(), y.size()));
  if (c != 0) return c < 0 ? -1 : 1;
  if (x.size() == y.size()) return 0;
  return x.size() < y.size() ? -1 : 1;
}

// Sorting breaks the match between row i and device entry i; afterwards the record column leads
// from a row back to its device. Rows with equal names may end up in any order.
void sort_device_rows(std::vector<DeviceRow> &rows) {
  std::sort(rows.begin(), rows.end(),
            [](const DeviceRow &a, const DeviceRow &b) { return compare_device_rows(a, b) < 0; });
}

// "KVD12A" gives "12"; a name shorter than five bytes gives an empty kind.
std::string device_kind(std::string_view block_name) {
  if (block_name.size() < kKindStart + kKindLength) return {};
  return std::string(block_name.substr(kKindStart, kKindLength));
}

// The whole text must be a number of at least 1 that fits an int. "12" gives 12; "12a", " 3", "0"
// and empty text give 0, which is no record.
int record_number(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 1) return 0;
  return value;
}
