// Selections, picks, the display state and host commands: answered by the
// words typed after a command's name, the queued --pick/--select answers,
// the host's window, the terminal with -i, or cancelled.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>

#include "cp932/cp932.h"
#include "kvdhost/app/command_text.h"
#include "kvdhost/app/host.h"

namespace host::app {
namespace {

constexpr const char *kSelectPrompt = "Select objects: ";
constexpr const char *kPickPrompt = "Select object: ";
constexpr const char *kFirstCorner = "First corner: ";
constexpr const char *kOtherCorner = "Other corner: ";
constexpr const char *kCancelled = Host::kCancelNotice;
constexpr const char *kFencePoint = "Fence point: ";
constexpr const char *kInvalidSelection =
    "Invalid selection.\nExpects a point or Window/Crossing/Fence/ALL/Last/Previous/Add/Remove, or handles.\n";
// Half the pick box's side as a share of the view's height, where no window
// gives the pixel's size (a 3-pixel box in a view 600 pixels high).
constexpr double kPickBoxShare = 3.0 / 600.0;
constexpr const char *kZoomPrompt = "Enter an option [All/Center/Extents/Previous/Window] or a scale (nX): ";
constexpr const char *kViewCentreName = "VIEWCTR";
constexpr const char *kViewSizeName = "VIEWSIZE";
constexpr const char *kCentrePrompt = "Center point: ";
constexpr double kExtentsMargin = 1.05;           // zoom extents leaves a little room around the drawing
constexpr double kDefaultViewAspect = 4.0 / 3.0;  // a view's width by its height when no window tells

// "2X" or "0.5x" (or a bare number): the factor the view is magnified by.
bool parse_scale(const std::string &text, double &factor) {
  // The test must come first, because back() on an empty string is undefined.
  if (text.empty()) return false;
  // A small "x" is not stripped here and would make the parse fail, so the callers upper-case the
  // text first.
  const std::string number = text.back() == 'X' ? text.substr(0, text.size() - 1) : text;
  char *end = nullptr;
  factor = std::strtod(number.c_str(), &end);
  // A lone "X" leaves number empty, and strtod would report that as fully read, hence the separate
  // test. Zero, negative, NaN and infinite factors are refused because the view's size is divided
  // by the result.
  return !number.empty() && !*end && factor > 0 && std::isfinite(factor);
}

// "x,y" as a point; false when it is not one.
bool parse_corner(const std::string &text, geom::Vec2 &out) {
  const auto parts = split(text, ",");
  // A third part is accepted and dropped, so "10,20,5" gives (10, 20).
  if (parts.size() < 2 || parts.size() > 3) return false;
  char *end = nullptr;
  // out may already be half written when the function returns false, so its value counts only
  // after true.
  out.x = std::strtod(parts[0].c_str(), &end);
  if (*end) return false;
  out.y = std::strtod(parts[1].c_str(), &end);
  return !*end && std::isfinite(out.x) && std::isfinite(out.y);
}

// The host's read_terminal hook, when set, takes the place of standard input. Either way the line
// arrives as UTF-8 and is turned into code page 932, which the rest of the command line works in.
bool read_terminal_line(Host &host, std::string &line) {
  if (host.read_terminal ? !host.read_terminal(line) : !std::getline(std::cin, line)) return false;
  line = cp932::from_utf8(line);
  return true;
}

// Keeps the order of first choice. The search runs over the growing list, so repeats within from
// collapse too: {3, 5} with {5, 7, 7} gives {3, 5, 7}.
void add_unique(std::vector<int32_t> &to, const std::vector<int32_t> &from) {
  for (int32_t i : from)
    if (std::find(to.begin(), to.end(), i) == to.end()) to.push_back(i);
}

}  // namespace

// Words typed after the command's name go first and are echoed behind the prompt, as if typed at
// it. The terminal is asked when they run out. False means that nobody can answer; callers take it
// as a cancel, as the end of the input or as a value left out.
bool Host::next_answer(std::string_view prompt, std::string &out) {
  if (!answers_.empty()) {
    out = std::move(answers_.front());
    answers_.pop_front();
    new_line_if_needed();
    print(std::string(prompt) + out + "\n");
    return true;
  }
  if (!terminal_answers) return false;
  new_line_if_needed();
  // This goes straight to stdout instead of through print, so the prompt has to be converted to
  // UTF-8 here.
  std::fputs(cp932::to_utf8(prompt).c_str(), stdout);
  // The prompt has no line end, so without the flush it could stay in the buffer while the host
  // waits for input.
  std::fflush(stdout);
  return read_terminal_line(*this, out);
}

// Returns 1 when the answer was applied, 0 when it was empty, -1 for NONE and -2 when it cannot be
// read. Entities are gathered in found and reach out at the very end, so a refused answer leaves
// the selection as it was. An empty more means that missing corners cannot be asked for.
int Host::apply_selection_answer(const std::string &text, std::vector<int32_t> &out,
                                 const std::function<bool(std::string_view, std::string &)> &more) {
  auto words = split(text, " \t");
  if (words.empty()) return 0;
  const std::string head = command_name(words[0]);
  std::string error;
  std::vector<int32_t> found;
  if (head == "NONE") return -1;
  if (head == "R" || head == "REMOVE" || head == "A" || head == "ADD") {
    // The mode outlives this call: later answers add or remove according to the last A or R given.
    selection_removing_ = head[0] == 'R';
    return 1;
  }
  geom::Vec2 at;
  if (head == "ALL") {
    selection_->select("X", {}, {}, found, error);
  } else if (head == "L" || head == "LAST") {
    if (const int32_t last = last_pickable(); last >= 0) found.push_back(last);
  } else if (head == "P" || head == "PREVIOUS") {
    // Entities may have been deleted since that selection was made, so their indices are tested
    // again.
    for (const int32_t index : previous_selection_)
      if (can_be_picked(index)) found.push_back(index);
  } else if (words.size() == 1 && parse_corner(words[0], at) && !names_entities(words[0])) {
    // A word such as "12,15" reads both as a point and as two handles. It is taken as a point when
    // its labels do not all name pickable entities. A point with nothing under it is still a valid
    // answer that finds nothing.
    if (const int32_t under = entity_at(at); under >= 0) found.push_back(under);
  } else if (head == "W" || head == "C" || head == "WINDOW" || head == "CROSSING") {
    // A bare W or C asks for its corners.
    std::string corner;
    // Pushing the first corner brings words to two, which lets the next line ask for the other
    // one. "W 0,0" therefore asks for the second corner alone, and a full "W 0,0 10,10" asks for
    // nothing.
    if (words.size() == 1 && more && more(kFirstCorner, corner)) words.push_back(corner);
    if (words.size() == 2 && more && more(kOtherCorner, corner)) words.push_back(corner);
    geom::Vec2 a, b;
    if (words.size() != 3 || !parse_corner(words[1], a) || !parse_corner(words[2], b)) return -2;
    // The engine takes the one-letter mode, so WINDOW is cut to "W" and CROSSING to "C".
    selection_->select(head.substr(0, 1), {a, b}, {}, found, error);
  } else if (head == "F" || head == "FENCE") {
    // The fence's points follow, or are asked for until an empty answer.
    std::vector<geom::Vec2> points;
    for (size_t i = 1; i < words.size(); ++i) {
      if (!parse_corner(words[i], at)) return -2;
      points.push_back(at);
    }
    std::string point;
    // Points are asked for when F stands alone; with points on the same line the fence is complete
    // as typed. The loop also ends when no more answers can be had.
    while (words.size() == 1 && more && more(kFencePoint, point) && !trim(point).empty()) {
      if (!parse_corner(std::string(trim(point)), at)) return -2;
      points.push_back(at);
    }
    if (points.size() < 2) return -2;
    selection_->select("F", points, {}, found, error);
  } else {
    // One label that cannot be picked refuses the whole answer, including the labels before it,
    // since found has not been merged into out yet.
    for (const auto &label : split(text, ", \t")) {
      const int32_t index = find_entity(label);
      if (!can_be_picked(index)) return -2;
      found.push_back(index);
    }
  }
  if (!selection_removing_) {
    add_unique(out, found);
    return 1;
  }
  // Entities that were found but are not in the selection are simply passed over.
  std::erase_if(out, [&](int32_t index) { return std::find(found.begin(), found.end(), index) != found.end(); });
  return 1;
}

bool Host::names_entities(std::string_view text) const {
  for (const auto &label : split(text, ","))
    if (!can_be_picked(find_entity(label))) return false;
  return true;
}

// Selects by crossing with a small square around the point. With VIEWSIZE 600 half is 3, so the
// square runs from 3 units below and left of the point to 3 above and right. Without a usable
// VIEWSIZE a height of 1 is assumed, which gives 0.005.
int32_t Host::entity_at(geom::Vec2 at) const {
  const Variable *size = variable("VIEWSIZE");
  const double half = (size && size->real > 0 ? size->real : 1.0) * kPickBoxShare;
  std::vector<int32_t> found;
  std::string error;
  if (!selection_->select("C", {{at.x - half, at.y - half}, {at.x + half, at.y + half}}, {}, found, error)) return -1;
  return found.empty() ? -1 : found.back();  // the one drawn last is on top
}

// Walks back from the end of the entity list, so the newest entity that qualifies wins. Being
// pickable is not enough here: it must also lie in model space.
int32_t Host::last_pickable() const {
  for (int32_t i = static_cast<int32_t>(drawing_.entities.size()) - 1; i >= 0; --i)
    if (can_be_picked(i) && drawing_.entities[i].space == db::Space::Model) return i;
  return -1;
}

// Sources are tried in order: a queued select answer, the window if no typed words are left, then
// typed words and the terminal. False becomes RTCAN in select_entities.
bool Host::interactive_selection(std::vector<int32_t> &out) {
  if (!select_answers.empty()) {
    const std::string answer = select_answers.front();
    select_answers.pop_front();
    new_line_if_needed();
    print(std::string(kSelectPrompt) + answer + "\n");
    const int r = apply_selection_answer(answer, out, {});
    if (r == -2) print("; bad selection answer: " + answer + "\n");
    // One queued answer is the whole selection. An answer that was applied but found nothing still
    // gives true with out empty, which select_entities reports as RTERROR and not as a cancel.
    return r > 0;
  }
  // Starts in adding mode, so that an R from an earlier selection does not carry over.
  selection_removing_ = false;
  if (answers_.empty() && ask_window) return window_selection(out);
  if (answers_.empty() && !terminal_answers) {
    new_line_if_needed();
    print(std::string(kSelectPrompt) + kCancelled + "\n");
    return false;
  }
  // Answers until an empty one; W and C ask for their corners.
  auto more = [this](std::string_view prompt, std::string &line) { return next_answer(prompt, line); };
  std::string line;
  while (true) {
    // When the answers run out, what was gathered so far is accepted, just as after an empty
    // answer. With nothing gathered it counts as a cancel.
    if (!next_answer(kSelectPrompt, line)) return !out.empty();
    const int r = apply_selection_answer(line, out, more);
    if (r == 0) return !out.empty();
    if (r == -1) return false;
    new_line_if_needed();
    if (r == -2) print(kInvalidSelection);
    print(std::to_string(out.size()) + " found\n");
  }
}

// Asks the window again and again until an empty answer, NONE or a cancel. Picks and typed answers
// both build up out, while lit records what to unhighlight at the end.
bool Host::window_selection(std::vector<int32_t> &out) {
  // What the selection highlights, it unhighlights when it ends.
  std::vector<int32_t> lit;
  auto finish = [&](bool chosen) {
    for (int32_t index : lit) highlighted.erase(index);
    if (!lit.empty()) notify(DisplayChange::Overlay);
    return chosen && !out.empty();
  };
  while (true) {
    const WindowAnswer answer = ask_window({WindowPrompt::Select, kSelectPrompt});
    const size_t before = out.size();
    if (answer.kind == WindowAnswer::Cancelled) {
      new_line_if_needed();
      print(std::string(kSelectPrompt) + kCancelled + "\n");
      return finish(false);
    }
    if (answer.kind == WindowAnswer::Picked) {
      add_unique(out, answer.entities);
    } else {
      new_line_if_needed();
      print(std::string(kSelectPrompt) + answer.text + "\n");
      // No way to ask for more is passed, so W and C need both corners in the one text and F needs
      // its points there.
      const int r = apply_selection_answer(answer.text, out, {});
      if (r == 0) return finish(true);
      if (r == -1) return finish(false);
      if (r == -2) print(kInvalidSelection);
    }
    // insert tells whether the entity was newly highlighted. One that was lit already, by redraw
    // mode 3 for instance, stays out of lit and so keeps its highlight when the selection ends.
    for (size_t i = before; i < out.size(); ++i)
      if (highlighted.insert(out[i]).second) lit.push_back(out[i]);
    notify(DisplayChange::Overlay);
    new_line_if_needed();
    print(std::to_string(out.size()) + " found\n");
  }
}

// An empty mode asks the user, P and L are answered from the host's own records, and other modes
// go to the selection engine. set_id and previous_selection_ are written on success alone, so a
// failed or cancelled selection leaves the previous one usable.
int Host::select_entities(std::string_view mode, const std::vector<geom::Vec2> &points,
                          const std::vector<db::Group> &filter, int64_t &set_id) {
  std::vector<int32_t> found;
  std::string error;
  selection_error_.clear();
  const std::string name = command_name(mode);  // "_X" and ".X" are X
  if (name == "P" || name == "L") {
    std::vector<int32_t> chosen;
    if (name == "L" && last_pickable() >= 0) chosen.push_back(last_pickable());
    if (name == "P")
      for (const int32_t index : previous_selection_)
        if (can_be_picked(index)) chosen.push_back(index);
    // The candidates for P and L do not come from the engine, so the filter has to be applied
    // here.
    select::Filter f;
    if (!f.compile(filter, selection_error_)) return RTERROR;
    for (int32_t index : chosen)
      if (f.matches(drawing_.entities[index])) found.push_back(index);
  } else if (!name.empty()) {
    if (observer) observer->selected();
    if (!selection_->select(name, points, filter, found, selection_error_)) return RTERROR;
  } else {
    std::vector<int32_t> chosen;
    if (!interactive_selection(chosen)) return RTCAN;
    std::sort(chosen.begin(), chosen.end());  // drawing order, as for every mode
    select::Filter f;
    if (!f.compile(filter, error)) return RTERROR;
    for (int32_t index : chosen)
      if (f.matches(drawing_.entities[index])) found.push_back(index);
  }
  if (found.empty()) return RTERROR;
  set_id = sets_.create(found);
  previous_selection_ = found;
  return RTNORM;
}

// A negative index, as from a failed lookup, is answered with false. The upper end is not tested,
// so the index must come from this drawing.
bool Host::can_be_picked(int32_t index) const {
  if (index < 0) return false;
  const db::Entity &e = drawing_.entities[index];
  return !e.deleted && e.space != db::Space::Block && !db::Drawing::is_sub_entity(e.type);
}

// Typed words come before queued pick answers, then the window, then the terminal. Whichever gives
// text ends in pick_by_name; a pick made in the window already carries its entity and point and
// returns directly.
int Host::pick_entity(std::string_view prompt, int32_t &index, db::Point &point) {
  std::string answer;
  const std::string shown = prompt.empty() ? std::string(kPickPrompt) : std::string(prompt);
  if (!answers_.empty()) {
    // The result can be ignored, because a queue that is not empty gives an answer without fail.
    next_answer(shown, answer);
  } else if (!pick_answers.empty()) {
    answer = pick_answers.front();
    pick_answers.pop_front();
    new_line_if_needed();
    print(shown + answer + "\n");
  } else if (ask_window) {
    const WindowAnswer reply = ask_window({WindowPrompt::Pick, shown});
    new_line_if_needed();
    if (reply.kind == WindowAnswer::Cancelled) {
      print(shown + kCancelled + "\n");
      return RTCAN;
    }
    if (reply.kind == WindowAnswer::Picked && !reply.entities.empty()) {
      print(shown + "\n");
      index = reply.entities.front();
      point = reply.point;
      return RTNORM;
    }
    answer = reply.text;
    print(shown + answer + "\n");
  } else if (terminal_answers) {
    if (!next_answer(shown, answer)) return RTCAN;
  } else {
    new_line_if_needed();
    print(shown + kCancelled + "\n");
    return RTCAN;
  }
  return pick_by_name(answer, index, point);
}

// Gives RTCAN for an empty answer or NONE and RTERROR when nothing matches. index may hold -1
// after an error, so it counts only with RTNORM. Words after the first are ignored.
int Host::pick_by_name(const std::string &answer, int32_t &index, db::Point &point) {
  const auto words = split(answer, " \t");
  if (words.empty() || cp932::upper(words[0]) == "NONE") return RTCAN;
  geom::Vec2 at;
  // Here a point is tried before a handle, whereas a selection answer prefers handles when they
  // all name pickable entities.
  if (parse_corner(words[0], at)) {
    // A point picks what lies under the pick box there.
    index = entity_at(at);
    if (index < 0) {
      print("; nothing found at " + words[0] + "\n");
      return RTERROR;
    }
    point = {at.x, at.y, 0};
    return RTNORM;
  }
  index = find_entity(words[0]);
  if (index < 0 || drawing_.entities[index].deleted) {
    print("; no entity with handle " + words[0] + "\n");
    return RTERROR;
  }
  // A handle does not say where the entity was picked, so its group 10 point stands in, or the
  // origin when it has none.
  point = {0, 0, 0};
  if (const db::Group *base = drawing_.entities[index].find(10)) point = base->point;
  return RTNORM;
}

int Host::redraw(int32_t index, int mode) {
  // Reported before the arguments are tested, so the observer also sees calls that are refused.
  if (observer) observer->redrawn(index, mode);
  if (index < 0) {
    if (mode != 0) return RTERROR;
    // The whole drawing drawn afresh: nothing stays over it.
    temp_vectors.clear();
    highlighted.clear();
    notify(DisplayChange::Overlay);
    return RTNORM;
  }
  if (index >= static_cast<int32_t>(drawing_.entities.size()) || drawing_.entities[index].deleted) return RTERROR;
  switch (mode) {
    case 1:
    case 2: return RTNORM;  // show, hide: nothing is drawn here
    case 3: highlighted.insert(index); break;
    case 4: highlighted.erase(index); break;
    default: return RTERROR;
  }
  notify(DisplayChange::Overlay);
  return RTNORM;
}

void Host::add_temp_vector(const TempVector &vector) {
  temp_vectors.push_back(vector);
  notify(DisplayChange::Overlay);
}

// The size is the view's height in drawing units and is stored unchecked, so the caller has to
// rule out zero and NaN.
void Host::set_view(db::Point centre, double size) {
  Variable v{RT3DPOINT};
  v.point = centre;
  assign_variable(variables_["VIEWCTR"], v);
  Variable s{RTREAL};
  s.real = size;
  assign_variable(variables_["VIEWSIZE"], s);
  notify(DisplayChange::View);
}

int Host::run_command_values(const std::vector<lisp::Value> &values) {
  // The one command a host stand-in needs: ZOOM Center point size, or
  // Extents. An empty input for the size keeps the magnification.
  auto text_of = [](const lisp::Value &v) {
    // A value that is not a string becomes a text that equals none of the options compared below,
    // so it ends in an error instead of being read as an option.
    return lisp::is_type(v, lisp::Type::Str) ? cp932::upper(v->s) : std::string("\x01");
  };
  if (values.empty()) return RTNORM;
  std::string name = text_of(values[0]);
  if (!name.empty() && name[0] == '\'') name.erase(0, 1);
  if (command_name(name) != "ZOOM") return run_command_words(command_name(name), values);
  if (values.size() < 2) return RTERROR;
  const std::string option = text_of(values[1]);
  if (option == "E" || option == "EXTENTS" || option == "A" || option == "ALL") {
    // Must come before zoom_extents, which overwrites the view that Previous should return to.
    remember_view();
    if (zoom_extents()) return RTNORM;
    new_line_if_needed();
    print("Nothing to show: the drawing is empty.\n");
    return RTNORM;
  }
  if (option != "C" || values.size() < 3) return RTERROR;
  auto items = lisp::list_items(values[2]);
  if (items.size() < 2 || !lisp::is_number(items[0]) || !lisp::is_number(items[1])) return RTERROR;
  const db::Point centre{lisp::as_double(items[0]), lisp::as_double(items[1]),
                         items.size() > 2 && lisp::is_number(items[2]) ? lisp::as_double(items[2]) : 0.0};
  double size = variable("VIEWSIZE")->real;
  if (values.size() > 3) {
    const lisp::Value &v = values[3];
    if (lisp::is_number(v)) {
      size = lisp::as_double(v);
    } else if (lisp::is_type(v, lisp::Type::Str) && !v->s.empty()) {
      char *end = nullptr;
      // The text is a plain height here. "2X" stops at the X and is refused, unlike at the prompt
      // in zoom_command.
      size = std::strtod(v->s.c_str(), &end);
      if (*end) return RTERROR;
    }
    // Written as a negated comparison so that NaN, for which size > 0 is false, is refused too.
    if (!(size > 0) || !std::isfinite(size)) return RTERROR;
  }
  set_view(centre, size);
  temp_vectors.clear();
  notify(DisplayChange::Overlay);
  return RTNORM;
}

int Host::run_command_words(const std::string &name, const std::vector<lisp::Value> &values) {
  // The command's answers as typed: strings as they stand, numbers as
  // printed, points as x,y,z.
  std::deque<std::string> words;
  for (size_t i = 1; i < values.size(); ++i) {
    const lisp::Value &v = values[i];
    if (lisp::is_type(v, lisp::Type::Str)) {
      words.push_back(v->s);
      continue;
    }
    std::string word;
    // A single number is wrapped in a list of one, so numbers and points share the loop: the list
    // (1 2 0) becomes the word "1,2,0".
    for (const lisp::Value &item : lisp::is_number(v) ? std::vector<lisp::Value>{v} : lisp::list_items(v)) {
      if (!lisp::is_number(item)) return RTERROR;
      word += (word.empty() ? "" : ",") + lisp::print_value(item, false);
    }
    words.push_back(word);
  }
  std::string joined;
  for (const auto &word : words) joined += (joined.empty() ? "" : " ") + word;
  if (run_undo_command(name, joined)) return RTNORM;
  // A variable's name and its value, or SCRIPT and a file, as typed.
  if (variable(name) || name == kScriptCommand)
    return words.size() <= 1 && run_host_command(name + " " + joined) ? RTNORM : RTERROR;
  // The command reads its own words from answers_. Those still waiting for an outer command are
  // set aside and put back afterwards; otherwise the inner command would use them up. Words it
  // leaves unread are dropped.
  std::deque<std::string> outer = std::exchange(answers_, std::move(words));
  const bool known = run_file_command(name, {});
  answers_ = std::move(outer);
  return known ? RTNORM : RTERROR;
}

bool Host::zoom_extents() {
  geom::Box box;
  if (!drawing_extents(box)) return false;
  const double aspect = view_aspect > 0 ? view_aspect : kDefaultViewAspect;
  // The height must also be enough for the width at this aspect. A drawing 400 wide and 100 high
  // at 4:3 needs max(100, 300), and the margin makes it 315.
  const double size = std::max(box.maxy - box.miny, (box.maxx - box.minx) / aspect) * kExtentsMargin;
  // A drawing whose extents are a single point gives size 0, which is replaced by 1.
  set_view({(box.minx + box.maxx) / 2, (box.miny + box.maxy) / 2, 0}, size > 0 ? size : 1.0);
  temp_vectors.clear();
  notify(DisplayChange::Overlay);
  return true;
}

void Host::zoom_command() {
  std::string option;
  if (!next_answer(kZoomPrompt, option)) return;
  const std::string o = cp932::upper(trim(option));
  const Variable *centre_now = variable(kViewCentreName);
  const Variable *size_now = variable(kViewSizeName);
  const db::Point centre{centre_now->point};
  const double size = size_now->real;
  auto fail = [this](const std::string &why) {
    new_line_if_needed();
    print("; error: ZOOM: " + why + "\n");
  };
  if (o == "E" || o == "EXTENTS" || o == "A" || o == "ALL") {
    remember_view();
    if (!zoom_extents()) {
      new_line_if_needed();
      print("Nothing to show: the drawing is empty.\n");
    }
    return;
  }
  if (o == "P" || o == "PREVIOUS") {
    if (previous_views_.empty()) {
      new_line_if_needed();
      print("No previous view is kept.\n");
      return;
    }
    const auto [c, s] = previous_views_.back();
    // The view being left is not remembered, so repeated Previous answers step further back
    // instead of switching between two views.
    previous_views_.pop_back();
    set_view(c, s);
    return;
  }
  double factor = 0;
  // The factor is relative to the present view: with a height of 100, both "2X" and a bare "2"
  // give 50. A corner such as "10,20" fails here at its comma and goes on to the window case.
  if (parse_scale(o, factor)) {
    remember_view();
    set_view(centre, size / factor);
    return;
  }
  geom::Vec2 a, b;
  std::string first, second;
  if (o == "W" || o == "WINDOW" || parse_corner(o, a)) {
    if (o == "W" || o == "WINDOW") {
      if (!next_answer(kFirstCorner, first) || !parse_corner(first, a)) return fail("a window needs two corners");
    }
    if (!next_answer(kOtherCorner, second) || !parse_corner(second, b)) return fail("a window needs two corners");
    const double aspect = view_aspect > 0 ? view_aspect : kDefaultViewAspect;
    // The view has to hold the window in both directions. Corners 0,0 and 200,100 at 4:3 give
    // max(100, 150), so the view is 150 high and 200 wide. Corners level with each other still
    // give a height, from their distance apart.
    const double height = std::max(std::abs(b.y - a.y), std::abs(b.x - a.x) / aspect);
    if (!(height > 0)) return fail("the window's corners are the same point");
    // Remembered once both corners have been accepted, so a window that fails leaves no entry for
    // Previous.
    remember_view();
    set_view({(a.x + b.x) / 2, (a.y + b.y) / 2, 0}, height);
    return;
  }
  if (o != "C" && o != "CENTER")
    return fail("expected All, Center, Extents, Previous, Window, corners or a scale (2X)");
  std::string at_text, size_text;
  geom::Vec2 at;
  if (!next_answer(kCentrePrompt, at_text) || !parse_corner(at_text, at)) return fail("Center needs a point");
  // The size may be left out: the magnification stays.
  double new_size = size;
  if (next_answer("Magnification or height <" + lisp::print_value(lisp::make_real(size), false) + ">: ", size_text) &&
      !trim(size_text).empty()) {
    const std::string t = cp932::upper(trim(size_text));
    char *end = nullptr;
    new_size = std::strtod(t.c_str(), &end);
    // With an X the number magnifies, without one it is the new height: at a present height of
    // 100, "2X" gives 50 and "2" gives 2. At the first prompt a bare number is a factor instead.
    if (parse_scale(t, factor) && t.back() == 'X')
      new_size = size / factor;
    else if (*end || !(new_size > 0) || !std::isfinite(new_size))
      return fail("bad size " + size_text);
  }
  remember_view();
  set_view({at.x, at.y, 0}, new_size);
}

// Has to run before set_view, since it reads the present view from the variables. New views go to
// the back, where Previous takes them, and beyond kPreviousViews the oldest is dropped from the
// front.
void Host::remember_view() {
  previous_views_.emplace_back(variable(kViewCentreName)->point, variable(kViewSizeName)->real);
  if (previous_views_.size() > kPreviousViews) previous_views_.erase(previous_views_.begin());
}

}  // namespace host::app
