#include "editor/EditorSearch.h"

#include "editor/TextMatcher.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <vector>

namespace {

using Sci = QsciScintillaBase;

struct TText {
    const char* Data;
    std::size_t Size;
};

// The whole text in one piece. Scintilla moves its gap to the end once; later calls are free
// until the next edit.
TText EditorText(QsciScintilla& editor)
{
    const auto size = static_cast<std::size_t>(editor.SendScintilla(Sci::SCI_GETLENGTH));
    const auto* data = static_cast<const char*>(editor.SendScintillaPtrResult(Sci::SCI_GETCHARACTERPOINTER));
    return {data, size};
}

void Select(QsciScintilla& editor, long start, long end, bool caretAtStart)
{
    if (caretAtStart)
        editor.SendScintilla(Sci::SCI_SETSEL, end, start);
    else
        editor.SendScintilla(Sci::SCI_SETSEL, start, end);
}

long ReplaceRange(QsciScintilla& editor, long start, long end, const QByteArray& text)
{
    editor.SendScintilla(Sci::SCI_SETTARGETRANGE, start, end);
    // uintptr_t: the overload that takes text, whatever width long has (32 bits on Windows).
    return editor.SendScintilla(Sci::SCI_REPLACETARGET, static_cast<std::uintptr_t>(text.size()), text.constData());
}

// Every occurrence in [low, high), as repeated searches in the given direction would find them
// in the text as it is, in ascending order.
std::vector<TTextMatch> AllMatches(const TTextMatcher& matcher, TText text, std::size_t low, std::size_t high,
                                   bool backwards)
{
    std::vector<TTextMatch> matches;
    if (backwards) {
        for (TTextMatch m; (m = matcher.Backward(text.Data, text.Size, low, high)).Found();
             high = static_cast<std::size_t>(m.Start))
            matches.push_back(m);
        std::reverse(matches.begin(), matches.end());
    } else {
        matches = matcher.All(text.Data, text.Size, low, high);
    }
    return matches;
}

// Where lines with marks or bookmarks start. An edit that spans one of these starts would move
// that line's marks to the line where the edit begins.
std::vector<long> MarkedLineStarts(QsciScintilla& editor)
{
    std::vector<long> starts;
    for (long line = editor.SendScintilla(Sci::SCI_MARKERNEXT, 0L, 0xFFFFFFFFL); line >= 0;
         line = editor.SendScintilla(Sci::SCI_MARKERNEXT, line + 1, 0xFFFFFFFFL))
        starts.push_back(editor.SendScintilla(Sci::SCI_POSITIONFROMLINE, line));
    return starts;
}

// Replaces the matches as one undo step, with as few edits as the marks allow: one for the
// whole range when there are none. One edit per match, each selected and scrolled to, froze the
// window for a minute on a large results file.
void ReplaceAll(QsciScintilla& editor, TText text, const std::vector<TTextMatch>& matches,
                const QByteArray& replacement)
{
    struct TEdit {
        long Start, End;
        QByteArray Text;
    };
    const std::vector<long> marked = MarkedLineStarts(editor);
    auto nextMark = marked.begin();
    std::vector<TEdit> edits;
    for (std::size_t first = 0; first < matches.size();) {
        while (nextMark != marked.end() && *nextMark <= matches[first].Start)
            ++nextMark;
        std::size_t last = first;
        long removed = matches[first].End - matches[first].Start;
        while (last + 1 < matches.size() && (nextMark == marked.end() || *nextMark > matches[last + 1].End)) {
            ++last;
            removed += matches[last].End - matches[last].Start;
        }
        // long, as the editor's positions are; a file the editor opens is far below 2 GiB.
        TEdit edit{static_cast<long>(matches[first].Start), static_cast<long>(matches[last].End), {}};
        // Sized once: growing it step by step copied the text of a whole file over and over.
        edit.Text.reserve(edit.End - edit.Start - removed + static_cast<long>(last - first + 1) * replacement.size());
        for (std::size_t i = first; i <= last; ++i) {
            if (i > first)
                edit.Text.append(text.Data + matches[i - 1].End, matches[i].Start - matches[i - 1].End);
            edit.Text.append(replacement);
        }
        edits.push_back(std::move(edit));
        first = last + 1;
    }
    editor.beginUndoAction();
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit)
        ReplaceRange(editor, edit->Start, edit->End, edit->Text);
    editor.endUndoAction();
}

} // namespace

int SearchReplace(QsciScintilla& editor, const QString& search, const QString& replacement,
                  TSearchOptions options)
{
    // An empty pattern matches everywhere and would never end a Replace All.
    if (search.isEmpty())
        return 0;

    const bool backwards = options.testFlag(ssoBackwards);
    const bool replaceAll = options.testFlag(ssoReplaceAll);
    const bool replace = replaceAll || options.testFlag(ssoReplace);
    const TTextMatcher matcher(search, options.testFlag(ssoMatchCase), options.testFlag(ssoWholeWord));
    const QByteArray newText = replacement.toUtf8();

    const TText text = EditorText(editor);
    const auto caret = static_cast<std::size_t>(editor.SendScintilla(Sci::SCI_GETCURRENTPOS));
    const std::size_t low = backwards ? 0 : caret;
    const std::size_t high = backwards ? caret : text.Size;

    if (!replaceAll) {
        const TTextMatch m = backwards ? matcher.Backward(text.Data, text.Size, low, high)
                                       : matcher.Forward(text.Data, text.Size, low, high);
        if (!m.Found())
            return 0;
        long end = m.End;
        if (replace)
            end = m.Start + ReplaceRange(editor, m.Start, m.End, newText);
        Select(editor, m.Start, end, backwards);
        return 1;
    }

    const std::vector<TTextMatch> matches = AllMatches(matcher, text, low, high, backwards);
    if (matches.empty())
        return 0;
    ReplaceAll(editor, text, matches, newText);
    // The replacement nearest the end of the search is selected, as after the last single step.
    const TTextMatch& last = backwards ? matches.front() : matches.back();
    long start = last.Start;
    if (!backwards)
        for (std::size_t i = 0; i + 1 < matches.size(); ++i)
            start += static_cast<long>(newText.size()) - (matches[i].End - matches[i].Start);
    Select(editor, start, start + newText.size(), backwards);
    return static_cast<int>(matches.size());
}
