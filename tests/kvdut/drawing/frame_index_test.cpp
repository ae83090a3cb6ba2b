// The frame index: the first frame of the list that strictly contains a
// point, as a scan of every frame in order finds it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kvdut/drawing/frame_index.h"

namespace {

struct Rect {
  double x0, y0, x1, y1;
};

// Frame records chained in the given order.
std::vector<FrameRecord> frames_of(const std::vector<Rect> &rects) {
  std::vector<FrameRecord> frames(rects.size());
  for (size_t i = 0; i < rects.size(); ++i) {
    frames[i] = FrameRecord{};
    frames[i].insertion[0] = rects[i].x0;
    frames[i].insertion[1] = rects[i].y0;
    frames[i].corner[0] = rects[i].x1;
    frames[i].corner[1] = rects[i].y1;
    frames[i].next = i + 1 < rects.size() ? &frames[i + 1] : nullptr;
  }
  return frames;
}

// The position of the frame found in the list; -1 for none.
int found(const std::vector<FrameRecord> &frames, const FrameIndex &index, double x, double y) {
  const sds_point p = {x, y, 0};
  const FrameRecord *f = find_frame(index, p);
  return f ? static_cast<int>(f - frames.data()) : -1;
}

int scanned(const std::vector<FrameRecord> &frames, double x, double y) {
  const sds_point p = {x, y, 0};
  for (size_t i = 0; i < frames.size(); ++i)
    if (frame_contains(frames[i], p)) return static_cast<int>(i);
  return -1;
}

TEST(FrameIndex, finds_the_first_frame_in_list_order_that_strictly_contains_the_point) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Rect> rects = {
      {0, 0, 420, 297},        // 0
      {300, 0, 720, 297},      // 1: overlaps 0
      {2000, 0, 2840, 594},    // 2
      {3000, 0, 3000, 0},      // 3: no size, holds nothing
      {5000, 0, 4580, 297},    // 4: negative width, holds nothing
      {-1e6, -1e6, 1e6, 1e6},  // 5: holds everything the others leave
      {6000, 0, inf, inf},     // 6: unbounded, behind 5
  };
  const std::vector<FrameRecord> frames = frames_of(rects);
  const FrameIndex index = build_frame_index(frames.data());
  const struct {
    double x, y;
    int frame;
  } cases[] = {
      {100, 100, 0},  {350, 100, 0}, {500, 100, 1},  {0, 100, 5},   {420, 100, 1}, {300, 100, 0}, {720, 100, 5},
      {2800, 500, 2}, {3000, 0, 5},  {4800, 100, 5}, {7000, 10, 5}, {2e6, 2e6, 6}, {-2e6, 0, -1}, {1e6, 5, 6},
  };
  for (const auto &c : cases) EXPECT_EQ(found(frames, index, c.x, c.y), c.frame) << c.x << "," << c.y;
}

TEST(FrameIndex, an_empty_list_finds_nothing) {
  const FrameIndex index = build_frame_index(nullptr);
  const sds_point p = {0, 0, 0};
  EXPECT_EQ(find_frame(index, p), nullptr);
}

// Sheets in rows and columns, overlapping ones, tiny and huge ones, and
// points on their edges: the index answers as the scan does.
TEST(FrameIndex, answers_as_a_scan_of_every_frame_does) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    std::uniform_real_distribution<double> place(-5000, 5000), size(1, 900);
    std::vector<Rect> rects;
    const int count = 1 + round * 25;
    for (int i = 0; i < count; ++i) {
      if (i % 2 == 0) {  // sheets on a grid, as drawings lay them out
        const double x = (i / 2 % 20) * 500.0, y = (i / 40) * 400.0;
        rects.push_back({x, y, x + 420, y + 297});
      } else {
        const double x = place(random), y = place(random), w = size(random) * (i % 7 == 0 ? 20 : 1);
        rects.push_back({x, y, x + w, y + size(random)});
      }
    }
    const std::vector<FrameRecord> frames = frames_of(rects);
    const FrameIndex index = build_frame_index(frames.data());
    std::uniform_int_distribution<size_t> pick(0, rects.size() - 1);
    for (int i = 0; i < 2000; ++i) {
      double x = place(random), y = place(random);
      const Rect &r = rects[pick(random)];
      if (i % 4 == 1) x = r.x0;  // on an edge
      if (i % 4 == 2) y = r.y1;
      if (i % 4 == 3) x = std::nextafter(r.x1, -1e300), y = std::nextafter(r.y0, 1e300);  // just inside
      ASSERT_EQ(found(frames, index, x, y), scanned(frames, x, y)) << round << ": " << x << "," << y;
    }
  }
}

}  // namespace
