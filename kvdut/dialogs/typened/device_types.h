// typened's devices: the selected device blocks with their part number,
// specification, maker and lamp colour as read, in drawing order, and the
// write-back of the values a row changed.
#pragma once

#include <string>
#include <vector>

#include "sds/sds.h"

// The grid's columns; row 0 holds the headings.
enum TypeColumn {
  kTypeKindColumn = 0,    // the kind code
  kTypeNameColumn = 1,    // the device name
  kTypePartColumn = 2,    // TYPE: the part number
  kTypeSpecColumn = 3,    // VOLT: the device's rating (仕様)
  kTypeMakerColumn = 4,   // MAKER
  kTypeColourColumn = 5,  // CNT: written back only for a lamp
};
constexpr int kTypeColumns = 6;

// One listed block reference with its data as it was read; texts are cut
// to 127 bytes.
struct DeviceTypeRecord {
  sds_name entity;
  sds_point insertion;
  std::string device_name;
  std::string block_name;
  std::string type;   // TYPE; "" when the block has none
  std::string volt;   // VOLT
  std::string maker;  // MAKER
  std::string cnt;    // CNT
};

// A row's editable cells as the designer left them.
struct DeviceTypeCells {
  std::string type, volt, maker, cnt;
};

// The device blocks the user selects ("KVD?????1*"), in selection order;
// none when the selection is refused, cancelled or empty.
std::vector<DeviceTypeRecord> collect_device_types();
// Drawing order: insertion point x ascending, then y descending; blocks at
// one point keep their selection order.
void sort_device_types(std::vector<DeviceTypeRecord> &records);
// The grid row of a record, columns 0 to 5.
std::vector<std::string> device_type_cells(const DeviceTypeRecord &record);
// Writes the values that differ from the record's, in the order VOLT, TYPE,
// MAKER and, for a lamp only, CNT; an attribute the block lacks is left
// alone. True when TYPE was written.
bool write_changed_types(const DeviceTypeRecord &record, const DeviceTypeCells &cells, bool lamp);
