// The files LISP opens with open: read through a stream; written whole at
// close, so that a report is the old one or the new one and a failed write is
// an error, never a success; appended in whole lines under a lock, so that
// hosts of a batch appending to one file never break each other's lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace host::app {

class LispFiles {
 public:
  enum class Mode { Read, Write, Append };

  LispFiles() = default;
  LispFiles(const LispFiles &) = delete;
  LispFiles &operator=(const LispFiles &) = delete;
  ~LispFiles();  // closes every file, writing what is pending

  // Opens `path` (file system bytes); the new file's id, or 0 when it cannot
  // be opened (a missing file to read, a folder that takes no new file).
  // `utf8`: the file's text is UTF-8, else code page 932 as it is.
  int32_t open(const std::string &path, Mode mode, bool utf8);
  bool is_open(int32_t id) const { return files_.count(id) != 0; }
  bool reading(int32_t id) const;
  // Queues a line (code page 932) and its line end for a written file.
  // False with a message when an append could not write what was queued.
  bool write_line(int32_t id, std::string_view text, std::string &error);
  // The next line of a file read, without its line end (code page 932);
  // false at the end.
  bool read_line(int32_t id, std::string &line);
  // Closes the file, writing what is pending; false with a message when that failed.
  bool close(int32_t id, std::string &error);
  // The id the next file opened gets.
  int32_t next_id() const { return next_id_; }
  // Closes every file opened at or after `first` (what a script left open);
  // a message for each that could not be written.
  std::vector<std::string> close_from(int32_t first);

 private:
  struct File {
    Mode mode = Mode::Read;
    bool utf8 = true;
    std::string path;
    std::FILE *stream = nullptr;  // Read
    int fd = -1;                  // Append; Write to a device or pipe
    std::string pending;          // Write and Append: lines not yet written
  };
  bool flush(File &file, std::string &error);

  std::map<int32_t, File> files_;
  int32_t next_id_ = 1;
};

}  // namespace host::app
