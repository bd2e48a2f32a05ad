#pragma once
// The INI highlighter: sections, keys, the values after "=", and comments. QScintilla's
// properties lexer draws values in the style of plain text, so they could not have a colour of
// their own; this one keeps the properties lexer's style numbers.
#include <Qsci/qscilexercustom.h>

class TIniLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum { Default = 0, Comment = 1, Section = 2, Assignment = 3, Value = 4, Key = 5 };

    explicit TIniLexer(QObject* parent = nullptr);

    const char* language() const override { return "INI"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
};
