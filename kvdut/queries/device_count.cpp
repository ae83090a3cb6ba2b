// The device count listing: classify the devices of a drawing set, then hand
// back one list of entity names per category.
#include "kvdut/queries/device_count.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kvdut/drawing/device_name.h"
#include "kvdut/drawing/frames.h"
#include "kvdut/drawing/groups.h"
#include "kvdut/queries/arguments.h"
#include "kvdut/queries/type_queries.h"

namespace {

constexpr int kGroupBlockName = 2;
constexpr int kGroupInsertion = 10;
constexpr int kGroupFilterOperator = -4;
constexpr const char *kSetSeparator = "-";

// INSERTs of pattern 0 alone when pattern 1 is empty, else of any of the four.
struct resbuf *category_filter(const char (*texts)[kTextSize]) {
  if (texts[kCategoryPattern1][0] == '\0')
    return sds_buildlist(RTDXF0, "INSERT", kGroupBlockName, texts[kCategoryPattern0], 0);
  return sds_buildlist(RTDXF0, "INSERT", kGroupFilterOperator, "<OR", kGroupBlockName, texts[kCategoryPattern0],
                       kGroupBlockName, texts[kCategoryPattern1], kGroupBlockName, texts[kCategoryPattern2],
                       kGroupBlockName, texts[kCategoryPattern3], kGroupFilterOperator, "OR>", 0);
}

// The set key, prefix + "-"; false when it would not fit a text buffer, so
// that no drawing number (at most kTextSize - 1 bytes) could begin with it.
bool make_set_key(const char *prefix, char *key) {
  if (std::strlen(prefix) + std::strlen(kSetSeparator) >= kTextSize) return false;
  std::strcpy(key, prefix);
  std::strcat(key, kSetSeparator);
  return true;
}

// The first category whose pattern the block name matches, or -1.
int category_of(const char *block_name, const char (*texts)[kTextSize]) {
  for (int c = 0; c < kCategoryCount; ++c)
    if (sds_wcmatch(block_name, texts[kCategoryPattern0 + c]) == RTNORM) return c;
  return -1;
}

// Adds the device to its category's set when it lies in one of the set's
// frames and matches the name pattern. Placing it first spares the name walk
// for devices of other sets; the outcome is the same in either order.
void classify_device(const sds_name block, const char (*texts)[kTextSize],
                     const std::vector<const FrameRecord *> &set_frames, const sds_name sets[kCategoryCount]) {
  sds_point point = {0.0, 0.0, 0.0};
  get_group_point(block, kGroupInsertion, point);
  // One containing frame is enough: a set holds a device once, so later frames add nothing.
  if (std::none_of(set_frames.begin(), set_frames.end(),
                   [&](const FrameRecord *frame) { return frame_contains(*frame, point); }))
    return;
  char name[kTextSize];
  get_device_name(block, name);
  if (sds_wcmatch(name, texts[kDeviceNamePattern]) != RTNORM) return;
  char block_name[kTextSize] = "";
  get_group_string(block, kGroupBlockName, block_name);
  const int category = category_of(block_name, texts);
  if (category < 0) return;
  sds_name unused;
  sds_ssadd(block, sets[category], unused);
}

// Appends one RTLB ... RTLE sub-list of the set's members to the chain.
void append_category(const sds_name set, struct resbuf *&head, struct resbuf *&last) {
  auto append = [&](struct resbuf *node) {
    if (!node) return;
    (head ? last->rbnext : head) = node;
    last = node;
  };
  append(sds_buildlist(RTLB, 0));
  int32_t length = 0;
  sds_sslength(set, &length);
  for (int32_t i = 0; i < length; ++i) {
    sds_name member;
    if (sds_ssname(set, i, member) == RTNORM) append(sds_buildlist(RTENAME, member, 0));
  }
  append(sds_buildlist(RTLE, 0));
}

}  // namespace

int classify_devices(const char (*texts)[kTextSize], const sds_name sets[kCategoryCount]) {
  struct resbuf *filter = category_filter(texts);
  const FrameList frames = collect_frames(kFramePattern);
  char key[kTextSize];
  std::vector<const FrameRecord *> set_frames;
  if (make_set_key(texts[kSetPrefix], key))
    for (const FrameRecord *f = frames.get(); f; f = f->next)
      if (in_drawing_set(f->number, key)) set_frames.push_back(f);

  sds_name selection;
  if (!set_frames.empty() && sds_ssget("X", nullptr, nullptr, filter, selection) == RTNORM) {
    int32_t length = 0;
    sds_sslength(selection, &length);
    for (int32_t i = 0; i < length; ++i) {
      sds_name block;
      if (sds_ssname(selection, i, block) == RTNORM) classify_device(block, texts, set_frames, sets);
    }
    sds_ssfree(selection);
  }
  sds_relrb(filter);
  return RTNORM;
}

int get_sqcnt_in_all(struct resbuf *args) {
  char texts[kCountArgumentCount][kTextSize];
  if (take_string_arguments(args, texts, kCountArgumentCount) < kCountArgumentCount) {
    sds_retlist(nullptr);
    return RTNORM;
  }
  sds_name sets[kCategoryCount] = {};
  for (auto &set : sets) sds_ssadd(nullptr, nullptr, set);
  classify_devices(texts, sets);

  struct resbuf *head = nullptr, *last = nullptr;
  for (const auto &set : sets) append_category(set, head, last);
  for (const auto &set : sets) sds_ssfree(set);
  sds_retlist(head);
  sds_relrb(head);
  return RTNORM;
}
