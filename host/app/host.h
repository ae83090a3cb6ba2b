// The host's long-lived state: the drawing, LISP, host variables, loaded
// applications, typed input and the command line's output.
#pragma once

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/app/application.h"
#include "host/db/drawing.h"
#include "host/db/undo_journal.h"
#include "host/lisp/interp.h"
#include "host/select/selection.h"
#include "sds/sds.h"

namespace host::app {

// A host variable as getvar hands it out.
struct Variable {
  int type = RTNONE;   // RTSTR, RTSHORT, RTREAL, RT3DPOINT
  std::string text;
  int32_t integer = 0;
  double real = 0;
  db::Point point{};
  bool read_only = false;
};

// A temporary vector drawn by grdraw, kept until the next full redraw.
struct TempVector {
  db::Point from{}, to{};
  int colour = 0;
  int highlight = 0;
};

class Host {
 public:
  static constexpr int32_t kDrawingNumber = 1;  // first word of every entity name
  static constexpr int32_t kSelectionSetTag = 0x5353;  // first word of every selection set's name

  Host();   // becomes the current host
  ~Host();  // unloads every application first

  // The host that the exported sds_* operations act on.
  static Host &current();

  // --- Drawing ---
  // Replaces the drawing; false with the reader's message.
  bool open_drawing(const std::string &path, std::string &error);
  bool save_drawing(const std::string &path, std::string &error);
  db::Drawing &drawing() { return drawing_; }
  // The entity index a name refers to, or -1 when unknown or deleted.
  int32_t entity_index(const sds_name name, bool allow_deleted = false) const;
  // entmod: replaces the groups of the named entity (its type must stay); the
  // error, if any, is printed by the caller. False when refused.
  bool modify_entity(const int32_t name[2], const std::string &type,
                     std::vector<db::Group> groups, std::string *error = nullptr);
  // entmake: appends a new entity; its index, or -1.
  int32_t make_entity(const std::string &type, std::vector<db::Group> groups,
                      std::string *error = nullptr);
  // entdel: deletes the entity with its attributes or vertices, or restores it.
  bool delete_entity(const int32_t name[2]);
  // Keeps derived state (the spatial index) current after a change.
  void entity_changed(int32_t index);
  // The steps of work that U undoes and REDO redoes.
  db::UndoJournal &journal() { return journal_; }
  // Undoes (or redoes) up to `count` steps, printing a line for each; the
  // number of steps taken.
  int undo_steps(int count, bool redo);
  // The LISP value naming an entity.
  lisp::Value entity_value(int32_t index) const;

  // --- Selection, picks and the display ---
  select::SelectionEngine &selection() { return *selection_; }
  select::SelectionSets &sets() { return sets_; }
  // ssget: RTNORM with a new set's id; RTERROR when nothing passed or the
  // request is malformed; RTCAN when an interactive selection was cancelled.
  // An empty mode is the interactive selection.
  int select_entities(std::string_view mode, const std::vector<geom::Vec2> &points,
                      const std::vector<db::Group> &filter, int64_t &set_id);
  // entsel: RTNORM with the picked entity and point, RTCAN when cancelled.
  int pick_entity(std::string_view prompt, int32_t &index, db::Point &point);
  // redraw: mode 3 highlights, 4 unhighlights the entity; index -1 with mode 0
  // redraws everything and drops the temporary vectors.
  int redraw(int32_t index, int mode);
  // Runs a host command from its typed values ("ZOOM" "C" point size-or-"").
  int run_command_values(const std::vector<lisp::Value> &values);

  std::deque<std::string> pick_answers;    // --pick: a handle or "none"
  std::deque<std::string> select_answers;  // --select: all, none, handles, W/C corners
  bool terminal_answers = false;           // -i: ask on the terminal when none is queued
  // The next terminal line (UTF-8) for such a question; false when the
  // terminal's input has ended. Unset: read standard input directly.
  std::function<bool(std::string &)> read_terminal;
  std::set<int32_t> highlighted;
  std::vector<TempVector> temp_vectors;
  std::vector<std::pair<int32_t, int>> redraw_log;  // every redraw: entity (-1 none), mode
  uint64_t selections_made = 0;  // every ssget that reached the selection engine

  // --- Applications ---
  // Loads an application and sends the load request; false with a message.
  bool load_application(const std::string &path, std::string &error);
  // Sends the unload request and closes the application; false when not loaded.
  bool unload_application(std::string_view path);
  void unload_all();
  const std::vector<std::unique_ptr<Application>> &applications() const { return apps_; }
  // The application whose coroutine is running (or starting), or nullptr.
  Application *active() const { return active_; }
  // Sends a request to an application as the host's main loop does.
  int send_request(Application &app, int code);
  // Sends a function-call request for `code` with the arguments; returns the
  // reply status and sets `result` to the handler's LISP value (nil if none).
  int invoke(Application &app, int code, const lisp::Args &args, lisp::Value &result);
  // Calls an application's function as LISP does; the result or a LispError
  // with the application's failure message.
  lisp::Value call_function(Application &app, int code, const lisp::Args &args);
  // Registration from sds_defun/sds_undef.
  int define_function(Application &app, const char *name, int code);
  int undefine_function(Application &app, const char *name, int code);

  // --- Command line ---
  // Runs one line of input: LISP expressions (each value printed on a line of
  // its own when print_values) or a command name; then the typed-input queue.
  void run_input(std::string_view cp932_line, bool print_values = true);
  // Runs a LISP file; false with a message when it cannot be read.
  bool run_script(const std::string &path, std::string &error);
  // Text typed by sds_sendmessage, run after the current request returns.
  void queue_input(std::string text);
  void run_typed_input();
  // Takes the oldest typed input waiting; false when none is.
  bool take_typed_input(std::string &text);
  // Told each time input is typed, so that a command loop waiting for input
  // can run what a window typed between commands.
  std::function<void()> typed_input_queued;
  lisp::Interp &lisp() { return lisp_; }

  // --- Output ---
  // Writes code page 932 text to the command line.
  void print(std::string_view cp932);
  // How many "; error:" lines the command line has shown.
  int errors_printed() const { return errors_printed_; }
  // Everything printed, in code page 932 (tests read it).
  const std::string &transcript() const { return transcript_; }
  void clear_transcript() { transcript_.clear(); }
  // Starts a new line unless the output is at the start of one.
  void new_line_if_needed();
  // The terminal's own echo of typed input ended the line.
  void clear_line_state() { at_line_start_ = true; }
  // Where printed text goes besides the transcript (the terminal, as UTF-8).
  std::function<void(std::string_view)> echo;

  // --- Variables ---
  const Variable *variable(std::string_view name) const;
  // Sets a variable; false when it is unknown, read-only or of another type.
  bool set_variable(std::string_view name, const Variable &value);

  sds_hwnd main_window = 0;
  // Test hook: sds_defun refuses (answers 0) once this many names were accepted.
  int defun_limit = -1;
  // Every sds_undef, in order (name as given).
  std::vector<std::string> undefined_log;

 private:
  void reset_variables();
  void print_value(const lisp::Value &value);
  void print_error(std::string_view message);
  void bind_builtins();
  void bind_selection_builtins();
  void bind_file_builtins();
  void bind_device_builtins();
  void close_files();
  void run_command(std::string_view name);
  // The host's own commands on a line: a variable's name and its new value,
  // and SCRIPT with a file; false when the line is none of them.
  bool run_host_command(std::string_view line);
  // U, UNDO [count] and REDO; false for another command name.
  bool run_undo_command(std::string_view name, std::string_view rest);
  // One line of input as run_input runs it, inside its undo step.
  void run_line(std::string_view line, bool print_values);
  // A LISP file's text in code page 932; false with a message.
  static bool read_lisp_file(const std::string &path, std::string &text, std::string &error);

  // The answer to an interactive selection: true with the chosen entities.
  bool interactive_selection(std::vector<int32_t> &out);

  db::Drawing drawing_;
  db::UndoJournal journal_;
  int input_depth_ = 0;  // run_input calls in progress: the outermost makes an undo step
  Host *previous_;  // the current host before this one, restored when it goes
  std::unique_ptr<select::SelectionEngine> selection_;
  select::SelectionSets sets_;
  lisp::Interp lisp_;
  std::map<std::string, Variable> variables_;
  std::vector<std::unique_ptr<Application>> apps_;
  // Upper-cased LISP name -> the application and code that registered it.
  std::map<std::string, std::pair<Application *, int>> functions_;
  Application *active_ = nullptr;
  std::deque<std::string> typed_input_;
  std::string transcript_;
  bool at_line_start_ = true;
  int defuns_accepted_ = 0;
  bool running_typed_input_ = false;
  int errors_printed_ = 0;
  // Files opened by LISP's open, by the id their value holds.
  struct OpenFile {
    std::FILE *stream = nullptr;
    bool utf8 = true;      // the file's text is UTF-8 (else code page 932 as is)
    bool reading = false;
  };
  std::map<int32_t, OpenFile> files_;
  int32_t next_file_ = 1;
};

}  // namespace host::app
