// Lossless writing: unmodified drawings come back byte for byte; modified,
// new and deleted entities change only themselves.
#include <gtest/gtest.h>

#include <cmath>

#include "kvdhost/db/entity_list.h"
#include "kvdhost/db/group_text.h"
#include "kvdhost/dxf/dxf.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/outside_check.h"

namespace {

using host::db::Drawing;
using host::db::Group;

// Reads DXF text into a Drawing, writes it out again and compares bytes, then does the same after
// entities are edited, added or deleted. The tests share one path: a Builder makes the text, parse
// turns it into a Drawing, write_dxf produces text, and parse reads that again for a look at the
// result. An edit counts once the entity's modified or deleted flag is set, or the entity is
// appended. The check in parse does not stop the test, as a function that returns a value cannot
// use ASSERT, so a failed read still hands back its drawing.
Drawing parse(const std::string &text) {
  Drawing d;
  std::string error;
  EXPECT_TRUE(host::dxf::parse_dxf(text, "test.dxf", d, error)) << error;
  return d;
}

// A drawing with a bit of everything the host interprets.
std::string sample(testdxf::Options options) {
  // The options change version, line ends and encoding while the entities stay the same, so a case
  // that fails points at the format and not at the content.
  testdxf::Builder b(options);
  b.layer("SENBAN", 3);
  b.layer(testdxf::sjis("配線"), 1);
  testdxf::Block &cr = b.block("KVDCR", {0, 0});
  cr.line({-5, 0}, {5, 0});
  cr.attdef("NAME0", {0, 5}, 2.5).justify(1, 0);
  b.line({0, 0}, {100, 0}).layer("SENBAN");
  b.arc({0, 0}, 5, 0, 90);
  b.circle({1, 1}, 3).color(1);
  b.text(testdxf::sjis("リレー①"), {40, 5}, 25).layer(testdxf::sjis("配線")).justify(1, 1);
  b.insert("KVDCR", {100, 0}).attrib("NAME0", "CR1").rotation(90).scale(2, 2);
  b.lwpolyline({{0, 0}, {1, 0}, {1, 1}}, {0, 0.5}).closed();
  b.polyline({{0, 0}, {1, 0}, {1, 1}});
  b.solid({0, 0}, {1, 0}, {0, 1}, {1, 1});
  // Codes 1001 and 1000 are DXF extended data, added here as raw groups so that the round trip
  // also covers values beyond the entity's own geometry.
  b.point({5, 5}).raw(1001, std::string("ACAD")).raw(1000, std::string("x"));
  return b.str();
}

TEST(RoundTrip, unmodified_drawing_saves_byte_for_byte) {
  struct Case {
    const char *name;
    testdxf::Options options;
  };
  const Case cases[] = {
      {"R12 CRLF", {.version = testdxf::Version::R12}},
      {"R12 LF", {.version = testdxf::Version::R12, .crlf = false}},
      {"R2000 CRLF", {.version = testdxf::Version::R2000}},
      {"R2000 LF", {.version = testdxf::Version::R2000, .crlf = false}},
      {"R2018 UTF-8", {.version = testdxf::Version::R2018}},
  };
  for (const Case &c : cases) {
    std::string text = sample(c.options);
    Drawing d = parse(text);
    // New and modified entities have to match the line ends of the rest of the file, so the parser
    // must have recorded which kind it met.
    EXPECT_EQ(d.line_end, c.options.crlf ? "\r\n" : "\n") << c.name;
    EXPECT_EQ(host::dxf::write_dxf(d), text) << c.name;
  }
}

TEST(RoundTrip, any_padding_and_number_spelling_is_kept) {
  // Codes without padding, reals in odd spellings, a comment before the first
  // section and bytes after EOF.
  const std::string text =
      "999\ncomment\n0\nSECTION\n2\nHEADER\n9\n$ACADVER\n1\nAC1009\n0\nENDSEC\n"
      "  0\nSECTION\n  2\nENTITIES\n0\nLINE\n8\n0\n10\n1.000000\n20\n2E+1\n 30\n-0\n"
      "11\n  .5  \n21\n+3\n31\n0\n62\n     7\n0\nENDSEC\n0\nEOF\ntrailing\n";
  Drawing d = parse(text);
  // Fatal, because the next lines index entity 0.
  ASSERT_EQ(d.entities.size(), 1u);
  // 1.000000 and 2E+1 read as 1 and 20, and -0 compares equal to 0. The extra parentheses keep the
  // macro from splitting its arguments at the commas inside the braces.
  EXPECT_EQ(d.entities[0].find(10)->point, (host::db::Point{1, 20, 0}));
  EXPECT_EQ(d.entities[0].find(11)->point, (host::db::Point{0.5, 3, 0}));
  EXPECT_EQ(d.entities[0].find(62)->integer, 7);
  // The values were understood, yet the odd spellings must come back, so the output has to come
  // from the bytes read and not from the parsed numbers.
  EXPECT_EQ(host::dxf::write_dxf(d), text);
}

// Not every double in radians is a double in degrees times the factor: an
// angle an application set read back a unit in the last place away (found by
// fuzzing). hold_as_saved keeps what a save reads back; what no file holds is refused.
TEST(RoundTrip, angles_held_as_saved_read_back_exactly) {
  testdxf::Builder b;
  const std::string h = b.arc({0, 0}, 5, 0, 90).handle();
  Drawing d = parse(b.str());
  // find_handle gives an index, or -1 when the handle is unknown. The cast would turn -1 into a
  // huge index, so the handle must exist.
  host::db::Entity &arc = d.entities[static_cast<size_t>(d.find_handle(h))];
  // 3e306 radians is about 1.72e308 degrees, just under the largest double, and 5e-324 is the
  // smallest value above zero.
  for (double radians : {1e300, 5e-324, 0.1, -2.5e-10, 3e306}) {
    Group angle = Group::of_real(50, radians);
    ASSERT_TRUE(host::db::hold_as_saved(angle)) << radians;
    // hold_as_saved may move the value by a few units in the last place. For 5e-324 the tolerance
    // itself rounds to 0, so that value must not move at all.
    EXPECT_LE(std::abs(angle.real - radians), std::abs(radians) * 1e-15) << radians;
    *arc.find(50) = angle;
    arc.modified = true;
    Drawing back = parse(host::dxf::write_dxf(d));
    // Compared exactly, and with the held value instead of the one asked for: once held, another
    // save and load must change nothing.
    EXPECT_EQ(back.entities[static_cast<size_t>(back.find_handle(h))].find(50)->real, angle.real) << radians;
  }
  // 1.7e308 is finite in radians but overflows when multiplied by about 57.3 to give degrees. The
  // other two are not finite to begin with.
  for (double unheld : {1.7e308, std::nan(""), HUGE_VAL}) {
    Group angle = Group::of_real(50, unheld);
    EXPECT_FALSE(host::db::hold_as_saved(angle)) << unheld;
  }
  // One bad coordinate is enough for the whole point to be refused, here y.
  Group point = Group::of_point(10, {1, std::nan(""), 0});
  EXPECT_FALSE(host::db::hold_as_saved(point));
}

TEST(RoundTrip, modified_entity_is_written_from_its_groups_and_the_rest_stays_raw) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 0});
  std::string h = b.line({0, 0}, {20, 0}).handle();
  b.circle({0, 0}, 1);
  std::string text = b.str();
  Drawing d = parse(text);
  host::db::Entity &line = d.entities[static_cast<size_t>(d.find_handle(h))];
  // find points into the entity's own groups, so assigning through it edits the entity in place.
  line.find(11)->point = {30.25, -1, 0};
  line.find(8)->text = "MOVED";
  line.modified = true;
  std::string written = host::dxf::write_dxf(d);

  Drawing back = parse(written);
  ASSERT_EQ(back.entities.size(), 3u);
  const host::db::Entity &moved = back.entities[static_cast<size_t>(back.find_handle(h))];
  EXPECT_EQ(moved.find(11)->point, (host::db::Point{30.25, -1, 0}));
  EXPECT_EQ(moved.find(8)->text, "MOVED");
  // Shows the format of a rewritten entity: codes padded to three columns, the file's own CRLF,
  // and reals that keep a decimal point, so -1 becomes -1.0. The point goes out as codes 11, 21
  // and 31.
  EXPECT_NE(written.find(" 11\r\n30.25\r\n 21\r\n-1.0\r\n 31\r\n0.0\r\n"), std::string::npos);
  // Everything before and after the entity is as read.
  size_t before = d.entities[1].raw_offset;
  size_t after = before + d.entities[1].raw_length;
  EXPECT_EQ(written.substr(0, before), text.substr(0, before));
  // The rewritten entity may differ in length, so the tail is measured from the end. If the text
  // has 1000 bytes and the entity ends at 500, the last 500 bytes of both must agree.
  EXPECT_EQ(written.substr(written.size() - (text.size() - after)), text.substr(after));
}

TEST(RoundTrip, new_entity_goes_at_the_end_of_entities_and_the_seed_moves_on) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 0});
  Drawing d = parse(b.str());
  host::db::Entity circle;
  std::string error;
  ASSERT_TRUE(
      host::db::make_entity(d, "CIRCLE", {Group::of_point(10, {5, 5, 0}), Group::of_real(40, 2)}, "0", circle, error))
      << error;
  d.append(circle);
  Drawing back = parse(host::dxf::write_dxf(d));
  ASSERT_EQ(back.entities.size(), 2u);
  EXPECT_EQ(back.entities[1].type, "CIRCLE");
  EXPECT_EQ(back.entities[1].handle, circle.handle);
  // Code 330 names the owner. A new entity has to carry the model space owner that the drawing
  // learned from its file.
  EXPECT_EQ(back.entities[1].find(330)->text, d.model_space_owner);
  EXPECT_EQ(back.next_handle, d.next_handle);
  // Handles are hexadecimal text. The saved seed must lie above the new handle, or the next entity
  // made would get a handle already in use.
  EXPECT_GT(back.next_handle, std::stoull(circle.handle, nullptr, 16));
}

TEST(RoundTrip, deleted_entities_are_not_written) {
  testdxf::Builder b;
  b.line({0, 0}, {10, 0});
  std::string gone = b.circle({0, 0}, 1).handle();
  Drawing d = parse(b.str());
  // Deletion is a flag and the entity keeps its slot, so the indexes of the others do not move.
  // The writer is what leaves it out.
  d.entities[static_cast<size_t>(d.find_handle(gone))].deleted = true;
  Drawing back = parse(host::dxf::write_dxf(d));
  ASSERT_EQ(back.entities.size(), 1u);
  EXPECT_EQ(back.find_handle(gone), -1);
}

TEST(RoundTrip, a_file_without_entities_section_gets_one_for_new_entities) {
  const std::string text =
      "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1009\n  9\n$HANDSEED\n  5\n20\n  0\nENDSEC\n  0\nEOF\n";
  Drawing d = parse(text);
  // Checked before anything is added: a missing ENTITIES section alone must not make the writer
  // insert one.
  EXPECT_EQ(host::dxf::write_dxf(d), text);
  host::db::Entity line;
  std::string error;
  ASSERT_TRUE(host::db::make_entity(d, "LINE", {Group::of_point(10, {0, 0, 0}), Group::of_point(11, {1, 1, 0})}, "0",
                                    line, error))
      << error;
  d.append(line);
  std::string written = host::dxf::write_dxf(d);
  EXPECT_NE(written.find("  0\nSECTION\n  2\nENTITIES\n  0\nLINE\n  5\n20\n"), std::string::npos) << written;
  Drawing back = parse(written);
  ASSERT_EQ(back.entities.size(), 1u);
  // The seed is hexadecimal 20. The line takes it as its handle, and the saved seed moves on to
  // 21.
  EXPECT_EQ(back.header["HANDSEED"][0].text, "21");
}

TEST(RoundTrip, saved_file_loads_back_identical) {
  std::string text = sample({});
  std::string path = testsupport::temp_path("round_trip.dxf");
  Drawing d = parse(text);
  std::string error;
  ASSERT_TRUE(host::dxf::save_dxf(d, path, error)) << error;
  Drawing loaded;
  ASSERT_TRUE(host::dxf::load_dxf(path, loaded, error)) << error;
  // The loaded drawing must hold the same bytes, not merely equal entities.
  EXPECT_EQ(loaded.source(), text);
  EXPECT_EQ(loaded.path, path);
  std::remove(path.c_str());
}

}  // namespace
