// LISP's text files: open, read-line, write-line, close (LispFiles keeps them). Lines are code page
// 932 inside the host; a file is UTF-8 unless opened with "ansi".
#include <filesystem>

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
    const std::string path = reachable_file(cp932::to_utf8(a[0]->s));
    const LispFiles::Mode how = mode == "R"   ? LispFiles::Mode::Read
                                : mode == "W" ? LispFiles::Mode::Write
                                              : LispFiles::Mode::Append;
    const int32_t id = files_->open(path, how, utf8);
    if (id == 0) return nullptr;
    // A file no value names any more is closed (what was written, written).
    return lisp::make_file(id, [files = std::weak_ptr<LispFiles>(files_)](int32_t dropped) {
      std::string ignored;
      if (const auto open = files.lock()) open->close(dropped, ignored);
    });
  });
  // (findfile name): the path where the file is found (as given, else in the
  // drawing's folder), or nil.
  lisp_.define("findfile", [this](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    if (!lisp::is_type(a[0], Type::Str)) bad_argument("stringp", a[0]);
    const std::string found = find_file(cp932::to_utf8(a[0]->s));
    std::error_code ec;
    if (!std::filesystem::is_regular_file(found, ec)) return nullptr;
    return lisp::make_str(cp932::from_utf8(std::filesystem::absolute(found, ec).lexically_normal().string()));
  });
  // (vl-load-com): the extended functions are always there.
  lisp_.define("vl-load-com", [](Interp &, Args &a) -> Value {
    need(a, 0, 0);
    return nullptr;
  });
  auto file_of = [this](const Value &v) -> int32_t {
    if (!lisp::is_type(v, Type::File)) bad_argument("streamp", v);
    if (!files_->is_open(v->i)) bad_argument("open file", v);
    return v->i;
  };
  // (close file): a file written is written now; a failure is an error.
  lisp_.define("close", [this, file_of](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    std::string error;
    if (!files_->close(file_of(a[0]), error)) throw lisp::LispError{"close: " + error};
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
    const int32_t id = file_of(a[1]);
    if (files_->reading(id)) bad_argument("output file", a[1]);
    std::string error;
    if (!files_->write_line(id, a[0]->s, error)) throw lisp::LispError{"write-line: " + error};
    return a[0];
  });
  // (read-line file): the next line without its line end; nil at the end.
  lisp_.define("read-line", [this, file_of](Interp &, Args &a) -> Value {
    need(a, 1, 1);
    const int32_t id = file_of(a[0]);
    if (!files_->reading(id)) bad_argument("input file", a[0]);
    std::string line;
    if (!files_->read_line(id, line)) return nullptr;
    return lisp::make_str(line);
  });
}

}  // namespace host::app
