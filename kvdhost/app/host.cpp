// The host's state and its command line.
#include "kvdhost/app/host.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <utility>

#include "cp932/cp932.h"
#include "kvdhost/app/command_text.h"
#include "kvdhost/db/entity_list.h"
#include "kvdhost/dxf/dxf.h"
#include "kvdhost/dxf/tables.h"
#include "kvdhost/values/convert.h"

namespace host::app {
namespace {

// Holds one drawing with what hangs on it (undo journal, selection, variables, loaded
// applications) and runs typed lines against it. run_input wraps the outermost line in an undo
// step and passes it to run_line, which sorts it into LISP, a macro, a host command or a C:
// function. Input queued meanwhile runs before that step closes. Changes to entities are noted in
// the journal and reported through entity_changed. Applications run inside an ActiveScope, so that
// their sds_* calls reach this host, and their functions are found again by serial number.
constexpr const char *kRequestError = "ADS request error";
constexpr const char *kViewCentre = "VIEWCTR";
constexpr const char *kViewSize = "VIEWSIZE";
// The steps of work U can take back: the undo journal's bound.
constexpr const char *kUndoSteps = "UNDOSTEPS";
constexpr const char *kMilliseconds = "MILLISECS";
constexpr std::string_view kLispExtension = ".lsp";
constexpr const char *kLispPathVariable = "KVD_LISP_PATH";  // folders load and findfile search, ":" between
constexpr const char *kUnfinishedExpression = "malformed list on input";
constexpr const char *kErrorHandler = "*ERROR*";  // a program's own error function
// Begins the label of an entity without a handle; never a hex digit.
constexpr char kUnhandledMark = '@';

std::string file_name(const std::string &path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when both name one file: the same path, or the same folder and name
// through links and "..".
bool same_file(const std::string &a, const std::string &b) {
  if (a.empty() || b.empty()) return false;
  if (a == b) return true;
  std::error_code ec1, ec2;
  const auto ca = std::filesystem::weakly_canonical(a, ec1), cb = std::filesystem::weakly_canonical(b, ec2);
  return !ec1 && !ec2 && ca == cb;
}

// Keeps the trailing slash, so it and file_name join back to the path: "/a/b.dxf" gives "/a/" and
// "b.dxf". Without a slash the folder is empty.
std::string folder_of(const std::string &path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// The host itself serves as all five pieces.
pieces::Pieces pieces_of(Host &host) { return {&host, &host, &host, &host, &host}; }

// Makes `app` (of `host`) the caller of sds_* operations for the scope, and
// `host` the one they act on.
class ActiveScope {
 public:
  // Remembers the caller and the pieces in force before replacing them, so scopes nest: when one
  // application's call leads into another, the inner scope's end gives the outer its place back.
  ActiveScope(Host &host, Application *&slot, Application *app)
      : slot_(slot), saved_(slot), saved_pieces_(pieces::make_current(pieces_of(host))) {
    slot_ = app;
  }
  ~ActiveScope() {
    slot_ = saved_;
    pieces::make_current(saved_pieces_);
  }

 private:
  Application *&slot_;
  Application *saved_;
  pieces::Pieces saved_pieces_;
};

// Input for LISP: an expression, a quoted datum, a string, "!symbol", or a
// number; a word such as "-LAYER" or "3DFACE" is a command's name.
bool is_lisp_input(std::string_view line, bool transparent) {
  // The line must not be empty; run_line returns on an empty one before it asks.
  const char first = line.front();
  if (first == '(' || (first == '\'' && !transparent) || first == '"' || first == '!') return true;
  if (!std::isdigit(static_cast<unsigned char>(first)) && first != '-' && first != '+' && first != '.') return false;
  // The first word decides: "-5" reads as one number and is LISP, "-LAYER" reads as a symbol and
  // is a command.
  const std::string_view word = line.substr(0, line.find_first_of(" \t("));
  try {
    const auto forms = lisp::read_all(word);
    return forms.size() == 1 && lisp::is_number(forms[0]);
  } catch (const lisp::LispError &) {
    return false;
  }
}

// Where a ";" (Enter in a macro) ends a command's input, outside quotes; npos for none.
size_t macro_enter(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return i;
    if (cp932::is_lead_byte(static_cast<unsigned char>(line[i])) && i + 1 < line.size()) ++i;
  }
  return std::string_view::npos;
}

}  // namespace

// The host makes itself the current pieces from the start and keeps the earlier ones for the
// destructor to put back.
Host::Host() : drawing_(dxf::new_drawing()), previous_(pieces::make_current(pieces_of(*this))) {
  selection_ = std::make_unique<select::SelectionEngine>(drawing_);
  reset_variables();
  lisp_.output = [this](std::string_view text) { print(text); };
  // LISP names files in code page 932; the file system's names are UTF-8.
  lisp_.load_file = [this](const std::string &path) {
    std::string text, error;
    if (!read_lisp_file(reachable_file(find_file(cp932::to_utf8(path), kLispExtension)), text, error))
      throw lisp::LispError{cp932::from_utf8(error)};
    // load returns the value of the file's last form, and nil for a file without forms.
    lisp::Value last;
    for (const auto &form : lisp::read_all(text)) last = lisp_.eval(form);
    return last;
  };
  bind_builtins();
}

Host::~Host() {
  // Applications go first, while the host is still whole, because the unload request runs their
  // code.
  unload_all();
  if (pieces::current_pieces().drawing == this) pieces::make_current(previous_);
}

// --- Drawing ---------------------------------------------------------------

bool Host::open_drawing(const std::string &path, std::string &error) {
  // Loaded into a drawing of its own, so a failed load leaves the present one untouched.
  db::Drawing loaded;
  try {
    if (!dxf::load_dxf(path, loaded, error)) return false;
  } catch (const std::bad_alloc &) {
    error = path + ": the drawing is too large to load (out of memory)";
    return false;
  }
  drawing_ = std::move(loaded);
  // From here on, what belonged to the old drawing is dropped: layer names, undo steps,
  // highlights, temporary vectors. reset_variables reads the new header, so it must come after the
  // move, and the display is told last, when everything agrees.
  known_layers_.clear();
  own_file_ = stamp_of(path);
  journal_.clear();
  selection_->rebuild();
  highlighted.clear();
  temp_vectors.clear();
  reset_variables();
  modified_ = false;
  notify(DisplayChange::Drawing);
  return true;
}

bool Host::save_drawing(const std::string &path, std::string &error, bool force) {
  if (!force && changed_on_disk(path)) {
    error = path + ": another program changed the file since it was loaded; not saved over it";
    return false;
  }
  try {
    if (!dxf::save_dxf(drawing_, path, error)) return false;
  } catch (const std::bad_alloc &) {
    error = path + ": cannot save: out of memory";
    return false;
  }
  // Writing the drawing's own file changes its stamp. Without a fresh one, the next save would
  // take this write for another program's. A copy saved elsewhere leaves the stamp alone.
  if (same_file(path, drawing_.path)) own_file_ = stamp_of(path);
  modified_ = false;
  return true;
}

Host::FileStamp Host::stamp_of(const std::string &path) {
  struct stat st {};
  // A file that cannot be looked at gives an invalid stamp, which changed_on_disk treats as no
  // change.
  if (::stat(path.c_str(), &st) != 0) return {};
  return {true, st.st_dev, st.st_ino, st.st_size,
          static_cast<int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

bool Host::changed_on_disk(const std::string &path) const {
  // Without a stamp, or for a file other than the drawing's own, there is nothing to compare with
  // and the answer is no.
  if (!own_file_.valid || !same_file(path, drawing_.path)) return false;
  const FileStamp now = stamp_of(path);
  return now.valid && !(now == own_file_);
}

void Host::set_drawing_path(const std::string &path) {
  drawing_.path = path;
  // Needed here as well: save_drawing ran while the drawing still had its old path, so it took no
  // stamp of the new file.
  own_file_ = stamp_of(path);
  variables_["DWGNAME"].text = cp932::from_utf8_if_valid(file_name(path));
  variables_["DWGPREFIX"].text = cp932::from_utf8_if_valid(folder_of(path));
}

bool Host::drawing_extents(geom::Box &out) const { return selection_->index().bounds(out); }

std::string Host::find_file(const std::string &name, std::string_view extension) const {
  namespace fs = std::filesystem;
  // The name as given comes first, then the one with the extension added: "tools" also tries
  // "tools.lsp" when called for load.
  std::vector<std::string> names{name};
  if (!extension.empty() && fs::path(name).extension().empty()) names.push_back(name + std::string(extension));
  // The empty folder stands for the name as it is, so an absolute path or one relative to the
  // working folder is tried before the rest.
  std::vector<fs::path> folders{fs::path()};
  const fs::path drawing_folder = fs::path(drawing_.path).parent_path();
  if (fs::path(name).is_relative()) {
    // The drawing's folder, the add-ons' folders, then the search path the user set.
    if (!drawing_.path.empty()) folders.push_back(drawing_folder);
    for (const auto &app : apps_) folders.push_back(fs::path(app->path()).parent_path());
    if (const char *path = std::getenv(kLispPathVariable))
      for (const std::string &folder : split(path, ":")) folders.emplace_back(folder);
  }
  // Both spellings are tried in one folder before the next is looked at, so an earlier folder wins
  // over a closer spelling.
  for (const fs::path &folder : folders)
    for (const std::string &candidate : names) {
      std::error_code ec;
      const fs::path path = folder / candidate;
      if (fs::is_regular_file(path, ec)) return path.string();
    }
  // Not found: the name goes back unchanged, and the caller's own attempt to open it reports the
  // failure.
  return name;
}

std::string Host::reachable_file(const std::string &path) const {
  if (!files_allowed) throw lisp::LispError{cp932::from_utf8(path) + ": files are turned off"};
  if (file_root.empty()) return path;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(file_root, ec);
  // A relative path is taken from the root, an absolute one replaces it; both are then put to the
  // same test, with links and ".." resolved.
  const fs::path file = fs::weakly_canonical(fs::path(file_root) / path, ec);
  // Compared part by part, not as text: with root /work/a, the file /work/ab/x.dxf parts from it
  // at "ab" and is refused. The root itself is refused too.
  const auto [end, _] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
  if (ec || end != root.end() || file == root)
    throw lisp::LispError{cp932::from_utf8(path) + ": outside the folder files are allowed in"};
  return file.string();
}

int32_t Host::entity_index(const sds_name name, bool allow_deleted) const {
  // Yields -1 for a null name, another drawing's number, an index out of range, or a deleted
  // entity unless the caller accepts those. Callers test for a negative index before they use it.
  if (!name || name[0] != kDrawingNumber) return -1;
  if (name[1] < 0 || static_cast<size_t>(name[1]) >= drawing_.entities.size()) return -1;
  if (!allow_deleted && drawing_.entities[name[1]].deleted) return -1;
  return name[1];
}

lisp::Value Host::entity_value(int32_t index) const {
  return lisp::make_ename(kDrawingNumber, index, entity_label(index));
}

std::string Host::entity_label(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= drawing_.entities.size()) return {};
  const std::string &handle = drawing_.entities[index].handle;
  if (!handle.empty()) return handle;
  // An entity at index 26 without a handle is labelled "@1A".
  char label[16];
  std::snprintf(label, sizeof label, "%c%X", kUnhandledMark, static_cast<unsigned>(index));
  return label;
}

int32_t Host::find_entity(std::string_view label) const {
  if (label.empty() || label.front() != kUnhandledMark) return drawing_.find_handle(label);
  uint32_t index = 0;
  // The reverse of entity_label: "@1A" gives 26. The whole rest must be hex digits, so "@" alone
  // and "@1AZ" give -1.
  const char *first = label.data() + 1, *last = label.data() + label.size();
  const auto [end, ec] = std::from_chars(first, last, index, 16);
  if (ec != std::errc() || end != last || first == last || index >= drawing_.entities.size()) return -1;
  // A label names only an entity that has no handle to be named by.
  return drawing_.entities[index].handle.empty() ? static_cast<int32_t>(index) : -1;
}

bool Host::modify_entity(const int32_t name[2], const std::string &type, std::vector<db::Group> groups,
                         std::string *error) {
  // An empty message means all is well so far; each step below runs on that condition, so e is not
  // touched when no entity was found.
  std::string why;
  const int32_t index = entity_index(name);
  if (index < 0) why = "entmod: no such entity";
  db::Entity *e = index >= 0 ? &drawing_.entities[index] : nullptr;
  if (e && !type.empty() && cp932::upper(type) != cp932::upper(e->type)) why = "entmod: the entity type cannot change";
  // Noted before the groups are applied, since the journal needs the entity as it was in order to
  // take the change back.
  if (why.empty()) journal_.note_change(drawing_, index);
  if (why.empty() && !db::apply_groups(*e, std::move(groups), why) && why.empty()) why = "entmod: refused";
  if (!why.empty()) {
    if (error) *error = why;
    return false;
  }
  entity_changed(index);
  // An attribute's change moves its owner's extent.
  if (e->type == "ATTRIB") {
    // Attributes are stored right behind their owner, so this walks back over them: with the owner
    // at 7 and attributes at 8 to 10, a change to 10 reports 7 as well.
    int32_t owner = index - 1;
    while (owner >= 0 && drawing_.entities[owner].type == "ATTRIB") --owner;
    if (owner >= 0) entity_changed(owner);
  }
  return true;
}

int32_t Host::make_entity(const std::string &type, std::vector<db::Group> groups, std::string *error) {
  const Variable *layer = variable("CLAYER");
  db::Entity e;
  std::string why;
  // The journal is told twice: before the entity is built, and again with its index once it is in
  // the drawing. A refusal in between leaves the drawing's list without a new entity.
  journal_.note_making(drawing_);
  if (!db::make_entity(drawing_, cp932::upper(type), std::move(groups), layer ? layer->text : "0", e, why)) {
    if (error) *error = why;
    return -1;
  }
  // Group 8 is the layer name; a layer not yet known is added before the entity that uses it.
  if (const db::Group *layer_group = e.find(8)) add_layer_if_new(layer_group->text);
  const int32_t index = drawing_.append(std::move(e));
  journal_.note_made(drawing_, index);
  entity_changed(index);
  return index;
}

void Host::add_layer_if_new(const std::string &name) {
  // A file without a LAYER table has its layers made by whoever reads it.
  if (!drawing_.has_layer_table || name.empty()) return;
  // Undo and redo take added layers away and bring them back.
  if (known_layers_.empty() || known_added_layers_ != drawing_.added_layers.size()) {
    // The cached names are rebuilt when there are none or when the count of added layers differs
    // from the one remembered here, which is how undo and redo show themselves. Otherwise the
    // table is not read again for each new entity.
    known_layers_.clear();
    for (const dxf::Layer &layer : dxf::read_layers(drawing_)) known_layers_.insert(cp932::upper(layer.name));
  }
  // The insertion tells whether the name was new, so adding "Walls" and then "WALLS" makes one
  // layer. It gets a handle only if the layer table has one.
  if (known_layers_.insert(cp932::upper(name)).second)
    drawing_.added_layers.push_back(
        {name, drawing_.layer_table_handle.empty() ? std::string() : drawing_.make_handle()});
  // Remembered after the possible addition, so the host's own new layer does not force a rebuild.
  known_added_layers_ = drawing_.added_layers.size();
}

bool Host::delete_entity(const int32_t name[2]) {
  // Deleted entities are accepted because the call is a switch: a second one brings the entity
  // back.
  const int32_t index = entity_index(name, true);
  if (index < 0) return false;
  db::Entity &e = drawing_.entities[index];
  // Parts of a block definition, attributes, vertices and SEQEND cannot be deleted on their own;
  // the last three follow their owner below.
  if (e.space == db::Space::Block || e.type == "ATTRIB" || e.type == "VERTEX" || e.type == "SEQEND") return false;
  const bool deleted = !e.deleted;
  journal_.note_change(drawing_, index);
  e.deleted = deleted;
  entity_changed(index);
  // Attributes and vertices go with their owner, up to its SEQEND.
  const db::Group *follows = e.find(66);
  if (e.type != "POLYLINE" && !(follows && follows->integer == 1)) return true;
  // The parts are set to the owner's new state rather than switched one by one, so they cannot end
  // up out of step with it.
  for (size_t i = static_cast<size_t>(index) + 1; i < drawing_.entities.size(); ++i) {
    db::Entity &sub = drawing_.entities[i];
    if (sub.type != "ATTRIB" && sub.type != "VERTEX" && sub.type != "SEQEND") break;
    journal_.note_change(drawing_, static_cast<int32_t>(i));
    sub.deleted = deleted;
    if (sub.type == "SEQEND") break;
  }
  return true;
}

void Host::entity_changed(int32_t index) {
  // To be called after the change, since the selection and the display are told to look at the
  // entity again. Undo and redo come through here too, and so mark the drawing as modified.
  selection_->entity_changed(index);
  modified_ = true;
  notify(DisplayChange::Entity, index);
}

int Host::undo_steps(int count, bool redo) {
  int taken = 0;
  std::string label;
  std::vector<int32_t> touched;
  // Stops at the first step the journal cannot give: asked for 5 with 3 kept, it prints three step
  // lines and one closing message, and returns 3.
  for (; taken < count; ++taken) {
    if (!(redo ? journal_.redo(drawing_, label, touched) : journal_.undo(drawing_, label, touched))) break;
    for (const int32_t index : touched) entity_changed(index);
    new_line_if_needed();
    print(std::string(redo ? "Redo: " : "Undo: ") + label + "\n");
  }
  if (taken < count) {
    new_line_if_needed();
    if (!redo && journal_.forgot_steps())
      print("No more steps are kept (UNDOSTEPS " + std::to_string(journal_.step_limit()) + ").\n");
    else
      print(redo ? "Nothing to redo.\n" : taken ? "Everything has been undone.\n" : "Nothing to undo.\n");
  }
  return taken;
}

// --- Applications ------------------------------------------------------------

bool Host::load_application(const std::string &path, std::string &error) {
  // Loading needs files to be allowed without a folder limit; otherwise it is refused before the
  // library is opened.
  if (!files_allowed || !file_root.empty()) {
    error = path + ": loading applications is turned off";
    return false;
  }
  // The same library under another name (a link) is loaded already too.
  for (const auto &app : apps_) {
    std::error_code ignored;
    if (app->path() == path || std::filesystem::equivalent(app->path(), path, ignored)) {
      error = path + ": already loaded";
      return false;
    }
  }
  auto app = Application::open(path, error);
  if (!app) return false;
  // The plain pointer stays good while apps_ grows, because the list holds owning pointers and not
  // the applications themselves.
  Application *raw = app.get();
  // Listed before it starts, so that functions it defines can find it by serial number.
  apps_.push_back(std::move(app));
  bool started;
  {
    ActiveScope scope(*this, active_, raw);
    started = raw->start();
  }
  if (!started) {
    error = path + ": the application ended while starting";
    apps_.pop_back();
    return false;
  }
  if (send_request(*raw, SDS_RQXLOAD) != RSRSLT) {
    // The refusal is handled as a full unload, which also removes functions the application has
    // defined by now.
    error = path + ": the application refused to load";
    unload_application(path);
    return false;
  }
  return true;
}

bool Host::unload_application(std::string_view path) {
  auto it = std::find_if(apps_.begin(), apps_.end(),
                         [&](const auto &app) { return app->path() == path || file_name(app->path()) == path; });
  if (it == apps_.end()) return false;
  // Sent while the application is still listed and its functions are bound, so it can clean up
  // after itself.
  send_request(**it, SDS_RQXUNLD);
  remove_application(**it);
  return true;
}

void Host::remove_application(Application &app) {
  // Whatever the application withdrew or not, its functions go with it.
  for (auto f = functions_.begin(); f != functions_.end();) {
    if (f->second.first == &app) {
      // Unbound before the entry is erased, because the name lives in that entry.
      lisp_.unbind(f->first);
      f = functions_.erase(f);
    } else {
      ++f;
    }
  }
  auto it = std::find_if(apps_.begin(), apps_.end(), [&](const auto &a) { return a.get() == &app; });
  if (it == apps_.end()) return;
  // The scope covers the destruction, so sds_* calls made while the application goes still reach
  // this host. After the erase, app refers to nothing and must not be used.
  ActiveScope scope(*this, active_, &app);
  apps_.erase(it);
}

Application *Host::find_application(uint64_t serial) const {
  for (const auto &app : apps_)
    if (app->serial() == serial) return app.get();
  return nullptr;
}

// The last loaded goes first.
void Host::unload_all() {
  while (!apps_.empty()) unload_application(apps_.back()->path());
}

int Host::send_request(Application &app, int code) {
  ActiveScope scope(*this, active_, &app);
  return app.request(code);
}

int Host::invoke(Application &app, int code, const lisp::Args &args, lisp::Value &result) {
  result = nullptr;
  // An application in the middle of a request is not entered again; call_function checks this
  // beforehand to give a clearer message.
  if (app.running()) return RSERR;
  struct resbuf *head = nullptr, *last = nullptr;
  for (const auto &arg : args) {
    struct resbuf *chain = values::value_to_chain(arg);
    (head ? last->rbnext : head) = chain;
    // One argument may become several nodes, so the end of its chain is looked up before the next
    // is hung on.
    for (last = chain; last->rbnext;) last = last->rbnext;
  }
  // These fields carry the call: the application picks up the code and arguments from them and
  // leaves its result or failure there. They are reset each time so that nothing of an earlier
  // call shows through.
  app.in_call = true;
  app.function_code = code;
  app.arguments = head;
  app.argument_fetches = 0;
  app.has_result = false;
  app.result = nullptr;
  app.failure.clear();
  const int status = send_request(app, SDS_RQSUBR);
  app.in_call = false;
  // The argument chain belongs to the call and is freed here, whatever the status was.
  sds_relrb(app.arguments);
  app.arguments = nullptr;
  // A function that set no result returns nil.
  if (app.has_result) result = app.result;
  app.result = nullptr;
  return status;
}

lisp::Value Host::call_function(Application &app, int code, const lisp::Args &args) {
  if (app.running()) throw lisp::LispError{"the application is busy with another request"};
  lisp::Value result;
  if (invoke(app, code, args, result) == RSRSLT) return result;
  // The message is copied first, since removing an application that has ended destroys the one it
  // came from.
  std::string message = app.failure.empty() ? kRequestError : app.failure;
  if (app.ended()) remove_application(app);
  throw lisp::LispError{std::move(message)};
}

int Host::define_function(Application &app, const char *name, int code) {
  if (observer && !observer->defun_allowed(name)) return 0;
  app.registered.emplace_back(name, code);
  // A copy of the function kept in a variable may outlive the application:
  // it finds the application by serial number, never by a stale pointer.
  const uint64_t serial = app.serial();
  const std::string undefined = "no function definition: " + cp932::upper(name);
  lisp_.define(name, [this, serial, code, undefined](lisp::Interp &, lisp::Args &args) {
    Application *target = find_application(serial);
    if (!target) throw lisp::LispError{undefined};
    return call_function(*target, code, args);
  });
  // One entry per name, with its application and code. When two applications define the same name,
  // the later one takes the entry.
  functions_[cp932::upper(name)] = {&app, code};
  return RTNORM;
}

int Host::undefine_function(Application &app, const char *name, int code) {
  if (observer) observer->undefined(name);
  auto it = functions_.find(cp932::upper(name));
  // An application can withdraw just the definition now in force: if another has since taken the
  // name, the owner differs and the function stays.
  if (it == functions_.end() || it->second.first != &app || it->second.second != code) return RTERROR;
  lisp_.unbind(name);
  functions_.erase(it);
  return RTNORM;
}

// --- Command line ---------------------------------------------------------------

void Host::print(std::string_view cp932) {
  // back() below needs at least one character, and empty text leaves the line position as it was.
  if (cp932.empty()) return;
  if (observer) observer->printed(cp932);
  // new_line_if_needed relies on this flag, so output that went round print would put its line
  // breaks in the wrong places.
  at_line_start_ = cp932.back() == '\n';
  if (echo) echo(cp932);
}

void Host::new_line_if_needed() {
  if (!at_line_start_) print("\n");
}

void Host::print_value(const lisp::Value &value) {
  if (lisp::is_void(value)) return;
  new_line_if_needed();
  print(lisp::print_value(value, true) + "\n");
}

void Host::print_error(std::string_view message) {
  // Counted here and, for errors a program's own handler takes over, in report_error.
  ++errors_printed_;
  new_line_if_needed();
  print("; error: " + std::string(message) + "\n");
}

void Host::run_command(std::string_view name, std::vector<std::string> answers) {
  // "_line" is looked up as "C:LINE".
  const std::string symbol = "C:" + command_name(name);
  const lisp::Value fn = lisp_.get_global(symbol);
  // Replaces any answers still waiting, so the command's prompts see the words typed after it and
  // no older ones.
  answers_.assign(std::make_move_iterator(answers.begin()), std::make_move_iterator(answers.end()));
  if (!lisp::is_type(fn, lisp::Type::Subr) && !lisp::is_type(fn, lisp::Type::Lambda)) {
    new_line_if_needed();
    print("Unknown command \"" + cp932::upper(name) + "\".\n");  // named as typed
    return_unused_answers();
    return;
  }
  // Remembered before it runs, which leaves the command free to name another to be repeated.
  // Unknown commands are not remembered.
  remember_command(command_name(name));
  try {
    lisp::Args none;
    print_value(lisp_.apply(fn, none));
  } catch (const lisp::LispError &e) {
    report_error(e);
  } catch (const std::exception &) {
    print_error(describe_exception(std::current_exception()));
  }
  return_unused_answers();
}

void Host::return_unused_answers() {
  // Unused words go ahead of queued input in their own order: answers "a" and "b" before a queued
  // "c" run as a, b, c.
  typed_input_.insert(typed_input_.begin(), std::make_move_iterator(answers_.begin()),
                      std::make_move_iterator(answers_.end()));
  answers_.clear();
}

bool Host::cancel_unfinished_input() {
  if (unfinished_input_.empty()) return false;
  unfinished_input_.clear();
  return true;
}

void Host::end_input() {
  if (unfinished_input_.empty()) return;
  unfinished_input_.clear();
  // Input that ends inside an expression is an error; cancel_unfinished_input drops the same text
  // without a word.
  print_error(kUnfinishedExpression);
}

void Host::run_input(std::string_view line, PrintValues print) {
  // The outermost line, with the typed input it causes, is one undo step.
  const bool outermost = input_depth_ == 0;
  const std::string repeated = last_command_;  // the command may name another while it runs
  // A blank line repeats the last command, but not inside another line and not in the middle of an
  // unfinished expression, where it is part of the text.
  if (outermost && trim(line).empty() && unfinished_input_.empty() && !repeated.empty()) {
    line = repeated;
    new_line_if_needed();
    this->print(repeated + "\n");
  }
  if (outermost) begin_step(std::string(trim(line)));
  // While the depth is above zero, lines run from the queue open no step of their own.
  ++input_depth_;
  run_line(line, print);
  --input_depth_;
  if (outermost) end_step();
}

void Host::begin_step(std::string label) {
  // An interrupt that came between lines belongs to none of them.
  if (lisp_.interrupt) *lisp_.interrupt = 0;
  cancelled_ = false;
  // Closes off earlier changes first, so this step holds its own alone; the label then names the
  // new step.
  journal_.seal(drawing_);
  journal_.set_label(std::move(label));
}

void Host::end_step() {
  // A cancelled line leaves the drawing as it was before it.
  if (cancelled_ && journal_.step_changed()) {
    std::string label;
    std::vector<int32_t> touched;
    // Takes the whole step back through the journal, and reports the entities touched so that
    // selection and display follow.
    journal_.undo(drawing_, label, touched);
    for (const int32_t index : touched) entity_changed(index);
  }
  cancelled_ = false;
  journal_.seal(drawing_);
  journal_.set_label({});
}

void Host::report_error(const lisp::LispError &error) {
  if (error.cancelled) {
    // Cleared before the handler below is called, as that is LISP which has to run in its turn.
    if (lisp_.interrupt) *lisp_.interrupt = 0;
    cancelled_ = true;
    // What the cancelled line typed or left to answer goes with it.
    typed_input_.clear();
    answers_.clear();
    new_line_if_needed();
    print(std::string(kCancelNotice) + "\n");
  }
  // A program's own *error* takes the message in place of the default line.
  const lisp::Value handler = lisp_.get_global(kErrorHandler);
  const bool callable = lisp::is_type(handler, lisp::Type::Subr) || lisp::is_type(handler, lisp::Type::Lambda);
  // While a handler runs, a further error is printed in the default way, so a failing handler
  // cannot call itself without end.
  if (!callable || in_error_handler_) {
    if (!error.cancelled) print_error(error.message);
    return;
  }
  // The handler replaces the printed line, not the count.
  if (!error.cancelled) ++errors_printed_;
  in_error_handler_ = true;
  try {
    lisp::Args args{lisp::make_str(error.message)};
    lisp_.apply(handler, args);
  } catch (const lisp::LispError &inner) {
    print_error(inner.message);
  } catch (const std::exception &) {
    print_error(describe_exception(std::current_exception()));
  }
  // Reached after a failure in the handler too, since both kinds of exception are caught above.
  in_error_handler_ = false;
}

void Host::run_line(std::string_view line, PrintValues print) {
  std::string joined;
  if (!unfinished_input_.empty()) {
    // joined has to outlive the rest of the function, because line now looks into it. The pieces
    // are put together with a line break, as they were typed.
    joined = std::exchange(unfinished_input_, {}) + "\n" + std::string(line);
    line = joined;
  }
  line = trim(line);
  if (line.empty()) return;
  const char first = line.front();
  // "'NAME" is a command typed transparently, not a quoted symbol.
  const bool transparent =
      first == '\'' && line.size() > 1 && (std::isalpha(static_cast<unsigned char>(line[1])) || line[1] == '_');
  try {
    if (is_lisp_input(line, transparent)) {
      if (first == '!') line.remove_prefix(1);
      if (lisp::is_unfinished(line)) {
        // Kept with its "!" so that the joined text is sorted the same way again: "!(+ 1" and then
        // "2)" become one expression, which gives 3.
        unfinished_input_ = std::string(line);
        if (first == '!') unfinished_input_.insert(0, "!");
        return;
      }
      const auto forms = lisp::read_all(line);
      for (size_t i = 0; i < forms.size(); ++i) {
        lisp::Value v = lisp_.eval(forms[i]);
        if (print == PrintValues::Each || i + 1 == forms.size()) print_value(v);
      }
    } else if (const size_t enter = macro_enter(line); enter != std::string_view::npos) {
      // ";" in typed text is Enter, as in menu macros: what follows it is the next input.
      std::string_view rest = line.substr(enter + 1);
      rest.remove_prefix(std::min(
          rest.size(),
          rest.find_first_not_of("; \t")));  // an extra Enter here repeats nothing: launchers' items pad with them
      rest = trim(rest);
      // Put at the front of the queue, so it comes before input already waiting: in "ZOOM E;QSAVE"
      // the part before the ";" runs first, then QSAVE.
      if (!rest.empty()) typed_input_.emplace_front(rest);
      line = trim(line.substr(0, enter));
      if (!line.empty()) run_line(line, print);
    } else if (!run_host_command(line)) {
      if (transparent) line.remove_prefix(1);
      // Comes last, when the line is neither LISP, nor a macro, nor a host command. The first word
      // names a C: function and the others become its answers.
      std::vector<std::string> words = command_words(line);
      const std::string name = words.front();
      words.erase(words.begin());
      run_command(name, std::move(words));
    }
  } catch (const lisp::LispError &e) {
    report_error(e);
  } catch (const std::exception &) {
    print_error(describe_exception(std::current_exception()));
  }
  run_typed_input();
}

void Host::queue_input(std::string text) {
  // Queued before the callback is told, so whoever it wakes finds the text there.
  typed_input_.push_back(std::move(text));
  if (typed_input_queued) typed_input_queued();
}

bool Host::take_typed_input(std::string &text) {
  if (typed_input_.empty()) return false;
  text = std::move(typed_input_.front());
  typed_input_.pop_front();
  return true;
}

void Host::run_typed_input() {
  // run_input leads back here through run_line. The inner call returns at once and leaves new
  // input to the loop already running, so a long queue does not nest deeper with each line.
  if (running_typed_input_) return;
  running_typed_input_ = true;
  while (!typed_input_.empty()) {
    // Taken off before it runs, since the line may put more input at the front.
    std::string text = std::move(typed_input_.front());
    typed_input_.pop_front();
    new_line_if_needed();
    print("Command: " + text + "\n");
    run_input(text, PrintValues::Last);
  }
  running_typed_input_ = false;
}

bool Host::read_lisp_file(const std::string &path, std::string &text, std::string &error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the file";
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  // Scripts are UTF-8, or code page 932 when they are not valid UTF-8.
  text = cp932::from_utf8_if_valid(text);
  return true;
}

bool Host::run_script(const std::string &path, std::string &error) {
  std::string text;
  // False means the file could not be read. Errors in its expressions are reported as they occur,
  // and the result is still true.
  try {
    if (!read_lisp_file(path, text, error)) return false;
  } catch (const std::bad_alloc &) {
    error = path + ": the file is too large to read (out of memory)";
    return false;
  }
  // A script file is one undo step, as one typed line is.
  const bool outermost = input_depth_ == 0;
  if (outermost) begin_step(path);
  ++input_depth_;
  // Files opened from here on are the script's own, and just those are closed at its end.
  const int32_t first_file = files_->next_id();
  try {
    // The whole text is read before the first form runs, so a malformed list stops the script
    // before it does anything. An error while running skips the remaining forms.
    for (const auto &form : lisp::read_all(text)) lisp_.eval(form);
  } catch (const lisp::LispError &e) {
    report_error(e);
  } catch (const std::exception &) {
    print_error(describe_exception(std::current_exception()));
  }
  // A script leaves no file open behind it: what it wrote is written now.
  for (const std::string &message : files_->close_from(first_file)) print_error(message);
  // Run before the depth goes down, so input the script queued belongs to its undo step.
  run_typed_input();
  --input_depth_;
  if (outermost) end_step();
  return true;
}

// --- Variables ---------------------------------------------------------------

void Host::reset_variables() {
  auto header_group = [this](const char *name) -> const db::Group * {
    // A variable missing from the header, or there without a value, gives null and keeps the
    // default set here.
    auto it = drawing_.header.find(name);
    return it == drawing_.header.end() || it->second.empty() ? nullptr : &it->second.front();
  };
  Variable clayer{RTSTR, "0"};
  if (const db::Group *g = header_group("CLAYER")) clayer.text = g->text;
  variables_["CLAYER"] = clayer;
  variables_["CMDECHO"] = Variable{RTSHORT, "", 1};
  variables_["FILEDIA"] = Variable{RTSHORT, "", 1};
  // Taken from the journal rather than from a fixed number, so the variable shows the limit
  // actually in force.
  variables_[kUndoSteps] = Variable{RTSHORT, "", static_cast<int32_t>(journal_.step_limit())};
  variables_[kMilliseconds] = Variable{RTLONG, "", 0, 0, {}, true};
  Variable centre{RT3DPOINT};
  if (const db::Group *g = header_group("VIEWCTR")) centre.point = g->point;
  variables_["VIEWCTR"] = centre;
  Variable size{RTREAL};
  size.real = 9.0;
  if (const db::Group *g = header_group("VIEWSIZE")) size.real = g->real;
  variables_["VIEWSIZE"] = size;
  const std::string path = drawing_.path.empty() ? "Drawing1.dxf" : drawing_.path;
  // Read-only to set_variable; set_drawing_path writes the text directly when the drawing gets
  // another file.
  variables_["DWGNAME"] = Variable{RTSTR, cp932::from_utf8_if_valid(file_name(path)), 0, 0, {}, true};
  variables_["DWGPREFIX"] = Variable{RTSTR, cp932::from_utf8_if_valid(folder_of(path)), 0, 0, {}, true};
}

const Variable *Host::variable(std::string_view name) const {
  auto it = variables_.find(cp932::upper(name));
  if (it == variables_.end()) return nullptr;
  // MILLISECS is read from the clock each time: the milliseconds the host has run.
  if (it->first == kMilliseconds)
    it->second.integer = static_cast<int32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_).count());
  return &it->second;
}

bool Host::set_variable(std::string_view name, const Variable &value) {
  auto it = variables_.find(cp932::upper(name));
  if (it == variables_.end() || it->second.read_only) return false;
  // Checked before the assignment, so a limit below 1 reaches neither the variable nor the
  // journal.
  if (it->first == kUndoSteps && (value.type != RTSHORT || value.integer < 1)) return false;
  if (!assign_variable(it->second, value)) return false;
  if (it->first == kUndoSteps) journal_.set_step_limit(static_cast<size_t>(it->second.integer));
  if (it->first == kViewCentre || it->first == kViewSize) notify(DisplayChange::View);
  return true;
}

bool Host::assign_variable(Variable &v, const Variable &value) {
  const bool integer = value.type == RTSHORT || value.type == RTLONG;
  const bool point = value.type == RTPOINT || value.type == RT3DPOINT;
  // The variable keeps its type and the value is converted to it where possible. On false, the
  // variable is unchanged.
  switch (v.type) {
    case RTSTR:
      if (value.type != RTSTR) return false;
      v.text = value.text;
      return true;
    case RTSHORT:
      // A long integer is accepted if it fits 16 bits: 32767 is stored, 32768 is refused.
      if (!integer || value.integer < -32768 || value.integer > 32767) return false;
      v.integer = value.integer;
      return true;
    case RTREAL:
      if (!integer && value.type != RTREAL) return false;
      // A whole number given for a real is widened, so VIEWSIZE takes 9 as 9.0.
      v.real = integer ? value.integer : value.real;
      return true;
    case RT3DPOINT:
      if (!point) return false;
      v.point = value.point;
      // A 2D point has no height of its own, so z is set to 0.
      if (value.type == RTPOINT) v.point[2] = 0;
      return true;
    // Variables of other types, such as the long MILLISECS, cannot be assigned.
    default: return false;
  }
}

}  // namespace host::app
