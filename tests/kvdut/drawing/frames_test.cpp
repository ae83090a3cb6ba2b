// Drawing frames: geometry from SIZE and scale, collection, strict containment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kvdut/drawing/frames.h"
#include "kvdut/drawing/session_drawing.h"

namespace {

using testdrawing::entity_by_handle;
using testdrawing::OpenDrawing;
using testhost::Session;

// Defines the block ZUWAKU_A3 with attribute definitions SIZE and DWGNO. Inserts set the two
// values themselves, and a test leaves one off to get a frame without a size or without a number.
void define_frame(testdxf::Builder &b) {
  auto &frame = b.block("ZUWAKU_A3");
  frame.attdef("SIZE", {5, 5});
  frame.attdef("DWGNO", {260, 10});
}

TEST(FrameGeometry, reads_insertion_scale_and_size) {
  // The third row shows how lenient the number reading is: blanks and a plus sign are accepted,
  // 420.5e1 reads as 4205, and the x after 2.5 is ignored. Text that is no number counts as 0 and
  // still gives RTNORM, while a SIZE without a comma gives RTERROR.
  const struct {
    const char *size;
    double scale;
    testdxf::Pt at;
    int result;
    double width, height;  // -1: not written
  } cases[] = {
      {"420,297", 2, {100, 50}, RTNORM, 420, 297},
      {"1189,841", 1, {0, 0}, RTNORM, 1189, 841},
      {" +420.5e1 , 2.5x", 1, {0, 0}, RTNORM, 4205, 2.5},
      {"A3,297", 1, {0, 0}, RTNORM, 0, 297},
      {"420", 1, {0, 0}, RTERROR, -1, -1},
      {"", 1, {0, 0}, RTERROR, -1, -1},
  };
  testdxf::Builder b;
  define_frame(b);
  // Handles are kept in the order of the cases, so handles[i] leads back to the insert of cases[i]
  // once the drawing has been saved and opened.
  std::vector<std::string> handles;
  for (const auto &c : cases)
    handles.push_back(b.insert("ZUWAKU_A3", c.at).scale(c.scale, c.scale).attrib("SIZE", c.size).handle());
  const std::string no_size = b.insert("ZUWAKU_A3", {7, 8}).attrib("DWGNO", "E-1").handle();
  Session s;
  OpenDrawing d(s, b, "geometry.dxf");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    sds_name e;
    ASSERT_TRUE(entity_by_handle(handles[i], e));
    // Outputs start at -1 so that one left unwritten shows. Insertion and scale are expected in
    // the RTERROR rows as well; just width and height keep their -1 there.
    sds_point at = {-1, -1, -1};
    double scale = -1, width = -1, height = -1;
    EXPECT_EQ(get_frame_geometry(e, at, &scale, &width, &height), c.result) << c.size;
    EXPECT_EQ(at[0], c.at.x) << c.size;
    EXPECT_EQ(at[1], c.at.y) << c.size;
    EXPECT_EQ(scale, c.scale) << c.size;
    // Width and height come back as SIZE gives them, before scaling: the first case has scale 2
    // and still expects 420, not 840.
    EXPECT_DOUBLE_EQ(width, c.width) << c.size;
    EXPECT_DOUBLE_EQ(height, c.height) << c.size;
  }
  sds_name e;
  ASSERT_TRUE(entity_by_handle(no_size, e));
  sds_point at = {0, 0, 0};
  double scale = 0, width = -1, height = -1;
  EXPECT_EQ(get_frame_geometry(e, at, &scale, &width, &height), RTERROR);
  EXPECT_EQ(scale, 1.0);  // the host lists the default x scale
  EXPECT_EQ(width, -1);
}

// Five inserts go in and three frames come out: KVDX does not match the pattern, nor does XZUWAKU,
// where the frame name follows another letter. A missing SIZE or DWGNO does not drop a frame from
// the list.
TEST(FrameCollection, list_keeps_selection_order_numbers_and_corners) {
  testdxf::Builder b;
  define_frame(b);
  b.block("KVDX");
  b.block("XZUWAKU");
  b.block("ZUWAKU_B").attdef("DWGNO", {0, 0});
  const std::string scaled =
      b.insert("ZUWAKU_A3", {100, 50}).scale(2, 2).attrib("SIZE", "420,297").attrib("DWGNO", "E-101").handle();
  b.insert("KVDX", {0, 0});
  b.insert("XZUWAKU", {0, 0});
  const std::string unsized = b.insert("ZUWAKU_B", {10, 20}).attrib("DWGNO", "E-102").handle();
  const std::string unnumbered = b.insert("ZUWAKU_A3", {2000, 0}).attrib("SIZE", "420,297").handle();
  Session s;
  OpenDrawing d(s, b, "collect.dxf");

  const FrameList frames = collect_frames(kFramePattern);
  std::vector<const FrameRecord *> records;
  for (const FrameRecord *f = frames.get(); f; f = f->next) records.push_back(f);
  ASSERT_EQ(records.size(), 3u);
  sds_name e;
  ASSERT_TRUE(entity_by_handle(scaled, e));
  // An entity name is an array of two values, so both elements are compared; == on the arrays
  // themselves would compare addresses.
  EXPECT_TRUE(records[0]->entity[0] == e[0] && records[0]->entity[1] == e[1]);
  EXPECT_STREQ(records[0]->number, "E-101");
  EXPECT_EQ(records[0]->insertion[0], 100);
  EXPECT_EQ(records[0]->insertion[1], 50);
  // The corner is the insertion plus size times scale: 100 + 420 * 2 = 940 and 50 + 297 * 2 = 644.
  EXPECT_EQ(records[0]->corner[0], 940);
  EXPECT_EQ(records[0]->corner[1], 644);
  // Without a usable SIZE the frame has no extent and contains nothing.
  EXPECT_STREQ(records[1]->number, "E-102");
  EXPECT_EQ(records[1]->corner[0], 10);
  EXPECT_EQ(records[1]->corner[1], 20);
  const sds_point near = {10.5, 20.5, 0};
  EXPECT_FALSE(frame_contains(*records[1], near));
  EXPECT_STREQ(records[2]->number, "");
  EXPECT_EQ(records[2]->corner[0], 2420);

  // The same table serves both calls, and the second must return 0 although the first has filled
  // three records. The list form reports no match as a null list.
  FrameTable table;
  EXPECT_EQ(collect_frame_table(kFramePattern, table), 3u);
  EXPECT_STREQ(table.records[2].number, "");
  EXPECT_EQ(collect_frame_table("NONE*", table), 0u);
  EXPECT_EQ(collect_frames("NONE*"), nullptr);
}

// The counts sit at, just above and well above one hundred. Number and corner are checked for each
// record, so a table that reports the right count but stops filling early still fails; record 100,
// for example, must be E-100 with its corner at 100 * 500 + 420 = 50420.
TEST(FrameCollection, table_takes_every_frame_past_one_hundred) {
  for (int count : {100, 101, 150}) {
    testdxf::Builder b;
    define_frame(b);
    for (int i = 0; i < count; ++i)
      b.insert("ZUWAKU_A3", {i * 500.0, 0}).attrib("SIZE", "420,297").attrib("DWGNO", "E-" + std::to_string(i));
    Session s;
    OpenDrawing d(s, b, "many_frames.dxf");
    FrameTable table;
    ASSERT_EQ(collect_frame_table(kFramePattern, table), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      EXPECT_EQ(std::string(table.records[i].number), "E-" + std::to_string(i));
      EXPECT_EQ(table.records[i].corner[0], i * 500.0 + 420);
    }
  }
}

// Points 0.001 inside the border count as inside, points on an edge or a corner do not. The z of
// 1234 shows that height plays no part.
TEST(FrameContainment, border_points_belong_to_no_frame) {
  FrameRecord frame{};
  frame.insertion[0] = 100, frame.insertion[1] = 50;
  frame.corner[0] = 940, frame.corner[1] = 644;
  const struct {
    double x, y;
    bool inside;
  } cases[] = {
      {500, 300, true}, {100.001, 50.001, true}, {939.999, 643.999, true}, {100, 300, false}, {940, 300, false},
      {500, 50, false}, {500, 644, false},       {100, 50, false},         {99, 300, false},  {500, 700, false},
  };
  for (const auto &c : cases) {
    const sds_point p = {c.x, c.y, 1234};
    EXPECT_EQ(frame_contains(frame, p), c.inside) << c.x << "," << c.y;
  }
}

}  // namespace
