/*
 * Styles INI text one line at a time, choosing by the first character that is not a blank and then
 * by the first equals sign. QScintilla asks for a range through styleText, which measures it in
 * pieces and passes them on as runs of equal style. The other methods supply the name, colour and
 * font for each style number.
 */
#include "editor/IniLexer.h"

#include <Qsci/qsciscintilla.h>

TIniLexer::TIniLexer(QObject* parent) : QsciLexerCustom(parent) {}

QString TIniLexer::description(int style) const
{
    switch (style) {
    case Default: return tr("Default");
    case Comment: return tr("Comment");
    case Section: return tr("Section");
    case Assignment: return tr("Assignment");
    case Value: return tr("Value");
    case Key: return tr("Key");
    // An empty description tells QScintilla that the style does not exist.
    default: return {};
    }
}

QColor TIniLexer::defaultColor(int style) const
{
    switch (style) {
    case Comment: return QColor(0x00, 0x7f, 0x7f);
    case Section: return QColor(0x00, 0x00, 0x40);
    case Value: return QColor(0x00, 0x73, 0xAA);
    case Key: return QColor(0x80, 0x40, 0x40);
    default: return QColor(0x00, 0x00, 0x00);
    }
}

QFont TIniLexer::defaultFont(int style) const
{
    QFont font = QsciLexerCustom::defaultFont(style);
    // TIniEditor::SetUpFonts reads italic and bold back from here when it applies its own font.
    font.setItalic(style == Comment);
    font.setBold(style == Section);
    return font;
}

void TIniLexer::styleText(int start, int end)
{
    QsciScintilla* sci = editor();
    if (!sci || end <= start)
        return;
    // Lines are styled whole, from their start.
    const long line = sci->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
    // A line's style depends on its first character, so a range that begins inside a line is
    // widened to the line's start.
    start = static_cast<int>(sci->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line)));
    // The range in place; the whole text's pointer would move the gap on every keystroke.
    const auto* text = reinterpret_cast<const char*>(sci->SendScintilla(
        QsciScintillaBase::SCI_GETRANGEPOINTER, static_cast<unsigned long>(start), static_cast<long>(end - start)));
    if (!text)
        return;

    // Runs of one style are passed on at once: a results file of a million lines is one run.
    startStyling(start);
    int runStyle = Default;
    int runLength = 0;
    // Collects pieces and sends a run when the style changes. Scintilla styles onward from the
    // last position, so the lengths must add up to the whole range or later colours would shift.
    auto style = [&](int length, int s) {
        if (length <= 0)
            return;
        if (s != runStyle && runLength > 0) {
            setStyling(runLength, runStyle);
            runLength = 0;
        }
        runStyle = s;
        runLength += length;
    };
    const int size = end - start;
    for (int i = 0; i < size;) {
        int eol = i;
        while (eol < size && text[eol] != '\n' && text[eol] != '\r')
            ++eol;
        int first = i;
        while (first < eol && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        // A blank line gets '\0', finds no equals sign below and ends up as Default.
        const char lead = first < eol ? text[first] : '\0';
        if (lead == ';' || lead == '#') {
            style(eol - i, Comment);
        } else if (lead == '[') {
            style(eol - i, Section);
        } else {
            int equals = first;
            while (equals < eol && text[equals] != '=')
                ++equals;
            // For "  a=10" equals is 3 and eol is 6: three characters of Key including the indent,
            // one of Assignment, two of Value. Further equals signs belong to the value.
            if (equals < eol) {
                style(equals - i, Key);
                style(1, Assignment);
                style(eol - equals - 1, Value);
            } else {
                style(eol - i, Default);
            }
        }
        int next = eol;
        // Takes a whole series of breaks at once, so "\r\n" and empty lines need no case of their
        // own.
        while (next < size && (text[next] == '\n' || text[next] == '\r'))
            ++next;
        style(next - eol, Default);
        i = next;
    }
    // The last run has no style change after it to send it.
    if (runLength > 0)
        setStyling(runLength, runStyle);
}
