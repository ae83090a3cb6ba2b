// The host as the exported sds_* operations see it: five narrow pieces, each
// what one group of operations needs. The running host provides them all;
// the operations reach the current one through the functions at the end.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kvdhost/db/drawing.h"
#include "kvdhost/lisp/value.h"
#include "kvdhost/pieces/application.h"
#include "kvdhost/select/selection.h"
#include "sds/sds.h"

namespace host::pieces {

constexpr int32_t kDrawingNumber = 1;         // first word of every entity name
constexpr int32_t kSelectionSetTag = 0x5353;  // first word of every selection set's name

// A host variable as getvar hands it out.
struct Variable {
  int type = RTNONE;  // RTSTR, RTSHORT, RTREAL, RT3DPOINT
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

// The drawing, its entities and the selection sets over them.
class DrawingSession {
 public:
  virtual const db::Drawing &drawing() const = 0;
  // The entity index a name refers to, or -1 when unknown or deleted.
  virtual int32_t entity_index(const sds_name name, bool allow_deleted = false) const = 0;
  // The LISP value naming an entity.
  virtual lisp::Value entity_value(int32_t index) const = 0;
  // How an entity is named in output: its handle, or "@" and its index in hex.
  virtual std::string entity_label(int32_t index) const = 0;
  // entmod: replaces the named entity's groups (its type must stay); false when refused.
  virtual bool modify_entity(const int32_t name[2], const std::string &type, std::vector<db::Group> groups,
                             std::string *error = nullptr) = 0;
  // entmake: appends a new entity; its index, or -1.
  virtual int32_t make_entity(const std::string &type, std::vector<db::Group> groups, std::string *error = nullptr) = 0;
  // entdel: deletes the entity with its attributes or vertices, or restores it.
  virtual bool delete_entity(const int32_t name[2]) = 0;
  virtual select::SelectionSets &sets() = 0;
  // ssget: RTNORM with a new set's id; RTERROR when nothing passed or the
  // request is malformed; RTCAN when an interactive selection was cancelled.
  virtual int select_entities(std::string_view mode, const std::vector<geom::Vec2> &points,
                              const std::vector<db::Group> &filter, int64_t &set_id) = 0;

 protected:
  ~DrawingSession() = default;
};

// The loaded applications and the conversation with the one being served.
class Applications {
 public:
  // The application whose request is being served (or that is starting), or nullptr.
  virtual Application *active() const = 0;
  // sds_defun and sds_undef, on behalf of `app`.
  virtual int define_function(Application &app, const char *name, int code) = 0;
  virtual int undefine_function(Application &app, const char *name, int code) = 0;
  // The host's main window, 0 without one.
  virtual sds_hwnd main_window_id() const = 0;

 protected:
  ~Applications() = default;
};

// The command line: its output, typed input, LISP symbols and commands.
class CommandLine {
 public:
  // Writes code page 932 text to the command line.
  virtual void print(std::string_view cp932) = 0;
  // Text typed by sds_sendmessage, run after the current request returns.
  virtual void queue_input(std::string text) = 0;
  // sds_putsym: a global LISP symbol's value.
  virtual void set_symbol(const std::string &name, lisp::Value value) = 0;
  // Runs a host command from its typed values ("ZOOM" "C" point size-or-"").
  virtual int run_command_values(const std::vector<lisp::Value> &values) = 0;

 protected:
  ~CommandLine() = default;
};

// The host variables.
class Variables {
 public:
  virtual const Variable *variable(std::string_view name) const = 0;
  // Sets a variable; false when it is unknown, read-only or of another type.
  virtual bool set_variable(std::string_view name, const Variable &value) = 0;

 protected:
  ~Variables() = default;
};

// What the user is asked and shown: picks, highlights, temporary vectors.
class Interaction {
 public:
  // entsel: RTNORM with the picked entity and point, RTCAN when cancelled.
  virtual int pick_entity(std::string_view prompt, int32_t &index, db::Point &point) = 0;
  // redraw: mode 3 highlights, 4 unhighlights the entity; index -1 with mode 0
  // redraws everything and drops the temporary vectors.
  virtual int redraw(int32_t index, int mode) = 0;
  // grdraw: a temporary vector, shown until the next full redraw.
  virtual void add_temp_vector(const TempVector &vector) = 0;

 protected:
  ~Interaction() = default;
};

// The pieces of the running host, which sets them while it is current.
struct Pieces {
  DrawingSession *drawing = nullptr;
  Applications *applications = nullptr;
  CommandLine *command_line = nullptr;
  Variables *variables = nullptr;
  Interaction *interaction = nullptr;
};
// Makes `pieces` current; the pieces that were current before.
Pieces make_current(const Pieces &pieces);
Pieces current_pieces();

DrawingSession &drawing_session();
Applications &applications();
CommandLine &command_line();
Variables &variables();
Interaction &interaction();

}  // namespace host::pieces
