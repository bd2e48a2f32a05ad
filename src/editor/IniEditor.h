#pragma once
// The editor control of the editor window: QScintilla with the INI highlighter, the gutter with
// bookmarks and marks, and the options, fonts and colours the window uses.
#include "editor/TextEncoding.h"

#include <Qsci/qsciscintilla.h>

#include <QByteArray>
#include <QStringList>

class TIniLexer;

class TIniEditor : public QsciScintilla {
    Q_OBJECT
public:
    // Marker numbers: bookmarks 0 to 9 (shown with their digit), then plain marks.
    enum { mkBookmark0 = 0, mkBookmark9 = 9, mkMark = 10 };

    explicit TIniEditor(QWidget* parent = nullptr);

    TIniLexer* Lexer() const { return FLexer; }

    // Replaces the whole text with a file's bytes, decoded from the encoding they are found to
    // have, which the next save uses again. Leaves no undo history and no marks.
    void SetBytes(const QByteArray& bytes);
    // The text in its encoding; not Ok when a character was typed that the encoding lacks.
    TEncodeResult Bytes() const { return Bytes(FEncoding); }
    TEncodeResult Bytes(TTextEncoding encoding) const;
    TTextEncoding Encoding() const { return FEncoding; }
    void SetEncoding(TTextEncoding encoding) { FEncoding = encoding; }
    // Clears the text, the marks and bookmarks, and the undo and redo history.
    void ClearAll();

    // Lines as a line list counts them: none for an empty text, and a final line break does not
    // start another line.
    int LineCount() const;

    bool LineNumbersShown() const { return FLineNumbers; }
    void SetLineNumbersShown(bool shown);

    QColor Background() const;
    void SetBackground(const QColor& color);

    // Marks the text as unchanged: the next edit raises Changed again.
    void SetSavePoint();

    // Sets bookmark n on the caret's line, or removes it when it already stands there.
    void ToggleBookmark(int n);
    void GotoBookmark(int n);
    // The line of bookmark n, or -1.
    int BookmarkLine(int n) const;
    // Removes the marks of a line that are not bookmarks.
    void ClearMarks(int line);

signals:
    // The first edit after a load, a save or SetSavePoint: typing, deleting, pasting, dragging,
    // undo and redo alike.
    void Changed();
    // After any change of the text, once the editor has settled.
    void ContentChanged();
    void FilesDropped(const QStringList& files);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void SetUpFonts();
    void SetUpGutter();
    void SetUpBookmarkKeys();
    void SetUpChangeNotices();
    void UpdateLineNumberWidth();
    void SetUpTyping();
    // Tab to the column where the next word starts on the nearest line above that has one;
    // false when there is none and Tab goes to the next tab stop.
    bool SmartTab();
    void TrimTrailingBlanks(long line);
    void LeaveTypedLine();

    TIniLexer* FLexer;
    TTextEncoding FEncoding = teUtf8;
    bool FLineNumbers = false;
    int FLineNumberDigits = 0;
    // The line the user last typed on; its trailing blanks go when the caret leaves it.
    long FTypedLine = -1;
};
