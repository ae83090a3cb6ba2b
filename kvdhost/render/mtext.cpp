// MTEXT: a reader over the code page 932 bytes that keeps double-byte
// characters whole (a trail byte may be a backslash), a stack of looks for
// braces, and a greedy line filler over words and single wide characters.
#include "kvdhost/render/mtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

#include "cp932/cp932.h"
#include "kvdhost/render/palette.h"
#include "kvdhost/render/text_font.h"

namespace host::render {
namespace {

// Turns the bytes of an MTEXT value into positioned runs of text in two passes. Reader walks the
// bytes once, changes its current look at inline codes and closes a stretch before a change takes
// effect. lay_out_mtext then cuts the stretches into units, fills lines up to the box's width,
// works out the baselines and emits the pieces. Units refer to their stretch by index, so the list
// of stretches has to stay as it is until the pieces are made. The lines must be complete before
// placing starts, because the attachment point shifts them by their total height.
constexpr double kLineSpacing = 5.0 / 3.0;  // baseline to baseline, in heights of the line's largest text
constexpr double kStackedShare = 0.7;       // a stacked part's height over the text's
constexpr double kStackRaise = 0.6;         // the upper part's baseline above the line's, in heights
constexpr double kStackDrop = 0.35;         // the lower part's baseline below it
constexpr double kMaxHeightRatio = 100;     // \H may not grow or shrink a text beyond this
constexpr size_t kMaxDepth = 64;            // braces nested deeper are read as plain braces
constexpr size_t kMaxPieces = 1 << 16;      // pieces of one MTEXT drawn, at most
constexpr char16_t kDegree = u'\u00B0', kPlusMinus = u'\u00B1', kDiameter = u'\u00D8', kNoBreakSpace = u'\u00A0';
constexpr int kTopLeft = 1, kBottomRight = 9;   // attachment points (group 71)
constexpr int kAlignBottom = 0, kAlignTop = 2;  // \A: where a lower stretch sits in its line

// The stack for braces copies this as a whole, so a closing brace restores height, colour and the
// rest together. slant is the tangent of the oblique angle, not the angle.
struct Look {
  double height, width_factor, slant;
  std::optional<QRgb> colour;
  bool underline = false, overline = false;
  bool bold = false, italic = false;
  int align = kAlignBottom;
};

// The number has to fill the whole text: "2.5" passes, "2.5x" and an empty text fail. from_chars
// also accepts inf and nan, which isfinite turns away. out may be changed even on failure.
bool parse_real(std::string_view text, double &out) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && std::isfinite(out);
}

// Text waits in two buffers: pending_ holds raw bytes, text_now_ what is already decoded, and
// pending_ belongs after text_now_. The bytes are viewed, not copied, so they must outlive the
// reader; read() moves its result out, so one reader serves one call.
class Reader {
 public:
  Reader(std::string_view text, const Look &look) : text_(text), look_(look) {}

  std::vector<MtextStretch> read() {
    while (i_ < text_.size()) {
      const char c = text_[i_];
      const size_t length = cp932::char_length(text_, i_);
      // Tested ahead of the codes because a trail byte can equal a brace or a caret too.
      if (length == 2) {
        pending_.append(text_.substr(i_, 2));
        i_ += 2;
      } else if (c == '\\') {
        code();
      } else if (c == '{') {
        ++i_;
        flush();
        if (stack_.size() < kMaxDepth) stack_.push_back(look_);
      } else if (c == '}') {
        ++i_;
        // The text inside the braces is closed first, since flush() stamps it with look_, which
        // the next line replaces. A closing brace without a partner is dropped and leaves the look
        // alone.
        flush();
        if (!stack_.empty()) look_ = stack_.back(), stack_.pop_back();
      } else if (c == '%' && text_.compare(i_, 2, "%%") == 0 && i_ + 2 < text_.size()) {
        percent();
      } else if (c == '^' && i_ + 1 < text_.size()) {
        // Caret notation: ^I a tab, ^J a line feed, ^M a return.
        const char next = text_[i_ + 1];
        i_ += 2;
        if (next == 'J' || next == 'M')
          paragraph();
        else
          pending_ += ' ';
      } else {
        pending_ += c == '\t' ? ' ' : c;
        ++i_;
      }
    }
    flush();
    return std::move(out_);
  }

 private:
  // Called with i_ on the backslash and moves past the code's letter, so the handlers find i_ at
  // their argument. A lone backslash at the end of the text is dropped.
  void code() {
    if (i_ + 1 >= text_.size()) {
      ++i_;
      return;
    }
    const char c = text_[i_ + 1];
    i_ += 2;
    switch (c) {
      case 'P':
      case 'N':
      case 'X': paragraph(); return;
      // units_of splits at the plain space, so a no-break space stays inside its word and the line
      // cannot wrap there.
      case '~': add(QChar(kNoBreakSpace)); return;
      case '\\':
      case '{':
      case '}': pending_ += c; return;
      case 'L':
      case 'l':
      case 'O':
      case 'o':
        flush();
        (c == 'L' || c == 'l' ? look_.underline : look_.overline) = c == 'L' || c == 'O';
        return;
      case 'K':
      case 'k': return;  // strike-through: not drawn
      case 'H': height(argument()); return;
      case 'W': {
        double factor = 0;
        const std::string_view value = argument();
        if (parse_real(value.ends_with('x') ? value.substr(0, value.size() - 1) : value, factor) && factor > 0 &&
            factor < kMaxHeightRatio) {
          flush();
          look_.width_factor = factor;
        }
        return;
      }
      case 'Q': {
        double degrees = 0;
        // Near 90 degrees the tangent runs off to infinity, so steep angles are ignored. \Q15;
        // gives a slant of about 0.268.
        if (parse_real(argument(), degrees) && std::abs(degrees) < 85) {
          flush();
          look_.slant = std::tan(degrees * std::numbers::pi / 180);
        }
        return;
      }
      case 'C': {
        int aci = 0;
        const std::string_view value = argument();
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), aci);
        if (ec == std::errc()) {
          flush();
          // Numbers outside 1 to 255, such as 0 and 256, clear the colour, so the stretch carries
          // none of its own.
          look_.colour = aci >= 1 && aci <= 255 ? std::optional<QRgb>(aci_colour(aci)) : std::nullopt;
        }
        return;
      }
      case 'c': {
        long rgb = 0;
        const std::string_view value = argument();
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rgb);
        if (ec == std::errc()) {
          flush();
          look_.colour = 0xFF000000u | static_cast<QRgb>(rgb & 0xFFFFFF);
        }
        return;
      }
      case 'S': stack(argument()); return;
      case 'U': unicode(); return;
      case 'M': multibyte(); return;
      case 'f':
      case 'F': font(argument()); return;
      case 'A': {
        int align = 0;
        const std::string_view value = argument();
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), align);
        // The range matters later: lay_out_mtext divides align by kAlignTop to get none, half or
        // the whole of the free height.
        if (ec == std::errc() && align >= kAlignBottom && align <= kAlignTop) {
          flush();
          look_.align = align;
        }
        return;
      }
      case 'T':
      case 'p': argument(); return;
      default: pending_ += c; return;  // not a code: the character stands
    }
  }

  // \fName|b1|i1|c0|p0; : one font draws every name; bold and italic are kept.
  void font(std::string_view value) {
    flush();
    look_.bold = value.find("|b1") != std::string_view::npos;
    look_.italic = value.find("|i1") != std::string_view::npos;
  }

  // The text up to the next ';' (or the end), passed over.
  std::string_view argument() {
    // With "2.5;abc" this returns 2.5 and leaves i_ on the a; without a ';' it takes the whole
    // rest of the text. A byte search is enough because ';' lies below the range of code page 932
    // trail bytes.
    const size_t end = text_.find(';', i_);
    const std::string_view value = text_.substr(i_, end == std::string_view::npos ? std::string_view::npos : end - i_);
    i_ = end == std::string_view::npos ? text_.size() : end + 1;
    return value;
  }

  // A value ending in x multiplies the height now in force: 2.5 with \H2x; becomes 5. Zero,
  // negative or unreadable values leave the look as it was.
  void height(std::string_view value) {
    const bool relative = value.ends_with('x') || value.ends_with('X');
    double h = 0;
    if (!parse_real(relative ? value.substr(0, value.size() - 1) : value, h) || !(h > 0)) return;
    if (relative) h *= look_.height;
    // Measured against the starting height and not the current one, so a chain of relative codes
    // cannot creep past the limit. From 2.5 the range is 0.025 to 250.
    if (h > base_height_ * kMaxHeightRatio || h < base_height_ / kMaxHeightRatio) return;
    flush();
    look_.height = h;
  }

  // The first separator splits the value: "1/2" puts 1 over 2, and without a separator the whole
  // value is the upper part. The pair becomes a stretch of its own, so text before it is flushed
  // first to keep the order.
  void stack(std::string_view value) {
    const size_t split = value.find_first_of("^/#");
    flush();
    MtextStretch s = stretch();
    const std::string_view over = split == std::string_view::npos ? value : value.substr(0, split);
    const std::string_view under = split == std::string_view::npos ? std::string_view() : value.substr(split + 1);
    s.text = decode(std::string(over));
    s.stacked_under = decode(std::string(under));
    s.stacked = true;
    if (s.text.isEmpty() && s.stacked_under.isEmpty()) return;
    out_.push_back(std::move(s));
  }

  // \U+XXXX: what the loader left as an escape (a character code page 932 lacks).
  void unicode() {
    size_t length = 0;
    // code() has already stepped past \U, hence i_ - 2 to start from the backslash; length is
    // counted from there too. If it is no escape, a plain U stands and reading goes on behind it.
    const long code_point = cp932::escaped_code_point(text_, i_ - 2, length);
    if (code_point < 0) {
      pending_ += 'U';
      return;
    }
    flush();
    char32_t c = static_cast<char32_t>(code_point);
    add(QString::fromUcs4(&c, 1));
    i_ = i_ - 2 + length;
  }

  // \M+NXXXX: a double-byte character given by its bytes in hex.
  void multibyte() {
    // i_ is on the plus sign, and six bytes are needed from there. In \M+1829E the hex digits
    // start at i_ + 2 and give 0x829E, which goes into pending_ as the bytes 0x82 and 0x9E.
    if (i_ + 6 > text_.size() || text_[i_] != '+') {
      pending_ += 'M';
      return;
    }
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text_.data() + i_ + 2, text_.data() + i_ + 6, value, 16);
    if (ec != std::errc() || end != text_.data() + i_ + 6) {
      pending_ += 'M';
      return;
    }
    pending_ += static_cast<char>(value >> 8);
    pending_ += static_cast<char>(value & 0xFF);
    i_ += 6;
  }

  void percent() {
    const char code = static_cast<char>(std::tolower(static_cast<unsigned char>(text_[i_ + 2])));
    const char16_t symbol = code == 'd' ? kDegree : code == 'p' ? kPlusMinus : code == 'c' ? kDiameter : 0;
    if (symbol) {
      add(QChar(symbol));
      i_ += 3;
    } else if (code == '%') {
      pending_ += '%';
      i_ += 3;
    } else {
      // One sign is kept and i_ moves by one, so the second sign is read again as ordinary text
      // and an unknown code such as %%z shows whole.
      pending_ += '%';
      ++i_;
    }
  }

  static QString decode(const std::string &cp932) {
    const std::string utf8 = cp932::to_utf8(cp932::well_formed(cp932));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  }

  void add(const QString &text) {
    // Bytes read earlier must be decoded first, or the added text would land in front of them.
    flush_bytes();
    text_now_ += text;
  }
  void flush_bytes() {
    if (pending_.empty()) return;
    text_now_ += decode(pending_);
    pending_.clear();
  }
  MtextStretch stretch() const {
    MtextStretch s;
    s.height = look_.height, s.width_factor = look_.width_factor, s.slant = look_.slant;
    s.colour = look_.colour, s.underline = look_.underline, s.overline = look_.overline;
    s.bold = look_.bold, s.italic = look_.italic;
    s.align = look_.align;
    return s;
  }
  void flush() {
    flush_bytes();
    if (text_now_.isEmpty()) return;
    MtextStretch s = stretch();
    s.text = std::move(text_now_);
    text_now_.clear();
    out_.push_back(std::move(s));
  }
  void paragraph() {
    flush();
    // An empty paragraph gets a stretch without text, whose height gives the blank line its size.
    // In A\P\PB the first code marks A as ended, the second adds such a stretch, and B starts the
    // third line.
    if (out_.empty() || out_.back().paragraph_end) out_.push_back(stretch());
    out_.back().paragraph_end = true;
  }

  std::string_view text_;
  size_t i_ = 0;
  Look look_;
  // Members are initialised in the order they are declared, so this has to stay below look_.
  double base_height_ = look_.height;
  std::vector<Look> stack_;
  std::string pending_;
  QString text_now_;
  std::vector<MtextStretch> out_;
};

// A unit the line filler does not break: a word, a wide character, a space,
// or a stacked pair.
struct Unit {
  size_t stretch;
  QString text;
  double width = 0;  // drawing units
  bool space = false;
};

// height is that of a capital, so dividing by capital_share() gives the em size. With a share of
// 0.5, a text 2 ems long and 3 high would be 2 * 3 / 0.5 = 12 wide.
double width_of(const QString &text, double height, double width_factor) {
  return advance_in_ems(text) * height / capital_share() * width_factor;
}

bool breaks_anywhere(QChar c) { return c.unicode() >= 0x2E80; }  // CJK and wider

std::vector<Unit> units_of(const std::vector<MtextStretch> &stretches, size_t k) {
  const MtextStretch &s = stretches[k];
  std::vector<Unit> units;
  if (s.stacked) {
    const double h = s.height * kStackedShare;
    // The pair is as wide as its wider part and moves as one unit. The unit's text holds just the
    // upper part; lay_out_mtext takes both parts from the stretch.
    const double w = std::max(width_of(s.text, h, s.width_factor), width_of(s.stacked_under, h, s.width_factor));
    if (!s.text.isEmpty() || !s.stacked_under.isEmpty()) units.push_back({k, s.text, w, false});
    return units;
  }
  QString word;
  auto end_word = [&] {
    if (word.isEmpty()) return;
    units.push_back({k, word, width_of(word, s.height, s.width_factor), false});
    word.clear();
  };
  for (QChar c : s.text) {
    if (c == u' ') {
      end_word();
      units.push_back({k, QStringLiteral(" "), width_of(QStringLiteral(" "), s.height, s.width_factor), true});
    } else if (breaks_anywhere(c)) {
      end_word();
      units.push_back({k, QString(c), width_of(QString(c), s.height, s.width_factor), false});
    } else {
      word += c;
    }
  }
  end_word();
  return units;
}

struct Line {
  std::vector<Unit> units;
  double width = 0, height = 0;
};

}  // namespace

std::vector<MtextStretch> read_mtext(std::string_view cp932, double height, double width_factor, double slant) {
  return Reader(cp932, {height, width_factor, slant, std::nullopt}).read();
}

std::vector<MtextPiece> lay_out_mtext(const db::Entity &e, const TextStyles &styles) {
  std::vector<MtextPiece> pieces;
  std::string value;
  // The chunks are joined before reading, since a code or a double-byte character may be cut
  // between two groups.
  for (const db::Group &g : e.groups())
    if ((g.code == 3 || g.code == 1) && g.kind == db::ValueKind::String) value += g.text;
  auto real = [&](int code, double fallback) {
    const db::Group *g = e.find(code);
    return g && g->kind == db::ValueKind::Real && std::isfinite(g->real) ? g->real : fallback;
  };
  const double height = real(40, 0);
  if (!(height > 0) || value.empty()) return pieces;
  dxf::TextStyle style;
  if (const db::Group *name = e.find(7); name && name->kind == db::ValueKind::String) {
    auto it = styles.find(cp932::upper(name->text));
    if (it != styles.end()) style = it->second;
  }
  const std::vector<MtextStretch> stretches =
      read_mtext(value, height, style.width_factor, std::tan(std::clamp(style.oblique, -1.4, 1.4)));
  const double box_width = std::max(0.0, real(41, 0));
  double spacing = real(44, 1);
  if (!(spacing > 0) || spacing > kMaxHeightRatio) spacing = 1;

  // Lines: paragraphs, then wrapped at the box's width.
  std::vector<Line> lines(1);
  for (size_t k = 0; k < stretches.size(); ++k) {
    // Done before the units, so a stretch without text still gives its blank line a height.
    lines.back().height = std::max(lines.back().height, stretches[k].height);
    for (Unit &u : units_of(stretches, k)) {
      Line &line = lines.back();
      // In a box 10 wide, a line at 8 and a word of 4 make 12, so the word wraps. A space does not
      // cause a wrap, and a unit wider than the box stays where it is if the line is empty, as a
      // new line would not help.
      if (box_width > 0 && !u.space && line.width + u.width > box_width && !line.units.empty()) {
        // Trailing spaces leave the width too, or centred and right-aligned lines would sit too
        // far left.
        while (!line.units.empty() && line.units.back().space)
          line.width -= line.units.back().width, line.units.pop_back();
        lines.push_back({});
        lines.back().height = stretches[k].height;
      }
      if (u.space && lines.back().units.empty() && lines.size() > 1 && !stretches[k].paragraph_end) continue;
      lines.back().width += u.width;
      lines.back().units.push_back(std::move(u));
    }
    if (stretches[k].paragraph_end) lines.push_back({});
  }
  for (Line &line : lines)
    if (line.height <= 0) line.height = height;

  // Baselines from the top of the first line's capitals, down.
  std::vector<double> baselines;
  double y = -lines.front().height;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The step down depends on the lower line's height. Two lines of height 3 at factor 1 have
    // baselines at -3 and -3 - 3 * 5 / 3 = -8, so total is 8.
    if (i > 0) y -= lines[i].height * kLineSpacing * spacing;
    baselines.push_back(y);
  }
  const double total = -baselines.back();
  const int64_t attach = [&] {
    const db::Group *g = e.find(71);
    return g && g->kind != db::ValueKind::String && g->kind != db::ValueKind::Point
               ? std::clamp<int64_t>(g->integer, kTopLeft, kBottomRight)
               : kTopLeft;
  }();
  // The points count along rows from the top left: 6 gives column 1 and row 0.5, the middle of the
  // right edge.
  const double column = static_cast<double>((attach - 1) % 3) / 2, row = static_cast<double>((attach - 1) / 3) / 2;

  // The text's own axes: group 11's direction, else the rotation.
  geom::Vec2 at;
  if (const db::Group *g = e.find(10); g && g->kind == db::ValueKind::Point) at = {g->point[0], g->point[1]};
  double angle = real(50, 0);
  if (const db::Group *g = e.find(11); g && g->kind == db::ValueKind::Point && std::hypot(g->point[0], g->point[1]) > 0)
    angle = std::atan2(g->point[1], g->point[0]);
  const geom::Vec2 x_axis{std::cos(angle), std::sin(angle)}, y_axis{-std::sin(angle), std::cos(angle)};
  auto place = [&](double x, double yy) {
    return geom::Vec2{at.x + x_axis.x * x + y_axis.x * yy, at.y + x_axis.y * x + y_axis.y * yy};
  };
  auto piece = [&](const MtextStretch &s, const QString &text, double x, double baseline, double h, double width) {
    if (pieces.size() >= kMaxPieces || text.isEmpty()) return;
    MtextPiece p;
    p.run.laid_out = text;
    p.run.laid_width = width;
    p.run.at = place(x, baseline);
    p.run.along = {x_axis.x * h, x_axis.y * h};
    p.run.up = {y_axis.x * h, y_axis.y * h};
    p.run.width_factor = s.width_factor;
    p.run.slant = s.slant;
    p.run.underline = s.underline;
    p.run.overline = s.overline;
    p.run.bold = s.bold;
    p.run.italic = s.italic;
    p.colour = s.colour;
    pieces.push_back(std::move(p));
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line &line = lines[i];
    double x = -line.width * column;
    // Moves the block up by its total height times the row: in the middle row, baselines of -3 and
    // -8 become 1 and -4.
    const double line_baseline = baselines[i] + total * row;
    // Consecutive units of one stretch are one piece.
    for (size_t u = 0; u < line.units.size();) {
      const MtextStretch &s = stretches[line.units[u].stretch];
      // Lower than its line, it sits on the baseline, in the middle or at the top.
      const double baseline = line_baseline + (line.height - s.height) * s.align / kAlignTop;
      if (s.stacked) {
        const double h = s.height * kStackedShare;
        // For a height of 10 the parts are 7 high; the upper baseline lies 6 above and the lower
        // one 3.5 below, which leaves a gap of 2.5 between them.
        piece(s, s.text, x, baseline + s.height * kStackRaise, h, line.units[u].width);
        piece(s, s.stacked_under, x, baseline - s.height * kStackDrop, h, line.units[u].width);
        x += line.units[u].width;
        ++u;
        continue;
      }
      QString text;
      double width = 0;
      size_t v = u;
      // Takes at least the unit at u, so the outer loop moves on. A stacked stretch has a single
      // unit and is handled above.
      for (; v < line.units.size() && line.units[v].stretch == line.units[u].stretch; ++v)
        text += line.units[v].text, width += line.units[v].width;
      piece(s, text, x, baseline, s.height, width);
      x += width;
      u = v;
    }
  }
  return pieces;
}

}  // namespace host::render
