// The conversation with a window's socket: one request and one reply per
// connection, each a fixed little-endian header and a bounded tail of bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace winmsg {

// What a request asks of a window.
enum class Op : uint8_t {
  Describe = 1,    // its class, title and first child
  Send = 2,        // handle a message now and answer its result
  Post = 3,        // queue a message; the answer only says it was queued
  Focus = 4,       // take the keyboard focus
  Foreground = 5,  // come to the front
  // Queue the message once per payload byte, in order, the byte as its
  // wparam: characters typed in one exchange rather than one each.
  PostEach = 6,
};

// The number of a socket's top-level window; its children have others.
constexpr uint32_t kTopLevelWindow = 1;

// Bounds of what one request or reply may carry.
constexpr size_t kMaxPayload = 64 * 1024;  // copy-data bytes
constexpr size_t kMaxName = 1024;          // a class name or a title
// The most bytes one request can take: its header and the largest payload.
constexpr size_t kMaxRequestBytes = 36 + kMaxPayload;

struct Request {
  Op op = Op::Describe;
  uint32_t window = 0;  // the window's number within its socket
  uint32_t message = 0;
  uint64_t wparam = 0;
  int64_t lparam = 0;   // for copy-data: its identifier
  std::string payload;  // for copy-data: its bytes; for PostEach: the characters
};

struct Reply {
  bool found = false;        // the window exists
  int64_t result = 0;        // the message's result; 1 when queued, focused or raised
  uint32_t first_child = 0;  // Describe: the first child's number, 0 for none
  std::string class_name;    // Describe
  std::string title;         // Describe
};

// How far a reader got with the bytes it was given.
enum class Decoded { Incomplete, Complete, Malformed };

std::string encode_request(const Request &request);
// Reads one request from the start of `bytes`; on Complete, `used` is its length.
Decoded decode_request(std::string_view bytes, Request &out, size_t &used);

// Names and titles longer than kMaxName are cut.
std::string encode_reply(const Reply &reply);
// Reads one reply from the start of `bytes`; on Complete, `used` is its length.
Decoded decode_reply(std::string_view bytes, Reply &out, size_t &used);

}  // namespace winmsg
