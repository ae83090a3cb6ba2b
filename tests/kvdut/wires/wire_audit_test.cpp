// The wire-number audit and numbering of kvdut/lisp/wirecheck.lsp, run by the host
// over the add-on's wire functions on sheets built in code.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "kvdut/wires/wire_session.h"

namespace {

using testwires::WireSession;

const std::string kWireCheck = EXAMPLES_DIR "/../kvdut/lisp/wirecheck.lsp";
constexpr double kSheetStep = 500;

// Sheets E-1, E-2 and F-1 side by side, 420 x 297 each; wires are added as
// lines with their number texts standing on them.
struct Sheets {
  testdxf::Builder b;
  Sheets() {
    b.layer("SENBAN");
    auto &frame = b.block("ZUWAKU_A3");
    frame.attdef("SIZE", {5, 5});
    frame.attdef("DWGNO", {260, 10});
    const char *numbers[] = {"E-1", "E-2", "F-1"};
    for (int s = 0; s < 3; ++s)
      b.insert("ZUWAKU_A3", {s * kSheetStep, 0}).attrib("SIZE", "420,297").attrib("DWGNO", numbers[s]);
  }
  // A wire of two lines at height y on sheet s; each number stands on one of its lines.
  std::string wire(int sheet, double y, std::vector<std::string> numbers = {}) {
    const double x = sheet * kSheetStep + 20;
    const std::string first = b.line({x, y}, {x + 80, y}).handle();
    b.line({x + 80, y}, {x + 160, y});
    for (size_t k = 0; k < numbers.size(); ++k)
      b.text(numbers[k], {x + 40 + 80 * static_cast<double>(k), y}, 25).layer("SENBAN").justify(1, 1);
    return first;
  }
};

std::string read(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The report's rows as "fault|number|drawing number|line", the heading left out.
std::multiset<std::string> audit(WireSession &w, const std::string &name, std::string *printed = nullptr) {
  const std::string report = testsupport::temp_path(name);
  w.run("(load \"" + kWireCheck + "\")");
  const std::string out = w.run("(kvd_wire_audit \"" + report + "\")");
  if (printed) *printed = out;
  std::istringstream lines(read(report));
  std::multiset<std::string> rows;
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "fault,number,drawing number,line,x,y,other\r");
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string f[4];
    for (auto &field : f) std::getline(fields, field, ',');
    rows.insert(f[0] + "|" + f[1] + "|" + f[2] + "|" + f[3]);
  }
  std::remove(report.c_str());
  return rows;
}

TEST(WireAudit, a_clean_set_has_no_fault) {
  Sheets s;
  s.wire(0, 250, {"101"});
  s.wire(0, 200, {"102"});
  s.wire(1, 250, {"201"});
  s.wire(2, 250, {"101"});  // another set may use the number again
  WireSession w(s.b, "audit_clean.dxf");
  std::string printed;
  EXPECT_TRUE(audit(w, "audit_clean.csv", &printed).empty());
  EXPECT_NE(printed.find("Wire audit: 4 wires, 0 faults"), std::string::npos) << printed;
}

// A report that cannot be written is an error, so that a batch counts the
// drawing as failed; a full disk is one too, at the report's close.
TEST(WireAudit, a_report_that_cannot_be_written_is_an_error) {
  Sheets s;
  s.wire(0, 250, {"101"});
  WireSession w(s.b, "audit_unwritable.dxf");
  w.run("(load \"" + kWireCheck + "\")");
  EXPECT_EQ(w.run("(kvd_wire_audit \"/nonexistent/audit.csv\")"),
            "\nWire audit: cannot write /nonexistent/audit.csv\n; error: quit / exit abort\n");
  EXPECT_EQ(w.run("(kvd_wire_audit \"/dev/full\")"),
            "; error: close: /dev/full: cannot write: No space left on device\n");
}

TEST(WireAudit, finds_each_planted_fault) {
  Sheets s;
  s.wire(0, 250, {"101"});
  const std::string unnumbered = s.wire(0, 200);
  const std::string two = s.wire(0, 150, {"103", "104"});
  const std::string same_a = s.wire(0, 100, {"105"}), same_b = s.wire(0, 50, {"105"});
  const std::string set_a = s.wire(0, 15, {"106"}), set_b = s.wire(1, 250, {"106"});
  s.wire(2, 250, {"106"});  // set F: no fault
  WireSession w(s.b, "audit_faults.dxf");
  const std::multiset<std::string> expected = {
      "no number||E-1|" + unnumbered,           "two numbers|103|E-1|" + two,
      "same number in sheet|105|E-1|" + same_a, "same number in sheet|105|E-1|" + same_b,
      "same number in set|106|E-1|" + set_a,    "same number in set|106|E-2|" + set_b,
  };
  EXPECT_EQ(audit(w, "audit_faults.csv"), expected);
}

TEST(WireAudit, numbering_then_auditing_reports_no_fault) {
  Sheets s;
  s.wire(0, 250);
  s.wire(0, 200, {"102"});
  const std::string third = s.wire(0, 150), fourth = s.wire(0, 100);
  const std::string other_sheet = s.wire(1, 250);
  WireSession w(s.b, "audit_numbering.dxf");
  w.run("(load \"" + kWireCheck + "\")");
  EXPECT_EQ(w.run("(kvd_wire_number)"), "\nWire numbering: 4 wires numbered\n4\n");
  // In drawing order on each sheet, past the number already used.
  const auto number_of = [&](const std::string &line) {
    return w.run("(cdr (assoc 1 (entget (sds_get_senban_ename (handent \"" + line + "\") 25.0))))");
  };
  EXPECT_EQ(number_of(third), "\"103\"\n");
  EXPECT_EQ(number_of(fourth), "\"104\"\n");
  EXPECT_EQ(number_of(other_sheet), "\"201\"\n");
  EXPECT_TRUE(audit(w, "audit_numbered.csv").empty());
  // Numbering again finds nothing to number.
  EXPECT_EQ(w.run("(kvd_wire_number)"), "\nWire numbering: 0 wires numbered\n0\n");
}

TEST(WireAudit, report_fields_with_commas_and_quotes_are_quoted) {
  Sheets s;
  s.wire(0, 250, {"1,2"});
  s.wire(0, 200, {"1,2"});
  WireSession w(s.b, "audit_quoted.dxf");
  const std::string report = testsupport::temp_path("audit_quoted.csv");
  w.run("(load \"" + kWireCheck + "\")");
  w.run("(kvd_wire_audit \"" + report + "\")");
  EXPECT_NE(read(report).find("same number in sheet,\"1,2\",E-1,"), std::string::npos) << read(report);
  std::remove(report.c_str());
}

}  // namespace
