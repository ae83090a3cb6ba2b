// What the launcher's window tests share: a private folder with a menu file
// and a program path beside it, a real kvdhost run in the background with
// its output read back, and the clicks on the launcher's tree.
#pragma once

#include <sys/types.h>

#include <QString>

#include <string>
#include <vector>

class QTreeWidget;
class TForm1;

namespace launchertest {

// A fresh folder per test, removed afterwards.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  std::string path;
  // Writes a file of the folder (bytes as given); returns its path.
  std::string write(const std::string &name, const std::string &bytes) const;
  std::string read(const std::string &name) const;
};

// kvdhost with these arguments, its standard input held open until finish().
class HostProcess {
 public:
  explicit HostProcess(const std::vector<std::string> &arguments);
  ~HostProcess();
  pid_t pid() const { return pid_; }
  // Reads the host's output until it holds `text` (UTF-8); false after 30 s
  // or when the host has ended without it.
  bool wait_for(const std::string &text);
  // Types a line at the host's terminal.
  void type_line(const std::string &line);
  // Ends the host by closing its input and returns all it printed.
  std::string finish();
  // Ends the host at once, as a crash would.
  void kill_now();
  // Ends the host as the system asks a program to end.
  void terminate();
  const std::string &output() const { return output_; }

 private:
  bool read_some(int timeout_ms);
  pid_t pid_ = -1;
  int input_ = -1, output_fd_ = -1;
  std::string output_;
};

// How many times `text` occurs in `in`.
size_t count_of(const std::string &in, const std::string &text);
// Typed at a host: prints "busy", keeps it evaluating for 8 s, then prints "free".
inline constexpr const char *kBusyForEightSeconds =
    "(progn (princ \"busy\") (setq end (+ (getvar \"MILLISECS\") 8000)) "
    "(while (< (getvar \"MILLISECS\") end)) (princ \"free\"))";

// The launcher's tree widget and its clicks, with real mouse events on its
// viewport; the item is found by group and item caption (UTF-8) and shown first.
QTreeWidget *tree_of(TForm1 &form);
void click_item(TForm1 &form, const QString &group, const QString &item);
void double_click_item(TForm1 &form, const QString &group, const QString &item);
void click_empty_space(TForm1 &form);

}  // namespace launchertest
