// AttAll's device list: a row for every device block of the drawing with its
// name, data and drawing number, the record that ties the row to its block,
// and the rows' order by device name.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "sds/sds.h"

// The block-name pattern of the listed devices.
constexpr const char *kDeviceBlockPattern = "KVD?????1*";

// The grid's columns; row 0 holds the headings.
enum DeviceColumn {
  kKindColumn = 0,           // bytes 4 and 5 of the block name
  kNameColumn = 1,           // the three name parts joined
  kComment1Column = 2,       // CMT1
  kComment2Column = 3,       // CMT2
  kContactColumn = 4,        // CNT: contacts, or the lamp colour of a "PL"
  kTypeColumn = 5,           // TYPE: the part number
  kSpecColumn = 6,           // VOLT: the device's rating (仕様)
  kMakerColumn = 7,          // MAKER
  kDrawingNumberColumn = 8,  // DWGNO of the frame that holds the device
  kNamePart0Column = 9,      // NAME0 or RYNAME
  kNamePart1Column = 10,     // NAME1
  kNamePart2Column = 11,     // NAME2
  kRecordColumn = 12,        // the row's record number, 1-based, as decimal text
};
constexpr int kDeviceColumns = 13;

// The headings of the shown columns, kKindColumn to kDrawingNumberColumn, as
// AttAll shows them and the device-list file heads them. UTF-8 whatever the
// execution character set; column_heading gives them in code page 932.
inline constexpr const char8_t *kColumnHeadingsUtf8[kDrawingNumberColumn + 1] = {
    u8"種別", u8"機器名", u8"ｺﾒﾝﾄ1", u8"ｺﾒﾝﾄ2", u8"接点/色", u8"型番", u8"仕様", u8"ﾒｰｶｰ", u8"図番"};

// The attribute each data column shows, in column order from kComment1Column.
constexpr const char *kDataTags[] = {"CMT1", "CMT2", "CNT", "TYPE", "VOLT", "MAKER"};
// The attribute of a data column, kComment1Column to kMakerColumn.
constexpr const char *column_tag(int column) { return kDataTags[column - kComment1Column]; }

// The kind whose contact column holds the lamp colour, written back by the update.
constexpr const char *kLampKind = "PL";

// One listed device: the block reference.
struct DeviceListEntry {
  sds_name entity;
};

// One grid row: its thirteen cells.
struct DeviceRow {
  std::array<std::string, kDeviceColumns> cells;
};

struct DeviceListing {
  std::vector<DeviceRow> rows;           // row i is record i + 1, in selection order
  std::vector<DeviceListEntry> devices;  // the device list: entry i is record i + 1
  int target_record = 0;                 // the target device's record, 0 when it is not listed
};

// Reads every device block of the drawing into rows and records, with the
// drawing number of the first frame (in the order frames are collected) that
// holds its insertion point; `target` (may be nullptr) is looked for among
// them. False, with nothing listed, when the drawing has no device block.
bool read_device_list(const sds_name target, DeviceListing &out);
// The device name order: byte by byte as unsigned bytes, a prefix before the
// longer name; -1, 0 or 1.
int compare_device_rows(const DeviceRow &a, const DeviceRow &b);
// Sorts rows by compare_device_rows; rows of one name end in any order.
void sort_device_rows(std::vector<DeviceRow> &rows);
// A device block's kind code: the two bytes after the prefix "KVD"; empty
// for a name too short to hold them.
std::string device_kind(std::string_view block_name);
// A shown column's heading (kKindColumn to kDrawingNumberColumn) in code page 932.
const std::string &column_heading(int column);
// The record number a row's column 12 holds; 0 when it holds none.
int record_number(std::string_view text);
