// Selections, picks, the display state and host commands: answered from the
// queued --pick/--select answers, the terminal with -i, or cancelled.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <sstream>

#include "host/app/command_text.h"
#include "host/app/host.h"
#include "host/dxf/codepage.h"

namespace host::app {
namespace {

// Answers requests for a selection set, a single entity, a redraw or a command without a drawing
// window. Selection and picking try their own queue of prepared answers first, then the terminal
// if it is enabled, and otherwise echo a cancelled prompt. Typed text becomes entity indexes,
// which select_entities filters and stores as a set. Redraw and the zoom command share the
// temporary vectors, which both can clear.
constexpr const char *kSelectPrompt = "Select objects: ";
constexpr const char *kCancelled = "*Cancel*";

// Empty parts are dropped, so "2F,,30" gives two parts and text made only of separators gives
// none.
std::vector<std::string> split(std::string_view text, const char *separators) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find_first_of(separators, start);
    const std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

// "x,y" as a point; false when it is not one.
bool parse_corner(const std::string &text, geom::Vec2 &out) {
  // A third coordinate is accepted but ignored: "1,2,5" gives (1, 2).
  const auto parts = split(text, ",");
  if (parts.size() < 2 || parts.size() > 3) return false;
  char *end = nullptr;
  out.x = std::strtod(parts[0].c_str(), &end);
  // Parsing must stop at the end of the part, so "12x" is refused rather than read as 12.
  if (*end) return false;
  out.y = std::strtod(parts[1].c_str(), &end);
  return !*end && std::isfinite(out.x) && std::isfinite(out.y);
}

// Returns false at the end of input. The line is converted because the host holds text as code
// page 932.
bool read_terminal_line(Host &host, std::string &line) {
  if (host.read_terminal ? !host.read_terminal(line) : !std::getline(std::cin, line)) return false;
  line = dxf::utf8_to_cp932(line);
  return true;
}

// Keeps the order of first appearance, so naming an entity twice selects it once.
void add_unique(std::vector<int32_t> &to, const std::vector<int32_t> &from) {
  for (int32_t i : from)
    if (std::find(to.begin(), to.end(), i) == to.end()) to.push_back(i);
}

}  // namespace

bool Host::interactive_selection(std::vector<int32_t> &out) {
  std::string answer;
  const bool queued = !select_answers.empty();
  // A queued answer is used up even if it turns out to be bad, and one answer makes the whole
  // selection; there is no second prompt.
  if (queued) {
    answer = select_answers.front();
    select_answers.pop_front();
    new_line_if_needed();
    print(std::string(kSelectPrompt) + answer + "\n");
  }
  // One answer: all, none, handles "2F,30", or W/C with two corners.
  auto apply = [&](const std::string &text) -> int {  // 1 taken, 0 finished, -1 cancelled, -2 bad
    const auto words = split(text, " \t");
    if (words.empty()) return 0;
    const std::string head = upper(words[0]);
    std::string error;
    std::vector<int32_t> found;
    if (head == "NONE") return -1;
    if (head == "ALL") {
      selection_->select("X", {}, {}, found, error);
      add_unique(out, found);
      return 1;
    }
    if (head == "W" || head == "C") {
      geom::Vec2 a, b;
      // Each corner must be a single word: "W 0,0 10,5" has three words and passes, while "W 0, 0
      // 10,5" has four and is refused.
      if (words.size() != 3 || !parse_corner(words[1], a) || !parse_corner(words[2], b)) return -2;
      selection_->select(head, {a, b}, {}, found, error);
      add_unique(out, found);
      return 1;
    }
    for (const auto &handle : split(text, ", \t")) {
      const int32_t index = drawing_.find_handle(handle);
      if (!can_be_picked(index)) return -2;
      add_unique(out, {index});
    }
    return 1;
  };

  if (queued) {
    const int r = apply(answer);
    if (r == -2) print("; bad selection answer: " + answer + "\n");
    return r > 0;
  }
  if (!terminal_answers) {
    new_line_if_needed();
    print(std::string(kSelectPrompt) + kCancelled + "\n");
    return false;
  }
  // The terminal: answers until an empty line; W and C ask for their corners.
  std::string line;
  while (true) {
    new_line_if_needed();
    std::fputs(kSelectPrompt, stdout);
    std::fflush(stdout);
    // End of input finishes the selection just as an empty line does: what was gathered so far is
    // kept, and nothing gathered counts as cancelled.
    if (!read_terminal_line(*this, line)) return !out.empty();
    const std::string head = upper(split(line, " \t").empty() ? "" : split(line, " \t")[0]);
    // A bare W or C is completed into the one-line form, for example "W 0,0 10,5", so apply()
    // handles both ways of typing it.
    if ((head == "W" || head == "C") && split(line, " \t").size() == 1) {
      std::string first, second;
      std::fputs("First corner: ", stdout);
      std::fflush(stdout);
      if (!read_terminal_line(*this, first)) return !out.empty();
      std::fputs("Other corner: ", stdout);
      std::fflush(stdout);
      if (!read_terminal_line(*this, second)) return !out.empty();
      line = head + " " + first + " " + second;
    }
    const int r = apply(line);
    if (r == 0) return !out.empty();
    // NONE cancels the whole selection, even when earlier answers had already added entities.
    if (r == -1) return false;
    if (r == -2) std::fputs("Invalid selection.\n", stdout);
    // This is the running total over all answers, not the count for the last one.
    std::printf("%zu found\n", out.size());
  }
}

// RTCAN means the interactive selection was cancelled; RTERROR covers a failed selection or filter
// and an empty result. set_id is written only with RTNORM.
int Host::select_entities(std::string_view mode, const std::vector<geom::Vec2> &points,
                          const std::vector<db::Group> &filter, int64_t &set_id) {
  std::vector<int32_t> found;
  std::string error;
  if (!mode.empty()) {
    ++selections_made;
    if (!selection_->select(mode, points, filter, found, error)) return RTERROR;
  } else {
    std::vector<int32_t> chosen;
    if (!interactive_selection(chosen)) return RTCAN;
    std::sort(chosen.begin(), chosen.end());  // drawing order, as for every mode
    // The interactive path collects entities without the filter, so it is applied here; the other
    // path hands it to select().
    select::Filter f;
    if (!f.compile(filter, error)) return RTERROR;
    for (int32_t index : chosen)
      if (f.matches(drawing_.entities[index])) found.push_back(index);
  }
  if (found.empty()) return RTERROR;
  set_id = sets_.create(found);
  return RTNORM;
}

// A negative index, meaning no such handle, is refused; any other index must lie within the
// entities, as it is not checked here.
bool Host::can_be_picked(int32_t index) const {
  if (index < 0) return false;
  const db::Entity &e = drawing_.entities[index];
  return !e.deleted && e.space != db::Space::Block && !db::Drawing::is_sub_entity(e.type);
}

int Host::pick_entity(std::string_view prompt, int32_t &index, db::Point &point) {
  std::string answer;
  const std::string shown = prompt.empty() ? std::string("Select object: ") : std::string(prompt);
  if (!pick_answers.empty()) {
    answer = pick_answers.front();
    pick_answers.pop_front();
    new_line_if_needed();
    print(shown + answer + "\n");
  } else if (terminal_answers) {
    new_line_if_needed();
    // Direct terminal output needs UTF-8, while the prompt is held in code page 932.
    std::fputs(dxf::cp932_to_utf8(shown).c_str(), stdout);
    std::fflush(stdout);
    if (!read_terminal_line(*this, answer)) return RTCAN;
  } else {
    new_line_if_needed();
    print(shown + kCancelled + "\n");
    return RTCAN;
  }
  const auto words = split(answer, " \t");
  // An empty answer or NONE cancels, whereas an unknown handle is an error, so callers can tell
  // the two apart.
  if (words.empty() || upper(words[0]) == "NONE") return RTCAN;
  index = drawing_.find_handle(words[0]);
  if (index < 0 || drawing_.entities[index].deleted) {
    print("; no entity with handle " + words[0] + "\n");
    return RTERROR;
  }
  // No cursor position exists, so the pick point is the entity's first group 10, or the origin
  // when it has none.
  point = {0, 0, 0};
  if (const db::Group *at = drawing_.entities[index].find(10)) point = at->point;
  return RTNORM;
}

int Host::redraw(int32_t index, int mode) {
  // Logged before any check, so refused requests appear in the log too.
  redraw_log.emplace_back(index, mode);
  if (index < 0) {
    // Without an entity only mode 0 is valid, and it clears the temporary vectors; with an entity,
    // mode 0 is an error.
    if (mode != 0) return RTERROR;
    temp_vectors.clear();
    return RTNORM;
  }
  if (index >= static_cast<int32_t>(drawing_.entities.size()) || drawing_.entities[index].deleted)
    return RTERROR;
  switch (mode) {
    case 1: case 2: return RTNORM;  // show, hide: nothing is drawn here
    case 3: highlighted.insert(index); return RTNORM;
    case 4: highlighted.erase(index); return RTNORM;
    default: return RTERROR;
  }
}

int Host::run_command_values(const std::vector<lisp::Value> &values) {
  // The one command a host stand-in needs: ZOOM Center point size. An empty
  // input for the size keeps the magnification.
  auto text_of = [](const lisp::Value &v) {
    // A non-string becomes a marker that matches no keyword, so it fails the comparisons below
    // without a separate type check.
    return lisp::is_type(v, lisp::Type::Str) ? upper(v->s) : std::string("\x01");
  };
  if (values.empty()) return RTNORM;
  // Leading prefix characters are stripped in any order and number: "_.zoom" is upper-cased, then
  // becomes "ZOOM".
  std::string name = text_of(values[0]);
  while (!name.empty() && (name[0] == '_' || name[0] == '\'' || name[0] == '.')) name.erase(0, 1);
  if (name != "ZOOM" || values.size() < 3 || text_of(values[1]) != "C") return RTERROR;
  auto items = lisp::list_items(values[2]);
  if (items.size() < 2 || !lisp::is_number(items[0]) || !lisp::is_number(items[1])) return RTERROR;
  Variable centre{RT3DPOINT};
  centre.point = {lisp::as_double(items[0]), lisp::as_double(items[1]),
                  items.size() > 2 && lisp::is_number(items[2]) ? lisp::as_double(items[2]) : 0.0};
  Variable size{RTREAL};
  // The current size is the default, kept when the fourth value is absent or an empty string.
  size.real = variable("VIEWSIZE")->real;
  if (values.size() > 3) {
    const lisp::Value &v = values[3];
    if (lisp::is_number(v)) {
      size.real = lisp::as_double(v);
    } else if (lisp::is_type(v, lisp::Type::Str) && !v->s.empty()) {
      char *end = nullptr;
      size.real = std::strtod(v->s.c_str(), &end);
      if (*end) return RTERROR;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // infinity needs its own test.
    if (!(size.real > 0) || !std::isfinite(size.real)) return RTERROR;
  }
  // Nothing is changed until every input has passed, so a refused command leaves both view
  // variables as they were.
  set_variable("VIEWCTR", centre);
  set_variable("VIEWSIZE", size);
  temp_vectors.clear();
  return RTNORM;
}

}  // namespace host::app
