#pragma once
// The editor's search engine: one call that finds, replaces or replaces all, starting at the caret
// and never wrapping around the end (or start) of the text.
#include <QFlags>
#include <QString>

class QsciScintilla;

enum TSearchOption {
    ssoBackwards = 0x01,
    ssoMatchCase = 0x02,
    ssoWholeWord = 0x04,
    ssoReplace = 0x08,
    ssoReplaceAll = 0x10,
};
Q_DECLARE_FLAGS(TSearchOptions, TSearchOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSearchOptions)

// Forward: from the caret to the end of the text; backwards: from the start of the text to the
// caret. Selects what it finds (the caret at the end of a forward find, at the start of a backward
// one) and returns the number of occurrences handled. Replace All is one undo step.
int SearchReplace(QsciScintilla& editor, const QString& search, const QString& replacement,
                  TSearchOptions options);
