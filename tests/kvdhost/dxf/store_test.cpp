// The store's late reading: entities read from a file keep their text and
// decode it when asked, a large ENTITIES section is read in two halves at
// once, and the drawing owns its bytes. Each is checked against the plain
// reading, which reads every value at once.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "kvdhost/db/entity_list.h"
#include "kvdhost/dxf/dxf.h"
#include "tests/support/dxf_builder.h"
#include "tests/support/outside_check.h"

namespace {

using host::db::Drawing;
using host::db::Entity;
using host::db::Group;
using host::dxf::ReadPath;

Drawing parse(const std::string &text, ReadPath path) {
  Drawing d;
  std::string error;
  EXPECT_TRUE(host::dxf::parse_dxf(text, "store.dxf", d, error, path)) << error;
  return d;
}

std::string describe(const Group &g) {
  std::ostringstream s;
  s.precision(17);
  s << g.code << ":" << static_cast<int>(g.kind) << ":";
  switch (g.kind) {
    case host::db::ValueKind::Point:
      s << g.point[0] << "," << g.point[1] << "," << g.point[2] << (g.has_z ? "" : "/2d");
      break;
    case host::db::ValueKind::Real: s << g.real; break;
    case host::db::ValueKind::String: s << g.text; break;
    default: s << g.integer; break;
  }
  return s.str();
}

std::string describe(const Entity &e) {
  std::string out = e.type + " [" + e.handle + "] space " + std::to_string(static_cast<int>(e.space)) + " block " +
                    std::to_string(e.block) + " at " + std::to_string(e.raw_offset) + "+" +
                    std::to_string(e.raw_length);
  for (const Group &g : e.groups()) out += " " + describe(g);
  return out;
}

// The two readings agree on every entity, the owner, the handles and the bytes saved.
void expect_same_reading(const std::string &text, const char *name) {
  Drawing fast = parse(text, ReadPath::Fast), plain = parse(text, ReadPath::Plain);
  ASSERT_EQ(fast.entities.size(), plain.entities.size()) << name;
  for (size_t i = 0; i < fast.entities.size(); ++i)
    ASSERT_EQ(describe(fast.entities[i]), describe(plain.entities[i])) << name << " entity " << i;
  EXPECT_EQ(fast.model_space_owner, plain.model_space_owner) << name;
  EXPECT_EQ(fast.next_handle, plain.next_handle) << name;
  EXPECT_EQ(fast.first_model, plain.first_model) << name;
  for (const Entity &e : plain.entities)
    if (!e.handle.empty())
      EXPECT_EQ(fast.find_handle(e.handle), plain.find_handle(e.handle)) << name << " " << e.handle;
  EXPECT_EQ(host::dxf::write_dxf(fast), text) << name;
}

std::string small_drawing(testdxf::Options options) {
  testdxf::Builder b(options);
  b.layer("SENBAN", 3);
  testdxf::Block &cr = b.block("KVDCR", {0, 0});
  cr.line({-5, 0}, {5, 0});
  cr.attdef("NAME0", {0, 5}, 2.5);
  b.line({0, 0}, {100, 0}).layer("SENBAN");
  b.line({1, 2, 3}, {4, 5, 6}).paper();
  b.arc({0, 0}, 5, 0, 90);
  b.text(testdxf::sjis("リレー①"), {40, 5}, 25).justify(1, 1);
  b.insert("KVDCR", {100, 0}).attrib("NAME0", testdxf::sjis("警報")).rotation(90);
  b.lwpolyline({{0, 0}, {1, 0}, {1, 1}}, {0, 0.5}).closed();
  b.polyline({{0, 0}, {1, 0}, {1, 1}});
  b.point({5, 5}).raw(1001, std::string("ACAD")).raw(1000, std::string("a\\U+0041b"));
  return b.str();
}

// Enough LINEs that the section is read in two halves.
std::string large_drawing(int lines) {
  testdxf::Builder b;
  b.block("KVDCR", {0, 0}).line({-5, 0}, {5, 0});
  for (int i = 0; i < lines; ++i) {
    b.line({i * 0.5, 1}, {i * 0.5 + 3, 7}).layer(i % 7 ? "0" : "SENBAN");
    if (i % 500 == 0) b.insert("KVDCR", {static_cast<double>(i), 0}).attrib("NAME0", "CR" + std::to_string(i));
    if (i % 777 == 0) b.text("T" + std::to_string(i), {static_cast<double>(i), 9}, 2.5);
  }
  return b.str();
}

TEST(Store, fast_and_plain_reading_give_the_same_drawing) {
  struct Case {
    const char *name;
    std::string text;
  };
  const Case cases[] = {
      {"R12 CRLF", small_drawing({.version = testdxf::Version::R12})},
      {"R12 LF", small_drawing({.version = testdxf::Version::R12, .crlf = false})},
      {"R2000 code page 932", small_drawing({})},
      {"R2018 UTF-8", small_drawing({.version = testdxf::Version::R2018})},
      {"R2000 code page 1252", small_drawing({.codepage = "ANSI_1252"})},
      {"large, read in two halves", large_drawing(60000)},
  };
  for (const Case &c : cases) expect_same_reading(c.text, c.name);
}

TEST(Store, unusual_values_are_read_the_plain_way_with_the_same_result) {
  const std::string head = "  0\nSECTION\n  2\nENTITIES\n";
  const std::string tail = "  0\nENDSEC\n  0\nEOF\n";
  const char *bodies[] = {
      "  0\nLINE\n 10\n 1.5\n 20\n+2\n 11\n3\n 21\n4\n",  // spaces and a plus sign
      "  0\nLINE\n+10\n1\n 20\n2\n",                      // a code with a plus sign
      "  0\nLINE\n\t8\nA\n 10\n1\n 20\n2\n",              // a tab before a code
      "  0\nTEXT\n  5\n2\xE4\n  1\nx\n",                  // a handle that is not ASCII
      "  0\nLINE\n 62\n 3\n",                             // an integer with a space
      "  0\nLINE\n 10\n1\n 11\n2\n 20\n3\n 21\n4\n",      // an x without its y
      "  0\nLINE\n  5\n\n  5\n2A\n330\n\n330\n1F\n",      // an empty handle and owner before real ones
  };
  for (const char *body : bodies) expect_same_reading(head + body + tail, body);
  Drawing d = parse(head + bodies[6] + tail, ReadPath::Fast);
  EXPECT_EQ(d.entities[0].handle, "2A");
  EXPECT_EQ(d.model_space_owner, "1F");
}

TEST(Store, entities_read_late_are_right_after_their_neighbours_change) {
  const std::string text = small_drawing({});
  Drawing d = parse(text, ReadPath::Fast), fresh = parse(text, ReadPath::Plain);
  const size_t first = static_cast<size_t>(d.first_model);
  ASSERT_TRUE(d.entities[first + 1].undecoded());

  std::string error;
  std::vector<Group> groups = d.entities[first].groups();
  for (Group &g : groups)
    if (g.code == 8) g.text = "MOVED";
  ASSERT_TRUE(host::db::apply_groups(d.entities[first], groups, error)) << error;
  d.entities[first + 2].deleted = true;
  Entity made;
  ASSERT_TRUE(
      host::db::make_entity(d, "CIRCLE", {Group::of_point(10, {1, 2, 0}), Group::of_real(40, 3)}, "0", made, error));
  d.append(std::move(made));

  for (size_t i = first + 1; i < fresh.entities.size(); ++i)
    if (i != first + 2) EXPECT_EQ(describe(d.entities[i]), describe(fresh.entities[i])) << i;
  Drawing again = parse(host::dxf::write_dxf(d), ReadPath::Plain);
  EXPECT_EQ(again.entities.size(), fresh.entities.size());  // one deleted, one made
  EXPECT_EQ(again.entities[first].find(8)->text, "MOVED");
  EXPECT_EQ(again.entities.back().type, "CIRCLE");
}

// Another program truncates the drawing's file or writes over it while the
// host has it loaded: a small file was read whole, a large one is mapped and
// copied aside before the other program may go on. Left alone, a mapped
// file is saved by copying from it.
TEST(Store, a_file_changed_on_disk_after_loading_changes_nothing_loaded) {
  struct Case {
    const char *name;
    int lines;          // over 16 MiB of them: the file is mapped
    const char *other;  // what the other program does to FILE
  };
  const Case cases[] = {
      {"read, truncated", 2000, "truncate -s 0 FILE"},
      {"read, written over", 2000, "dd if=/dev/zero of=FILE bs=4096 count=64 conv=notrunc status=none"},
      {"mapped, left alone", 150000, "test -f FILE"},
      {"mapped, truncated", 150000, "truncate -s 0 FILE"},
      {"mapped, written over", 150000, "dd if=/dev/zero of=FILE bs=1M count=20 conv=notrunc status=none"},
  };
  for (const Case &c : cases) {
    const std::string text = large_drawing(c.lines);
    const std::string path = testsupport::temp_path("store-changed.dxf");
    { std::ofstream(path, std::ios::binary) << text; }
    Drawing d;
    std::string error;
    ASSERT_TRUE(host::dxf::load_dxf(path, d, error)) << error;
    ASSERT_EQ(d.source_text->mapped.data() != nullptr, std::string_view(c.name).substr(0, 6) == "mapped")
        << c.name << " " << text.size();

    std::string command = c.other;
    command.replace(command.find("FILE"), 4, path);
    // A program that opens without waiting (truncate does) is told to try
    // again while the host lets go of the file; one that waits is let through.
    int status = -1;
    for (int attempt = 0; attempt < 50 && status != 0; ++attempt) {
      if (attempt > 0) ::usleep(20000);
      testsupport::run_command(command + " 2>/dev/null", &status);
    }
    ASSERT_EQ(status, 0) << c.name;

    Drawing fresh = parse(text, ReadPath::Plain);
    ASSERT_EQ(d.entities.size(), fresh.entities.size()) << c.name;
    for (size_t i = 0; i < d.entities.size(); ++i)
      ASSERT_EQ(describe(d.entities[i]), describe(fresh.entities[i])) << c.name << " " << i;
    const std::string saved = testsupport::temp_path("store-saved.dxf");
    ASSERT_TRUE(host::dxf::save_dxf(d, saved, error)) << error;
    std::ifstream in(saved, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == text) << c.name;
    ::unlink(path.c_str());
    ::unlink(saved.c_str());
  }
}

}  // namespace
