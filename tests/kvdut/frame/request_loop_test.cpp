// The add-on's conversation with the host: load, calls, unknown codes, unload.
#include <gtest/gtest.h>

#include "kvdhost/values/convert.h"
#include "support/host_session.h"
#include "support/recording_host.h"

namespace {

using testhost::Session;

// The position in this table is the function code the host sends: c:test3 is code 10, for
// instance. The load and unload tests compare against this order, so an entry moved here must move
// in the application's table too.
const char *const kTableNames[] = {
    "C:cmd_ATTNED",    "sds_ATTNED", "sds_get_sqname",       "sds_get_sqtype",   "sds_get_sqtype1",
    "sds_get_sqtype2", "c:attall",   "sds_get_sqcnt_in_all", "sds_attall",       "c:test",
    "c:test3",         "c:getline",  "sds_get_line_all",     "sds_set_line_all", "sds_get_senban_ename",
    "sds_typened"};

constexpr const char *kBannerStart = "\nkvdut シーケンス図ツール";

// The search resumes one byte after each hit, so overlapping occurrences count separately: "aa" is
// found twice in "aaa".
int count_of(const std::string &text, const std::string &part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(RequestLoop, load_registers_the_table_in_order_and_announces) {
  Session s;
  ASSERT_NE(s.app, nullptr);
  // Asserted rather than expected, because the loop below indexes sixteen entries.
  ASSERT_EQ(s.app->registered.size(), 16u);
  for (int code = 0; code < 16; ++code) {
    EXPECT_EQ(s.app->registered[code].first, kTableNames[code]);
    EXPECT_EQ(s.app->registered[code].second, code);
  }
  EXPECT_EQ(count_of(testhost::utf8(s.host.transcript()), kBannerStart), 1);
  EXPECT_EQ(s.run("(getvar \"CMDECHO\")"), "0\n");
}

// 16 and -1 lie just outside the valid codes 0 to 15. Each gets its own session, so the fetch
// counter and the failure text belong to that code alone.
TEST(RequestLoop, codes_outside_the_table_are_refused_without_fetching_arguments) {
  for (int code : {16, -1}) {
    Session s;
    host::lisp::Value result;
    // One argument is offered so that there is something to fetch; the counter staying at 0 then
    // shows the code was refused first.
    const int status = s.host.invoke(*s.app, code, {host::lisp::make_int(1)}, result);
    EXPECT_EQ(status, RSERR) << code;
    EXPECT_EQ(s.app->argument_fetches, 0) << code;
    EXPECT_EQ(testhost::utf8(s.app->failure), "存在しない関数番号を受取りました.") << code;
    // The loop goes on serving: a valid call afterwards succeeds.
    EXPECT_EQ(s.host.invoke(*s.app, 10, {}, result), RSRSLT) << code;
  }
}

TEST(RequestLoop, notifications_and_unknown_requests_answer_normally) {
  Session s;
  const size_t registered = s.app->registered.size();
  // The int{} conversions give the braced list a single element type, which the loop needs to
  // deduce it.
  for (int request : {int{SDS_RQSAVE}, int{SDS_RQEND}, int{SDS_RQQUIT}, 103})
    EXPECT_EQ(s.host.send_request(*s.app, request), RSRSLT) << request;
  EXPECT_EQ(s.app->registered.size(), registered);
  EXPECT_TRUE(s.host.undefined_log.empty());
}

TEST(RequestLoop, unload_withdraws_every_name_in_table_order) {
  Session s;
  EXPECT_EQ(s.host.send_request(*s.app, SDS_RQXUNLD), RSRSLT);
  ASSERT_EQ(s.host.undefined_log.size(), 16u);
  for (int code = 0; code < 16; ++code) EXPECT_EQ(s.host.undefined_log[code], kTableNames[code]);
  // The host's message gives the name in upper case, although it was registered and called in
  // lower case.
  EXPECT_EQ(s.run("(c:test3)"), "; error: no function definition: C:TEST3\n");
  // A second unload answers normally whatever sds_undef said.
  EXPECT_EQ(s.host.send_request(*s.app, SDS_RQXUNLD), RSRSLT);
}

TEST(RequestLoop, second_load_registers_everything_again) {
  Session s;
  // Drops the banner of the first load, so the one counted below comes from the second. The
  // registrations are not cleared, hence 16 + 16 = 32 entries.
  s.host.clear_transcript();
  EXPECT_EQ(s.host.send_request(*s.app, SDS_RQXLOAD), RSRSLT);
  EXPECT_EQ(s.app->registered.size(), 32u);
  EXPECT_EQ(count_of(testhost::utf8(s.host.transcript()), kBannerStart), 1);
}

TEST(RequestLoop, refused_registration_answers_error_without_banner) {
  Session s;
  s.host.clear_transcript();
  s.host.defun_limit = 16 + 5;  // the first load's sixteen and five more
  // The first load left CMDECHO at 0. Setting it to 1 makes it visible that a refused load stops
  // before changing it.
  s.host.set_variable("CMDECHO", {RTSHORT, "", 1});
  EXPECT_EQ(s.host.send_request(*s.app, SDS_RQXLOAD), RSERR);
  EXPECT_EQ(s.app->registered.size(), 16u + 5u);
  EXPECT_EQ(count_of(testhost::utf8(s.host.transcript()), kBannerStart), 0);
  EXPECT_EQ(s.run("(getvar \"CMDECHO\")"), "1\n");
}

TEST(RequestLoop, load_refused_from_the_start_leaves_nothing_loaded) {
  // A bare host instead of a Session, because the limit has to be in place before the application
  // is loaded.
  testhost::RecordingHost host;
  host.defun_limit = 0;
  std::string error;
  EXPECT_FALSE(host.load_application(KVDUT_PATH, error));
  EXPECT_NE(error.find("refused"), std::string::npos) << error;
  EXPECT_TRUE(host.applications().empty());
  EXPECT_EQ(count_of(testhost::utf8(host.transcript()), kBannerStart), 0);
}

TEST(TestCommands, test3_prints_the_current_layer_after_a_line_break) {
  Session s;
  // The host has just printed a line break, yet the command's output must still begin with its
  // own.
  s.host.print("\n");
  EXPECT_EQ(s.run("(c:test3)"), "\nCLAYER=0");
  EXPECT_EQ(s.run("test3"), "\nCLAYER=0");
}

TEST(TestCommands, test3_cuts_a_long_layer_name_at_a_character_boundary) {
  Session s;
  // 63 double-byte characters and one more: 129 bytes, more than the buffer holds.
  std::string layer = "a";
  for (int i = 0; i < 64; ++i) layer += "線";
  s.host.set_variable("CLAYER", {RTSTR, testhost::cp932(layer)});
  const std::string printed = s.run("(c:test3)");
  // In CP932 the kept part is 1 + 63 * 2 = 127 bytes. The expected text is UTF-8, where the same
  // character takes three bytes, so it is cut at 1 + 63 * 3 = 190.
  const std::string expected = "\nCLAYER=" + layer.substr(0, 1 + 63 * 3);
  EXPECT_EQ(printed, expected);
}

TEST(TestCommands, test_makes_three_circles_each_run) {
  Session s;
  // Remembers the last entity before the runs, so the walk below sees just the new circles, in
  // drawing order; a negative index ends it.
  const int32_t before = s.host.drawing().last_in_order();
  EXPECT_EQ(s.run("(c:test)"), "");
  EXPECT_EQ(s.run("(c:test)"), "");
  const auto &entities = s.host.drawing().entities;
  std::vector<double> radii;
  for (int32_t i = s.host.drawing().next_in_order(before); i >= 0; i = s.host.drawing().next_in_order(i)) {
    ASSERT_EQ(entities[i].type, "CIRCLE");
    const auto *centre = entities[i].find(10);
    ASSERT_NE(centre, nullptr);
    EXPECT_EQ(centre->point, (host::db::Point{10, 10, 0}));
    radii.push_back(entities[i].find(40)->real);
  }
  EXPECT_EQ(radii, (std::vector<double>{100, 50, 12.5, 100, 50, 12.5}));
}

// The failing code and the good one are called back to back in one session, because the point is
// that an error must not carry over into the next reply. The same functions are then reached by
// name to check what the command line prints.
TEST(Probe, a_failing_handler_makes_the_next_reply_an_error_and_the_one_after_normal) {
  Session s(PROBE_PATH);
  host::lisp::Value result;
  EXPECT_EQ(s.host.invoke(*s.app, 1, {}, result), RSERR);
  EXPECT_EQ(s.host.invoke(*s.app, 3, {}, result), RSRSLT);
  EXPECT_EQ(s.run("(probe_fail)"), "; error: ADS request error\n");
  EXPECT_EQ(s.run("(probe_fail_msg)"), "; error: probe failed\n");
  EXPECT_EQ(s.run("(probe_void)"), "");
}

}  // namespace
