// Request and reply records to bytes and back; the readers refuse anything
// out of bounds, so the serving side can trust what they hand on.
#include "winmsg/protocol.h"

namespace winmsg {
namespace {

constexpr uint32_t kRequestMagic = 0x314D574B;  // "KWM1"
constexpr uint32_t kReplyMagic = 0x3152574B;    // "KWR1"
// magic, op, 3 zero bytes, window, message, wparam, lparam, payload length
constexpr size_t kRequestHeader = 4 + 4 + 4 + 4 + 8 + 8 + 4;
static_assert(kRequestHeader + kMaxPayload == kMaxRequestBytes, "kMaxRequestBytes counts the whole header");
// magic, found, 3 zero bytes, result, first child, class length, title length
constexpr size_t kReplyHeader = 4 + 4 + 8 + 4 + 2 + 2;

void put(std::string &out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// Reads little-endian integers from a span the caller has checked is long enough.
class Cursor {
 public:
  explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
  uint64_t take(int count) {
    uint64_t value = 0;
    for (int i = 0; i < count; ++i) value |= uint64_t{static_cast<unsigned char>(bytes_[at_ + i])} << (8 * i);
    at_ += static_cast<size_t>(count);
    return value;
  }
  size_t at() const { return at_; }

 private:
  std::string_view bytes_;
  size_t at_ = 0;
};

bool known_op(uint64_t op) { return op >= uint64_t(Op::Describe) && op <= uint64_t(Op::PostEach); }

}  // namespace

std::string encode_request(const Request &request) {
  std::string out;
  out.reserve(kRequestHeader + request.payload.size());
  put(out, kRequestMagic, 4);
  put(out, static_cast<uint8_t>(request.op), 4);
  put(out, request.window, 4);
  put(out, request.message, 4);
  put(out, request.wparam, 8);
  put(out, static_cast<uint64_t>(request.lparam), 8);
  put(out, request.payload.size(), 4);
  out += request.payload;
  return out;
}

Decoded decode_request(std::string_view bytes, Request &out, size_t &used) {
  // What is there is checked as soon as it has arrived, so that a bad
  // sender is dropped without waiting for the rest.
  if (bytes.size() >= 4 && Cursor(bytes).take(4) != kRequestMagic) return Decoded::Malformed;
  if (bytes.size() >= 8) {
    Cursor c(bytes.substr(4));
    if (!known_op(c.take(1)) || c.take(3) != 0) return Decoded::Malformed;
  }
  if (bytes.size() < kRequestHeader) return Decoded::Incomplete;
  Cursor c(bytes);
  c.take(4);
  const auto op = static_cast<Op>(c.take(4));
  const auto window = static_cast<uint32_t>(c.take(4));
  const auto message = static_cast<uint32_t>(c.take(4));
  const uint64_t wparam = c.take(8);
  const auto lparam = static_cast<int64_t>(c.take(8));
  const uint64_t length = c.take(4);
  if (length > kMaxPayload) return Decoded::Malformed;
  if (bytes.size() - c.at() < length) return Decoded::Incomplete;
  out.op = op;
  out.window = window;
  out.message = message;
  out.wparam = wparam;
  out.lparam = lparam;
  out.payload.assign(bytes.substr(c.at(), length));
  used = c.at() + length;
  return Decoded::Complete;
}

std::string encode_reply(const Reply &reply) {
  const std::string_view class_name = std::string_view(reply.class_name).substr(0, kMaxName);
  const std::string_view title = std::string_view(reply.title).substr(0, kMaxName);
  std::string out;
  out.reserve(kReplyHeader + class_name.size() + title.size());
  put(out, kReplyMagic, 4);
  put(out, reply.found ? 1 : 0, 4);
  put(out, static_cast<uint64_t>(reply.result), 8);
  put(out, reply.first_child, 4);
  put(out, class_name.size(), 2);
  put(out, title.size(), 2);
  out += class_name;
  out += title;
  return out;
}

Decoded decode_reply(std::string_view bytes, Reply &out, size_t &used) {
  if (bytes.size() >= 4 && Cursor(bytes).take(4) != kReplyMagic) return Decoded::Malformed;
  if (bytes.size() >= 8 && Cursor(bytes.substr(4)).take(4) > 1) return Decoded::Malformed;
  if (bytes.size() < kReplyHeader) return Decoded::Incomplete;
  Cursor c(bytes);
  c.take(4);
  const bool found = c.take(4) == 1;
  const auto result = static_cast<int64_t>(c.take(8));
  const auto first_child = static_cast<uint32_t>(c.take(4));
  const size_t class_length = c.take(2);
  const size_t title_length = c.take(2);
  if (class_length > kMaxName || title_length > kMaxName) return Decoded::Malformed;
  if (bytes.size() - c.at() < class_length + title_length) return Decoded::Incomplete;
  out.found = found;
  out.result = result;
  out.first_child = first_child;
  out.class_name.assign(bytes.substr(c.at(), class_length));
  out.title.assign(bytes.substr(c.at() + class_length, title_length));
  used = c.at() + class_length + title_length;
  return Decoded::Complete;
}

}  // namespace winmsg
