// The LISP reader and evaluator on arbitrary text, at the host's command line
// over the fixture drawing: read as a script file is (UTF-8, else code page
// 932); lines "#select ANSWER" and "#pick ANSWER" answer the interactive
// requests. Evaluation is bounded in steps and memory; whatever the input did
// to the drawing, it saves and loads again to the same entities. LISP's
// files (open, read-line, write-line, close, load, SCRIPT) reach a folder of
// the run's own and nothing outside it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cp932/cp932.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string text(reinterpret_cast<const char *>(data), size);
  if (cp932::is_valid_utf8(text)) text = cp932::from_utf8(text);
  static const std::string folder = [] {
    char name[] = "/tmp/kvd_fuzz_lisp_XXXXXX";
    if (!mkdtemp(name)) fuzzsupport::fail("no folder for LISP's files");
    return std::string(name);
  }();
  fuzzsupport::FuzzHost h;
  h.host.files_allowed = true;
  h.host.file_root = folder;
  std::string source;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string_view line = std::string_view(text).substr(start, end - start);
    if (line.starts_with("#select "))
      h.host.select_answers.emplace_back(line.substr(8));
    else if (line.starts_with("#pick "))
      h.host.pick_answers.emplace_back(line.substr(6));
    else
      source.append(line).append("\n");
    start = end + 1;
  }
  h.host.run_input(source);
  fuzzsupport::check_saved_drawing_reloads(h.host.drawing());
  return 0;
}
