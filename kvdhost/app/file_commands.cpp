// Saving and leaving from the command line: QSAVE saves over the drawing's
// file, SAVE and SAVEAS ask for a name (the current one by default), QUIT
// and EXIT leave after asking about unsaved changes, END saves and leaves.
#include <filesystem>

#include "cp932/cp932.h"
#include "kvdhost/app/command_text.h"
#include "kvdhost/app/host.h"

namespace host::app {
namespace {

// Turns the file commands into calls on the host's saving and leaving methods. Words typed after
// the command are put in answers_, where next_answer is to find them, so one path serves both
// typed-ahead answers and prompts. save_command settles the name, checks it and writes the file;
// ask_save_changes calls it too. Leaving is just a flag, quit_requested_, set after the save or
// the question has come out in favour.
constexpr std::string_view kQuickSave = "QSAVE";
constexpr std::string_view kSave = "SAVE";
constexpr std::string_view kSaveAs = "SAVEAS";
constexpr std::string_view kQuit = "QUIT";
constexpr std::string_view kExit = "EXIT";
constexpr std::string_view kEnd = "END";
constexpr const char *kDrawingExtension = ".dxf";

// "Y", "YES", "n", ...: the first letter of one of the answers offered, upper-cased.
char first_letter(std::string_view answer) {
  answer = trim(answer);
  return answer.empty() ? '\0' : static_cast<char>(std::toupper(static_cast<unsigned char>(answer.front())));
}

}  // namespace

bool Host::run_file_command(std::string_view name, std::string_view rest) {
  if (name != kQuickSave && name != kSave && name != kSaveAs && name != kQuit && name != kExit && name != kEnd)
    return false;
  const auto words = command_words(rest);
  // Put in front of answers already waiting: "SAVEAS plan" gives "plan" to the file name prompt.
  answers_.insert(answers_.begin(), words.begin(), words.end());
  if (name == kQuit || name == kExit) {
    quit();
  } else if (name == kEnd) {
    // A save that failed or was declined leaves the host running.
    if (save_command(false)) quit_requested_ = true;
  } else {
    save_command(name != kQuickSave);
  }
  return_unused_answers();
  return true;
}

bool Host::save_command(bool ask_name) {
  const std::string current = drawing_.path;
  std::string path = current;
  // Even QSAVE asks when the drawing has no file name yet.
  if (ask_name || path.empty()) {
    std::string answer;
    const std::string shown = cp932::from_utf8(current);
    const std::string prompt = current.empty() ? "Save drawing as: " : "Save drawing as <" + shown + ">: ";
    // No answer and a blank one mean the same: the current name stays.
    if (!next_answer(prompt, answer)) answer.clear();
    answer = std::string(trim(answer));
    if (!answer.empty()) path = cp932::to_utf8(answer);
  }
  new_line_if_needed();
  if (path.empty()) {
    print("; error: the drawing has no file name: give one to SAVEAS\n");
    return false;
  }
  // "plan" becomes "plan.dxf"; a name with another extension is kept as typed.
  if (std::filesystem::path(path).extension().empty()) path += kDrawingExtension;
  std::string error;
  try {
    path = reachable_file(path);
  } catch (const lisp::LispError &e) {
    print_error(e.message);
    return false;
  }
  bool force = false;
  if (changed_on_disk(path)) {
    std::string answer;
    const std::string question =
        cp932::from_utf8(path) + " was changed by another program since it was opened. Replace it? [Yes/No] <No>: ";
    force = next_answer(question, answer) && first_letter(answer) == 'Y';
    if (!force) {
      new_line_if_needed();
      print("Not saved: " + cp932::from_utf8(path) + " keeps the other program's changes.\n");
      return false;
    }
  }
  if (!save_drawing(path, error, force)) {
    print_error(error);
    return false;
  }
  // The drawing takes the new name after the save succeeded, so a failure leaves it tied to its
  // old file.
  if (path != current) set_drawing_path(path);
  new_line_if_needed();
  print("Saved " + cp932::from_utf8(path) + ".\n");
  return true;
}

int Host::ask_save_changes() {
  if (!modified_) return kChangesNo;
  const std::string shown = cp932::from_utf8(drawing_.path.empty() ? std::string("the drawing") : drawing_.path);
  while (true) {
    std::string answer;
    // When no answer can be had, leaving is cancelled and the changes stay.
    if (!next_answer("Save changes to " + shown + "? [Yes/No/Cancel] <Yes>: ", answer)) return kChangesCancel;
    switch (first_letter(answer)) {
      case '\0':
      // A blank answer is Yes, the default shown. A failed save turns into Cancel, so QUIT does
      // not drop the changes.
      case 'Y': return save_command(false) ? kChangesYes : kChangesCancel;
      case 'N': return kChangesNo;
      case 'C': return kChangesCancel;
      default: break;
    }
    new_line_if_needed();
    print("Answer Yes, No or Cancel.\n");
  }
}

void Host::quit() {
  // In the window, closing asks its own question.
  if (close_window && !terminal_answers && answers_.empty()) {
    close_window();
    return;
  }
  if (!modified_ || (!terminal_answers && answers_.empty())) {
    quit_requested_ = true;
    return;
  }
  switch (ask_save_changes()) {
    case kChangesYes: quit_requested_ = true; break;
    case kChangesNo:
      // Choosing No gives the changes up before the flag is set.
      discard_changes();
      quit_requested_ = true;
      break;
    default:
      new_line_if_needed();
      print(std::string(kCancelNotice) + "\n");
      break;
  }
}

}  // namespace host::app
