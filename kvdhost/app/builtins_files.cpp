// LISP's text files: open, read-line, write-line, close. Lines are code page
// 932 inside the host; a file is UTF-8 unless opened with "ansi".
#include <cstdio>

#include "cp932/cp932.h"
#include "kvdhost/app/builtin_args.h"
#include "kvdhost/app/host.h"

namespace host::app {
namespace {

using lisp::Args;
using lisp::Interp;
using lisp::Type;
using lisp::Value;

constexpr const char *kUtf8 = "UTF8";
constexpr const char *kAnsi = "ANSI";

}  // namespace

void Host::bind_file_builtins() {
  // (open path mode [encoding]): mode "r", "w" or "a"; nil when the file
  // cannot be opened.
  lisp_.define("open", [this](Interp &, Args &a) -> Value {
    need(a, 2, 3);
    for (size_t i = 0; i < a.size(); ++i)
      if (!lisp::is_type(a[i], Type::Str)) bad_argument("stringp", a[i]);
    const std::string mode = cp932::upper(a[1]->s);
    if (mode != "R" && mode != "W" && mode != "A") bad_argument("file mode", a[1]);
    bool utf8 = true;
    if (a.size() == 3) {
      const std::string encoding = cp932::upper(a[2]->s);
      if (encoding != kUtf8 && encoding != "UTF-8" && encoding != kAnsi) bad_argument("encoding", a[2]);
      utf8 = encoding != kAnsi;
    }
    const std::string path = cp932::to_utf8(a[0]->s);
    check_files_allowed(path);
    const char *how = mode == "R" ? "rb" : mode == "W" ? "wb" : "ab";
    std::FILE *stream = std::fopen(path.c_str(), how);
    if (!stream) return nullptr;
    const int32_t id = next_file_++;
    files_[id] = OpenFile{stream, utf8, mode == "R"};
    return lisp::make_file(id);
  });
  auto file_of = [this](const Value &v) -> OpenFile & {
    if (!lisp::is_type(v, Type::File)) bad_argument("streamp", v);
    auto it = files_.find(v->i);
    if (it == files_.end()) bad_argument("open file", v);
    return it->second;
  };
  lisp_.define("close", [this, file_of](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    std::fclose(file_of(a[0]).stream);
    files_.erase(a[0]->i);
    return nullptr;
  });
  // (write-line text file): the text and a line end; returns the text.
  lisp_.define("write-line", [this, file_of](Interp &, Args &a) -> Value {
    need(a, 1, 2);
    if (!lisp::is_type(a[0], Type::Str)) bad_argument("stringp", a[0]);
    if (a.size() == 1) {
      print(a[0]->s + "\n");
      return a[0];
    }
    OpenFile &f = file_of(a[1]);
    if (f.reading) bad_argument("output file", a[1]);
    const std::string text = (f.utf8 ? cp932::to_utf8(a[0]->s) : a[0]->s) + "\n";
    std::fwrite(text.data(), 1, text.size(), f.stream);
    return a[0];
  });
  // (read-line file): the next line without its line end; nil at the end.
  lisp_.define("read-line", [file_of](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    OpenFile &f = file_of(a[0]);
    if (!f.reading) bad_argument("input file", a[0]);
    std::string line;
    int c;
    while ((c = std::fgetc(f.stream)) != EOF && c != '\n') line.push_back(static_cast<char>(c));
    if (c == EOF && line.empty()) return nullptr;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (f.utf8 && cp932::is_valid_utf8(line)) line = cp932::from_utf8(line);
    return lisp::make_str(line);
  });
}

void Host::close_files() {
  for (auto &[id, f] : files_) std::fclose(f.stream);
  files_.clear();
}

}  // namespace host::app
