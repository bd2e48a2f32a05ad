/*
 * Runs SearchReplace on a live TIniEditor and checks the returned count, the text, the selection
 * and the caret. The table rows share one parameterised test, which sets the text, places the
 * caret, makes one call and reads the outcome back through Scintilla messages. The separate tests
 * at the end cover what one call on plain text cannot show: a find followed by a replace, undo
 * steps, byte encodings, case folding and line markers. Positions are Scintilla's byte positions,
 * which equal character offsets in the table because its texts are ASCII.
 */
#include "editor/EditorSearch.h"
#include "editor/IniEditor.h"

#include <gtest/gtest.h>

namespace {

// caretAfter tells the direction of the search: a match found downwards leaves the caret at
// selEnd, one found upwards at selStart. A row that finds nothing expects the caret where it was,
// with an empty selection.
struct TSearchCase {
    const char* name;
    const char* text;
    long caret;
    const char* search;
    const char* replacement;
    TSearchOptions options;
    int count;
    const char* textAfter;
    long selStart, selEnd, caretAfter;
};

// PrintToStringParamName builds the test's name from this output, so a row's name must be unique
// in its suite and hold just letters, digits and underscores.
std::ostream& operator<<(std::ostream& os, const TSearchCase& c) { return os << c.name; }

class SearchReplaceTest : public testing::TestWithParam<TSearchCase> {
protected:
    // SCI_GETSELECTIONSTART and SCI_GETSELECTIONEND come back in text order, whichever end the
    // caret is on; SCI_GETCURRENTPOS is what tells the two ends apart.
    long Pos(unsigned msg) const { return Editor.SendScintilla(msg); }
    TIniEditor Editor;
};

// Neither set has ssoMatchCase or ssoWholeWord, so rows that use them fold case and accept a part
// of a word: with Up, "KEY" finds "key".
const TSearchOptions None;
const TSearchOptions Up = ssoBackwards;

} // namespace

TEST_P(SearchReplaceTest, WorksFromTheCaretWithoutWrapping)
{
    const TSearchCase& c = GetParam();
    Editor.setText(c.text);
    // Going to a position also drops any selection, so that each row starts from a bare caret.
    Editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, c.caret);

    EXPECT_EQ(SearchReplace(Editor, c.search, c.replacement, c.options), c.count);
    EXPECT_EQ(Editor.text(), c.textAfter);
    EXPECT_EQ(Pos(QsciScintillaBase::SCI_GETSELECTIONSTART), c.selStart);
    EXPECT_EQ(Pos(QsciScintillaBase::SCI_GETSELECTIONEND), c.selEnd);
    EXPECT_EQ(Pos(QsciScintillaBase::SCI_GETCURRENTPOS), c.caretAfter);
}

// Positions:           0123456789012345
//                      abc ABC abcd abc
INSTANTIATE_TEST_SUITE_P(
    Find, SearchReplaceTest,
    testing::Values(
        TSearchCase{"DownFromCaret", "abc ABC abcd abc", 1, "abc", "abc", ssoMatchCase, 1,
                    "abc ABC abcd abc", 8, 11, 11},
        TSearchCase{"DownIgnoringCase", "abc ABC abcd abc", 1, "abc", "abc", None, 1,
                    "abc ABC abcd abc", 4, 7, 7},
        TSearchCase{"WholeWordSkipsLongerWord", "abc ABC abcd abc", 5, "abc", "abc",
                    ssoWholeWord | ssoMatchCase, 1, "abc ABC abcd abc", 13, 16, 16},
        TSearchCase{"UpFindsNearestBeforeCaret", "abc ABC abcd abc", 12, "abc", "abc", Up, 1,
                    "abc ABC abcd abc", 8, 11, 8},
        TSearchCase{"UpNeedsTheWholeMatchBeforeCaret", "abc ABC abcd abc", 10, "abc", "abc", Up, 1,
                    "abc ABC abcd abc", 4, 7, 4},
        TSearchCase{"UpAtStartFindsNothing", "abc ABC abcd abc", 0, "abc", "abc", Up, 0,
                    "abc ABC abcd abc", 0, 0, 0},
        TSearchCase{"DownNeverWraps", "abc ABC abcd abc", 14, "abc", "abc", None, 0,
                    "abc ABC abcd abc", 14, 14, 14},
        TSearchCase{"UpAcrossLines", "key=1\nkey=2\nx", 12, "KEY", "KEY", Up, 1,
                    "key=1\nkey=2\nx", 6, 9, 6},
        TSearchCase{"EmptyTextFindsNothing", "abc", 0, "", "x", ssoReplaceAll, 0, "abc", 0, 0, 0}),
    testing::PrintToStringParamName());

// A replace-all must go on behind the text it has just put in, or "ab" replaced by "abab" would
// find itself for ever. The selection is that of the last replacement in the new text: from caret
// 2 in "x=1 x=2 x=3 x=4" three matches become "yy", the two earlier ones push the last from 12 to
// 14, and it ends at 16.
INSTANTIATE_TEST_SUITE_P(
    Replace, SearchReplaceTest,
    testing::Values(
        TSearchCase{"ReplacesTheFirstAfterCaret", "a1 a2 a3", 1, "a", "b", ssoReplace, 1,
                    "a1 b2 a3", 3, 4, 4},
        TSearchCase{"ReplacesTheFirstBeforeCaret", "a1 a2 a3", 5, "a", "bb", Up | ssoReplace, 1,
                    "a1 bb2 a3", 3, 5, 3},
        TSearchCase{"AllFromTheMiddleLeavesEarlierOnes", "x=1 x=2 x=3 x=4", 2, "x", "yy",
                    ssoReplaceAll, 3, "x=1 yy=2 yy=3 yy=4", 14, 16, 16},
        TSearchCase{"AllUpFromTheMiddleLeavesLaterOnes", "x=1 x=2 x=3 x=4", 8, "x", "y",
                    Up | ssoReplaceAll, 2, "y=1 y=2 x=3 x=4", 0, 1, 0},
        TSearchCase{"AllWithTheTextInTheReplacementEnds", "ab ab\nab", 0, "ab", "abab",
                    ssoReplaceAll, 3, "abab abab\nabab", 10, 14, 14},
        TSearchCase{"AllUpWithTheTextInTheReplacementEnds", "ab ab", 5, "ab", "xabx",
                    Up | ssoReplaceAll, 2, "xabx xabx", 0, 4, 0},
        TSearchCase{"AllWholeWordsOnly", "abc abcd abc", 0, "abc", "X", ssoReplaceAll | ssoWholeWord,
                    2, "X abcd X", 7, 8, 8},
        TSearchCase{"AllDeletingKeepsGoing", "aab", 0, "a", "", ssoReplaceAll, 2, "b", 0, 0, 0}),
    testing::PrintToStringParamName());

// The find selects the first "a" and leaves the caret at 1. The replace searches on from there, so
// it changes the "a" at 2 and not the selected one.
TEST(SearchReplace, AReplaceAfterADownwardFindReplacesTheNextOccurrence)
{
    TIniEditor editor;
    editor.setText("a a a");
    EXPECT_EQ(SearchReplace(editor, "a", "a", {}), 1);
    EXPECT_EQ(editor.selectedText(), "a");
    EXPECT_EQ(SearchReplace(editor, "a", "b", ssoReplace), 1);
    EXPECT_EQ(editor.text(), "a b a");
}

TEST(SearchReplace, ReplaceAllIsOneUndoStep)
{
    TIniEditor editor;
    editor.setText("x x x");
    // Empties the undo history after setText, so that the replacements are the one thing left to
    // undo and a single undo must use it up.
    editor.SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    EXPECT_EQ(SearchReplace(editor, "x", "yz", ssoReplaceAll), 3);
    EXPECT_EQ(editor.text(), "yz yz yz");
    editor.undo();
    EXPECT_EQ(editor.text(), "x x x");
    EXPECT_FALSE(editor.isUndoAvailable());
}

TEST(SearchReplace, MatchesNonAsciiTextInBothEncodings)
{
    TIniEditor editor;
    // The literals are split before "C" because C is a hexadecimal digit and would otherwise be
    // read as part of the escape.
    for (const QByteArray& bytes : {QByteArray("T=20 \xc2\xb0" "C; 30 \xc2\xb0" "C"),
                                    QByteArray("T=20 \xb0" "C; 30 \xb0" "C")}) {
        editor.SetBytes(bytes);
        // Byte 8 lies behind the first degree sign and its C in both forms: they end at 8 in UTF-8
        // and at 7 in the one-byte form. So one match is left to replace, and the first must
        // survive.
        editor.SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 8L);
        EXPECT_EQ(SearchReplace(editor, QString::fromUtf8("\xc2\xb0" "C"), "K", ssoReplaceAll), 1);
        EXPECT_TRUE(editor.text().endsWith("30 K")) << editor.text().toStdString();
        EXPECT_TRUE(editor.text().startsWith(QString::fromUtf8("T=20 \xc2\xb0" "C")));
    }
}

TEST(SearchReplace, FoldsCaseBeyondAsciiInUtf8AndEightBitFiles)
{
    const struct {
        const char* search;
        const char* utf8;
        const char* cp1252; // the same text in Windows-1252
        TSearchOptions options;
        int count;
    } cases[] = {
        {"\xc3\xbc", "Stra\xc3\x9f" "e=M\xc3\x9c" "NCHEN", "Stra\xdf" "e=M\xdc" "NCHEN", {}, 1}, // ü finds Ü
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9=1 \xc3\xa9T\xc3\x89=2", "\xc9t\xe9=1 \xe9T\xc9=2", {}, 2},
        {"\xc3\xa9t\xc3\xa9", "\xc3\x89t\xc3\xa9=1 \xc3\xa9t\xc3\xa9=2", "\xc9t\xe9=1 \xe9t\xe9=2", ssoMatchCase, 1},
        // œuvre finds ŒUVRE but not œuvres
        {"\xc5\x93uvre", "\xc5\x92UVRE \xc5\x93uvres", "\x8cUVRE \x9cuvres", ssoWholeWord, 1},
        {"e", "\xc3\xa9\xc3\x89", "\xe9\xc9", {}, 0}, // no folding of accents
    };
    for (const auto& c : cases) {
        // Both byte forms of a row must give the same count. Replace-all is added because a plain
        // find stops at its first match and could not return 2.
        for (const char* bytes : {c.utf8, c.cp1252}) {
            TIniEditor editor;
            editor.SetBytes(bytes);
            EXPECT_EQ(SearchReplace(editor, QString::fromUtf8(c.search), "#", c.options | ssoReplaceAll), c.count)
                << c.search << " in " << bytes;
        }
    }
}

TEST(SearchReplace, ATextTheFileCannotHoldMatchesNothingInAnEightBitFile)
{
    // Latin-1 bytes; "€" has no byte there, and must not match the question marks.
    TIniEditor editor;
    // The byte \xe9 followed by a blank is not valid UTF-8, which makes this text an eight-bit
    // one.
    editor.SetBytes("Price=5 \xe9 ? what?");
    EXPECT_EQ(SearchReplace(editor, QString::fromUtf8("\xe2\x82\xac"), "EUR", ssoReplaceAll), 0);
    EXPECT_EQ(editor.text(), QString::fromUtf8("Price=5 \xc3\xa9 ? what?"));
    // The first search found nothing, so the caret is still at the start. Here a question mark
    // that was really asked for matches, once, and the one after "what" stays.
    EXPECT_EQ(SearchReplace(editor, QString::fromUtf8("\xc3\xa9 ?"), "EUR", ssoReplaceAll), 1);
    EXPECT_EQ(editor.Bytes().Bytes, "Price=5 EUR what?");
}

TEST(SearchReplace, ReplaceAllLeavesMarksOnTheirLines)
{
    TIniEditor editor;
    editor.setText("a=x, y\nb=x, y\nc=x, y\nd=x, y\n");
    editor.markerAdd(1, TIniEditor::mkBookmark0 + 2);
    editor.markerAdd(3, TIniEditor::mkMark);
    EXPECT_EQ(SearchReplace(editor, ", ", ";\n", ssoReplaceAll), 4);
    EXPECT_EQ(editor.text(), "a=x;\ny\nb=x;\ny\nc=x;\ny\nd=x;\ny\n");
    EXPECT_EQ(editor.BookmarkLine(2), 2);
    // markersAtLine returns a bit mask, so equality also shows that no other marker has landed on
    // the line.
    EXPECT_EQ(editor.markersAtLine(6), 1u << TIniEditor::mkMark);
}
