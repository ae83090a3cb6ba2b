// The window registry's messages: any bytes read as a request and as a
// reply. What reads whole must be written back as the same bytes, and the
// bounds on payload and names must hold.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "winmsg/protocol.h"

namespace {

void must(bool condition) {
  if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char *>(data), size);
  winmsg::Request request;
  size_t used = 0;
  if (winmsg::decode_request(bytes, request, used) == winmsg::Decoded::Complete) {
    must(used <= bytes.size());
    must(request.payload.size() <= winmsg::kMaxPayload);
    must(winmsg::encode_request(request) == bytes.substr(0, used));
  }
  winmsg::Reply reply;
  if (winmsg::decode_reply(bytes, reply, used) == winmsg::Decoded::Complete) {
    must(used <= bytes.size());
    must(reply.class_name.size() <= winmsg::kMaxName && reply.title.size() <= winmsg::kMaxName);
    must(winmsg::encode_reply(reply) == bytes.substr(0, used));
  }
  return 0;
}
