// Device name and type queries over the sheets of a drawing set.
#include "kvdut/queries/type_queries.h"

#include <cstring>

#include "kvdut/drawing/attributes.h"
#include "kvdut/drawing/device_name.h"
#include "kvdut/drawing/groups.h"
#include "kvdut/queries/arguments.h"

namespace {

// Answers a device's composed name, or its TYPE within one drawing set. The type handlers take
// three strings, collect the frames afresh on every call and run one of two searches: by window,
// selecting devices frame after frame, or by location, walking one whole-drawing selection and
// tracing each device to its frame. Both reduce the drawing number to a set key and accept a
// device through take_type_if_named. A miss leaves the handler's empty type as the LISP result.
constexpr int kGroupBlockName = 2;
constexpr int kGroupInsertion = 10;
constexpr char kSetSeparator = '-';
constexpr const char *kTypeTag = "TYPE";

// The order of the LISP strings; the values index texts, and the last one is their count.
enum TypeArgument { kPattern, kName, kNumber, kTypeArgumentCount };

// The filter of the devices: INSERTs whose block name matches the pattern.
struct resbuf *device_filter(const char *pattern) {
  return sds_buildlist(RTDXF0, "INSERT", kGroupBlockName, pattern, 0);
}

// When the block is named `name`, its TYPE into type and true.
bool take_type_if_named(const sds_name block, const char *name, char *type) {
  char composed[kTextSize];
  get_device_name(block, composed);
  // The name must match byte for byte; unlike the block name, it is no wildcard pattern.
  if (std::strcmp(composed, name) != 0) return false;
  char value[kTextSize] = "";
  get_attrib_value(block, kTypeTag, value);
  copy_text(type, kTextSize, value);
  return true;
}

// The first device named `name` among the window selection of one frame.
bool find_in_frame_window(const struct resbuf *filter, const FrameRecord &frame, const char *name, char *type) {
  // A frame without extent has room for nothing.
  if (frame.corner[0] == frame.insertion[0] || frame.corner[1] == frame.insertion[1]) return false;
  sds_name set;
  // W selects only what lies wholly inside the window, so a device crossing the frame's edge is
  // missed here, though the location search may find it by its insertion point.
  if (sds_ssget("W", frame.insertion, frame.corner, filter, set) != RTNORM) return false;
  int32_t length = 0;
  sds_sslength(set, &length);
  bool found = false;
  for (int32_t i = 0; i < length && !found; ++i) {
    sds_name block;
    if (sds_ssname(set, i, block) == RTNORM) found = take_type_if_named(block, name, type);
  }
  // Freed per frame, on a hit or a miss, because the host allows only a limited number of open
  // selection sets.
  sds_ssfree(set);
  return found;
}

// The window search over frames given by next(), which yields nullptr at the end.
template <typename Next>
int search_frame_windows(const char *pattern, const char *name, const char *number, Next next, char *type) {
  char key[kTextSize];
  drawing_set_key(number, key);
  struct resbuf *filter = device_filter(pattern);
  bool found = false;
  for (const FrameRecord *frame = next(); frame && !found; frame = next())
    if (in_drawing_set(frame->number, key)) found = find_in_frame_window(filter, *frame, name, type);
  sds_relrb(filter);
  return found ? RTNORM : RTERROR;
}

// The first frame of the list that contains the point, or nullptr.
const FrameRecord *frame_of_point(const FrameRecord *frames, const sds_point point) {
  for (const FrameRecord *f = frames; f; f = f->next)
    if (frame_contains(*f, point)) return f;
  return nullptr;
}

// Shared start of the type functions: three strings or the empty result.
bool take_type_arguments(const struct resbuf *args, char (*texts)[kTextSize]) {
  if (take_string_arguments(args, texts, kTypeArgumentCount) == kTypeArgumentCount) return true;
  // Setting the value here lets the handlers return RTNORM at once, so too few strings give an
  // empty text and not an error.
  sds_retstr("");
  return false;
}

}  // namespace

void drawing_set_key(const char *number, char *key) {
  copy_text(key, kTextSize, number);
  // The first dash after the first byte ends the key.
  const char *dash = key[0] ? std::strchr(key + 1, kSetSeparator) : nullptr;
  // For 12-34-5 the dash at index 2 puts the end at index 3, leaving 12-; for -7-2 the leading
  // dash is skipped and -7- remains. A byte search is enough, as no trail byte of code page 932 is
  // a dash.
  if (dash) key[dash - key + 1] = '\0';
}

// The key 12- accepts 12-34 but not 123-4, whereas a key without a dash, 12, accepts both. An
// empty key accepts every number.
bool in_drawing_set(const char *number, const char *key) { return std::strncmp(number, key, std::strlen(key)) == 0; }

int find_type_in_frames(const char *pattern, const char *name, const char *number, const FrameTable &frames,
                        char *type) {
  size_t at = 0;
  auto next = [&]() -> const FrameRecord * { return at < frames.records.size() ? &frames.records[at++] : nullptr; };
  return search_frame_windows(pattern, name, number, next, type);
}

int find_type_in_frames(const char *pattern, const char *name, const char *number, const FrameRecord *frames,
                        char *type) {
  const FrameRecord *at = frames;
  auto next = [&]() -> const FrameRecord * {
    // Saved before the step, so that the last record is still returned before the null that ends
    // the search.
    const FrameRecord *current = at;
    if (at) at = at->next;
    return current;
  };
  return search_frame_windows(pattern, name, number, next, type);
}

int find_type_by_location(const char *pattern, const char *name, const char *number, const FrameRecord *frames,
                          char *type) {
  char key[kTextSize];
  drawing_set_key(number, key);
  struct resbuf *filter = device_filter(pattern);
  bool found = false;
  sds_name set;
  if (sds_ssget("X", nullptr, nullptr, filter, set) == RTNORM) {
    int32_t length = 0;
    sds_sslength(set, &length);
    for (int32_t i = 0; i < length && !found; ++i) {
      sds_name block;
      if (sds_ssname(set, i, block) != RTNORM) continue;
      // get_group_point leaves its output untouched when the group is absent, so the point needs a
      // value beforehand.
      sds_point point = {0.0, 0.0, 0.0};
      get_group_point(block, kGroupInsertion, point);
      const FrameRecord *frame = frame_of_point(frames, point);
      // A device outside all frames counts as having an empty number, which only an empty key
      // accepts.
      if (!in_drawing_set(frame ? frame->number : "", key)) continue;
      // The first name match ends the walk even if its TYPE is empty; later devices of that name
      // are not tried.
      found = take_type_if_named(block, name, type);
    }
    sds_ssfree(set);
  }
  sds_relrb(filter);
  return found ? RTNORM : RTERROR;
}

int get_sqname(struct resbuf *args) {
  char name[kTextSize] = "";
  for (const struct resbuf *rb = args; rb; rb = rb->rbnext) {
    if (rb->restype != RTENAME) continue;
    get_device_name(rb->resval.rlname, name);
    // Only the first entity name counts; further ones are ignored.
    break;
  }
  sds_retstr(name);
  return RTNORM;
}

int get_sqtype(struct resbuf *args) {
  char texts[kTypeArgumentCount][kTextSize];
  if (!take_type_arguments(args, texts)) return RTNORM;
  FrameTable frames;
  collect_frame_table(kFramePattern, frames);
  char type[kTextSize] = "";
  // The status can be dropped because a miss leaves type empty; the caller cannot tell that from a
  // device without a TYPE.
  find_type_in_frames(texts[kPattern], texts[kName], texts[kNumber], frames, type);
  sds_retstr(type);
  return RTNORM;
}

int get_sqtype1(struct resbuf *args) {
  char texts[kTypeArgumentCount][kTextSize];
  if (!take_type_arguments(args, texts)) return RTNORM;
  const FrameList frames = collect_frames(kFramePattern);
  char type[kTextSize] = "";
  find_type_in_frames(texts[kPattern], texts[kName], texts[kNumber], frames.get(), type);
  sds_retstr(type);
  return RTNORM;
}

int get_sqtype2(struct resbuf *args) {
  char texts[kTypeArgumentCount][kTextSize];
  if (!take_type_arguments(args, texts)) return RTNORM;
  const FrameList frames = collect_frames(kFramePattern);
  char type[kTextSize] = "";
  find_type_by_location(texts[kPattern], texts[kName], texts[kNumber], frames.get(), type);
  sds_retstr(type);
  return RTNORM;
}
