#include "editor/EditorSearch.h"

#include <Qsci/qsciscintilla.h>

namespace {

QByteArray EditorBytes(const QsciScintilla& editor, const QString& text)
{
    return editor.isUtf8() ? text.toUtf8() : text.toLatin1();
}

// Scintilla's own target search does the matching, so case folding and word boundaries are the
// same as everywhere else in the control.
long FindInTarget(QsciScintilla& editor, long from, long to, const QByteArray& pattern)
{
    editor.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, from, to);
    return editor.SendScintilla(QsciScintillaBase::SCI_SEARCHINTARGET,
                                static_cast<unsigned long>(pattern.size()), pattern.constData());
}

long ReplaceTarget(QsciScintilla& editor, const QByteArray& replacement)
{
    return editor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET,
                                static_cast<unsigned long>(replacement.size()),
                                replacement.constData());
}

void Select(QsciScintilla& editor, long start, long end, bool caretAtStart)
{
    if (caretAtStart)
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, end, start);
    else
        editor.SendScintilla(QsciScintillaBase::SCI_SETSEL, start, end);
}

} // namespace

int SearchReplace(QsciScintilla& editor, const QString& search, const QString& replacement,
                  TSearchOptions options)
{
    // An empty pattern matches everywhere and would never end a Replace All.
    if (search.isEmpty())
        return 0;

    const QByteArray pattern = EditorBytes(editor, search);
    const QByteArray newText = EditorBytes(editor, replacement);
    const bool backwards = options.testFlag(ssoBackwards);
    const bool replaceAll = options.testFlag(ssoReplaceAll);
    const bool replace = replaceAll || options.testFlag(ssoReplace);

    int flags = 0;
    if (options.testFlag(ssoMatchCase))
        flags |= QsciScintillaBase::SCFIND_MATCHCASE;
    if (options.testFlag(ssoWholeWord))
        flags |= QsciScintillaBase::SCFIND_WHOLEWORD;
    editor.SendScintilla(QsciScintillaBase::SCI_SETSEARCHFLAGS, flags);

    // The range still to search: [low, high]. Each step narrows it past what was just handled, so
    // a replacement that contains the pattern is never searched again.
    const long caret = editor.SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    long low = backwards ? 0 : caret;
    long high = backwards ? caret : editor.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);

    int count = 0;
    if (replaceAll)
        editor.beginUndoAction();
    while (low <= high) {
        const long found = backwards ? FindInTarget(editor, high, low, pattern)
                                     : FindInTarget(editor, low, high, pattern);
        if (found < 0)
            break;
        const long start = editor.SendScintilla(QsciScintillaBase::SCI_GETTARGETSTART);
        const long end = editor.SendScintilla(QsciScintillaBase::SCI_GETTARGETEND);
        ++count;
        if (!replace) {
            Select(editor, start, end, backwards);
            break;
        }
        const long newLength = ReplaceTarget(editor, newText);
        Select(editor, start, start + newLength, backwards);
        if (!replaceAll)
            break;
        if (backwards) {
            high = start;
        } else {
            high += newLength - (end - start);
            low = start + newLength;
        }
    }
    if (replaceAll)
        editor.endUndoAction();
    return count;
}
