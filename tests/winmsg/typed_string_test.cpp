// A string of characters posted in one exchange: the window takes the very
// messages the characters would have been one by one, in order, and a string
// longer than a message goes in parts cut only between characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "window_fixture.h"
#include "winmsg/protocol.h"
#include "winmsg/windows.h"

namespace {

using namespace winmsg;
using wintest::cad_tree;
using wintest::ProtocolWindow;
using wintest::RegistryTest;
using wintest::ServedWindow;

// Two routes into a window are compared here: PostCharactersA with a whole string, and
// PostMessageA with each byte. ServedWindow records the messages its handlers receive, so equal
// lists show that the routes cannot be told apart. ProtocolWindow records requests instead, which
// shows how many exchanges a string took and where it was cut. The last test calls character_parts
// directly, with small bounds and no registry or window.
constexpr uint32_t kView = 4;
constexpr uint32_t kHandServedSerial = 700;
constexpr LPARAM kRepeatCount = 1;
// A double-byte character whose second byte is a backslash.
const std::string kSo = "\x83\x5C";

// The text is a std::string so that its length travels with it and a zero byte can stand inside.
struct TypedCase {
  const char *name;
  std::string text;
};

TEST_F(RegistryTest, a_string_posted_at_once_reaches_the_window_as_its_characters_one_by_one) {
  // The explicit length 4 keeps the zero byte case whole; built from the bare literal, the string
  // would end after "a".
  const TypedCase cases[] = {
      {"plain", "(princ 1)\r"},
      {"cancel and enter", "abc\x1B(setq a 1)\r\x03x\r"},
      {"backspace and tab", "ab\bc\td\r"},
      {"zero byte inside", std::string("a\0b\r", 4)},
      {"double-byte", "(princ \"" + kSo + "\")\r"},
      {"high bytes", "\x80\xA0\xFD\xFE\xFF"},
  };
  for (const TypedCase &c : cases) {
    // Fresh windows for each case start with empty records. Both trees use the same ids, so the
    // window fields can be compared although the handles differ.
    ServedWindow at_once(cad_tree("AtOnce", ""));
    ServedWindow one_by_one(cad_tree("OneByOne", ""));
    EXPECT_TRUE(PostCharactersA(at_once.handle(kView), WM_CHAR, c.text, kRepeatCount)) << c.name;
    // The cast stops sign extension: where char is signed, byte 80 would otherwise arrive as a
    // negative number instead of 0x80.
    for (const char byte : c.text)
      PostMessageA(one_by_one.handle(kView), WM_CHAR, static_cast<unsigned char>(byte), kRepeatCount);
    const auto got = at_once.messages();
    const auto expected = one_by_one.messages();
    // Messages are counted in bytes, so the double-byte case gives 13: 8 before the character, 2
    // for it and 3 after. Both size checks must stop the test before the loop indexes the two
    // lists.
    ASSERT_EQ(got.size(), c.text.size()) << c.name;
    ASSERT_EQ(got.size(), expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].window, expected[i].window) << c.name << " at " << i;
      EXPECT_EQ(got[i].message, expected[i].message) << c.name << " at " << i;
      EXPECT_EQ(got[i].wparam, expected[i].wparam) << c.name << " at " << i;
      EXPECT_EQ(got[i].lparam, expected[i].lparam) << c.name << " at " << i;
      EXPECT_EQ(got[i].data, expected[i].data) << c.name << " at " << i;
    }
  }
}

TEST_F(RegistryTest, a_string_goes_in_one_exchange_and_a_longer_one_in_parts_cut_between_characters) {
  ProtocolWindow window(kHandServedSerial);
  // Longer than the 4096 bytes ProtocolWindow reads at a time, yet still expected as one request.
  const std::string item(5000, 'c');
  ASSERT_TRUE(PostCharactersA(window.handle(kView), WM_CHAR, item, kRepeatCount));
  ASSERT_EQ(window.requests().size(), 1u);
  EXPECT_EQ(window.requests()[0].op, Op::PostEach);
  EXPECT_EQ(window.requests()[0].payload, item);

  // One single-byte character first: every double-byte character after it
  // straddles the even byte counts, the bound among them.
  std::string long_text = "a";
  while (long_text.size() < kMaxPayload + 10) long_text += kSo;
  ASSERT_TRUE(PostCharactersA(window.handle(kView), WM_CHAR, long_text, kRepeatCount));
  const auto requests = window.requests();
  // The first request is the earlier item, so the long text accounts for two and the loop starts
  // at 1.
  ASSERT_EQ(requests.size(), 3u);
  std::string joined;
  for (size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].op, Op::PostEach);
    EXPECT_EQ(requests[i].window, kView);
    EXPECT_EQ(requests[i].message, WM_CHAR);
    EXPECT_EQ(requests[i].lparam, kRepeatCount);
    EXPECT_LE(requests[i].payload.size(), kMaxPayload);
    joined += requests[i].payload;
  }
  // Characters end at odd offsets 1, 3, 5 and so on, so an even bound falls inside one and the cut
  // moves back a byte.
  EXPECT_EQ(requests[1].payload.size(), kMaxPayload - 1) << "the part ends before a character it cannot hold whole";
  EXPECT_EQ(joined, long_text);
}

struct PartsCase {
  const char *name;
  std::string text;
  size_t max_bytes;
  std::vector<std::string> parts;
};

TEST(CharacterParts, cut_only_between_characters_within_the_bound) {
  // With bound 3, two double-byte characters and "c" split as 2 + 3 bytes, because the third byte
  // would open a character that does not fit. With bound 1 the bound gives way: a double-byte
  // character still goes out whole.
  const PartsCase cases[] = {
      {"empty", "", 4, {}},
      {"fits", "abc", 4, {"abc"}},
      {"single bytes", "abcde", 2, {"ab", "cd", "e"}},
      {"double-byte kept whole", "a" + kSo + "b", 2, {"a", kSo, "b"}},
      {"double-byte at the bound", kSo + kSo + "c", 3, {kSo, kSo + "c"}},
      {"lone lead byte at the end", "ab\x83", 2, {"ab", "\x83"}},
      {"bound below a character", kSo + "a", 1, {kSo, "a"}},
  };
  for (const PartsCase &c : cases) {
    const auto parts = character_parts(c.text, c.max_bytes);
    EXPECT_EQ(std::vector<std::string>(parts.begin(), parts.end()), c.parts) << c.name;
  }
}

}  // namespace
