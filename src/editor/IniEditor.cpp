/*
 * Turns a Scintilla control into the INI editor: the constructor prepares fonts, lexer, gutter,
 * bookmark keys and notices, and the rest reacts to input or to calls from the window. Text enters
 * through SetBytes as UTF-8 and leaves through Bytes, encoded again. Typing records the current
 * line in FTypedLine, and key presses, clicks and update notices compare the caret with it to trim
 * that line's trailing blanks once the caret has left. Bookmarks live as Scintilla markers, so
 * they move with their lines and need no list of their own.
 */
#include "editor/IniEditor.h"

#include "editor/IniLexer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>
#include <QCursor>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <initializer_list>

namespace {

// Margin numbers as Scintilla counts them, from left to right.
enum { mgLineNumbers = 0, mgSymbols = 1 };

// The designed fonts are Windows fonts; Debian has them only where the user installed them.
QString InstalledFamily(std::initializer_list<const char*> wanted)
{
    const QStringList installed = QFontDatabase::families();
    // The order of the list is the order of preference; the system's fixed-width font serves when
    // none of the names is installed.
    for (const char* family : wanted)
        if (installed.contains(QLatin1String(family), Qt::CaseInsensitive))
            return QLatin1String(family);
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

// Yields an empty list for null data, for data without URLs and for URLs that are not local, which
// the drag handlers take as a sign to leave the event to QScintilla.
QStringList LocalFiles(const QMimeData* data)
{
    QStringList files;
    if (data && data->hasUrls())
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
    return files;
}

// The first line feed decides for the whole text: in "a\r\nb\n" it is at index 2 with '\r' before
// it, so the mode is Windows even though the second break differs. Testing for lf > 0 keeps a
// leading line feed from reading index -1. Without any break the fallback is returned.
QsciScintilla::EolMode EolModeOf(const QByteArray& bytes, QsciScintilla::EolMode fallback)
{
    const qsizetype lf = bytes.indexOf('\n');
    if (lf > 0 && bytes.at(lf - 1) == '\r')
        return QsciScintilla::EolWindows;
    if (lf >= 0)
        return QsciScintilla::EolUnix;
    return bytes.contains('\r') ? QsciScintilla::EolMac : fallback;
}

// A numbered flag, as bookmarks are shown in the gutter.
QImage BookmarkGlyph(int n)
{
    QImage glyph(12, 14, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the flag is drawn.
    glyph.fill(Qt::transparent);
    QPainter painter(&glyph);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x00, 0x00, 0x60));
    painter.setBrush(QColor(0x20, 0x50, 0xb0));
    // The half-pixel offset centres the one-pixel outline on whole pixels, so it stays sharp and
    // inside the 12 by 14 image.
    painter.drawRoundedRect(QRectF(0.5, 0.5, 11, 13), 2, 2);
    QFont font;
    font.setPixelSize(10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 12, 14), Qt::AlignCenter, QString::number(n));
    return glyph;
}

// Returning null declines the object and lets another factory answer. That happens for other
// classes, and for this editor too while an assistive technology is active.
QAccessibleInterface* PlainAccessibleEditor(const QString&, QObject* object)
{
    auto* editor = qobject_cast<TIniEditor*>(object);
    if (!editor || QAccessible::isActive())
        return nullptr;
    return new QAccessibleWidget(editor, QAccessible::EditableText);
}

} // namespace

TIniEditor::TIniEditor(QWidget* parent) : QsciScintilla(parent), FLexer(new TIniLexer(this))
{
    setObjectName(QStringLiteral("SynEdit1"));
    setFrameStyle(QFrame::NoFrame);
    setUtf8(true);
    // The fonts are stored in the lexer, so they are set before setLexer applies its styles to the
    // control.
    SetUpFonts();
    setLexer(FLexer);

    setAutoIndent(true);
    setIndentationsUseTabs(false);
    setTabWidth(8);
    // The caret may stand beyond the end of a line, which is why SmartTab adds the virtual space
    // to its column.
    SendScintilla(SCI_SETVIRTUALSPACEOPTIONS, SCVS_RECTANGULARSELECTION | SCVS_USERACCESSIBLE);
    SendScintilla(SCI_SETRECTANGULARSELECTIONMODIFIER, SCMOD_ALT);

    SetUpGutter();
    SetUpBookmarkKeys();
    SetUpChangeNotices();
    SetUpTyping();
}

void TIniEditor::SetUpTyping()
{
    connect(this, &QsciScintillaBase::SCN_CHARADDED, this, [this](int ch) {
        const long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
        if (ch == '\n' || ch == '\r') {
            // The caret is already on the new line, so the finished one is the line before it. The
            // new line is not watched until a character is typed on it.
            TrimTrailingBlanks(line - 1);
            FTypedLine = -1;
        } else {
            FTypedLine = line;
        }
    });
    // Keys and clicks are checked at once; the update notice, which waits for the next paint,
    // catches the other ways the caret moves.
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (updated & SC_UPDATE_SELECTION)
            LeaveTypedLine();
    });
    // Dragging the scroll thumb tells which line will be at the top.
    connect(verticalScrollBar(), &QScrollBar::sliderMoved, this, [this](int value) {
        QToolTip::showText(QCursor::pos(), tr("Top Line: %1").arg(value + 1), verticalScrollBar());
    });
}

void TIniEditor::LeaveTypedLine()
{
    if (FTypedLine < 0)
        return;
    const long line = SendScintilla(SCI_LINEFROMPOSITION, SendScintilla(SCI_GETCURRENTPOS));
    if (line != FTypedLine) {
        const long typed = FTypedLine;
        // Cleared before the deletion, so that a notice raised by it finds nothing left to trim.
        FTypedLine = -1;
        TrimTrailingBlanks(typed);
    }
}

// Walks back from the line's end, which excludes the break. For "a=1  " at position 0, blanks goes
// from 5 to 3 and two bytes are deleted. Stepping by bytes is fine in UTF-8, where a space or tab
// byte is never part of a longer character.
void TIniEditor::TrimTrailingBlanks(long line)
{
    if (line < 0 || line >= SendScintilla(SCI_GETLINECOUNT))
        return;
    const long start = SendScintilla(SCI_POSITIONFROMLINE, line);
    const long end = SendScintilla(SCI_GETLINEENDPOSITION, line);
    long blanks = end;
    while (blanks > start) {
        const char c = static_cast<char>(SendScintilla(SCI_GETCHARAT, blanks - 1));
        if (c != ' ' && c != '\t')
            break;
        --blanks;
    }
    // A line without trailing blanks is not touched, so it gains no undo step.
    if (blanks < end)
        SendScintilla(SCI_DELETERANGE, blanks, end - blanks);
}

// Looks at the nearest line above that is not empty, and at no other: past that test each path
// returns. With "ab   cd" above and the caret in column 1, p starts at 1, passes the word to 2 and
// the blanks to 5, and 5 - 1 = 4 spaces are inserted.
bool TIniEditor::SmartTab()
{
    const long caret = SendScintilla(SCI_GETCURRENTPOS);
    const long line = SendScintilla(SCI_LINEFROMPOSITION, caret);
    const long column = SendScintilla(SCI_GETCOLUMN, caret) +
                        SendScintilla(SCI_GETSELECTIONNCARETVIRTUALSPACE, 0L);
    for (long above = line - 1; above >= 0; --above) {
        const long start = SendScintilla(SCI_POSITIONFROMLINE, above);
        const long end = SendScintilla(SCI_GETLINEENDPOSITION, above);
        if (end == start)
            continue; // an empty line says nothing about columns
        long p = SendScintilla(SCI_FINDCOLUMN, above, column);
        if (SendScintilla(SCI_GETCOLUMN, p) < column)
            return false; // the line above ends before the caret's column
        auto blank = [this](long at) {
            const char c = static_cast<char>(SendScintilla(SCI_GETCHARAT, at));
            return c == ' ' || c == '\t';
        };
        while (p < end && !blank(p))
            ++p;
        while (p < end && blank(p))
            ++p;
        // Reaching the end means that no further word starts on that line, even if it has trailing
        // blanks.
        if (p >= end)
            return false;
        const long target = SendScintilla(SCI_GETCOLUMN, p);
        // p has moved at least one character past the caret's column by now, so the count is
        // positive.
        const QByteArray spaces(static_cast<qsizetype>(target - column), ' ');
        SendScintilla(SCI_REPLACESEL, spaces.constData());
        return true;
    }
    return false;
}

void TIniEditor::keyPressEvent(QKeyEvent* event)
{
    // SmartTab comes last in the condition because it inserts the spaces itself; it must not run
    // for other keys or while text is selected.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier && !hasSelectedText() && SmartTab()) {
        event->accept();
        return;
    }
    // The key is handled first, so that LeaveTypedLine sees where the caret ended up.
    QsciScintilla::keyPressEvent(event);
    LeaveTypedLine();
}

void TIniEditor::mouseReleaseEvent(QMouseEvent* event)
{
    QsciScintilla::mouseReleaseEvent(event);
    LeaveTypedLine();
}

void TIniEditor::SetUpChangeNotices()
{
    // QScintilla turns every insertion and deletion into an accessibility event that counts the
    // characters from the start of the text: a keystroke at the end of a results file of a
    // million lines took a third of a second. Without an assistive technology listening, those
    // notices go, and changes are followed through the save point and the update notice, which
    // cost nothing. The plain accessible interface keeps caret moves cheap as well.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(PlainAccessibleEditor);
        return true;
    }();
    (void)factoryInstalled;
    // With the mask at zero, Scintilla sends no modification notices, so QScintilla's textChanged,
    // which depends on them, stays silent too. Code that follows the text uses Changed and
    // ContentChanged instead.
    if (!QAccessible::isActive())
        SendScintilla(SCI_SETMODEVENTMASK, 0L);

    connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, &TIniEditor::Changed);
    connect(this, &QsciScintillaBase::SCN_UPDATEUI, this, [this](int updated) {
        if (!(updated & SC_UPDATE_CONTENT))
            return;
        // The line count may have gained or lost a digit.
        if (FLineNumbers)
            UpdateLineNumberWidth();
        emit ContentChanged();
    });
}

void TIniEditor::SetUpFonts()
{
    QFont text(InstalledFamily({"Courier New", "DejaVu Sans Mono"}));
    text.setPointSize(10);
    text.setStyleHint(QFont::Monospace);
    FLexer->setDefaultFont(text);
    // Every style gets the same family and size and takes just bold and italic from the lexer's
    // defaults. The loop relies on the style numbers running from Default to Key without a gap.
    for (int style = TIniLexer::Default; style <= TIniLexer::Key; ++style) {
        QFont font = text;
        font.setBold(FLexer->defaultFont(style).bold());
        font.setItalic(FLexer->defaultFont(style).italic());
        FLexer->setFont(font, style);
    }

    QFont gutter(InstalledFamily({"Terminal", "DejaVu Sans Mono"}));
    gutter.setPointSize(8);
    setMarginsFont(gutter);
}

void TIniEditor::SetUpGutter()
{
    setMarginLineNumbers(mgLineNumbers, true);
    // Closed until SetLineNumbersShown opens it.
    setMarginWidth(mgLineNumbers, 0);
    setMarginType(mgSymbols, SymbolMargin);
    setMarginWidth(mgSymbols, 16);
    setMarginWidth(2, 0);
    setMarginSensitivity(mgLineNumbers, true);
    setMarginSensitivity(mgSymbols, true);

    // A bookmark's digit is also its marker number, so n serves for both.
    for (int n = mkBookmark0; n <= mkBookmark9; ++n)
        markerDefine(BookmarkGlyph(n), n);
    markerDefine(Circle, mkMark);
    setMarkerForegroundColor(QColor(0x80, 0x00, 0x00), mkMark);
    setMarkerBackgroundColor(QColor(0xff, 0x40, 0x40), mkMark);
}

void TIniEditor::SetUpBookmarkKeys()
{
    // The classic bookmark keys: Ctrl+Shift+digit sets or removes, Ctrl+digit jumps.
    for (int n = mkBookmark0; n <= mkBookmark9; ++n) {
        auto* toggle = new QAction(this);
        // Qt's digit keys are consecutive, so Key_0 + 3 is Key_3.
        toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key(Qt::Key_0 + n)));
        // The shortcut works while the editor itself has the focus, not in the rest of the window.
        toggle->setShortcutContext(Qt::WidgetShortcut);
        connect(toggle, &QAction::triggered, this, [this, n] { ToggleBookmark(n); });
        addAction(toggle);

        auto* go = new QAction(this);
        go->setShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + n)));
        go->setShortcutContext(Qt::WidgetShortcut);
        connect(go, &QAction::triggered, this, [this, n] { GotoBookmark(n); });
        addAction(go);
    }
}

void TIniEditor::SetBytes(const QByteArray& bytes)
{
    // Loading is kept out of the undo history, which also saves storing the text a second time.
    SendScintilla(SCI_SETUNDOCOLLECTION, 0);
    SendScintilla(SCI_CLEARALL);
    markerDeleteAll();
    // The editor stays in UTF-8 whatever the file holds: typed, searched and replaced text is
    // Unicode, and only the save turns it back into the file's encoding.
    FEncoding = DetectEncoding(bytes);
    const QByteArray text = DecodeToUtf8(bytes, FEncoding);
    // Judged from the decoded text; one without line breaks keeps the mode the editor already had.
    setEolMode(EolModeOf(text, eolMode()));
    // Room to spare after the text: with none, the first search, which needs the text in one
    // piece, made Scintilla copy all of it into a new buffer (half a second for 70 MB).
    SendScintilla(SCI_ALLOCATE, static_cast<unsigned long>(text.size() + 1 + (1 << 16)));
    // The length is passed along, so a zero byte in the text does not end it.
    SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.constData());
    SendScintilla(SCI_SETUNDOCOLLECTION, 1);
    // Emptying the history and setting the save point make the loaded text the unchanged state,
    // from which the next edit raises Changed.
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
    SendScintilla(SCI_GOTOPOS, 0);
}

TEncodeResult TIniEditor::Bytes(TTextEncoding encoding) const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    // The pointer refers to Scintilla's own buffer and holds until the text changes, so it is
    // encoded at once and not kept.
    const auto* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
    return EncodeFromUtf8(QByteArrayView(text, length), encoding);
}

// The encoding and the line-end mode stay as they were.
void TIniEditor::ClearAll()
{
    SendScintilla(SCI_CLEARALL);
    markerDeleteAll();
    SendScintilla(SCI_EMPTYUNDOBUFFER);
    SendScintilla(SCI_SETSAVEPOINT);
}

void TIniEditor::SetSavePoint() { SendScintilla(SCI_SETSAVEPOINT); }

int TIniEditor::LineCount() const
{
    const long length = SendScintilla(SCI_GETLENGTH);
    if (length == 0)
        return 0;
    // Scintilla counts the empty line after a final break: "a\nb\n" has 3 lines there and 2 here,
    // while "a\nb" has 2 in both.
    const int lines = static_cast<int>(SendScintilla(SCI_GETLINECOUNT));
    const char last = static_cast<char>(SendScintilla(SCI_GETCHARAT, length - 1));
    return last == '\n' || last == '\r' ? lines - 1 : lines;
}

void TIniEditor::SetLineNumbersShown(bool shown)
{
    FLineNumbers = shown;
    if (shown) {
        UpdateLineNumberWidth();
    } else {
        setMarginWidth(mgLineNumbers, 0);
        FLineNumberDigits = 0;
    }
}

void TIniEditor::UpdateLineNumberWidth()
{
    // At least three digits, plus one for spacing: 250 lines give the width of "9999", 1000 lines
    // that of "99999". The margin therefore does not jump while a short text grows.
    const int digits = std::max(3, static_cast<int>(QString::number(lines()).size()));
    // Runs after every change of the text, so the margin is left alone unless the digit count
    // changes or the margin is closed.
    if (digits == FLineNumberDigits && marginWidth(mgLineNumbers) > 0)
        return;
    FLineNumberDigits = digits;
    setMarginWidth(mgLineNumbers, QString(digits + 1, QLatin1Char('9')));
}

QColor TIniEditor::Background() const
{
    const long bgr = SendScintilla(SCI_STYLEGETBACK, static_cast<unsigned long>(STYLE_DEFAULT));
    // Scintilla keeps red in the lowest byte: 0xc08040 becomes red 0x40, green 0x80, blue 0xc0.
    return QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff);
}

void TIniEditor::SetBackground(const QColor& color)
{
    FLexer->setDefaultPaper(color);
    // The style -1 stands for all styles.
    FLexer->setPaper(color, -1);
}

void TIniEditor::ToggleBookmark(int n)
{
    int line = 0;
    int index = 0;
    getCursorPosition(&line, &index);
    // Markers come as a bit mask; bookmark 3 is bit value 8.
    if (markersAtLine(line) & (1u << n)) {
        markerDelete(line, n);
        return;
    }
    // Removing the bookmark everywhere first keeps it on one line at most, which BookmarkLine
    // relies on when it returns the first match.
    markerDeleteAll(n);
    markerAdd(line, n);
}

void TIniEditor::GotoBookmark(int n)
{
    const int line = BookmarkLine(n);
    if (line < 0)
        return;
    setCursorPosition(line, 0);
    ensureLineVisible(line);
}

int TIniEditor::BookmarkLine(int n) const
{
    return static_cast<int>(SendScintilla(SCI_MARKERNEXT, 0L, static_cast<long>(1u << n)));
}

void TIniEditor::ClearMarks(int line)
{
    const unsigned marks = markersAtLine(line);
    // Starts above the bookmarks and ends at 31, the last of Scintilla's 32 markers.
    for (int n = mkMark; n < 32; ++n)
        if (marks & (1u << n))
            markerDelete(line, n);
}

// Local files are accepted here and in dragMoveEvent, as the drop needs both; other drags, such as
// text, keep QScintilla's handling.
void TIniEditor::dragEnterEvent(QDragEnterEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QsciScintilla::dragEnterEvent(event);
}

void TIniEditor::dragMoveEvent(QDragMoveEvent* event)
{
    if (!LocalFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QsciScintilla::dragMoveEvent(event);
}

void TIniEditor::dropEvent(QDropEvent* event)
{
    const QStringList files = LocalFiles(event->mimeData());
    if (files.isEmpty()) {
        QsciScintilla::dropEvent(event);
        return;
    }
    // Files are handed on by signal and the base class is not called, so nothing is inserted into
    // the text.
    event->acceptProposedAction();
    emit FilesDropped(files);
}
