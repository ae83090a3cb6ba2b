// The empty drawing the host starts with: minimal R2000 DXF text, parsed
// like any file so that saving it goes through the same lossless path.
#include <cstdio>
#include <string>

#include "kvdhost/dxf/dxf.h"

namespace host::dxf {
namespace {

// Builds the DXF text of an empty drawing group by group and parses it into a Drawing. Text
// supplies the pieces, from a single code and value up to a table head or a block pair, and
// empty_drawing_text puts them in section order with handles from one enum. The reader relies on
// that order: HEADER comes first because it settles the encoding, and EOF must close the text.
constexpr const char *kEol = "\r\n";
constexpr int kInsunitsMillimetres = 4;

// Handles of the fixed tables and objects; $HANDSEED follows the last.
enum Handle : unsigned {
  // Values count up from 1, leaving 0 free to mean no owner in group 330. The last real handle is
  // 25, so kFirstFree is 26; a handle added before it moves the seed along by itself.
  kVportTable = 1,
  kLtypeTable,
  kLayerTable,
  kStyleTable,
  kViewTable,
  kUcsTable,
  kAppidTable,
  kDimstyleTable,
  kBlockRecordTable,
  kVportActive,
  kByBlock,
  kByLayer,
  kContinuous,
  kLayer0,
  kStandard,
  kAcad,
  kDimStandard,
  kModelRecord,
  kPaperRecord,
  kModelBlock,
  kModelEnd,
  kPaperBlock,
  kPaperEnd,
  kRootDictionary,
  kGroupDictionary,
  kFirstFree
};

struct Text {
  std::string s;
  // Writes one group as two lines, the code right-aligned in three columns: 5 becomes two spaces
  // and a 5, while 330 fills the width.
  void g(int code, std::string_view value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%3d", code);
    s += buf;
    s += kEol;
    s += value;
    s += kEol;
  }
  // Handles are written as upper-case hexadecimal without leading zeros, so 26 is written 1A.
  void h(int code, unsigned handle) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", handle);
    g(code, buf);
  }
  void i(int code, int value) { g(code, std::to_string(value)); }
  // Writes only the table's head. The caller adds its records and the closing ENDTAB, and keeps
  // count equal to the records it writes.
  void table(const char *name, unsigned handle, int count) {
    g(0, "TABLE");
    g(2, name);
    h(5, handle);
    g(330, "0");
    g(100, "AcDbSymbolTable");
    i(70, count);
  }
  void record(const char *type, unsigned handle, unsigned table, const char *subclass) {
    g(0, type);
    // DIMSTYLE records carry their handle in group 105, because group 5 has another meaning in
    // them.
    h(std::string_view(type) == "DIMSTYLE" ? 105 : 5, handle);
    h(330, table);
    g(100, "AcDbSymbolTableRecord");
    g(100, subclass);
  }
  // Writes a BLOCK and its ENDBLK with no entities between. Each has its own handle, and both name
  // the same block record as owner.
  void block(const char *name, unsigned handle, unsigned end, unsigned record, bool paper) {
    g(0, "BLOCK");
    h(5, handle);
    h(330, record);
    g(100, "AcDbEntity");
    // Group 67 with value 1 places the entity in paper space; leaving it out means model space.
    if (paper) i(67, 1);
    g(8, "0");
    g(100, "AcDbBlockBegin");
    g(2, name);
    i(70, 0);
    g(10, "0.0");
    g(20, "0.0");
    g(30, "0.0");
    g(3, name);
    g(1, "");
    g(0, "ENDBLK");
    h(5, end);
    h(330, record);
    g(100, "AcDbEntity");
    if (paper) i(67, 1);
    g(8, "0");
    g(100, "AcDbBlockEnd");
  }
};

std::string empty_drawing_text() {
  Text t;
  t.g(0, "SECTION");
  t.g(2, "HEADER");
  t.g(9, "$ACADVER");
  // This version sorts before AC1021, from which the reader takes text as UTF-8, so the code page
  // below is the one that decides.
  t.g(1, "AC1015");
  t.g(9, "$DWGCODEPAGE");
  t.g(3, "ANSI_932");
  t.g(9, "$HANDSEED");
  t.h(5, kFirstFree);
  t.g(9, "$CLAYER");
  t.g(8, "0");
  t.g(9, "$INSUNITS");
  t.i(70, kInsunitsMillimetres);
  t.g(0, "ENDSEC");
  t.g(0, "SECTION");
  t.g(2, "CLASSES");
  t.g(0, "ENDSEC");

  t.g(0, "SECTION");
  t.g(2, "TABLES");
  t.table("VPORT", kVportTable, 1);
  t.record("VPORT", kVportActive, kVportTable, "AcDbViewportTableRecord");
  t.g(2, "*Active");
  t.i(70, 0);
  t.g(10, "0.0");
  t.g(20, "0.0");
  t.g(11, "1.0");
  t.g(21, "1.0");
  t.g(12, "0.0");
  t.g(22, "0.0");
  t.g(40, "100.0");
  t.g(41, "1.0");
  t.g(0, "ENDTAB");

  // The count must match the rows of ltypes below. Layer 0 refers to Continuous by name.
  t.table("LTYPE", kLtypeTable, 3);
  const struct {
    const char *name, *description;
    unsigned handle;
  } ltypes[] = {{"ByBlock", "", kByBlock}, {"ByLayer", "", kByLayer}, {"Continuous", "Solid line", kContinuous}};
  for (const auto &lt : ltypes) {
    t.record("LTYPE", lt.handle, kLtypeTable, "AcDbLinetypeTableRecord");
    t.g(2, lt.name);
    t.i(70, 0);
    t.g(3, lt.description);
    t.i(72, 65);
    t.i(73, 0);
    t.g(40, "0.0");
  }
  t.g(0, "ENDTAB");

  // The reader keeps this table's handle and marks the spot before its ENDTAB in the layout as the
  // end of the layers.
  t.table("LAYER", kLayerTable, 1);
  t.record("LAYER", kLayer0, kLayerTable, "AcDbLayerTableRecord");
  t.g(2, "0");
  t.i(70, 0);
  t.i(62, 7);
  t.g(6, "Continuous");
  t.g(0, "ENDTAB");

  t.table("STYLE", kStyleTable, 1);
  t.record("STYLE", kStandard, kStyleTable, "AcDbTextStyleTableRecord");
  t.g(2, "Standard");
  t.i(70, 0);
  t.g(40, "0.0");
  t.g(41, "1.0");
  t.g(50, "0.0");
  t.i(71, 0);
  t.g(42, "2.5");
  t.g(3, "txt");
  t.g(4, "");
  t.g(0, "ENDTAB");

  t.table("VIEW", kViewTable, 0);
  t.g(0, "ENDTAB");
  t.table("UCS", kUcsTable, 0);
  t.g(0, "ENDTAB");

  t.table("APPID", kAppidTable, 1);
  t.record("APPID", kAcad, kAppidTable, "AcDbRegAppTableRecord");
  t.g(2, "ACAD");
  t.i(70, 0);
  t.g(0, "ENDTAB");

  t.table("DIMSTYLE", kDimstyleTable, 1);
  // This table has a second subclass marker of its own, written after the common head and before
  // the first record.
  t.g(100, "AcDbDimStyleTable");
  t.record("DIMSTYLE", kDimStandard, kDimstyleTable, "AcDbDimStyleTableRecord");
  t.g(2, "Standard");
  t.i(70, 0);
  t.g(0, "ENDTAB");

  t.table("BLOCK_RECORD", kBlockRecordTable, 2);
  // The reader finds this record by the name *Model_Space and keeps its handle, 18 or hexadecimal
  // 12, as the owner of model entities.
  t.record("BLOCK_RECORD", kModelRecord, kBlockRecordTable, "AcDbBlockTableRecord");
  t.g(2, "*Model_Space");
  t.record("BLOCK_RECORD", kPaperRecord, kBlockRecordTable, "AcDbBlockTableRecord");
  t.g(2, "*Paper_Space");
  t.g(0, "ENDTAB");
  t.g(0, "ENDSEC");

  t.g(0, "SECTION");
  t.g(2, "BLOCKS");
  t.block("*Model_Space", kModelBlock, kModelEnd, kModelRecord, false);
  t.block("*Paper_Space", kPaperBlock, kPaperEnd, kPaperRecord, true);
  t.g(0, "ENDSEC");

  t.g(0, "SECTION");
  // Though empty, the section gives the reader a place for new model entities, just before its
  // ENDSEC. Without it, that place would be marked as needing a new section.
  t.g(2, "ENTITIES");
  t.g(0, "ENDSEC");

  t.g(0, "SECTION");
  t.g(2, "OBJECTS");
  t.g(0, "DICTIONARY");
  // The root dictionary has owner 0, and its ACAD_GROUP entry points to the group dictionary,
  // which names the root as owner in turn.
  t.h(5, kRootDictionary);
  t.g(330, "0");
  t.g(100, "AcDbDictionary");
  t.i(281, 1);
  t.g(3, "ACAD_GROUP");
  t.h(350, kGroupDictionary);
  t.g(0, "DICTIONARY");
  t.h(5, kGroupDictionary);
  t.h(330, kRootDictionary);
  t.g(100, "AcDbDictionary");
  t.i(281, 1);
  t.g(0, "ENDSEC");
  t.g(0, "EOF");
  return t.s;
}

}  // namespace

// The seed 1A read from the header makes 26 the drawing's next handle, just past the fixed ones.
db::Drawing new_drawing() {
  db::Drawing d;
  std::string error;
  // The text is ours and always parses.
  parse_dxf(empty_drawing_text(), "new drawing", d, error);
  return d;
}

}  // namespace host::dxf
