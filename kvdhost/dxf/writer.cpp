// The DXF writer: the layout's chunks in order, raw bytes where nothing
// changed, groups where an entity was modified or made; and the safe save.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cp932/cp932.h"
#include "filesafe/atomic_write.h"
#include "kvdhost/db/group_text.h"
#include "kvdhost/dxf/codepage.h"
#include "kvdhost/dxf/dxf.h"

namespace host::dxf {

using db::Chunk;
using db::Drawing;
using db::Encoding;
using db::Entity;
using db::format_angle;
using db::format_real;
using db::Group;
using db::ValueKind;

namespace {

// A backslash that would start an escape when read back, escaped itself.
constexpr std::string_view kEscapedBackslash = "\\U+005C";

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20; }

// Control characters (a line break would split the value's line) as \U+00XX
// escapes, which the reader decodes back. Bytes below 0x20 are never part of
// a multi-byte character in the encodings DXF files use.
std::string escape_control_characters(std::string text) {
  if (std::find_if(text.begin(), text.end(), is_control) == text.end()) return text;
  std::string out;
  out.reserve(text.size() + 16);
  for (char c : text) {
    if (!is_control(c)) {
      out += c;
      continue;
    }
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\U+%04X", static_cast<unsigned>(static_cast<unsigned char>(c)));
    out += buf;
  }
  return out;
}

}  // namespace

namespace {

// Emits the drawing into a string, or straight into a file: untouched
// stretches of the source go out as one piece each, without a copy.
class Writer {
 public:
  // fd -1: into the string take() returns. `from_file`: the source file's
  // descriptor, to copy untouched stretches from inside the kernel, or -1.
  Writer(const Drawing &d, int fd, int from_file = -1) : d_(d), source_(d.source()), fd_(fd), from_file_(from_file) {}

  // False when writing to the file failed (errno tells why).
  bool run();
  std::string take() { return std::move(out_); }

 private:
  // Text made here is gathered up to this size before it is written.
  static constexpr size_t kFlushSize = 1u << 20;

  void code(int c) {
    end_span();
    char buf[16];
    int n = std::snprintf(buf, sizeof buf, "%3d", c);
    out_.append(buf, static_cast<size_t>(n));
    out_ += d_.line_end;
  }
  void value(std::string_view v) {
    out_ += v;
    out_ += d_.line_end;
    if (fd_ >= 0 && out_.size() >= kFlushSize) flush_text();
  }
  void real(int c, double v) {
    code(c);
    value(format_real(v));
  }
  std::string encode(const std::string &cp932) const {
    switch (d_.encoding) {
      case Encoding::Cp932: return cp932;
      case Encoding::Utf8: return cp932::to_utf8(cp932);
      case Encoding::Other: {
        std::string out;
        if (!cp932_to_codepage(d_.codepage, cp932, out)) return cp932;
        return out;
      }
    }
    return cp932;
  }
  // A text value as the file holds it: in the file's encoding, with control
  // characters, and backslashes that would read back as an escape, written as
  // \U+XXXX escapes, so that the value reads back exactly as it is.
  std::string file_text(const std::string &cp932) const {
    std::string out;
    size_t start = 0;
    for (size_t i = 0; i < cp932.size(); i += cp932::char_length(cp932, i)) {
      if (cp932[i] != '\\' || !escape_reads_differently(cp932, i)) continue;
      out += encode(cp932.substr(start, i - start));
      out += kEscapedBackslash;
      start = i + 1;
    }
    out += start == 0 ? encode(cp932) : encode(cp932.substr(start));
    return escape_control_characters(std::move(out));
  }
  void group(const Group &g) {
    switch (g.kind) {
      case ValueKind::String:
        code(g.code);
        value(file_text(g.text));
        break;
      case ValueKind::Real:
        code(g.code);
        value(db::is_angle_code(g.code) ? format_angle(g.real) : format_real(g.real));
        break;
      case ValueKind::Point:
        real(g.code, g.point[0]);
        real(g.code + 10, g.point[1]);
        if (g.has_z) real(g.code + 20, g.point[2]);
        break;
      case ValueKind::Int16:
      case ValueKind::Int32:
      case ValueKind::Int64: {
        code(g.code);
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, g.integer);
        value(std::string_view(buf, static_cast<size_t>(res.ptr - buf)));
        break;
      }
    }
  }
  void entity(const Entity &e) {
    code(0);
    value(e.type);
    for (const Group &g : e.groups()) group(g);
  }
  // Source bytes as read; joined to the stretch before when they follow it.
  void raw(size_t offset, size_t length) {
    if (offset > source_.size()) return;
    length = std::min(length, source_.size() - offset);
    if (length == 0) return;
    if (span_length_ > 0 && span_offset_ + span_length_ == offset) {
      span_length_ += length;
      return;
    }
    end_span();
    span_offset_ = offset;
    span_length_ = length;
  }
  void end_span() {
    if (span_length_ == 0) return;
    const size_t span_start = span_offset_;
    std::string_view span = source_.substr(span_offset_, span_length_);
    span_length_ = 0;
    if (fd_ < 0) {
      // In pieces: one copy of many megabytes takes the slower uncached path.
      constexpr size_t kPiece = 256u << 10;
      for (size_t at = 0; at < span.size(); at += kPiece) out_.append(span.substr(at, kPiece));
      return;
    }
    flush_text();
    size_t done = from_file_ >= 0 ? copy_from_file(span_start, span.size()) : 0;
    // In pieces the size a copy program uses: one write of hundreds of
    // megabytes was measured at half the speed.
    constexpr size_t kWritePiece = 4u << 20;
    for (size_t at = done; ok_ && at < span.size(); at += kWritePiece)
      if (!filesafe::write_all(fd_, span.substr(at, kWritePiece))) ok_ = false;
  }
  // Copies source bytes [offset, offset + length) from the file inside the
  // kernel, without passing them through this process; how many it copied
  // (fewer where the file system cannot, the rest to be written).
  size_t copy_from_file(size_t offset, size_t length) {
    auto in = static_cast<off_t>(offset);
    size_t done = 0;
    while (done < length) {
      const ssize_t n = ::copy_file_range(from_file_, &in, fd_, nullptr, length - done, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        from_file_ = -1;  // not here: written instead from now on
        break;
      }
      done += static_cast<size_t>(n);
    }
    return done;
  }
  void flush_text() {
    if (fd_ < 0 || out_.empty()) return;
    if (ok_ && !filesafe::write_all(fd_, out_)) ok_ = false;
    out_.clear();
  }
  void stored_entity(size_t index) {
    if (index >= d_.entities.size()) return;
    const Entity &e = d_.entities[index];
    if (e.deleted) return;
    if (e.modified)
      entity(e);
    else
      raw(e.raw_offset, e.raw_length);
  }
  void model_end(const Chunk &c) {
    bool any = false;
    for (size_t i = static_cast<size_t>(d_.loaded_count); i < d_.entities.size(); ++i)
      if (!d_.entities[i].deleted) any = true;
    if (!any) return;
    if (c.new_section) {
      code(0);
      value("SECTION");
      code(2);
      value("ENTITIES");
    }
    for (size_t i = static_cast<size_t>(d_.loaded_count); i < d_.entities.size(); ++i)
      if (!d_.entities[i].deleted) entity(d_.entities[i]);
    if (c.new_section) {
      code(0);
      value("ENDSEC");
    }
  }

  void added_layers() {
    const bool modern = d_.has_subclasses();
    for (const db::AddedLayer &layer : d_.added_layers) {
      code(0);
      value("LAYER");
      if (!layer.handle.empty()) {
        code(5);
        value(layer.handle);
      }
      if (modern) {
        if (!d_.layer_table_handle.empty()) {
          code(330);
          value(d_.layer_table_handle);
        }
        code(100);
        value("AcDbSymbolTableRecord");
        code(100);
        value("AcDbLayerTableRecord");
      }
      code(2);
      value(encode(layer.name));
      code(70);
      value("0");
      code(62);
      value(std::to_string(db::kNewLayerColour));
      code(6);
      value(db::kNewLayerLinetype);
    }
  }

  const Drawing &d_;
  std::string_view source_;
  int fd_;
  int from_file_;
  bool ok_ = true;
  std::string out_;
  size_t span_offset_ = 0, span_length_ = 0;
};

bool Writer::run() {
  if (fd_ < 0) out_.reserve(source_.size() + 4096);
  for (const Chunk &c : d_.layout) {
    switch (c.kind) {
      case Chunk::Kind::Raw: raw(c.offset, c.length); break;
      case Chunk::Kind::Entity:
        if (c.index >= 0) stored_entity(static_cast<size_t>(c.index));
        break;
      case Chunk::Kind::Entities: {
        if (c.index < 0) break;
        const size_t first = static_cast<size_t>(c.index);
        const size_t last = std::min(d_.entities.size(), first + static_cast<size_t>(c.count));
        constexpr size_t kAhead = 16;  // entities are read in order: fetch ahead of the misses
        for (size_t i = first; i < last; ++i) {
          if (i + kAhead < last) __builtin_prefetch(&d_.entities[i + kAhead].deleted);
          const Entity &e = d_.entities[i];
          if (!e.deleted && !e.modified && span_length_ > 0 && span_offset_ + span_length_ == e.raw_offset &&
              e.raw_offset + e.raw_length <= source_.size())
            span_length_ += e.raw_length;  // the common case: the next entity as read
          else
            stored_entity(i);
        }
        break;
      }
      case Chunk::Kind::ModelEnd: model_end(c); break;
      case Chunk::Kind::LayerEnd: added_layers(); break;
      case Chunk::Kind::HandSeed:
        if (d_.handles_made) {
          end_span();
          char buf[24];
          auto res = std::to_chars(buf, buf + sizeof buf, d_.next_handle, 16);
          for (char *p = buf; p < res.ptr; ++p)
            if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
          out_.append(buf, res.ptr);
        } else {
          raw(c.offset, c.length);
        }
        break;
    }
  }
  end_span();
  flush_text();
  return ok_;
}

}  // namespace

std::string write_dxf(const db::Drawing &drawing) {
  Writer writer(drawing, -1);
  writer.run();
  return writer.take();
}

bool save_dxf(const db::Drawing &drawing, const std::string &path, std::string &error) {
  // Streamed into the file: untouched stretches go from the source as they
  // are, copied file to file while the source is leased and unchanged.
  const db::LeasedMap &mapped = drawing.source_text->mapped;
  return filesafe::write_file_atomically(
      path,
      [&](int fd) {
        const unsigned breaks = mapped.breaks();
        if (!Writer(drawing, fd, mapped.file_while_leased()).run()) return false;
        if (mapped.breaks() == breaks) return true;
        // Another program opened the source meanwhile: write it all again
        // from the copy the break left us.
        return ::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 && Writer(drawing, fd).run();
      },
      error);
}

}  // namespace host::dxf
