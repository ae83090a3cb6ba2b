// The memo over QPlainTextEdit; its text keeps the bytes the program gave it
// for as long as the user has not changed it.
#include "ui/memo.h"

#include <QFontMetrics>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <vector>

#include "ui/exception.h"
#include "ui/internal.h"
#include "ui/message.h"
#include "ui/tab_stops.h"

namespace ui {
namespace {

constexpr const char *kLineEnd = "\r\n";
// A colour with this bit set is looked up in the palette instead of being read as blue, green and
// red bytes.
constexpr TColor kSchemeColour = 0x80000000;

QPlainTextEdit *edit_of(QWidget *widget) { return static_cast<QPlainTextEdit *>(widget); }

// Code page 932 text with any line end (CR LF, CR, LF) as the editor holds it.
QString shown_text(std::string_view cp932) {
  QString text = to_unicode(cp932);
  // CR LF goes before the lone CR, or each CR LF would become two line ends.
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

// The same bytes with every line ended by CR LF.
std::string with_crlf(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size());
  // Going byte by byte is sound because no second byte of a double-byte character in code page 932
  // is a CR or LF. "a\rb\n" becomes "a\r\nb\r\n".
  for (size_t i = 0; i < cp932.size(); ++i) {
    const char c = cp932[i];
    if (c == '\r' || c == '\n') {
      out += kLineEnd;
      // Steps over the LF of a CR LF pair so that it counts as one line end; LF followed by CR
      // counts as two.
      if (c == '\r' && i + 1 < cp932.size() && cp932[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// clBtnFace is tested before the general case, which gives the Base colour for any other value
// with the top bit set. A fixed colour has red in its low byte, so 0x0000FF is pure red.
QColor colour_of(TColor color, const QPalette &palette) {
  if (color == clBtnFace) return palette.color(QPalette::Button);
  if (color & kSchemeColour) return palette.color(QPalette::Base);
  return to_qcolor(color);
}

}  // namespace

Memo::Memo(Form *form, const char *name) : Control(form, new QPlainTextEdit(form->widget()), name) {
  QPlainTextEdit *edit = edit_of(widget_);
  edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  edit->setTabChangesFocus(true);
  edit->setTabStopDistance(tab_stop_distance(edit->fontMetrics()));
  SetScrollBars(ssNone);
  // Unlike the list box there is no quiet flag, so SetText() and append() reach OnChange too.
  QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [this] {
    if (live() && OnChange) guarded(OnChange);
  });
}

// Decides by comparison rather than by a changed flag: if the editor still shows what text_ would
// show, the stored bytes are returned. A user's edit that is undone therefore brings them back,
// including bytes that conversion to Unicode would lose.
std::string Memo::Text() const {
  const QString shown = edit_of(widget_)->toPlainText();
  if (shown == shown_text(text_)) return text_;
  return with_crlf(to_cp932(shown));
}

void Memo::SetText(std::string_view cp932) {
  // Stored before the editor changes, because setPlainText() can run OnChange, and a handler that
  // calls Text() then gets the new bytes.
  text_ = with_crlf(cp932);
  edit_of(widget_)->setPlainText(shown_text(text_));
}

void Memo::Clear() { SetText({}); }

void Memo::append(std::string_view cp932) {
  // Has to be read before the insertion; afterwards the editor no longer matches text_, and the
  // earlier text would come back converted.
  std::string text = Text() + std::string(cp932);
  // A cursor of its own inserts at the end wherever the user's caret stands, and leaves the text
  // before it alone.
  QTextCursor cursor(edit_of(widget_)->document());
  cursor.movePosition(QTextCursor::End);
  cursor.insertText(shown_text(cp932));
  text_ = std::move(text);
}

void Memo::PasteFromClipboard() {
  const std::string pasted = with_crlf(clipboard_text());
  QPlainTextEdit *edit = edit_of(widget_);
  const QTextCursor caret = edit->textCursor();
  // Only a paste at the very end with nothing selected can be joined to the known bytes. Elsewhere
  // insertPlainText() replaces the selection or splits the text, and Text() then converts what the
  // editor shows.
  if (!caret.hasSelection() && caret.atEnd()) {
    append(pasted);
    return;
  }
  edit->insertPlainText(shown_text(pasted));
}

void Memo::SetColor(TColor color) {
  QPalette palette = widget_->palette();
  palette.setColor(QPalette::Base, colour_of(color, palette));
  widget_->setPalette(palette);
}

void Memo::SetWantTabs(bool want) { edit_of(widget_)->setTabChangesFocus(!want); }

void Memo::SetWordWrap(bool wrap) {
  edit_of(widget_)->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void Memo::SetScrollBars(ScrollStyle scroll_bars) {
  QPlainTextEdit *edit = edit_of(widget_);
  const bool horizontal = scroll_bars == ssHorizontal || scroll_bars == ssBoth;
  const bool vertical = scroll_bars == ssVertical || scroll_bars == ssBoth;
  // The bars are either always there or never; none appears just because the text outgrows the
  // memo.
  edit->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  edit->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void Memo::SetReadOnly(bool read_only) { edit_of(widget_)->setReadOnly(read_only); }

// --- Lines ---------------------------------------------------------------------------

namespace {

// The text's lines: parted by CR LF, the empty rest after a last CR LF left out.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find(kLineEnd, start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // 2 is the length of kLineEnd.
    start = end + 2;
  }
  return lines;
}

}  // namespace

// Each call reads and splits the whole text again, as does operator[], so a loop over Lines by
// index costs far more than its number of lines.
int Memo::LinesRef::Count() const { return static_cast<int>(lines_of(memo_->Text()).size()); }

std::string Memo::LinesRef::operator[](int index) const {
  const std::vector<std::string> lines = lines_of(memo_->Text());
  if (index < 0 || index >= static_cast<int>(lines.size())) return {};
  return lines[index];
}

// A line added after a last line without its line end starts on a line of its own.
void Memo::LinesRef::Add(std::string_view cp932) {
  const std::string text = memo_->Text();
  std::string line;
  // With "ab" in the memo, adding "cd" appends "\r\ncd\r\n"; with "ab\r\n" or an empty memo it
  // appends just "cd\r\n".
  if (!text.empty() && !text.ends_with(kLineEnd)) line = kLineEnd;
  line += cp932;
  line += kLineEnd;
  memo_->append(line);
}

void Memo::LinesRef::Clear() { memo_->Clear(); }

}  // namespace ui
