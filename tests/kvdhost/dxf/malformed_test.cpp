// Malformed input is refused with the file and line, leaves the drawing as
// it was, and never crashes; whatever is accepted still saves byte for byte.
#include <gtest/gtest.h>

#include <random>

#include "kvdhost/dxf/dxf.h"
#include "tests/support/dxf_builder.h"

namespace {

using host::db::Drawing;

// Feeds broken DXF text to parse_dxf and checks the refusal as closely as the failure itself. The
// first test is a table in which each text has the line and wording its error must carry, and in
// which the drawing must come out as it went in. The last test damages one valid drawing in four
// ways over and over, and holds the parser to one of two outcomes: an error that names a line, or
// an accepted drawing that write_dxf turns back into the same bytes.
const char kHeadR2000[] =
    "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_932\n  0\nENDSEC\n";

TEST(Malformed, each_is_refused_with_file_and_line) {
  struct Case {
    const char *name;
    std::string text;
    int line;
    const char *says;
  };
  const std::string entities = std::string(kHeadR2000) + "  0\nSECTION\n  2\nENTITIES\n";
  const Case cases[] = {
      {"truncated after a code", "  0\nSECTION\n  2\n", 3, "no value"},
      {"group code not a number", "  0\nSECTION\nXX\nENTITIES\n", 3, "not a number"},
      {"blank line as a code", entities + "\n  0\nENDSEC\n  0\nEOF\n", 19, "not a number"},
      {"bad real", entities + "  0\nLINE\n 10\n1.5x\n 20\n0\n", 22, "bad number"},
      {"bad real in a point's y", entities + "  0\nLINE\n 10\n1\n 20\n--\n", 24, "bad number"},
      {"bad integer", entities + "  0\nCIRCLE\n 62\n1.5\n", 22, "bad integer"},
      {"nan coordinate", entities + "  0\nLINE\n 10\nnan\n 20\n0\n", 22, "bad number"},
      {"infinite z", entities + "  0\nLINE\n 10\n0\n 20\n0\n 30\n-inf\n", 26, "bad number"},
      {"infinite radius", entities + "  0\nCIRCLE\n 40\ninfinity\n", 22, "bad number"},
      {"nan header real", "  0\nSECTION\n  2\nHEADER\n  9\n$ANGBASE\n 50\nNaN\n  0\nENDSEC\n  0\nEOF\n", 8,
       "bad number"},
      {"bad header number", "  0\nSECTION\n  2\nHEADER\n  9\n$INSUNITS\n 70\nmm\n  0\nENDSEC\n  0\nEOF\n", 8,
       "bad integer"},
      {"second header",
       std::string(kHeadR2000) + "  0\nSECTION\n  2\nHEADER\n  9\n$DWGCODEPAGE\n  3\nANSI_1252\n"
                                 "  0\nENDSEC\n  0\nEOF\n",
       15, "second"},
      {"header after entities",
       "  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  0\nENDSEC\n" + std::string(kHeadR2000) + "  0\nEOF\n", 9,
       "HEADER section after"},
      {"unknown code page",
       "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$DWGCODEPAGE\n  3\nANSI_9999\n"
       "  0\nENDSEC\n  0\nEOF\n",
       12, "unknown code page"},
      {"no EOF", entities + "  0\nENDSEC\n", 21, "without EOF"},
      {"empty file", "", 1, "without EOF"},
      {"DWG drawing", std::string("AC1015\0\0\0\x01", 10), 1, "DWG"},
      {"binary DXF", std::string("AutoCAD Binary DXF\r\n\x1a\0", 22), 1, "binary"},
  };
  // A file that ends too soon is reported one line past its last: "no EOF" has 20 lines and
  // expects 21, and the empty text expects 1. The two binary samples give their length explicitly,
  // because a std::string built from the literal alone would stop at the first zero byte.
  for (const Case &c : cases) {
    Drawing d = host::dxf::new_drawing();
    // Copied before the parse, so the last check compares against the old content even if the
    // parse replaced what the drawing holds.
    std::string before(d.source());
    std::string error;
    EXPECT_FALSE(host::dxf::parse_dxf(c.text, "bad.dxf", d, error)) << c.name;
    std::string where = "bad.dxf: line " + std::to_string(c.line) + ": ";
    EXPECT_EQ(error.substr(0, where.size()), where) << c.name << ": " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(d.source(), before) << c.name;
  }
}

TEST(Malformed, missing_file_names_the_path) {
  Drawing d;
  std::string error;
  EXPECT_FALSE(host::dxf::load_dxf("/nonexistent/x.dxf", d, error));
  EXPECT_NE(error.find("/nonexistent/x.dxf"), std::string::npos);
}

// Truncations and mutations of a real drawing: parsing never crashes, and a
// drawing that is accepted writes back exactly the text it was given.
TEST(Malformed, mutated_drawings_never_crash_and_accepted_ones_round_trip) {
  testdxf::Builder b;
  b.layer("SENBAN");
  b.block("B").attdef("T", {0, 0});
  b.line({0, 0}, {1, 1});
  b.text(testdxf::sjis("文字"), {0, 0}, 2.5).rotation(30);
  b.insert("B", {5, 5}).attrib("T", "V");
  b.lwpolyline({{0, 0}, {1, 0}});
  const std::string text = b.str();

  // The fixed seed repeats the same mutations on each run with the same standard library, so a
  // round number in a failure can be replayed.
  std::mt19937 rng(12345);
  // Gives an index from 0 to n - 1. n must not be 0, since n - 1 would wrap around to the largest
  // size_t.
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  int accepted = 0;
  for (int round = 0; round < 400; ++round) {
    std::string t = text;
    switch (round % 4) {
      case 0: t.resize(pick(t.size())); break;
      case 1:
        for (int k = 0; k < 3; ++k) t[pick(t.size())] = static_cast<char>(pick(256));
        break;
      case 2: {  // drop a line
        // Removes what follows one newline up to and including the next: in "a\nb\nc\n" with at =
        // 1 and next = 3, two bytes go and "a\nc\n" is left. This shifts the pairing of codes and
        // values. When no full line follows, the text stays whole and must still round trip.
        size_t at = t.find('\n', pick(t.size()));
        size_t next = at == std::string::npos ? std::string::npos : t.find('\n', at + 1);
        if (next != std::string::npos) t.erase(at + 1, next - at);
        break;
      }
      default: {  // a byte of a number made a sign, dot or letter
        size_t at = pick(t.size());
        const char swaps[] = "-.eE+ \r";
        // The - 1 leaves out the literal's closing zero byte, so one of seven characters is
        // picked.
        t[at] = swaps[pick(sizeof swaps - 1)];
        break;
      }
    }
    Drawing d;
    std::string error;
    if (host::dxf::parse_dxf(t, "fuzz.dxf", d, error)) {
      ++accepted;
      EXPECT_EQ(host::dxf::write_dxf(d), t) << "round " << round;
    } else {
      // rfind with position 0 can match only at the start, so this is a test of the prefix.
      EXPECT_EQ(error.rfind("fuzz.dxf: line ", 0), 0u) << error;
    }
  }
  // Without this the round trip check could pass by never having run.
  EXPECT_GT(accepted, 0);
}

}  // namespace
