// kvdhost: a CAD host over DXF drawings with a LISP command line that loads
// SDS applications.
#include <unistd.h>

#include <cstdlib>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cp932/cp932.h"
#include "kvdhost/app/each.h"
#include "kvdhost/app/host.h"
#include "kvdhost/gui/command_loop.h"
#include "kvdhost/gui/gui.h"
#include "kvdhost/gui/host_display.h"
#include "kvdhost/render/picture.h"

namespace {

// The add-on and the device list's spreadsheet round trip, beside kvdhost.
constexpr const char *kDefaultApplications[] = {"libkvdut.so", "libkvdcsv.so"};
// Starting values for the width and height in Options. The usage text spells out 1600x1000 as
// plain words, so a change here has to be made there too.
constexpr int kPictureWidth = 1600, kPictureHeight = 1000;  // --render without --size

// Printed to stdout for -h and to stderr after a bad command line. The default applications and
// picture size appear here as literal text, not taken from the constants above.
constexpr const char *kUsage =
    "usage: kvdhost [DRAWING.dxf] [options]\n"
    "  -a, --app PATH       load this SDS application (default: libkvdut.so and libkvdcsv.so beside kvdhost)\n"
    "      --no-app         load no application\n"
    "  -e, --eval TEXT      command-line input: a LISP expression or a command; repeatable\n"
    "  -s, --script FILE    run a LISP file\n"
    "  -o, --output FILE    save the drawing as DXF when done\n"
    "  --pick SPEC          answer the next entity pick: a handle such as 2F, or none\n"
    "  --select SPEC        answer the next interactive selection: all, none, handles 2F,30,\n"
    "                       or W x1,y1 x2,y2 / C x1,y1 x2,y2\n"
    "  -i, --interactive    then read input from the terminal (with a display, the main window opens too)\n"
    "  --gui                open the main window (the drawing and its command line); dialogs are real windows\n"
    "  --window-class NAME  with -i or --gui, the class other programs find the window by\n"
    "                       (default: IntelliCADApplicationWindow)\n"
    "  --window-title TEXT  with -i or --gui, the window's title\n"
    "  --screenshot FILE    save the first dialog shown as PNG, then answer it with Cancel\n"
    "  --window-shot FILE   open the main window, run the steps, save a picture of it (and of the\n"
    "                       windows open beside it) as PNG, and end\n"
    "  --render FILE        draw the drawing into FILE (.png, .pdf, .svg, ...) when done\n"
    "  --size WxH           the picture's size in pixels (default 1600x1000)\n"
    "  --view X,Y,SIZE      the picture's centre and the height it shows (default: the whole drawing)\n"
    "  --background COLOR   the picture's background: a name, #RRGGBB or a colour number (default: a PDF\n"
    "                       or SVG is a plot on white; an image has the window's dark background)\n"
    "  --fail-on-error      exit with status 3, saving nothing, when input or a script fails\n"
    "  --force              save over the drawing's file even when another program changed it\n"
    "                       since it was loaded (refused otherwise)\n"
    "\n"
    "kvdhost --each PATTERN [-s SCRIPT | -e TEXT]... [-o FOLDER | --in-place] [-j N] [--time-limit S]\n"
    "  runs the input on every drawing PATTERN names (a glob, quoted), each in a host of its own,\n"
    "  N at a time (default: one per core); prints one line per drawing and a summary; saves\n"
    "  into FOLDER, or over each drawing with --in-place; stops a drawing's host after S seconds;\n"
    "  exits 1 when any drawing failed\n";

// One -e or -s, kept in a single list so that expressions and scripts run in the order they were
// typed. With script true, text is a file path; otherwise it is the input itself, still in the
// terminal's UTF-8 until main converts it.
struct Step {
  bool script;
  std::string text;
};

// Filled by parse_options and then read by main, which still adjusts two fields: gui.window is
// turned on for -i with a display, and apps receives the defaults or is emptied.
struct Options {
  std::string drawing;
  std::vector<std::string> apps;
  bool no_app = false;
  std::vector<Step> steps;
  // The DXF file to save, or under --each the folder, which parse_options copies into
  // each.output_folder.
  std::string output;
  bool interactive = false;
  std::vector<std::string> picks, selections;
  host::gui::GuiOptions gui;
  host::gui::WindowIdentity window;
  std::string render;
  std::string window_shot;
  int width = kPictureWidth, height = kPictureHeight;
  // Says whether view_centre and view_size hold a view from the command line; when false,
  // render_picture ignores both.
  bool view_given = false;
  host::geom::Vec2 view_centre;
  double view_size = 0;
  // Left unset without --background, which is how picture_look learns that it must choose by the
  // kind of file.
  std::optional<QRgb> background;
  bool fail_on_error = false;
  bool force_save = false;      // save over the drawing's file even when another program changed it
  host::app::EachOptions each;  // with a pattern: the batch over a drawing set
  bool single_only = false;     // an option that --each cannot pass on was given
};

// Asks the system for the running program's path, so the result does not depend on the current
// folder or on argv[0]. readlink adds no terminator and returns the length, hence the resize; on
// failure a relative path stands in. --each hands this path to run_each.
std::string executable_path() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return "./kvdhost";
  path.resize(static_cast<size_t>(n));
  return path;
}

// Cuts the path before its last slash: /opt/kvd/kvdhost gives /opt/kvd, and the fallback ./kvdhost
// gives a single dot. A program directly under the root gives an empty string, which still works
// because main adds the slash before the library name.
std::string executable_folder() {
  const std::string path = executable_path();
  return path.substr(0, path.find_last_of('/'));
}

// False with a message on a bad command line.
bool parse_options(int argc, char **argv, Options &o, std::string &error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and advances i, so the loop does not read it
    // again as an option. The text is taken whatever it looks like, which lets --view accept a
    // negative coordinate such as -5,0,100.
    auto value = [&](std::string &out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    // What every drawing's host of --each is given as it stands.
    auto pass_on = [&](bool with_value) {
      // Uses the spelling the user typed and the current content of v, so with_value is right only
      // after value(v) has succeeded for this same option.
      o.each.child_args.push_back(arg);
      if (with_value) o.each.child_args.push_back(v);
    };
    if (arg == "-a" || arg == "--app") {
      if (!value(v)) return false;
      o.apps.push_back(v);
      pass_on(true);
    } else if (arg == "--no-app") {
      o.no_app = true;
      pass_on(false);
    } else if (arg == "-e" || arg == "--eval") {
      if (!value(v)) return false;
      o.steps.push_back({false, v});
      pass_on(true);
    } else if (arg == "-s" || arg == "--script") {
      if (!value(v)) return false;
      o.steps.push_back({true, v});
      pass_on(true);
    } else if (arg == "-o" || arg == "--output") {
      if (!value(o.output)) return false;
    } else if (arg == "--pick") {
      if (!value(v)) return false;
      o.picks.push_back(v);
      pass_on(true);
    } else if (arg == "--select") {
      if (!value(v)) return false;
      o.selections.push_back(v);
      pass_on(true);
    } else if (arg == "-i" || arg == "--interactive") {
      // single_only is merely recorded here; the conflict is judged after the loop, so --each may
      // come before or after this option.
      o.interactive = o.single_only = true;
    } else if (arg == "--gui") {
      o.gui.window = o.single_only = true;
    } else if (arg == "--window-class") {
      if (!value(o.window.class_name)) return false;
    } else if (arg == "--window-title") {
      if (!value(v)) return false;
      // The title is converted to code page 932, while the class name above is kept as typed.
      o.window.title = cp932::from_utf8(v);
    } else if (arg == "--screenshot") {
      if (!value(o.gui.screenshot)) return false;
      o.single_only = true;
    } else if (arg == "--window-shot") {
      if (!value(o.window_shot)) return false;
      o.gui.window = o.single_only = true;
      o.gui.answer_dialogs = true;
    } else if (arg == "--render") {
      if (!value(o.render)) return false;
    } else if (arg == "--size") {
      if (!value(v)) return false;
      if (!host::render::parse_size(v, o.width, o.height)) {
        error = "--size needs WxH, each from 1 to " + std::to_string(host::render::kLargestPicture) + ": " + v;
        return false;
      }
    } else if (arg == "--view") {
      if (!value(v)) return false;
      if (!host::render::parse_view(v, o.view_centre, o.view_size)) {
        error = "--view needs X,Y,SIZE with a positive size: " + v;
        return false;
      }
      o.view_given = true;
    } else if (arg == "--background") {
      if (!value(v)) return false;
      QRgb colour = 0;
      if (!host::render::parse_background(v, colour)) {
        error = "--background needs a colour name, #RRGGBB or a colour number 1..255: " + v;
        return false;
      }
      o.background = colour;
    } else if (arg == "--fail-on-error") {
      o.fail_on_error = true;
    } else if (arg == "--force") {
      o.force_save = true;
      pass_on(false);
    } else if (arg == "--each") {
      if (!value(o.each.pattern)) return false;
    } else if (arg == "--in-place") {
      o.each.in_place = true;
    } else if (arg == "-j" || arg == "--jobs") {
      if (!value(v)) return false;
      // atoi gives 0 for text that does not start with a number, so "abc", "0" and "-2" are all
      // refused just below. A 0 must not get through, since the check after the loop takes 0 to
      // mean that -j was not given.
      o.each.jobs = std::atoi(v.c_str());
      if (o.each.jobs < 1) {
        error = "-j needs a number of hosts above 0";
        return false;
      }
    } else if (arg == "--time-limit") {
      if (!value(v)) return false;
      o.each.time_limit = std::atoi(v.c_str());
      if (o.each.time_limit < 1) {
        error = "--time-limit needs a number of seconds above 0";
        return false;
      }
    } else if (arg == "-h" || arg == "--help") {
      // False with an empty error means help was asked for; main tells it from a mistake by that
      // alone, so every real failure must set a message.
      error = "";
      return false;
    } else if (!arg.empty() && arg[0] == '-') {
      error = "unknown option " + arg;
      return false;
    } else if (o.drawing.empty()) {
      o.drawing = arg;
    } else {
      error = "only one drawing can be given: " + arg;
      return false;
    }
  }
  // An empty pattern means a single host, where the batch options are refused instead of being
  // silently ignored. Only the first conflict found is reported for --each further down.
  if (o.each.pattern.empty()) {
    if (o.each.in_place || o.each.jobs || o.each.time_limit) error = "--in-place, -j and --time-limit go with --each";
    return error.empty();
  }
  if (!o.drawing.empty())
    error = "--each takes its drawings from the pattern, not " + o.drawing;
  else if (o.single_only)
    error = "--each runs in batch: no -i, --gui or --screenshot";
  else if (o.each.in_place && !o.output.empty())
    error = "--each saves into -o FOLDER or --in-place, not both";
  o.each.output_folder = o.output;
  return error.empty();
}

// The picture of --render: the view given, or the whole drawing.
bool render_picture(const host::app::Host &host, const Options &o, std::string &error) {
  // Picks the view in steps: it starts from the window's view, then takes the --view values or,
  // failing that, a view around everything drawn. A scene without an extent keeps the window's
  // view.
  const host::render::Scene scene(host.drawing(), host.selection().index());
  host::render::View view = host::gui::view_of(host, o.width, o.height);
  host::geom::Box whole;
  if (o.view_given) {
    view.centre = o.view_centre;
    view.size = o.view_size;
  } else if (scene.extent(whole)) {
    view = host::render::view_around(whole, o.width, o.height);
  }
  if (!host::render::save_picture(scene, host.selection().index(), view, host::gui::overlay_of(host), o.render,
                                  host::render::picture_look(o.render, o.background), error))
    return false;
  // What the picture lacks is said once, on the terminal.
  const std::string missing = host::render::not_drawn_line(scene);
  // Parts that could not be drawn do not count as failure: the picture is already saved and the
  // function still returns true.
  if (!missing.empty()) std::printf("%s\n", missing.c_str());
  return true;
}

}  // namespace

// Runs one host from start to exit status: 0 for success or help, 1 when opening, drawing or
// saving fails, 2 for a bad command line or a GUI that did not start, 3 for failed input under
// --fail-on-error. With --each the status is whatever run_each returns.
int main(int argc, char **argv) {
  Options options;
  std::string error;
  if (!parse_options(argc, argv, options, error)) {
    if (!error.empty()) std::fprintf(stderr, "kvdhost: %s\n", error.c_str());
    std::fputs(kUsage, error.empty() ? stdout : stderr);
    return error.empty() ? 0 : 2;
  }
  // Leaves before any Host exists, because this process only directs the batch.
  if (!options.each.pattern.empty()) return host::app::run_each(executable_path(), options.each);

  host::app::Host host;
  // The host writes code page 932, the terminal gets UTF-8. Flushing each piece makes prompts
  // without a newline appear at once and keeps the order right against messages on stderr.
  host.echo = [](std::string_view cp932) {
    const std::string text = cp932::to_utf8(cp932);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  };

  // Queued before applications and steps run, so the answers are ready for the first question, in
  // command-line order.
  for (const auto &pick : options.picks) host.pick_answers.push_back(pick);
  for (const auto &selection : options.selections) host.select_answers.push_back(selection);
  host.terminal_answers = options.interactive;

  if (!options.drawing.empty() && !host.open_drawing(options.drawing, error)) {
    std::fprintf(stderr, "kvdhost: %s\n", error.c_str());
    return 1;
  }
  // With a display, the interactive host shows its drawing too.
  if (options.interactive && host::gui::has_display()) options.gui.window = true;
  // Before the applications load: they ask for the main window at start.
  auto gui = host::gui::HostGui::start(host, argc, argv, options.gui, error);
  if (!gui) {
    std::fprintf(stderr, "kvdhost: %s\n", error.c_str());
    return 2;
  }
  if (options.apps.empty() && !options.no_app)
    for (const char *app : kDefaultApplications) options.apps.push_back(executable_folder() + "/" + app);
  // --no-app wins over any -a, wherever the two stand on the command line.
  if (options.no_app) options.apps.clear();
  bool failed = false;
  for (const auto &path : options.apps) {
    // A library that fails to load does not stop the others or the steps; failed affects the exit
    // status only with --fail-on-error.
    if (host.load_application(path, error)) continue;
    host.print("\n; error: " + error + "\n");
    failed = true;
  }

  for (const auto &step : options.steps) {
    // Tested before each step, so a step that quits the host keeps the remaining ones from
    // running.
    if (host.quit_requested()) break;
    if (!step.script) {
      // Each -e is whole: an expression it leaves unfinished is an error.
      host.run_input(cp932::from_utf8(step.text));
      host.end_input();
      continue;
    }
    if (host.run_script(step.text, error)) continue;
    host.print("\n; error: " + error + "\n");
    failed = true;
  }
  if (!options.window_shot.empty()) {
    // The picture is taken before the applications are unloaded, while windows they opened can
    // still be in it. This branch then returns, so no command loop, --render or -o follows.
    const bool saved = host::gui::save_window_picture(*gui, options.window_shot);
    host.unload_all();
    if (!saved) std::fprintf(stderr, "kvdhost: cannot write %s\n", options.window_shot.c_str());
    return saved ? 0 : 1;
  }
  // Waiting for input, the host serves its window to other programs; steps
  // that left (QUIT, END) leave the window too.
  const bool waits = options.interactive || options.gui.window;
  if (!host.quit_requested())
    host::gui::run_command_loop(host, gui->main_window(), {options.interactive, waits, options.window});

  gui->close_dialogs();
  host.end_input();

  if (!options.render.empty() && !render_picture(host, options, error)) {
    std::fprintf(stderr, "kvdhost: %s\n", error.c_str());
    return 1;
  }
  // Comes before the error count and the save, so errors printed or changes made during unloading
  // are still taken into account.
  host.unload_all();
  host.new_line_if_needed();
  // Two sources are needed: failed covers applications and scripts, while a failing -e sets no
  // flag above and shows only in the host's error count.
  if (options.fail_on_error && (failed || host.errors_printed() > 0)) {
    std::fprintf(stderr, "kvdhost: %s: the input failed; nothing saved\n",
                 options.drawing.empty() ? "the drawing" : options.drawing.c_str());
    return 3;
  }
  // Changes the user chose to leave are saved nowhere, -o included.
  if (host.changes_discarded()) return 0;
  if (!options.output.empty()) {
    if (host.save_drawing(options.output, error, options.force_save)) return 0;
    std::fprintf(stderr, "kvdhost: %s\n", error.c_str());
    return 1;
  }
  // Only a run that waited for input gets this warning; a plain batch run without -o drops its
  // changes silently. The status stays 0 either way.
  if (waits && host.modified())
    std::fprintf(stderr, "kvdhost: the changes to %s were not saved\n",
                 options.drawing.empty() ? "the drawing" : options.drawing.c_str());
  return 0;
}
