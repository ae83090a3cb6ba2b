// The host's long-lived state: the drawing, LISP, host variables, loaded
// applications, typed input and the command line's output.
#pragma once

#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "kvdhost/app/host_observer.h"
#include "kvdhost/app/lisp_files.h"
#include "kvdhost/db/drawing.h"
#include "kvdhost/db/undo_journal.h"
#include "kvdhost/lisp/interp.h"
#include "kvdhost/pieces/application.h"
#include "kvdhost/pieces/pieces.h"
#include "kvdhost/select/selection.h"
#include "sds/sds.h"

namespace host::app {

using pieces::Application;
using pieces::describe_exception;
using pieces::TempVector;
using pieces::Variable;

// What the display follows: one entity changed (made, modified, deleted),
// the whole drawing was replaced, the view moved (VIEWCTR, VIEWSIZE), or what
// is shown over the drawing changed (highlights, temporary vectors).
enum class DisplayChange { Entity, Drawing, View, Overlay };

// Which values of a line's expressions are printed: each one's, as for what
// the user types, or only the last one's, as for text a program typed.
enum class PrintValues { Each, Last };

// A question a running command asks in the host's window, and what the user
// did: picked an entity (or, selecting, a click, window or crossing gave
// entities), typed an answer at the command line, or cancelled.
struct WindowPrompt {
  enum Kind { Pick, Select, Point, Text } kind = Pick;  // Point: any click answers; Text: typing only
  std::string text;                                     // the prompt (code page 932)
};
struct WindowAnswer {
  enum Kind { Picked, Typed, Cancelled } kind = Cancelled;
  std::vector<int32_t> entities;  // Picked: one for a pick, any number selecting
  db::Point point{};              // Picked: where the pick was made
  std::string text;               // Typed (code page 932)
};

// The host's long-lived state, and the pieces the exported operations see.
class Host : public pieces::DrawingSession,
             public pieces::Applications,
             public pieces::CommandLine,
             public pieces::Variables,
             public pieces::Interaction {
 public:
  static constexpr int32_t kDrawingNumber = pieces::kDrawingNumber;
  static constexpr int32_t kSelectionSetTag = pieces::kSelectionSetTag;
  static constexpr const char *kCancelNotice = "*Cancel*";  // what an interrupt or Escape prints

  Host();           // becomes the host the exported operations act on
  virtual ~Host();  // unloads every application first
  Host(const Host &) = delete;
  Host &operator=(const Host &) = delete;

  // --- Drawing ---
  // Replaces the drawing; false with the reader's message.
  bool open_drawing(const std::string &path, std::string &error);
  // Saves the drawing to `path`. Refused, unless `force`, when `path` is the
  // drawing's own file and another program changed it since it was loaded
  // or last saved here (see changed_on_disk).
  bool save_drawing(const std::string &path, std::string &error, bool force = false);
  // True when `path` is the drawing's own file and it is no longer the file
  // loaded or last saved (its inode, size or modification time differ).
  bool changed_on_disk(const std::string &path) const;
  db::Drawing &drawing() { return drawing_; }
  const db::Drawing &drawing() const override { return drawing_; }
  // The entity index a name refers to, or -1 when unknown or deleted.
  int32_t entity_index(const sds_name name, bool allow_deleted = false) const override;
  // entmod: replaces the groups of the named entity (its type must stay); the
  // error, if any, is printed by the caller. False when refused.
  bool modify_entity(const int32_t name[2], const std::string &type, std::vector<db::Group> groups,
                     std::string *error = nullptr) override;
  // entmake: appends a new entity; its index, or -1.
  int32_t make_entity(const std::string &type, std::vector<db::Group> groups, std::string *error = nullptr) override;
  // Writes a layer the drawing lacks into its LAYER table, as entmake does on a CAD host.
  void add_layer_if_new(const std::string &cp932_name);
  // entdel: deletes the entity with its attributes or vertices, or restores it.
  bool delete_entity(const int32_t name[2]) override;
  // Keeps derived state (the spatial index) current after a change.
  void entity_changed(int32_t index);
  // The steps of work that U undoes and REDO redoes.
  db::UndoJournal &journal() { return journal_; }
  // Undoes (or redoes) up to `count` steps, printing a line for each; the
  // number of steps taken.
  int undo_steps(int count, bool redo);
  // The LISP value naming an entity.
  lisp::Value entity_value(int32_t index) const override;
  // How an entity is named in output and answers: its handle, or "@" and its
  // index in hex for an entity without one (R12 files without handles).
  std::string entity_label(int32_t index) const override;
  // The entity such a label names (handle case-insensitive), or -1.
  int32_t find_entity(std::string_view label) const;
  // True when the drawing changed since it was loaded or last saved.
  bool modified() const { return modified_; }
  // The drawing is now the file at `path` (after Save As): DWGNAME follows.
  void set_drawing_path(const std::string &path);
  // The extent of everything in model space; false for an empty drawing.
  bool drawing_extents(geom::Box &out) const;

  // --- Selection, picks and the display ---
  select::SelectionEngine &selection() { return *selection_; }
  const select::SelectionEngine &selection() const { return *selection_; }
  select::SelectionSets &sets() override { return sets_; }
  // ssget: RTNORM with a new set's id; RTERROR when nothing passed or the
  // request is malformed (then with selection_error() saying why); RTCAN when an interactive selection was cancelled.
  // An empty mode is the interactive selection; its set too is in drawing order.
  int select_entities(std::string_view mode, const std::vector<geom::Vec2> &points,
                      const std::vector<db::Group> &filter, int64_t &set_id) override;
  const std::string &selection_error() const { return selection_error_; }
  // entsel: RTNORM with the picked entity and point, RTCAN when cancelled.
  int pick_entity(std::string_view prompt, int32_t &index, db::Point &point) override;
  // redraw: mode 3 highlights, 4 unhighlights the entity; index -1 with mode 0
  // redraws everything and drops the temporary vectors.
  int redraw(int32_t index, int mode) override;
  // Runs a host command from its typed values ("ZOOM" "C" point size-or-"",
  // "ZOOM" "E").
  int run_command_values(const std::vector<lisp::Value> &values) override;
  // (command NAME answers...) for the host's own commands other than ZOOM.
  int run_command_words(const std::string &name, const std::vector<lisp::Value> &values);
  // grdraw: a temporary vector, shown until the next full redraw.
  void add_temp_vector(const TempVector &vector) override;
  // The view: VIEWCTR and VIEWSIZE at once.
  void set_view(db::Point centre, double size);
  // The view around the whole drawing (for a view of view_aspect); false
  // when the drawing is empty.
  bool zoom_extents();
  double view_aspect = 0;  // the window's width by its height; 0 without a window

  std::deque<std::string> pick_answers;    // --pick: a handle or "none"
  std::deque<std::string> select_answers;  // --select: all, none, handles, W/C corners
  bool terminal_answers = false;           // -i: ask on the terminal when none is queued
  // The next terminal line (UTF-8) for such a question; false when the
  // terminal's input has ended. Unset: read standard input directly.
  std::function<bool(std::string &)> read_terminal;
  // Set while the host has a window: picks and interactive selections are
  // asked there, after the answers given on the command line and queued.
  std::function<WindowAnswer(const WindowPrompt &)> ask_window;
  // Told of every change the display follows (the index for an entity).
  std::function<void(DisplayChange, int32_t)> display_changed;
  std::set<int32_t> highlighted;
  std::vector<TempVector> temp_vectors;

  // The answer to a get function's question: typed text, or a click's point.
  struct InputAnswer {
    std::string text;  // code page 932
    bool clicked = false;
    db::Point point{};
  };
  // Asks a get function's question (a click answers when `point_allowed`):
  // RTNORM, or RTCAN when cancelled or nothing can answer.
  int ask_input(const std::string &prompt, bool point_allowed, InputAnswer &answer);

  // --- Applications ---
  // Loads an application and sends the load request; false with a message.
  bool load_application(const std::string &path, std::string &error);
  // Sends the unload request and closes the application; false when not loaded.
  bool unload_application(std::string_view path);
  void unload_all();
  const std::vector<std::unique_ptr<Application>> &applications() const { return apps_; }
  // The application whose coroutine is running (or starting), or nullptr.
  Application *active() const override { return active_; }
  // Sends a request to an application as the host's main loop does.
  int send_request(Application &app, int code);
  // Sends a function-call request for `code` with the arguments; returns the
  // reply status and sets `result` to the handler's LISP value (nil if none).
  int invoke(Application &app, int code, const lisp::Args &args, lisp::Value &result);
  // Calls an application's function as LISP does; the result or a LispError
  // with the application's failure message. An application that ended during
  // the call (sds_exit, or an exception that left it) is unloaded with its functions.
  lisp::Value call_function(Application &app, int code, const lisp::Args &args);
  // The loaded application with this serial number, or nullptr.
  Application *find_application(uint64_t serial) const;
  // Registration from sds_defun/sds_undef.
  int define_function(Application &app, const char *name, int code) override;
  int undefine_function(Application &app, const char *name, int code) override;
  sds_hwnd main_window_id() const override { return main_window; }

  // --- Command line ---
  // Runs one line of input: LISP expressions (values printed on lines of
  // their own, as `print` says), a number, or a command name followed by
  // words, which answer the command's questions in turn (what it leaves is
  // typed input after it); then the typed-input queue. An expression left
  // unfinished waits for the next lines (input_unfinished). An empty line
  // repeats the last command typed, as Enter at a CAD host's prompt does.
  void run_input(std::string_view cp932_line, PrintValues print = PrintValues::Each);
  // An expression is waiting for more lines.
  bool input_unfinished() const { return !unfinished_input_.empty(); }
  // Drops the unfinished expression (Escape); false when there was none.
  bool cancel_unfinished_input();
  // At the end of input: an unfinished expression is reported and dropped.
  void end_input();
  // Runs a LISP file; false with a message when it cannot be read.
  bool run_script(const std::string &path, std::string &error);
  // Text typed by sds_sendmessage, run after the current request returns.
  void queue_input(std::string text) override;
  void run_typed_input();
  // Takes the oldest typed input waiting; false when none is.
  bool take_typed_input(std::string &text);
  // Told each time input is typed, so that a command loop waiting for input
  // can run what a window typed between commands.
  std::function<void()> typed_input_queued;
  lisp::Interp &lisp() { return lisp_; }
  // sds_putsym: a global LISP symbol's value.
  void set_symbol(const std::string &name, lisp::Value value) override { lisp_.set_global(name, std::move(value)); }

  // --- Output ---
  // Writes code page 932 text to the command line.
  void print(std::string_view cp932) override;
  // How many "; error:" lines the command line has shown.
  int errors_printed() const { return errors_printed_; }
  // Starts a new line unless the output is at the start of one.
  void new_line_if_needed();
  // The terminal's own echo of typed input ended the line.
  void clear_line_state() { at_line_start_ = true; }
  // Where printed text goes besides the transcript (the terminal, as UTF-8).
  std::function<void(std::string_view)> echo;

  // --- Variables ---
  const Variable *variable(std::string_view name) const override;
  // Sets a variable; false when it is unknown, read-only or of another type.
  bool set_variable(std::string_view name, const Variable &value) override;

  // --- Saving and leaving ---
  // SAVE, QSAVE, SAVEAS, QUIT, EXIT and END with what was typed after the
  // name; false for another command name.
  bool run_file_command(std::string_view name, std::string_view rest);
  // Saves over the drawing's file, or (`ask_name`, or a drawing without one)
  // under the name the user gives; says where. False when nothing was saved.
  bool save_command(bool ask_name);
  // Asks whether to save unsaved changes (saving on Yes): kChangesYes once
  // saved, kChangesNo to leave them, kChangesCancel to stay (also when no
  // answer can come or the save failed). kChangesNo when nothing changed.
  static constexpr int kChangesYes = 1, kChangesNo = 0, kChangesCancel = -1;
  int ask_save_changes();
  // QUIT: leaves, asking first about unsaved changes (in the window, by closing it).
  void quit();
  // The user asked to leave: the command loop ends after the current input.
  bool quit_requested() const { return quit_requested_; }
  // The user chose to leave the changes unsaved: nothing is saved at the end.
  void discard_changes() { changes_discarded_ = true; }
  bool changes_discarded() const { return changes_discarded_; }
  // Set while the host has a window and no terminal: QUIT closes it.
  std::function<void()> close_window;

  sds_hwnd main_window = 0;
  // False refuses every file the command line names (LOAD, XLOAD, SCRIPT), for
  // fuzzing the command line with input that must stay inside the process.
  bool files_allowed = true;
  // When set, the command line reaches files only inside this folder (open,
  // load, SCRIPT; relative names from it) and loads no application: the
  // sandbox of the fuzz targets that exercise LISP's files.
  std::string file_root;
  // Told what tests and benchmarks watch; none in production.
  HostObserver *observer = nullptr;

 private:
  void reset_variables();
  // Withdraws the application's functions and closes it.
  void remove_application(Application &app);
  // Gives a variable a value of its own type; false otherwise.
  static bool assign_variable(Variable &variable, const Variable &value);
  void print_value(const lisp::Value &value);
  void print_error(std::string_view message);
  void bind_builtins();
  void bind_selection_builtins();
  void bind_input_builtins();
  void bind_table_builtins();
  void bind_file_builtins();
  // The file a name given at the command line (UTF-8) reaches; a LISP error
  // when files are turned off or the name leads outside file_root.
  std::string reachable_file(const std::string &path) const;
  // Where a file named at the command line (UTF-8) is: as given, with
  // `extension` added when it has none, then for a relative name the same in
  // the drawing's folder, the loaded add-ons' folders and the folders of
  // $KVD_LISP_PATH; the name itself when none is there.
  std::string find_file(const std::string &name, std::string_view extension = {}) const;
  void run_command(std::string_view name, std::vector<std::string> answers);
  // The host's own commands on a line: a variable's name and its new value,
  // SCRIPT with a file, ZOOM with its answers; false when the line is none of them.
  bool run_host_command(std::string_view line);
  // Keeps `name` for an empty line to run again; true.
  bool remember_command(const std::string &name) {
    last_command_ = name;
    return true;
  }
  // ZOOM: All, Center point [size], Extents, Previous, Window corners, or a
  // scale (2X), from the command's answers.
  void zoom_command();
  // Keeps the view ZOOM Previous goes back to.
  void remember_view();
  static constexpr size_t kPreviousViews = 10;
  std::vector<std::pair<db::Point, double>> previous_views_;
  // The next answer to a question of the running command: a word typed
  // after its name, else a terminal line (with -i); false when none comes.
  bool next_answer(std::string_view prompt, std::string &out);
  // A pick answered in words ("2F", "@1A", "none"): RTNORM, RTCAN or RTERROR.
  int pick_by_name(const std::string &answer, int32_t &index, db::Point &point);
  // Words that still answer questions of the running command go back to
  // the typed-input queue, ahead of what was queued before.
  void return_unused_answers();
  void notify(DisplayChange change, int32_t index = -1) {
    if (display_changed) display_changed(change, index);
  }
  // U, UNDO [count] and REDO; false for another command name.
  bool run_undo_command(std::string_view name, std::string_view rest);
  // The outermost input opens its undo step, and closes it; a cancelled
  // input's step is undone.
  void begin_step(std::string label);
  void end_step();
  // An error at the command line: *Cancel* for an interrupt, then the
  // program's *error* handler when it has one, else "; error: MESSAGE".
  void report_error(const lisp::LispError &error);
  // One line of input as run_input runs it, inside its undo step.
  void run_line(std::string_view line, PrintValues print);
  // A LISP file's text in code page 932; false with a message.
  static bool read_lisp_file(const std::string &path, std::string &text, std::string &error);

  // The answer to an interactive selection: true with the chosen entities.
  bool interactive_selection(std::vector<int32_t> &out);
  // True when a user's selection can give this entity: not deleted, not in a
  // block definition, not an ATTRIB, VERTEX or SEQEND of another entity.
  bool can_be_picked(int32_t index) const;
  // The entity under the pick box at a point of the drawing (the box sized
  // for the view), or -1.
  int32_t entity_at(geom::Vec2 at) const;
  // True when every comma-separated part of `text` is the handle of an
  // entity a user can pick: "30,31" is then those entities, not a point.
  bool names_entities(std::string_view text) const;
  // The last entity made that a user can pick in model space, or -1.
  int32_t last_pickable() const;
  // The selection answered in the window, highlighting what is chosen.
  bool window_selection(std::vector<int32_t> &out);
  // One line answering "Select objects:" (a point, ALL, Last, Previous, W/C
  // corners, F points, handles; R and A switch to removing and adding;
  // none), read further through `more` for the points of a bare W, C or F:
  // 1 taken, 0 finished (empty), -1 cancelled, -2 not understood.
  int apply_selection_answer(const std::string &text, std::vector<int32_t> &out,
                             const std::function<bool(std::string_view, std::string &)> &more);

  db::Drawing drawing_;
  db::UndoJournal journal_;
  int input_depth_ = 0;      // run_input calls in progress: the outermost makes an undo step
  pieces::Pieces previous_;  // the current host's pieces before this one, restored when it goes
  std::unique_ptr<select::SelectionEngine> selection_;
  select::SelectionSets sets_;
  lisp::Interp lisp_;
  mutable std::map<std::string, Variable> variables_;  // mutable: MILLISECS reads the clock
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::vector<std::unique_ptr<Application>> apps_;
  // Upper-cased LISP name -> the application and code that registered it.
  std::map<std::string, std::pair<Application *, int>> functions_;
  Application *active_ = nullptr;
  std::deque<std::string> typed_input_;
  std::deque<std::string> answers_;     // words typed after the running command's name
  std::string unfinished_input_;        // lines of an expression not yet complete
  std::string last_command_;            // the name an empty line runs again
  std::set<std::string> known_layers_;  // upper-cased layer names, filled on first need
  size_t known_added_layers_ = 0;       // drawing_.added_layers.size() when they were
  bool modified_ = false;
  // The drawing's own file as it was loaded or last saved here.
  struct FileStamp {
    bool valid = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified_ns = 0;
    bool operator==(const FileStamp &) const = default;
  };
  static FileStamp stamp_of(const std::string &path);
  FileStamp own_file_;
  bool at_line_start_ = true;
  bool quit_requested_ = false;
  std::string selection_error_;
  std::map<std::string, size_t> table_cursors_;  // tblnext's place in each table
  int input_bits_ = 0;                           // initget's bits, for the next get function
  std::vector<std::string> input_keywords_;      // initget's keywords, likewise
  bool selection_removing_ = false;              // R answered at "Select objects:"
  std::vector<int32_t> previous_selection_;      // the last set made: ssget "P" and the P answer
  bool changes_discarded_ = false;
  bool cancelled_ = false;         // the input running now was interrupted
  bool in_error_handler_ = false;  // *error* is running: its own errors print plainly
  bool running_typed_input_ = false;
  int errors_printed_ = 0;
  // Files opened by LISP's open, by the id their value holds; shared with
  // the values, which close their file when the last copy goes.
  std::shared_ptr<LispFiles> files_ = std::make_shared<LispFiles>();
};

}  // namespace host::app
