// Reading the selected device blocks for typened and writing back what changed.
#include "kvdut/dialogs/typened/device_types.h"

#include <algorithm>
#include <iterator>

#include "kvdut/devices/device_list.h"
#include "kvdut/devices/insertion_order.h"
#include "kvdut/drawing/attributes.h"
#include "kvdut/drawing/device_name.h"
#include "kvdut/drawing/dxf_groups.h"
#include "kvdut/drawing/groups.h"

namespace {

constexpr const char *kTypeTag = "TYPE";
constexpr const char *kVoltTag = "VOLT";
constexpr const char *kMakerTag = "MAKER";
constexpr const char *kColourTag = "CNT";

// Blocks are not tested for attributes: one without them lists with an
// empty name and empty values.
DeviceTypeRecord read_record(const sds_name block) {
  DeviceTypeRecord record{};
  // sds_name is an array and cannot be assigned as a whole, so its two elements are copied.
  record.entity[0] = block[0];
  record.entity[1] = block[1];
  get_group_point(block, kFirstPointGroup, record.insertion);
  char text[kTextSize] = "";
  get_device_name(block, text);
  record.device_name = text;
  // Emptied again so that the device name cannot pass for the block name if the group yields no
  // text.
  text[0] = '\0';
  get_group_string(block, kBlockNameGroup, text);
  record.block_name = text;

  // The order here fixes which values[k] goes into which field below; change both together. The
  // buffers start zeroed, so a tag that is not filled in reads as "".
  const char *const tags[] = {kTypeTag, kVoltTag, kMakerTag, kColourTag};
  char values[std::size(tags)][kTextSize] = {};
  char *outputs[std::size(tags)];
  for (size_t k = 0; k < std::size(tags); ++k) outputs[k] = values[k];
  get_attrib_values(block, tags, outputs, std::size(tags));
  record.type = values[0];
  record.volt = values[1];
  record.maker = values[2];
  record.cnt = values[3];
  return record;
}

// Written only when it differs, so that a value longer than the dialog's
// texts is never cut by an update that left it alone.
bool write_if_changed(const sds_name block, const char *tag, const std::string &cell, const std::string &read) {
  // The comparison is with the text as read. If a 200-byte attribute was read as its first 127
  // bytes and the cell still holds those, nothing is written and the attribute keeps all 200.
  if (cell == read) return false;
  set_attrib_value(block, tag, cell.c_str());
  return true;
}

}  // namespace

std::vector<DeviceTypeRecord> collect_device_types() {
  std::vector<DeviceTypeRecord> records;
  struct resbuf *filter = sds_buildlist(RTDXF0, kInsertType, kBlockNameGroup, kDeviceBlockPattern, 0);
  sds_name set;
  if (filter && sds_ssget(nullptr, nullptr, nullptr, filter, set) == RTNORM) {
    int32_t length = 0;
    sds_sslength(set, &length);
    // The count is clamped because a negative one would turn into a huge size_t.
    records.reserve(static_cast<size_t>(std::max(length, 0)));
    for (int32_t i = 0; i < length; ++i) {
      sds_name block;
      // An entry that cannot be fetched is skipped, so there may be fewer records than the set's
      // length.
      if (sds_ssname(set, i, block) == RTNORM) records.push_back(read_record(block));
    }
    // The set exists only when the selection succeeded, so it is freed inside this branch. The
    // records keep their own copies of the entity names; the filter list is released on both
    // paths.
    sds_ssfree(set);
  }
  sds_relrb(filter);
  return records;
}

void sort_device_types(std::vector<DeviceTypeRecord> &records) {
  // Only the insertion points are compared; the stable sort is what keeps blocks at one point in
  // selection order.
  std::stable_sort(records.begin(), records.end(), [](const DeviceTypeRecord &a, const DeviceTypeRecord &b) {
    return compare_insertion_points(a.insertion, b.insertion) < 0;
  });
}

std::vector<std::string> device_type_cells(const DeviceTypeRecord &record) {
  // The order must match TypeColumn, since fill_grid uses the column number as the index into this
  // vector.
  return {device_kind(record.block_name), record.device_name, record.type, record.volt, record.maker, record.cnt};
}

bool write_changed_types(const DeviceTypeRecord &record, const DeviceTypeCells &cells, bool lamp) {
  write_if_changed(record.entity, kVoltTag, cells.volt, record.volt);
  // This result alone is returned: a row where only the maker or specification changed is written
  // but reports false.
  const bool type_changed = write_if_changed(record.entity, kTypeTag, cells.type, record.type);
  write_if_changed(record.entity, kMakerTag, cells.maker, record.maker);
  // For other kinds an edited colour cell is ignored, and the attribute keeps its value.
  if (lamp) write_if_changed(record.entity, kColourTag, cells.cnt, record.cnt);
  return type_changed;
}
