// tblsearch and tblnext over the drawing's tables as LISP sees them: LAYER,
// LTYPE and STYLE as the file defines them, BLOCK from the block definitions.
// tblnext walks a table in its order; its second argument starts over.
#include <cmath>
#include <numbers>

#include "cp932/cp932.h"
#include "kvdhost/app/builtin_args.h"
#include "kvdhost/app/host.h"
#include "kvdhost/dxf/tables.h"

namespace host::app {
namespace {

using lisp::Args;
using lisp::Interp;
using lisp::Type;
using lisp::Value;

// Builds table records as association lists that start with (0 . type) and (2 . name), and serves
// them to two LISP functions. Both take the same path: the table name is checked and upper-cased,
// table_records reads the whole table afresh from the drawing, and one record is picked by name or
// by position. The position is held per table in table_cursors_, which tblsearch may set and
// tblnext advances, so the two share one walk. No records are cached, so a call sees the drawing
// as it is at that moment.
Value pair(int code, Value v) { return lisp::cons(lisp::make_int(code), std::move(v)); }

// Each record of the named table (upper-cased) as tblsearch returns it.
std::vector<std::pair<std::string, Value>> table_records(const Host &host, const std::string &table) {
  std::vector<std::pair<std::string, Value>> out;
  const db::Drawing &drawing = host.drawing();
  if (table == "LAYER") {
    for (const auto &layer : dxf::read_layers(drawing)) {
      // A layer that is off shows it by the sign of its colour: colour 5 gives (62 . 5) when on
      // and (62 . -5) when off.
      out.emplace_back(layer.name,
                       lisp::make_list({pair(0, lisp::make_str("LAYER")), pair(2, lisp::make_str(layer.name)),
                                        pair(70, lisp::make_int(layer.flags)),
                                        pair(62, lisp::make_int(layer.off ? -layer.colour : layer.colour)),
                                        pair(6, lisp::make_str(layer.linetype))}));
    }
  } else if (table == "LTYPE") {
    for (const auto &type : dxf::read_linetypes(drawing)) {
      double total = 0;
      std::vector<Value> items{
          pair(0, lisp::make_str("LTYPE")), pair(2, lisp::make_str(type.name)),
          pair(70, lisp::make_int(0)),      pair(3, lisp::make_str(type.description)),
          pair(72, lisp::make_int(65)),     pair(73, lisp::make_int(static_cast<int32_t>(type.pattern.size())))};
      // Gaps in a pattern are negative, so the length under 40 sums absolute values: 0.5 and -0.25
      // give 0.75. The 49 pairs keep their signs and order.
      for (const double element : type.pattern) total += std::abs(element);
      items.push_back(pair(40, lisp::make_real(total)));
      for (const double element : type.pattern) items.push_back(pair(49, lisp::make_real(element)));
      out.emplace_back(type.name, lisp::make_list(items));
    }
  } else if (table == "STYLE") {
    // The oblique angle is held in radians and goes out in degrees: pi/12 becomes 15.
    for (const auto &style : dxf::read_text_styles(drawing))
      out.emplace_back(
          style.name,
          lisp::make_list({pair(0, lisp::make_str("STYLE")), pair(2, lisp::make_str(style.name)),
                           pair(70, lisp::make_int(style.flags)), pair(40, lisp::make_real(style.height)),
                           pair(41, lisp::make_real(style.width_factor)),
                           pair(50, lisp::make_real(style.oblique * 180 / std::numbers::pi)),
                           pair(71, lisp::make_int(style.generation)), pair(42, lisp::make_real(style.last_height)),
                           pair(3, lisp::make_str(style.font)), pair(4, lisp::make_str(style.bigfont))}));
  } else if (table == "BLOCK") {
    for (const auto &block : drawing.blocks) {
      if (!block.name.empty() && block.name.front() == '*') continue;  // layouts and anonymous blocks
      std::vector<Value> items{
          pair(0, lisp::make_str("BLOCK")), pair(2, lisp::make_str(block.name)), pair(70, lisp::make_int(block.flags)),
          lisp::cons(lisp::make_int(10),
                     lisp::make_list({lisp::make_real(block.base[0]), lisp::make_real(block.base[1]),
                                      lisp::make_real(block.base[2])}))};
      // The -2 pair names the block's first entity; an empty block has no such pair.
      if (!block.entities.empty()) items.push_back(pair(-2, host.entity_value(block.entities.front())));
      out.emplace_back(block.name, lisp::make_list(items));
    }
  }
  // An unknown table name ends here with an empty list, so both functions answer nil for it rather
  // than fail.
  return out;
}

std::string table_name(const Args &a) {
  if (!lisp::is_type(a[0], Type::Str)) bad_argument("stringp", a[0]);
  return cp932::upper(a[0]->s);
}

}  // namespace

void Host::bind_table_builtins() {
  lisp_.define("tblsearch", [this](Interp &, Args &a) -> Value {
    need(a, 2, 3);
    const std::string table = table_name(a);
    if (!lisp::is_type(a[1], Type::Str)) bad_argument("stringp", a[1]);
    const std::string wanted = cp932::upper(a[1]->s);
    const auto records = table_records(*this, table);
    for (size_t i = 0; i < records.size(); ++i) {
      if (cp932::upper(records[i].first) != wanted) continue;
      // With a third argument, tblnext goes on after the record found.
      if (a.size() == 3 && !lisp::is_nil(a[2])) table_cursors_[table] = i + 1;
      return records[i].second;
    }
    return nullptr;
  });
  lisp_.define("tblnext", [this](Interp &, Args &a) -> Value {
    need(a, 1, 2);
    const std::string table = table_name(a);
    // The first use of a table makes its cursor at zero. It is taken by reference so that the step
    // below is remembered.
    size_t &cursor = table_cursors_[table];
    if (a.size() == 2 && !lisp::is_nil(a[1])) cursor = 0;
    const auto records = table_records(*this, table);
    // At the end the cursor stays put, so further calls keep returning nil until the second
    // argument starts over or tblsearch moves it.
    if (cursor >= records.size()) return nullptr;
    return records[cursor++].second;
  });
}

}  // namespace host::app
