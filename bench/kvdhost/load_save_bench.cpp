// load_save_bench: how fast kvdhost loads and saves a large drawing, against
// dxflib reading the same file and against dd writing and syncing its bytes.
//
// Every measurement is a whole process (spawned, then reaped with wait4), so
// it counts what a user waits for: start-up, reading, building the drawing,
// writing, syncing and freeing, with the CPU time and peak memory the kernel
// accounted to it. Programs run interleaved round by round, so a disturbance
// from the shared machine spreads over all of them instead of one.
//
//   load_save_bench [--rounds N] [--kvdhost PATH] [--dxflib PATH] [--file DRAWING.dxf]
//
// Without --file it writes (once, kept in $TMPDIR/kvd-load-save-bench/) an
// R2000 drawing in code page 932 with CR LF line ends of about 198 MB:
// 1,000,000 lines and 21,000 block references with three attributes each.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char **environ;

namespace fs = std::filesystem;

namespace {

// The generated drawing.
constexpr long kLines = 1'000'000;
constexpr long kInserts = 21'000;
constexpr int kAttributesPerInsert = 3;
constexpr const char *kBlockName = "KVDCR0001";
constexpr const char *kCacheFolder = "kvd-load-save-bench";
constexpr const char *kDrawingName = "big.dxf";
constexpr const char *kOutputName = "load-save-bench-out.dxf";
// 警報 ("alarm") in code page 932.
constexpr std::string_view kAlarmCp932 = "\x8c\x78\x95\xf1";
constexpr std::string_view kTypeValue = "MY2N-GS DC24V";

// Fixed handles below the first entity's.
constexpr uint64_t kBlockRecordTable = 0x1;
constexpr uint64_t kLayerTable = 0x2;
constexpr uint64_t kNamedObjects = 0xC;
constexpr uint64_t kFirstLayer = 0x10;
constexpr uint64_t kModelSpaceRecord = 0x1F;
constexpr uint64_t kBlockRecord = 0x20;
constexpr uint64_t kBlockBegin = 0x21;
constexpr uint64_t kBlockLine = 0x22;
constexpr uint64_t kBlockAttdef = 0x23;
constexpr uint64_t kBlockEnd = 0x24;
constexpr uint64_t kFirstEntity = 0x100;

// The runs.
constexpr int kDefaultRounds = 5;
// A pause before each run, so that every process starts alike: a virtual
// machine that hands freed memory back to its host after a moment makes a
// process started right after another one find its memory ready, and one
// started later fetch it again. After the pause every run is the latter,
// the case a designer opening a drawing meets.
constexpr int kDefaultSettleSeconds = 3;
constexpr double kBytesPerMB = 1e6;
constexpr const char *kChangedValue = "CHANGED";
constexpr const char *kDdBlockSize = "bs=4M";
// This process reads and writes the drawing in chunks of this size, never
// whole: a spawned child's peak memory includes this process's peak, which
// the child shares until its exec.
constexpr size_t kChunk = 1 << 20;
constexpr size_t kOverlap = 64 << 10;  // more than an entity's text

// What kvdhost is judged by.
constexpr double kLoadSpeedupTarget = 8;     // dxflib parse wall / load wall, at least
constexpr double kLoadMBPerCpuTarget = 250;  // at least
constexpr double kPeakPerFileTarget = 2.5;   // at most
constexpr double kSaveVsDdTarget = 0.8;      // at least
constexpr double kAttrSaveVsDdTarget = 0.6;  // at least

[[noreturn]] void fail(const std::string &message) { throw std::runtime_error(message); }

// ---------------------------------------------------------------- writing

// Buffered output to a file, or only a byte count when there is no file, so
// the drawing's size is known without writing it.
class Sink {
 public:
  explicit Sink(int fd) : fd_(fd) {
    if (fd_ >= 0) buffer_.reserve(kChunk);
  }

  void put(std::string_view text) {
    bytes_ += text.size();
    if (fd_ < 0) return;
    if (buffer_.size() + text.size() > kChunk) flush();
    buffer_.append(text);
  }

  void flush() {
    std::string_view rest = buffer_;
    while (!rest.empty()) {
      ssize_t n = ::write(fd_, rest.data(), rest.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) fail(std::string("writing the drawing: ") + std::strerror(errno));
      rest.remove_prefix(static_cast<size_t>(n));
    }
    buffer_.clear();
  }

  uint64_t bytes() const { return bytes_; }

 private:
  int fd_;
  std::string buffer_;
  uint64_t bytes_ = 0;
};

// Group pairs as the sample drawings have them: the code right-aligned in
// three columns, integers in six, every line ended by CR LF.
class DxfOut {
 public:
  explicit DxfOut(Sink &sink) : sink_(sink) {}

  void text(int code, std::string_view value) {
    put_code(code);
    line(value);
  }

  void handle(int code, uint64_t value) {
    char digits[17];
    int n = std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(value));
    text(code, std::string_view(digits, static_cast<size_t>(n)));
  }

  void integer(int code, int value) {
    char digits[16];
    int n = std::snprintf(digits, sizeof digits, "%6d", value);
    text(code, std::string_view(digits, static_cast<size_t>(n)));
  }

  // `millionths` / 1e6 with six decimals, formatted by hand: snprintf's %f
  // would make writing the drawing several times slower.
  void fixed(int code, int64_t millionths) {
    char digits[32];
    char *end = digits + sizeof digits;
    char *p = end;
    uint64_t v = static_cast<uint64_t>(millionths < 0 ? -millionths : millionths);
    for (int i = 0; i < 6; ++i, v /= 10) *--p = static_cast<char>('0' + v % 10);
    *--p = '.';
    do *--p = static_cast<char>('0' + v % 10);
    while ((v /= 10) != 0);
    if (millionths < 0) *--p = '-';
    text(code, std::string_view(p, static_cast<size_t>(end - p)));
  }

  void point(int first_code, int64_t x, int64_t y) {
    fixed(first_code, x);
    fixed(first_code + 10, y);
    fixed(first_code + 20, 0);
  }

 private:
  void put_code(int code) {
    char digits[8];
    int n = std::snprintf(digits, sizeof digits, "%3d", code);
    line(std::string_view(digits, static_cast<size_t>(n)));
  }

  void line(std::string_view value) {
    sink_.put(value);
    sink_.put("\r\n");
  }

  Sink &sink_;
};

constexpr int64_t millionths(double units) { return static_cast<int64_t>(units * 1e6); }

std::string hex(uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%llX", static_cast<unsigned long long>(value));
  return digits;
}

// Each block reference takes one handle, its attributes one each, its SEQEND one.
constexpr uint64_t kHandlesPerInsert = 1 + kAttributesPerInsert + 1;
constexpr uint64_t kHandleSeed = kFirstEntity + kLines + kInserts * kHandlesPerInsert;

void write_header(DxfOut &out) {
  out.text(0, "SECTION");
  out.text(2, "HEADER");
  out.text(9, "$ACADVER");
  out.text(1, "AC1015");
  out.text(9, "$DWGCODEPAGE");
  out.text(3, "ANSI_932");
  out.text(9, "$HANDSEED");
  out.handle(5, kHandleSeed);
  out.text(0, "ENDSEC");
}

void begin_table(DxfOut &out, std::string_view name, uint64_t handle, int entries) {
  out.text(0, "TABLE");
  out.text(2, name);
  out.handle(5, handle);
  out.text(330, "0");
  out.text(100, "AcDbSymbolTable");
  out.integer(70, entries);
}

void write_block_record(DxfOut &out, uint64_t handle, std::string_view name) {
  out.text(0, "BLOCK_RECORD");
  out.handle(5, handle);
  out.handle(330, kBlockRecordTable);
  out.text(100, "AcDbSymbolTableRecord");
  out.text(100, "AcDbBlockTableRecord");
  out.text(2, name);
}

void write_layer(DxfOut &out, uint64_t handle, std::string_view name, int colour) {
  out.text(0, "LAYER");
  out.handle(5, handle);
  out.handle(330, kLayerTable);
  out.text(100, "AcDbSymbolTableRecord");
  out.text(100, "AcDbLayerTableRecord");
  out.text(2, name);
  out.integer(70, 0);
  out.integer(62, colour);
}

void write_tables(DxfOut &out) {
  out.text(0, "SECTION");
  out.text(2, "TABLES");
  begin_table(out, "BLOCK_RECORD", kBlockRecordTable, 2);
  write_block_record(out, kModelSpaceRecord, "*Model_Space");
  write_block_record(out, kBlockRecord, kBlockName);
  out.text(0, "ENDTAB");
  begin_table(out, "LAYER", kLayerTable, 3);
  write_layer(out, kFirstLayer, "0", 7);
  write_layer(out, kFirstLayer + 1, "SENBAN", 1);
  write_layer(out, kFirstLayer + 2, "DEVICE", 3);
  out.text(0, "ENDTAB");
  out.text(0, "ENDSEC");
}

void entity_start(DxfOut &out, std::string_view type, uint64_t handle, uint64_t owner, std::string_view layer) {
  out.text(0, type);
  out.handle(5, handle);
  out.handle(330, owner);
  out.text(100, "AcDbEntity");
  out.text(8, layer);
}

void write_line(DxfOut &out, uint64_t handle, uint64_t owner, std::string_view layer, int64_t x1, int64_t y1,
                int64_t x2, int64_t y2) {
  entity_start(out, "LINE", handle, owner, layer);
  out.text(100, "AcDbLine");
  out.point(10, x1, y1);
  out.point(11, x2, y2);
}

void write_blocks(DxfOut &out) {
  out.text(0, "SECTION");
  out.text(2, "BLOCKS");
  entity_start(out, "BLOCK", kBlockBegin, kBlockRecord, "0");
  out.text(100, "AcDbBlockBegin");
  out.text(2, kBlockName);
  out.integer(70, 2);
  out.point(10, 0, 0);
  out.text(3, kBlockName);
  write_line(out, kBlockLine, kBlockRecord, "DEVICE", 0, 0, millionths(10), 0);
  entity_start(out, "ATTDEF", kBlockAttdef, kBlockRecord, "DEVICE");
  out.text(100, "AcDbText");
  out.point(10, 0, millionths(3));
  out.fixed(40, millionths(2.5));
  out.text(1, "CR");
  out.text(100, "AcDbAttributeDefinition");
  out.text(3, "NAME0");
  out.text(2, "NAME0");
  out.integer(70, 0);
  entity_start(out, "ENDBLK", kBlockEnd, kBlockRecord, "0");
  out.text(100, "AcDbBlockEnd");
  out.text(0, "ENDSEC");
}

void write_attribute(DxfOut &out, uint64_t handle, uint64_t insert, int64_t x, int64_t y, std::string_view tag,
                     std::string_view value) {
  entity_start(out, "ATTRIB", handle, insert, "DEVICE");
  out.text(100, "AcDbText");
  out.point(10, x, y);
  out.fixed(40, millionths(2.5));
  out.text(1, value);
  out.text(100, "AcDbAttribute");
  out.text(2, tag);
  out.integer(70, 0);
}

// Writes the `index`th block reference with its attributes; returns the
// handle of its comment attribute.
uint64_t write_insert(DxfOut &out, uint64_t handle, long index) {
  const int64_t x = millionths(5) + (index % 100) * millionths(62.5);
  const int64_t y = (index / 100) * millionths(37.5);
  entity_start(out, "INSERT", handle, kModelSpaceRecord, "DEVICE");
  out.text(100, "AcDbBlockReference");
  out.integer(66, 1);
  out.text(2, kBlockName);
  out.point(10, x, y);
  const std::string number = std::to_string(index + 1);
  const uint64_t comment = handle + 2;
  write_attribute(out, handle + 1, handle, x, y + millionths(3), "NAME0", "CR" + number);
  write_attribute(out, comment, handle, x, y - millionths(3), "CMT1", std::string(kAlarmCp932) + " " + number);
  write_attribute(out, handle + 3, handle, x, y - millionths(6), "TYPE", kTypeValue);
  entity_start(out, "SEQEND", handle + 4, handle, "DEVICE");
  return comment;
}

// Lines form horizontal wires on a grid, placed where their coordinates make
// the file about 198 MB; the block references are spread evenly between
// them. Returns the handle of the middle reference's comment.
uint64_t write_entities(DxfOut &out) {
  out.text(0, "SECTION");
  out.text(2, "ENTITIES");
  uint64_t handle = kFirstEntity;
  uint64_t middle_comment = 0;
  long inserts = 0;
  for (long i = 0; i < kLines; ++i) {
    const int64_t x = millionths(1000) + (i % 500) * millionths(12.5);
    const int64_t y = millionths(7500) + (i / 500) * millionths(2.5);
    write_line(out, handle++, kModelSpaceRecord, "SENBAN", x, y, x + millionths(10), y);
    for (; inserts < (i + 1) * kInserts / kLines; ++inserts, handle += kHandlesPerInsert) {
      const uint64_t comment = write_insert(out, handle, inserts);
      if (inserts == kInserts / 2) middle_comment = comment;
    }
  }
  out.text(0, "ENDSEC");
  return middle_comment;
}

void write_objects(DxfOut &out) {
  out.text(0, "SECTION");
  out.text(2, "OBJECTS");
  out.text(0, "DICTIONARY");
  out.handle(5, kNamedObjects);
  out.text(330, "0");
  out.text(100, "AcDbDictionary");
  out.integer(281, 1);
  out.text(0, "ENDSEC");
  out.text(0, "EOF");
}

struct Layout {
  uint64_t bytes = 0;
  std::string attribute_handle;  // an attribute in the middle of the file
};

Layout write_drawing(Sink &sink) {
  DxfOut out(sink);
  write_header(out);
  write_tables(out);
  write_blocks(out);
  const uint64_t attribute = write_entities(out);
  write_objects(out);
  sink.flush();
  return {sink.bytes(), hex(attribute)};
}

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Writes the drawing unless a file of the expected size is there already; a
// half-written one never takes its name.
Layout ensure_drawing(const fs::path &path) {
  Sink counter(-1);
  const Layout layout = write_drawing(counter);
  std::error_code ec;
  if (fs::exists(path, ec) && fs::file_size(path, ec) == layout.bytes) {
    std::printf("Drawing: %s (kept from an earlier run)\n", path.c_str());
    return layout;
  }
  std::printf("Drawing: writing %s ...\n", path.c_str());
  std::fflush(stdout);
  const double start = now_seconds();
  const fs::path partial = path.string() + ".partial";
  int fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fail("cannot create " + partial.string() + ": " + std::strerror(errno));
  Sink file(fd);
  write_drawing(file);
  if (::close(fd) != 0) fail("writing " + partial.string() + ": " + std::strerror(errno));
  fs::rename(partial, path);
  std::printf("Drawing: written in %.1f s\n", now_seconds() - start);
  return layout;
}

// ---------------------------------------------------------------- reading

// Reads the file from `from` on in windows that overlap by kOverlap, until
// `visit` returns true; returns whether it did.
template <typename Visit>
bool scan(const fs::path &path, uint64_t from, Visit visit) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail("cannot open " + path.string() + ": " + std::strerror(errno));
  std::string window(kChunk + kOverlap, '\0');
  bool found = false;
  for (uint64_t pos = from; !found; pos += kChunk) {
    const ssize_t n = ::pread(fd, window.data(), window.size(), static_cast<off_t>(pos));
    if (n <= 0) break;
    found = visit(std::string_view(window.data(), static_cast<size_t>(n)));
    if (static_cast<size_t>(n) < window.size()) break;
  }
  ::close(fd);
  return found;
}

// The line at `pos` without its line end; moves `pos` past it.
std::string_view next_line(std::string_view text, size_t &pos) {
  size_t end = text.find('\n', pos);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = text.substr(pos, end - pos);
  pos = std::min(end + 1, text.size());
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The handle of the first ATTRIB in `text`, or "" when there is none.
std::string first_attribute_handle(std::string_view text) {
  for (size_t at = text.find("\nATTRIB"); at != std::string_view::npos; at = text.find("\nATTRIB", at + 1)) {
    size_t pos = at + 1;
    if (next_line(text, pos) != "ATTRIB") continue;
    while (pos < text.size()) {
      std::string_view code = trimmed(next_line(text, pos));
      std::string_view value = next_line(text, pos);
      if (code == "0") break;
      if (code == "5") return std::string(trimmed(value));
    }
  }
  return "";
}

// For a drawing given with --file: an attribute near its middle.
std::string find_attribute_handle(const fs::path &path) {
  std::string handle;
  auto first_attribute = [&](std::string_view window) {
    handle = first_attribute_handle(window);
    return !handle.empty();
  };
  if (!scan(path, fs::file_size(path) / 2, first_attribute) && !scan(path, 0, first_attribute))
    fail(path.string() + " has no ATTRIB to change");
  return handle;
}

// Reads the file once so that every round finds it in the page cache.
void read_through(const fs::path &path) {
  scan(path, 0, [](std::string_view) { return false; });
}

size_t read_full(int fd, char *data, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, data + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// "" when equal, otherwise where they part.
std::string difference(const fs::path &a, const fs::path &b) {
  const uintmax_t size_a = fs::file_size(a), size_b = fs::file_size(b);
  if (size_a != size_b) return "sizes " + std::to_string(size_a) + " and " + std::to_string(size_b);
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC), fb = ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  std::string ca(kChunk, '\0'), cb(kChunk, '\0');
  std::string result;
  for (uintmax_t pos = 0; result.empty(); pos += kChunk) {
    const size_t n = read_full(fa, ca.data(), kChunk);
    read_full(fb, cb.data(), kChunk);
    const size_t same = static_cast<size_t>(
        std::mismatch(ca.begin(), ca.begin() + static_cast<long>(n), cb.begin()).first - ca.begin());
    if (same < n) result = "first difference at byte " + std::to_string(pos + same);
    if (n < kChunk) break;
  }
  ::close(fa);
  ::close(fb);
  return result;
}

bool contains(const fs::path &path, std::string_view needle) {
  return scan(path, 0, [&](std::string_view window) { return window.find(needle) != std::string_view::npos; });
}

std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// ---------------------------------------------------------------- running

struct Usage {
  double wall = 0;     // seconds
  double cpu = 0;      // user + system seconds
  double peak_mb = 0;  // peak resident set
};

double seconds(const timeval &tv) { return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6; }

std::string command_line(const std::vector<std::string> &argv) {
  std::string line;
  for (const std::string &arg : argv) line += (line.empty() ? "" : " ") + arg;
  return line;
}

// Runs `argv` to its end with its output in `log_folder`; a child that fails
// ends the benchmark, showing what it wrote to stderr.
Usage run_child(const std::vector<std::string> &argv, const fs::path &log_folder) {
  const fs::path out_log = log_folder / "child.stdout";
  const fs::path err_log = log_folder / "child.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char *> args;
  for (const std::string &arg : argv) args.push_back(const_cast<char *>(arg.c_str()));
  args.push_back(nullptr);

  const double start = now_seconds();
  pid_t pid = 0;
  int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) fail("cannot start " + argv[0] + ": " + std::strerror(err));
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) fail(std::string("wait4: ") + std::strerror(errno));
  }
  const double wall = now_seconds() - start;

  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::string how = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                        : "signal " + std::to_string(WTERMSIG(status));
    fail(command_line(argv) + "\nfailed with " + how + "; its stderr:\n" + read_file(err_log));
  }
  return {wall, seconds(usage.ru_utime) + seconds(usage.ru_stime),
          static_cast<double>(usage.ru_maxrss) * 1024 / kBytesPerMB};
}

enum Program { kDxflibParse, kLoad, kLoadSave, kLoadAttrSave, kDdCopy, kProgramCount };

constexpr std::array<const char *, kProgramCount> kProgramNames = {
    "dxflib parse", "kvdhost load", "kvdhost load + unmodified save", "kvdhost load + one-attribute save",
    "dd copy with fsync"};

struct Setup {
  fs::path drawing;
  fs::path output;  // beside the drawing, removed after every run
  fs::path work;    // the cache and the children's logs
  std::string kvdhost;
  std::string dxflib;  // "" when dxflib_parse is missing
  std::string attribute_handle;
  int rounds = kDefaultRounds;
  int settle_seconds = kDefaultSettleSeconds;
};

std::string change_attribute_expression(const std::string &handle) {
  return "(progn (setq e (handent \"" + handle + "\")) (setq l (entget e)) (entmod (subst (cons 1 \"" + kChangedValue +
         "\") (assoc 1 l) l)) (princ))";
}

std::vector<std::string> command_of(Program program, const Setup &s) {
  const std::string in = s.drawing.string(), out = s.output.string();
  switch (program) {
    case kDxflibParse: return {s.dxflib, in};
    case kLoad: return {s.kvdhost, in, "--no-app", "-e", "(princ)"};
    case kLoadSave: return {s.kvdhost, in, "--no-app", "-e", "(princ)", "-o", out};
    case kLoadAttrSave: {
      const std::string change = change_attribute_expression(s.attribute_handle);
      return {s.kvdhost, in, "--no-app", "-e", change, "-o", out};
    }
    case kDdCopy: return {"dd", "if=" + in, "of=" + out, kDdBlockSize, "conv=fsync", "status=none"};
    case kProgramCount: break;
  }
  return {};
}

// The outputs are checked once, in the first round: they are the same every
// round. Returns "" when there is nothing to say.
std::string check_output(Program program, const Setup &s, bool &pass) {
  if (program == kLoadSave) {
    const std::string diff = difference(s.drawing, s.output);
    pass = diff.empty();
    return pass ? "Check: the unmodified save is byte-identical to the input"
                : "Check FAILED: the unmodified save differs from the input (" + diff + ")";
  }
  if (program == kLoadAttrSave) {
    pass = contains(s.output, kChangedValue);
    return std::string(pass ? "Check: the one-attribute save holds " : "Check FAILED: the one-attribute save lacks ") +
           "the value " + kChangedValue + " of ATTRIB " + s.attribute_handle;
  }
  pass = true;
  return "";
}

using Samples = std::array<std::vector<Usage>, kProgramCount>;

bool runs(Program program, const Setup &s) { return program != kDxflibParse || !s.dxflib.empty(); }

// Removes the output however the runs end.
struct OutputRemover {
  const fs::path &path;
  ~OutputRemover() {
    std::error_code ec;
    fs::remove(path, ec);
  }
};

// Returns false when a check of the outputs failed.
bool run_rounds(const Setup &s, Samples &samples) {
  const OutputRemover remover{s.output};
  bool checks_pass = true;
  std::vector<std::string> checks;
  for (int round = 0; round < s.rounds; ++round) {
    std::printf("Round %d/%d:", round + 1, s.rounds);
    std::fflush(stdout);
    for (int p = 0; p < kProgramCount; ++p) {
      const Program program = static_cast<Program>(p);
      if (!runs(program, s)) continue;
      fs::remove(s.output);
      std::this_thread::sleep_for(std::chrono::seconds(s.settle_seconds));
      const Usage usage = run_child(command_of(program, s), s.work);
      samples[p].push_back(usage);
      std::printf(" %s %.2f s;", kProgramNames[p], usage.wall);
      std::fflush(stdout);
      if (round == 0) {
        bool pass = true;
        std::string message = check_output(program, s, pass);
        if (!message.empty()) checks.push_back(message);
        checks_pass = checks_pass && pass;
      }
      fs::remove(s.output);
    }
    std::printf("\n");
    for (const std::string &message : checks) std::printf("%s\n", message.c_str());
    checks.clear();
  }
  return checks_pass;
}

// ---------------------------------------------------------------- reporting

// Megabytes per second; a difference of runs can come out at zero or below
// when the save costs less than the noise, and is then infinitely fast.
double per_second(double mb, double seconds) { return seconds > 0 ? mb / seconds : INFINITY; }

struct Stat {
  double median, min, max;
};

Stat stat_of(std::vector<double> values) {
  if (values.empty()) return {NAN, NAN, NAN};
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
  return {median, values.front(), values.back()};
}

// Per-round values of each column; NaN where a column does not apply.
constexpr int kColumns = 6;
constexpr std::array<const char *, kColumns> kColumnNames = {"wall s",   "MB/s wall", "CPU s",
                                                             "MB/s CPU", "peak MB",   "peak/file"};
struct Row {
  std::string name;
  std::array<std::vector<double>, kColumns> columns;
};

Row measured_row(Program program, const std::vector<Usage> &usages, double file_mb) {
  Row row{kProgramNames[program], {}};
  for (const Usage &u : usages) {
    const std::array<double, kColumns> values = {
        u.wall, per_second(file_mb, u.wall), u.cpu, per_second(file_mb, u.cpu), u.peak_mb, u.peak_mb / file_mb};
    for (int c = 0; c < kColumns; ++c) row.columns[c].push_back(values[c]);
  }
  return row;
}

// A save's share of a load-and-save run: that run minus the plain load of the same round.
Row save_alone_row(const std::string &name, const std::vector<Usage> &with_save, const std::vector<Usage> &load,
                   double file_mb) {
  Row row{name, {}};
  for (size_t r = 0; r < with_save.size(); ++r) {
    const double wall = with_save[r].wall - load[r].wall;
    const double cpu = with_save[r].cpu - load[r].cpu;
    const std::array<double, kColumns> values = {wall, per_second(file_mb, wall), cpu, per_second(file_mb, cpu), NAN,
                                                 NAN};
    for (int c = 0; c < kColumns; ++c) row.columns[c].push_back(values[c]);
  }
  return row;
}

void print_cell(double value, int decimals) {
  if (std::isnan(value))
    std::printf(" %11s", "-");
  else
    std::printf(" %11.*f", decimals, value);
}

void print_table(const std::vector<Row> &rows) {
  constexpr std::array<int, kColumns> decimals = {3, 1, 3, 1, 1, 2};
  std::printf("\n%-36s %-6s", "", "");
  for (const char *name : kColumnNames) std::printf(" %11s", name);
  std::printf("\n");
  for (const Row &row : rows) {
    std::array<Stat, kColumns> stats;
    for (int c = 0; c < kColumns; ++c) stats[c] = stat_of(row.columns[c]);
    const std::array<std::pair<const char *, double Stat::*>, 3> lines = {
        {{"median", &Stat::median}, {"min", &Stat::min}, {"max", &Stat::max}}};
    for (size_t l = 0; l < lines.size(); ++l) {
      std::printf("%-36s %-6s", l == 0 ? row.name.c_str() : "", lines[l].first);
      for (int c = 0; c < kColumns; ++c) print_cell(stats[c].*lines[l].second, decimals[c]);
      std::printf("\n");
    }
  }
}

struct Target {
  std::string what;
  std::vector<double> per_round;
  bool at_least;  // otherwise at most
  double goal;
};

void print_targets(const std::vector<Target> &targets) {
  std::printf("\n%-62s %9s %9s  %s\n", "target (median of the per-round ratios)", "value", "goal", "result");
  for (const Target &t : targets) {
    const double value = stat_of(t.per_round).median;
    const bool pass = t.at_least ? value >= t.goal : value <= t.goal;
    std::printf("%-62s %9.2f %s%7.2f  %s\n", t.what.c_str(), value, t.at_least ? ">=" : "<=", t.goal,
                pass ? "PASS" : "FAIL");
  }
}

std::vector<Target> targets_of(const Samples &samples, double file_mb, bool with_dxflib) {
  std::vector<double> speed_up, mb_per_cpu, peak_per_file, save_vs_dd, attr_save_vs_dd;
  for (size_t r = 0; r < samples[kLoad].size(); ++r) {
    const double load = samples[kLoad][r].wall;
    const double dd = per_second(file_mb, samples[kDdCopy][r].wall);
    if (with_dxflib) speed_up.push_back(samples[kDxflibParse][r].wall / load);
    mb_per_cpu.push_back(per_second(file_mb, samples[kLoad][r].cpu));
    double peak = 0;
    for (Program p : {kLoad, kLoadSave, kLoadAttrSave}) peak = std::max(peak, samples[p][r].peak_mb);
    peak_per_file.push_back(peak / file_mb);
    save_vs_dd.push_back(per_second(file_mb, samples[kLoadSave][r].wall - load) / dd);
    attr_save_vs_dd.push_back(per_second(file_mb, samples[kLoadAttrSave][r].wall - load) / dd);
  }
  std::vector<Target> targets;
  if (with_dxflib)
    targets.push_back({"kvdhost load speed-up over dxflib parse (wall, x)", speed_up, true, kLoadSpeedupTarget});
  targets.push_back({"kvdhost load, MB of file per CPU second", mb_per_cpu, true, kLoadMBPerCpuTarget});
  targets.push_back({"kvdhost peak / file size (largest of its three runs)", peak_per_file, false, kPeakPerFileTarget});
  targets.push_back({"unmodified save alone / dd copy with fsync (MB/s)", save_vs_dd, true, kSaveVsDdTarget});
  targets.push_back(
      {"one-attribute save alone / dd copy with fsync (MB/s)", attr_save_vs_dd, true, kAttrSaveVsDdTarget});
  return targets;
}

void print_machine(const char *when) {
  std::string loadavg = read_file("/proc/loadavg");
  std::istringstream fields(loadavg);
  std::string one, five, fifteen;
  fields >> one >> five >> fifteen;
  std::printf("%s: load average %s %s %s, %ld CPUs\n", when, one.c_str(), five.c_str(), fifteen.c_str(),
              sysconf(_SC_NPROCESSORS_ONLN));
}

// ---------------------------------------------------------------- options

fs::path own_folder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::current_path() : self.parent_path();
}

bool executable(const std::string &path) { return ::access(path.c_str(), X_OK) == 0; }

[[noreturn]] void usage_error(const std::string &message) {
  std::fprintf(stderr,
               "%s\nusage: load_save_bench [--rounds N] [--kvdhost PATH] [--dxflib PATH] "
               "[--file DRAWING.dxf] [--settle SECONDS]\n",
               message.c_str());
  std::exit(2);
}

struct Options {
  std::string kvdhost, dxflib, file;
  int rounds = kDefaultRounds;
  int settle_seconds = kDefaultSettleSeconds;
};

Options parse_options(int argc, char **argv) {
  Options o;
  o.kvdhost = (own_folder() / "kvdhost").string();
  o.dxflib = (own_folder() / "dxflib_parse").string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-h" || arg == "--help") usage_error("Times kvdhost loading and saving a large drawing.");
    if (i + 1 >= argc) usage_error("missing value after " + arg);
    const std::string value = argv[++i];
    if (arg == "--kvdhost")
      o.kvdhost = value;
    else if (arg == "--dxflib")
      o.dxflib = value;
    else if (arg == "--file")
      o.file = value;
    else if (arg == "--rounds") {
      o.rounds = std::atoi(value.c_str());
      if (o.rounds < 1) usage_error("--rounds needs a number of at least 1");
    } else if (arg == "--settle") {
      o.settle_seconds = std::atoi(value.c_str());
      if (o.settle_seconds < 0) usage_error("--settle needs a number of seconds");
    } else
      usage_error("unknown option " + arg);
  }
  return o;
}

fs::path work_folder() {
  const char *tmp = std::getenv("TMPDIR");
  fs::path folder = fs::path(tmp && *tmp ? tmp : "/tmp") / kCacheFolder;
  fs::create_directories(folder);
  return folder;
}

Setup make_setup(const Options &o) {
  Setup s;
  s.rounds = o.rounds;
  s.settle_seconds = o.settle_seconds;
  s.work = work_folder();
  if (!executable(o.kvdhost)) fail("no kvdhost at " + o.kvdhost + " (give one with --kvdhost)");
  s.kvdhost = o.kvdhost;
  if (executable(o.dxflib))
    s.dxflib = o.dxflib;
  else
    std::printf(
        "No dxflib_parse at %s: the dxflib row is skipped (install libdxflib-dev and "
        "rebuild, or give --dxflib)\n",
        o.dxflib.c_str());
  if (o.file.empty()) {
    s.drawing = s.work / kDrawingName;
    s.attribute_handle = ensure_drawing(s.drawing).attribute_handle;
  } else {
    s.drawing = fs::absolute(o.file);
    if (!fs::is_regular_file(s.drawing)) fail("no drawing at " + o.file);
    s.attribute_handle = find_attribute_handle(s.drawing);
  }
  s.output = s.drawing.parent_path() / kOutputName;
  return s;
}

int run(int argc, char **argv) {
  const Setup s = make_setup(parse_options(argc, argv));
  const double file_mb = static_cast<double>(fs::file_size(s.drawing)) / kBytesPerMB;
  std::printf("Drawing: %s, %.1f MB (%ju bytes); the attribute changed: ATTRIB %s\n", s.drawing.c_str(), file_mb,
              static_cast<uintmax_t>(fs::file_size(s.drawing)), s.attribute_handle.c_str());
  std::printf("kvdhost: %s\ndxflib_parse: %s\nRounds: %d\n", s.kvdhost.c_str(),
              s.dxflib.empty() ? "(none)" : s.dxflib.c_str(), s.rounds);
  read_through(s.drawing);
  print_machine("Before");
  std::fflush(stdout);

  Samples samples;
  const bool checks_pass = run_rounds(s, samples);
  print_machine("After");

  std::vector<Row> rows;
  for (int p = 0; p < kProgramCount; ++p)
    if (runs(static_cast<Program>(p), s)) rows.push_back(measured_row(static_cast<Program>(p), samples[p], file_mb));
  rows.push_back(save_alone_row("unmodified save alone", samples[kLoadSave], samples[kLoad], file_mb));
  rows.push_back(save_alone_row("one-attribute save alone", samples[kLoadAttrSave], samples[kLoad], file_mb));
  print_table(rows);
  if (s.dxflib.empty()) std::printf("\n(no dxflib_parse: the speed-up over dxflib is not judged)\n");
  print_targets(targets_of(samples, file_mb, !s.dxflib.empty()));
  if (!checks_pass) std::printf("\nA check of the saved drawings FAILED (see round 1)\n");
  return checks_pass ? 0 : 1;
}

}  // namespace

int main(int argc, char **argv) {
  try {
    return run(argc, argv);
  } catch (const std::exception &e) {
    std::printf("\n");  // ends a round's line cut short
    std::fflush(stdout);
    std::fprintf(stderr, "load_save_bench: error: %s\n", e.what());
    return 1;
  }
}
