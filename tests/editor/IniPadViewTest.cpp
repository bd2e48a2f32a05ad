/*
 * Drives the editor window through its menu actions, keys and search dialogs, then checks what
 * comes out: text, caret, markers, colours, messages and printed pages. The fixture gives each
 * test a new Form and a Dialogs script. An answer has to be queued with Expect before the action
 * that opens the dialog, and TearDown fails the test if one is left over. The find and replace
 * dialogs are modeless, so they are looked up as children of Form and driven directly. Tests that
 * depend on keyboard focus call ShowAndFocus first.
 */
#include "IniPadFixture.h"

#include "editor/FindDialogs.h"
#include "editor/MacroRecorder.h"

#include "editor/IniLexer.h"

#include <Qsci/qsciprinter.h>

#include <QCheckBox>
#include <QColorDialog>
#include <QPageSetupDialog>
#include <QScrollBar>
#include <QToolTip>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Scans the raw bytes, so it relies on page objects being stored as plain text with exactly this
// spacing. The "<missing>" that ReadFile returns for an absent file gives 0 pages, which fails the
// page checks.
int PdfPageCount(const QByteArray& pdf)
{
    // Page objects are "/Type /Page"; the page tree is "/Type /Pages".
    int pages = 0;
    // The search string is 11 bytes long, so the byte at + 11 tells "/Type /Page" from "/Type
    // /Pages". At the very end of the data mid() is empty and the match still counts.
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

} // namespace

class IniPadViewTest : public IniPadTest {
protected:
    // The object name tells the two apart, since a TReplaceDialog is also a TFindDialog. findChild
    // gives null if there is no such child, so the tests trigger the menu action before using
    // either.
    TFindDialog* FindDialog() const { return Form->findChild<TFindDialog*>("FindDialog1"); }
    TReplaceDialog* ReplaceDialog() const { return Form->findChild<TReplaceDialog*>("ReplaceDialog1"); }

    // Takes either dialog and relies on the search text being its first line edit; in the replace
    // dialog the second one holds the replacement. Clearing first matters because the dialog may
    // open with text already in it.
    static void TypeInto(TFindDialog* dialog, const QString& text)
    {
        auto* edit = dialog->findChildren<QLineEdit*>().first();
        edit->clear();
        QTest::keyClicks(edit, text);
    }

    static void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // Scintilla positions count bytes from 0, line breaks included. They equal character offsets
    // here only because the texts are ASCII.
    long Caret() const { return Form->Editor()->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS); }
    void SetCaret(long pos) { Form->Editor()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, pos); }

    // The answer is queued first because the message box is answered while trigger() runs; by the
    // time it returns, text holds the message.
    QString LineCountMessage()
    {
        QString text;
        Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &text));
        Action("Statistics1")->trigger();
        return text;
    }
};

// A dialog takes over the other's search text only while its own is empty: "Fins" in the find
// dialog does not displace "Rows" in the replace dialog until that is cleared.
TEST_F(IniPadViewTest, EachSearchDialogOffersTheOthersTextUntilItHasItsOwn)
{
    Action("SearchReplace")->trigger();
    ASSERT_TRUE(ReplaceDialog()->isVisible());
    EXPECT_FALSE(ReplaceDialog()->isModal());
    TypeInto(ReplaceDialog(), "Rows");

    Action("SearchFind")->trigger();
    ASSERT_TRUE(FindDialog()->isVisible());
    EXPECT_FALSE(FindDialog()->isModal());
    EXPECT_EQ(FindDialog()->FindText(), "Rows");

    TypeInto(FindDialog(), "Fins");
    Action("SearchReplace")->trigger();
    EXPECT_EQ(ReplaceDialog()->FindText(), "Rows");

    // The other way round, starting from the find dialog.
    ReplaceDialog()->SetFindText(QString());
    Action("SearchReplace")->trigger();
    EXPECT_EQ(ReplaceDialog()->FindText(), "Fins");
}

// The search starts at the end, position 22, and goes up. "RowsX" at 14 fails the whole word test,
// "rows" at 7 matches, then "Rows" at 0, as case is ignored. The third click finds nothing and
// must leave caret and selection where they are.
TEST_F(IniPadViewTest, FindNextSearchesInTheDialogsDirectionWithoutWrapping)
{
    Form->Editor()->setText("Rows=4\nrows=6\nRowsX=1\n");
    SetCaret(Form->Editor()->length());
    Action("SearchFind")->trigger();
    TypeInto(FindDialog(), "rows");
    for (QRadioButton* radio : FindDialog()->findChildren<QRadioButton*>())
        if (radio->text() == "&Up")
            radio->click();
    for (QCheckBox* check : FindDialog()->findChildren<QCheckBox*>())
        if (check->text() == "Match &whole word only")
            check->click();

    Click(FindDialog()->FindNextButton());
    EXPECT_EQ(Caret(), 7);
    EXPECT_EQ(Form->Editor()->selectedText(), "rows");
    Click(FindDialog()->FindNextButton());
    EXPECT_EQ(Caret(), 0);
    EXPECT_EQ(Form->Editor()->selectedText(), "Rows");
    Click(FindDialog()->FindNextButton());
    EXPECT_EQ(Caret(), 0);
    EXPECT_EQ(Form->Editor()->selectedText(), "Rows");
}

TEST_F(IniPadViewTest, ReplaceButtonsReplaceOneOrAllFromTheCaret)
{
    Form->Editor()->setText("t=1\nt=2\nt=3\nt=4\n");
    // Position 5 is just after the "t" of the second line, so the first two lines lie behind the
    // caret. Replace changes the "t" at 8, and Replace All goes on from there without returning to
    // the top.
    SetCaret(5);
    Action("SearchReplace")->trigger();
    TypeInto(ReplaceDialog(), "t");
    QTest::keyClicks(ReplaceDialog()->findChildren<QLineEdit*>().at(1), "temp");

    Click(ReplaceDialog()->ReplaceButton());
    EXPECT_EQ(Form->Editor()->text(), "t=1\nt=2\ntemp=3\nt=4\n");
    Click(ReplaceDialog()->ReplaceAllButton());
    EXPECT_EQ(Form->Editor()->text(), "t=1\nt=2\ntemp=3\ntemp=4\n");
    EXPECT_EQ(StateText(), "Modified...");
}

// A line break ends a line and does not start another, so "a\r\n" counts 1 and "a\n\n" counts 2.
TEST_F(IniPadViewTest, LineCountCountsLinesAsTheTextHasThem)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "Line Count: 0"},
        {"a", "Line Count: 1"},
        {"a\r\n", "Line Count: 1"},
        {"a\nb", "Line Count: 2"},
        {"a\n\n", "Line Count: 2"},
    };
    for (const auto& c : cases) {
        Form->Editor()->setText(c.text);
        EXPECT_EQ(LineCountMessage(), c.message) << c.text;
    }
    Form->Editor()->setText("x\ny\n");
    // This No goes to the question FileNew1 asks, ahead of the Ok that LineCountMessage queues.
    // The count then drops from 2 to 0.
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::No));
    Action("FileNew1")->trigger();
    EXPECT_EQ(LineCountMessage(), "Line Count: 0");
}

TEST_F(IniPadViewTest, LineNumbersSwitchOnAndBackOff)
{
    QAction* lineNumbers = Action("LineNumbers1");
    EXPECT_FALSE(lineNumbers->isChecked());
    EXPECT_EQ(Form->Editor()->marginWidth(0), 0);
    lineNumbers->trigger();
    EXPECT_TRUE(lineNumbers->isChecked());
    EXPECT_GT(Form->Editor()->marginWidth(0), 0);
    lineNumbers->trigger();
    EXPECT_FALSE(lineNumbers->isChecked());
    EXPECT_EQ(Form->Editor()->marginWidth(0), 0);
}

TEST_F(IniPadViewTest, BookmarkKeysSetAndJumpAndAGutterClickLeavesThem)
{
    ShowAndFocus();
    TIniEditor* editor = Form->Editor();
    editor->setText("a\nb\nc\nd\n");
    editor->setCursorPosition(2, 0);
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->BookmarkLine(3), 2);
    // A second marker on the bookmarked line gives the gutter click something to remove.
    editor->markerAdd(2, TIniEditor::mkMark);

    editor->setCursorPosition(0, 0);
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier);
    int line = -1, index = -1;
    editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);

    const int lineHeight = int(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L));
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, QPoint(4, 2 * lineHeight + lineHeight / 2));
    // markersAtLine returns a bit mask with one bit per marker number. Only bit 3 may remain:
    // bookmark 3 stays and mkMark is gone.
    EXPECT_EQ(editor->markersAtLine(2), 1u << 3);

    // The same key on the bookmark's line removes it.
    QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->BookmarkLine(3), -1);
}

TEST_F(IniPadViewTest, ContextHelpMovedFromF1ToCtrlF1)
{
    ShowAndFocus();
    QTest::keyClick(Form->Editor(), Qt::Key_F1);
    EXPECT_EQ(Dialogs.Shown(), 0);

    QString help;
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &help));
    QTest::keyClick(Form->Editor(), Qt::Key_F1, Qt::ControlModifier);
    EXPECT_TRUE(help.contains("Ctrl+Shift+R")) << help.toStdString();
    EXPECT_TRUE(help.contains("Ctrl+F\tFind")) << help.toStdString();
}

// Record starts and stops, and does nothing while paused. Play pauses and resumes a recording, and
// replays when stopped. The "X" typed during the pause reaches the text but not the macro, so the
// text reads "abXc" and the replay adds "abc".
TEST_F(IniPadViewTest, MacroKeysFollowTheirStateTable)
{
    ShowAndFocus();
    const auto record = [this] { QTest::keyClick(Form->Editor(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier); };
    const auto play = [this] { QTest::keyClick(Form->Editor(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier); };
    TMacroRecorder* macro = Form->MacroRecorder();

    record();
    EXPECT_EQ(macro->State(), msRecording);
    Type("ab");
    play();
    EXPECT_EQ(macro->State(), msPaused);
    Type("X");
    record();
    EXPECT_EQ(macro->State(), msPaused);
    play();
    EXPECT_EQ(macro->State(), msRecording);
    Type("c");
    record();
    EXPECT_EQ(macro->State(), msStopped);
    EXPECT_EQ(Form->Editor()->text(), "abXc");

    QTest::keyClick(Form->Editor(), Qt::Key_Return);
    play();
    EXPECT_EQ(macro->State(), msStopped);
    EXPECT_EQ(Form->Editor()->text(), "abXc\nabc");

    // A new recording replaces the old one.
    record();
    Type("z");
    record();
    play();
    EXPECT_EQ(Form->Editor()->text(), "abXc\nabczz");
}

TEST_F(IniPadViewTest, PrintsTheWholeTextToThePrinterWithoutADialog)
{
    QsciPrinter& printer = Form->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));

    // Prints into a PDF named after the line count, so that no run can be judged by an earlier
    // run's file.
    const auto pagesFor = [&](int lines) {
        QString text;
        for (int i = 1; i <= lines; ++i)
            text += QString("Line%1=%2\n").arg(i).arg(i * 0.5);
        Form->Editor()->setText(text);
        const QString pdf = PathOf("print" + std::to_string(lines) + ".pdf");
        printer.setOutputFileName(pdf);
        Action("FilePrint1")->trigger();
        return PdfPageCount(ReadFile(pdf));
    };
    EXPECT_EQ(pagesFor(1), 1);
    const int pages200 = pagesFor(200);
    // At 10 points a line, an A4 page less 50 mm of margins holds roughly 55 to 65 lines.
    EXPECT_GE(pages200, 3);
    EXPECT_LE(pages200, 4);
    // Twice the lines need twice the pages or one fewer, depending on how full the last page was:
    // 3.2 pages of text take 4 sheets, and 6.4 take 7.
    const int pages400 = pagesFor(400);
    EXPECT_GE(pages400, 2 * pages200 - 1);
    EXPECT_LE(pages400, 2 * pages200);
}

TEST_F(IniPadViewTest, APrinterThatCannotBeOpenedIsReported)
{
    Form->Editor()->setText("A=1\n");
    Form->Printer().setOutputFormat(QPrinter::PdfFormat);
    // The folders do not exist, so the output file cannot be created and printing has to end in a
    // message.
    Form->Printer().setOutputFileName(PathOf("no/such/folder/out.pdf"));
    QString error;
    Dialogs.Expect(TDialogScript::Answer(QMessageBox::Ok, &error));
    Action("FilePrint1")->trigger();
    EXPECT_TRUE(error.startsWith("Cannot print to")) << error.toStdString();
}

TEST_F(IniPadViewTest, BackgroundColourIsTheOneChosenInTheDialog)
{
    const QColor chosen(0xff, 0xf8, 0xdc);
    Dialogs.Expect([&](QDialog& dialog) {
        auto* colours = qobject_cast<QColorDialog*>(&dialog);
        EXPECT_NE(colours, nullptr);
        // EXPECT_NE does not stop the function, so the pointer is tested again before use.
        if (colours)
            colours->setCurrentColor(chosen);
        return int(QDialog::Accepted);
    });
    Action("ColorSelect1")->trigger();
    // The colour has to reach the lexer's styles too, not just the editor's own property.
    // Scintilla stores colours as blue, green, red, so ff f8 dc reads back as 0xdcf8ff.
    EXPECT_EQ(Form->Editor()->Background(), chosen);
    EXPECT_EQ(Form->Editor()->SendScintilla(QsciScintillaBase::SCI_STYLEGETBACK,
                                            static_cast<unsigned long>(TIniLexer::Key)),
              0xdcf8ffL);

    Dialogs.Expect(TDialogScript::Cancel());
    Action("ColorSelect1")->trigger();
    EXPECT_EQ(Form->Editor()->Background(), chosen);
}

TEST_F(IniPadViewTest, TypingIndentsLikeTheLineAboveWithBlanksAndTheCaretMayPassTheLineEnd)
{
    ShowAndFocus();
    TIniEditor* editor = Form->Editor();
    Type("  Rows=4");
    QTest::keyClick(editor, Qt::Key_Return);
    Type("Fins");
    QTest::keyClick(editor, Qt::Key_Tab);
    // Blanks up to the next tab stop of 8.
    EXPECT_EQ(editor->text(), "  Rows=4\n  Fins  ");

    // End puts the caret at column 8, and two steps right take it 2 columns past the text without
    // changing it. Typing "x" then turns those columns into real blanks.
    QTest::keyClick(editor, Qt::Key_Up);
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClick(editor, Qt::Key_Right);
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONNCARETVIRTUALSPACE, 0L), 2);
    Type("x");
    // Leaving the line typed on took its trailing blanks.
    EXPECT_EQ(editor->text(), "  Rows=4  x\n  Fins");
}

TEST_F(IniPadViewTest, TabGoesToTheNextWordOfTheLineAboveAndBlanksAreTrimmedOnLeavingALine)
{
    ShowAndFocus();
    TIniEditor* editor = Form->Editor();
    Type("Rows   = 4 ; fins");
    QTest::keyClick(editor, Qt::Key_Return);
    Type("R");
    QTest::keyClick(editor, Qt::Key_Tab); // to "=" at column 7
    Type("=");
    QTest::keyClick(editor, Qt::Key_Tab); // to "4" at column 9
    Type("5");
    QTest::keyClick(editor, Qt::Key_Tab); // to ";" at column 11
    Type("x ");
    // The caret is at column 13, exactly where "fins" begins, and only a word starting further
    // right counts. Tab therefore adds three blanks to reach 16, four with the one typed.
    QTest::keyClick(editor, Qt::Key_Tab); // past "fins": no word left, the next tab stop (16)
    EXPECT_EQ(editor->text(), "Rows   = 4 ; fins\nR      = 5 x    ");

    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->text(), "Rows   = 4 ; fins\nR      = 5 x\n");
    // Lines the user did not type on keep their blanks.
    editor->setText("A=1   \nB=2   \n");
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(editor->text(), "A=1   \nB=2   \n");
}

TEST_F(IniPadViewTest, ValuesSectionsAndKeysHaveTheirColours)
{
    TIniEditor* editor = Form->Editor();
    editor->setText("[Coil]\nRows=4\n; note\nplain, text\n");
    // Styles the whole text at once; the window is never shown here, so painting cannot be relied
    // on to do it.
    editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    const struct {
        long position;
        QColor colour;
    } cases[] = {
        {1, QColor(0x00, 0x00, 0x40)},  // section
        {7, QColor(0x80, 0x40, 0x40)},  // key
        {12, QColor(0x00, 0x73, 0xAA)}, // value
        {23, QColor(0x00, 0x00, 0x00)}, // a line without "=" is plain text
    };
    for (const auto& c : cases) {
        const long style = editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, c.position);
        const long bgr = editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, style);
        // Unpacks Scintilla's blue-green-red value, red in the lowest byte: 0xAA7300 becomes
        // (0x00, 0x73, 0xAA).
        EXPECT_EQ(QColor(bgr & 0xff, (bgr >> 8) & 0xff, (bgr >> 16) & 0xff), c.colour) << c.position;
    }
}

TEST_F(IniPadViewTest, DraggingTheScrollThumbShowsTheTopLine)
{
    QString text;
    for (int i = 1; i <= 500; ++i)
        text += QString("Line%1=%1\n").arg(i);
    Form->Editor()->setText(text);
    ShowAndFocus();
    QScrollBar* bar = Form->Editor()->verticalScrollBar();
    // Qt emits sliderMoved only while the slider is down, so it is pressed before it is moved.
    // Position 41 counts lines from 0 and the tip counts from 1, hence 42.
    bar->setSliderDown(true);
    bar->setSliderPosition(41);
    EXPECT_EQ(QToolTip::text(), "Top Line: 42");
    bar->setSliderDown(false);
}

TEST_F(IniPadViewTest, PrintSetupIsAPageSetUpDialog)
{
    bool pageSetUp = false;
    // Notes the dialog's type and rejects it, so no page settings are accepted. If no dialog
    // appears, pageSetUp stays false.
    Dialogs.Expect([&](QDialog& dialog) {
        pageSetUp = qobject_cast<QPageSetupDialog*>(&dialog) != nullptr;
        return int(QDialog::Rejected);
    });
    Action("FilePrintSetup1")->trigger();
    EXPECT_TRUE(pageSetUp);
}
