// The window messages' readers: whole records come back as written, and
// anything out of bounds is refused as soon as its bytes show it.
#include <gtest/gtest.h>

#include "winmsg/protocol.h"

namespace {

using winmsg::Decoded;

TEST(WindowProtocol, request_and_reply_come_back_as_written_and_only_when_whole) {
  winmsg::Request request;
  request.op = winmsg::Op::Send;
  request.window = 3;
  request.message = 0x4A;
  // All 64 bits set here and a negative value below: a field narrowed to 32 bits on the way, or
  // read back unsigned into a wider type, would not compare equal.
  request.wparam = 0xFFFFFFFFFFFFFFFFull;
  request.lparam = -2;
  // The explicit length of 12 keeps the final NUL, ten characters of text plus \r and \0; built
  // from the literal alone, the string would end before it.
  request.payload = std::string("(load \"x\")\r\0", 12);
  const std::string bytes = winmsg::encode_request(request);
  // Tries each strict prefix, from no bytes at all to one byte short of the record.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    winmsg::Request partial;
    size_t used = 0;
    EXPECT_EQ(winmsg::decode_request(bytes.substr(0, cut), partial, used), Decoded::Incomplete) << cut;
  }
  winmsg::Request read;
  size_t used = 0;
  // The four extra bytes stand for a following record: they must neither spoil this one nor be
  // counted in used.
  ASSERT_EQ(winmsg::decode_request(bytes + "next", read, used), Decoded::Complete);
  EXPECT_EQ(used, bytes.size());
  EXPECT_EQ(read.op, request.op);
  EXPECT_EQ(read.window, 3u);
  EXPECT_EQ(read.message, 0x4Au);
  EXPECT_EQ(read.wparam, request.wparam);
  EXPECT_EQ(read.lparam, -2);
  EXPECT_EQ(read.payload, request.payload);

  winmsg::Reply reply;
  reply.found = true;
  reply.result = -7;
  reply.first_child = 2;
  reply.class_name = "IntelliCADApplicationWindow";
  reply.title = std::string(winmsg::kMaxName + 10, 'T');  // cut to the bound
  const std::string reply_bytes = winmsg::encode_reply(reply);
  winmsg::Reply back;
  ASSERT_EQ(winmsg::decode_reply(reply_bytes, back, used), Decoded::Complete);
  EXPECT_TRUE(back.found);
  EXPECT_EQ(back.result, -7);
  EXPECT_EQ(back.first_child, 2u);
  EXPECT_EQ(back.class_name, reply.class_name);
  EXPECT_EQ(back.title, std::string(winmsg::kMaxName, 'T'));
}

TEST(WindowProtocol, bad_headers_are_refused_before_the_rest_arrives) {
  const std::string good = winmsg::encode_request(winmsg::Request{});
  // Works on a copy, so each case differs from the good record in one byte only.
  auto with_byte = [&](size_t at, char value) {
    std::string bytes = good;
    bytes[at] = value;
    return bytes;
  };
  std::string oversized = good;
  const uint32_t too_long = winmsg::kMaxPayload + 1;
  // Overwrites the payload length, bytes 32 to 35, lowest byte first.
  for (int i = 0; i < 4; ++i) oversized[32 + i] = static_cast<char>((too_long >> (8 * i)) & 0xFF);
  const struct {
    const char *what;
    std::string bytes;
  } cases[] = {
      {"wrong magic, as soon as its four bytes are there", std::string("XWM1")},
      {"unknown operation", with_byte(4, 9).substr(0, 8)},
      {"operation zero", with_byte(4, 0).substr(0, 8)},
      {"padding not zero", with_byte(6, 1).substr(0, 8)},
      {"payload beyond the bound", oversized.substr(0, 36)},
  };
  // Each input stops at 4, 8 or 36 bytes, right after the field at fault, so a reader that waited
  // for more would answer Incomplete and fail here.
  for (const auto &c : cases) {
    winmsg::Request out;
    size_t used = 0;
    EXPECT_EQ(winmsg::decode_request(c.bytes, out, used), Decoded::Malformed) << c.what;
  }
  winmsg::Reply reply;
  size_t used = 0;
  std::string bad_reply = winmsg::encode_reply(winmsg::Reply{});
  bad_reply[20] = static_cast<char>(0xFF);  // a class name longer than the bound
  bad_reply[21] = static_cast<char>(0xFF);
  EXPECT_EQ(winmsg::decode_reply(bad_reply, reply, used), Decoded::Malformed);
  // Starts again from a fresh record, so that byte 4 is the only one altered.
  bad_reply = winmsg::encode_reply(winmsg::Reply{});
  bad_reply[4] = 2;  // "found" is 0 or 1
  EXPECT_EQ(winmsg::decode_reply(bad_reply.substr(0, 8), reply, used), Decoded::Malformed);
}

}  // namespace
