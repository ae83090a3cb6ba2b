// Collecting frames and reading their geometry from SIZE, group 10 and group 41.
#include "kvdut/drawing/frames.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <string>

#include "kvdut/drawing/attributes.h"
#include "kvdut/drawing/dxf_groups.h"

namespace {

constexpr double kDefaultScale = 1.0;
constexpr char kSizeSeparator = ',';

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The decimal number at the start of text, as C's atof reads it: white space,
// sign, digits, point, digits, exponent; 0.0 when there is none.
double parse_decimal(const char *text) {
  while (*text && std::isspace(static_cast<unsigned char>(*text))) ++text;
  // Gathers just the characters that form a number, so trailing text such as the comma in SIZE
  // never reaches the conversion.
  std::string number;
  const char *p = text;
  if (*p == '+' || *p == '-') number += *p++;
  bool digits = false;
  while (is_digit(*p)) number += *p++, digits = true;
  if (*p == '.') {
    number += *p++;
    while (is_digit(*p)) number += *p++, digits = true;
  }
  // Catches empty text, a lone sign and a lone point.
  if (!digits) return 0.0;
  if (*p == 'e' || *p == 'E') {
    const char *q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    // The exponent is taken only when a digit follows, so "2e" and "2e+" both read as 2.
    if (is_digit(*q)) {
      number.append(p, q);
      while (is_digit(*q)) number += *q++;
    }
  }
  const char *begin = number.c_str();
  // std::from_chars accepts a leading minus but not a plus.
  if (*begin == '+') ++begin;
  double value = 0.0;
  // Does not depend on the locale, so the point is the decimal sign everywhere. A number out of
  // double's range leaves value at 0.0.
  std::from_chars(begin, number.c_str() + number.size(), value);
  return value;
}

// A record for one frame block reference; its corner stays at the insertion
// point when SIZE is unusable, so that it contains nothing.
void fill_record(const sds_name entity, FrameRecord &record) {
  record = FrameRecord{};
  record.entity[0] = entity[0];
  record.entity[1] = entity[1];
  // Preset because get_frame_geometry leaves scale unwritten when the block has no group 41.
  double scale = kDefaultScale, width = 0.0, height = 0.0;
  const bool sized = get_frame_geometry(entity, record.insertion, &scale, &width, &height) == RTNORM;
  get_attrib_value(entity, "DWGNO", record.number);
  record.corner[0] = record.insertion[0];
  record.corner[1] = record.insertion[1];
  record.corner[2] = record.insertion[2];
  if (!sized) return;
  // The x scale serves both sides. Insertion (10, 20), SIZE "420,297" and scale 2 give the corner
  // (10 + 840, 20 + 594) = (850, 614).
  record.corner[0] += width * scale;
  record.corner[1] += height * scale;
}

// Selects every INSERT of the pattern; calls each(entity) in index order.
template <typename Each>
void for_each_frame(const char *pattern, Each each) {
  // The filter is needed only for the selection, but it is released at the end on both paths,
  // while the set is freed only when sds_ssget made one.
  struct resbuf *filter = sds_buildlist(RTDXF0, "INSERT", kBlockNameGroup, pattern, 0);
  sds_name set;
  if (sds_ssget("X", nullptr, nullptr, filter, set) == RTNORM) {
    int32_t length = 0;
    sds_sslength(set, &length);
    for (int32_t i = 0; i < length; ++i) {
      sds_name entity;
      if (sds_ssname(set, i, entity) == RTNORM) each(entity);
    }
    sds_ssfree(set);
  }
  sds_relrb(filter);
}

}  // namespace

void FrameListDeleter::operator()(FrameRecord *head) const {
  while (head) {
    // Read before the record is deleted. Looping instead of recursing keeps the stack flat for
    // long lists.
    FrameRecord *next = head->next;
    delete head;
    head = next;
  }
}

// Insertion and scale are written as found, even when the result is RTERROR, which speaks only for
// SIZE. Values missing from the entity are left as the caller set them, so callers must preset
// them.
int get_frame_geometry(const sds_name frame, sds_point insertion, double *scale, double *width, double *height) {
  struct resbuf *list = sds_entget(frame);
  bool have_insertion = false, have_scale = false;
  for (const struct resbuf *rb = list; rb && !(have_insertion && have_scale); rb = rb->rbnext) {
    if (rb->restype == kFirstPointGroup && !have_insertion) {
      for (int i = 0; i < 3; ++i) insertion[i] = rb->resval.rpoint[i];
      have_insertion = true;
    } else if (rb->restype == kXScaleGroup && !have_scale) {
      *scale = rb->resval.rreal;
      have_scale = true;
    }
  }
  sds_relrb(list);

  char size[kTextSize] = "";
  get_attrib_value(frame, "SIZE", size);
  const char *comma = std::strchr(size, kSizeSeparator);
  // A comma is all that is required: "420" fails, while ",297" succeeds with a width of 0.0.
  if (!comma) return RTERROR;
  *width = parse_decimal(size);  // stops at the comma
  *height = parse_decimal(comma + 1);
  return RTNORM;
}

FrameList collect_frames(const char *pattern) {
  FrameList head;
  // Appending at the tail keeps the list in selection order, which decides the frame find_frame
  // returns where frames overlap. The head owns the whole chain.
  FrameRecord *last = nullptr;
  for_each_frame(pattern, [&](const sds_name entity) {
    auto *record = new FrameRecord;
    fill_record(entity, *record);
    if (last)
      last->next = record;
    else
      head.reset(record);
    last = record;
  });
  return head;
}

size_t collect_frame_table(const char *pattern, FrameTable &table) {
  table.records.clear();
  // Room set aside up front, not a limit: push_back grows the table past it.
  table.records.reserve(kFrameTableSlots);
  for_each_frame(pattern, [&](const sds_name entity) {
    FrameRecord record;
    fill_record(entity, record);
    table.records.push_back(record);
  });
  return table.records.size();
}

bool frame_contains(const FrameRecord &frame, const sds_point point) {
  // Strict on all four sides, so a point on an edge is outside, and a frame whose corner equals
  // its insertion point, or lies below or left of it, contains nothing. The z coordinate is not
  // compared.
  return frame.insertion[0] < point[0] && point[0] < frame.corner[0] && frame.insertion[1] < point[1] &&
         point[1] < frame.corner[1];
}
