// The dialog commands in a host without a window system (no application
// object): a message, no selection asked, and each command's value rule.
#include <gtest/gtest.h>

#include "support/host_session.h"

namespace {

constexpr const char *kNoWindowSystem = "\nダイアログを表示できません: ウィンドウシステムがありません.\n";

TEST(DialogCommands, without_a_window_system_no_dialog_opens) {
  testhost::Session s;
  s.host.select_answers.push_back("all");
  EXPECT_EQ(s.run("(sds_ATTNED)"), std::string(kNoWindowSystem) + "nil\n");
  EXPECT_EQ(s.run("(C:cmd_ATTNED)"), kNoWindowSystem);
  EXPECT_EQ(s.host.select_answers.size(), 1u);  // never asked
}

}  // namespace
