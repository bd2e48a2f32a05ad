// The formatted edit driven by keys and focus changes, as a user would.
#include "FmtEditFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStyleHints>

#include <vector>

namespace {

// One key event per character, as a keyboard delivers it (a character outside the Basic
// Multilingual Plane too); "\b" stands for the Backspace key.
void Type(QWidget* w, const QString& keys)
{
    for (const char32_t c : keys.toUcs4()) {
        if (c == U'\b')
            QTest::keyClick(w, Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString::fromUcs4(&c, 1),
                                Qt::NoModifier);
    }
}

struct KeyCase {
    const char* Format;
    const char* Text; // "." stands for the locale's separator in texts and keys
    int SelStart, SelEnd;
    const char* Keys;
    const char* Expected;
    int Caret; // -1: a selection stays
    int Beeps;
};

class FmtEditKeys : public FmtEditFixture, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override { Open(GetParam() ? GermanLocale() : QLocale::c()); }
};

TEST_P(FmtEditKeys, TypedKeysBySelectionAndFormat)
{
    const KeyCase cases[] = {
        {"%0.1f", "12345", 0, 0, "\b", "12345", 0, 0},     // nothing before the caret
        {"%0.1f", "12345", 3, 3, "\b", "1245", 2, 0},
        {"%0.1f", "12345", 1, 4, "\b", "2345", 0, 0},      // the character before the selection goes
        {"%0.1f", "0.0", 0, 3, "7", "7", 1, 0},            // all selected, as on entry
        {"%0.1f", "12345", 1, 3, "x", "145", 1, 1},        // the selection goes, x does not come
        {"%0.1f", "12345", 1, 2, "x", "12345", -1, 1},     // one character selected: only the beep
        {"%0.1f", "12345", 1, 2, "9", "19345", 2, 0},      // ... which a digit replaces
        {"%0.1f", "12", 1, 1, "5", "152", 2, 0},
        {"%0.1f", "", 0, 0, "-1.5e", "-1.5", 4, 1},
        {"%0.1f", "", 0, 0, "5-.", "5-.", 3, 0},           // position is not considered
        {"%0.4g", "", 0, 0, "1e5E", "1e5E", 4, 0},
        {"%d", "", 0, 0, "-1.5", "-15", 3, 1},
        {"%0.4g/%0.4g", "", 0, 0, "3/4.5", "3/4.5", 5, 0},
        {"%0.4g/%0.4g", "", 0, 0, "3e", "3", 1, 1},
        {"%S", "", 0, 0, "a é😀", "a é😀", 5, 0},        // every character, whatever its size
        {"%S", "a😀b", 3, 3, "\b", "ab", 1, 0},            // one character, two UTF-16 units
        {"%0.1f sec", "", 0, 0, "5x", "5", 1, 1},          // the float test comes before "any"
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " \"" + c.Text + "\" [" + std::to_string(c.SelStart) +
                     "," + std::to_string(c.SelEnd) + ") keys \"" + c.Keys + "\"");
        A->SetFormatStr(c.Format);
        A->SetText(L(QString::fromUtf8(c.Text)));
        A->SetSelection(c.SelStart, c.SelEnd);
        A->setModified(false);
        A->Beeps = 0;
        Type(A, L(QString::fromUtf8(c.Keys)));
        EXPECT_EQ(A->text(), L(QString::fromUtf8(c.Expected)));
        if (c.Caret >= 0) {
            EXPECT_FALSE(A->hasSelectedText());
            EXPECT_EQ(A->cursorPosition(), c.Caret);
        } else {
            EXPECT_EQ(A->selectionStart(), c.SelStart);
            EXPECT_EQ(A->selectionEnd(), c.SelEnd);
        }
        EXPECT_EQ(A->Beeps, c.Beeps);
        EXPECT_TRUE(A->isModified()); // typing, refused or not, and Backspace mark the edit
    }
}

TEST_P(FmtEditKeys, OnlyTheUsersSeparatorIsAccepted)
{
    A->SetText("");
    Type(A, GetParam() ? "1." : "1,");
    EXPECT_EQ(A->text(), "1");
    EXPECT_EQ(A->Beeps, 1);
    Type(A, Sep + "5");
    EXPECT_EQ(A->text(), L("1.5"));
    EXPECT_EQ(A->Beeps, 1);
}

TEST_P(FmtEditKeys, CommitOnEnterAndOnLeaving)
{
    enum Leave { Enter, Tab, Click };
    const struct {
        const char* Typed;
        Leave How;
        const char* Shown;
        bool StaysInA;
        int Failures;
    } cases[] = {
        {"150", Enter, "100.0", true, 1},
        {"150", Tab, "100.0", true, 1},
        {"150", Click, "100.0", true, 1},
        {"-100.6", Tab, "-100.0", true, 1},
        {"100.4", Tab, "100.4", false, 0}, // within half a percent
        {"50", Tab, "50.0", false, 0},
        {"50", Click, "50.0", false, 0},
        {"50", Enter, "50.0", true, 0},    // Enter checks; moving on is the window's business
        {"", Tab, "1.23456", false, 0},    // no typing: no check
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Typed) + " leave " + std::to_string(c.How));
        A->SetRangeLo(-100);
        A->SetRangeHi(100);
        A->SetText(L("1.23456"));
        B->setFocus(Qt::OtherFocusReason);
        Focus(A);
        A->Failures = 0;
        A->Beeps = 0;
        Type(A, L(c.Typed));
        switch (c.How) {
        case Enter:
            QTest::keyClick(A, Qt::Key_Return);
            break;
        case Tab:
            QTest::keyClick(A, Qt::Key_Tab);
            break;
        case Click:
            QTest::mouseClick(B, Qt::LeftButton);
            break;
        }
        Settle();
        EXPECT_EQ(A->text(), L(c.Shown));
        EXPECT_EQ(A->hasFocus(), c.StaysInA);
        EXPECT_EQ(A->Failures, c.Failures);
        EXPECT_EQ(A->Beeps, c.Failures); // the failed check beeps, nothing else here does
        if (c.Failures) {
            EXPECT_TRUE(A->isModified()); // so that the next Enter or exit checks again
        }
    }
}

TEST_P(FmtEditKeys, EscapeRestoresTheTextAtEntry)
{
    A->SetRangeLo(-100);
    A->SetRangeHi(100);
    A->ShowValue(5.0);
    Focus(A);
    Type(A, "77");
    ASSERT_EQ(A->text(), "77");
    QTest::keyClick(A, Qt::Key_Escape);
    EXPECT_EQ(A->text(), L("5.0"));
    EXPECT_FALSE(A->isModified());

    // After a clamped value the visit goes on, and Escape still gives back the text at entry.
    QTest::keyClick(A, Qt::Key_A, Qt::ControlModifier); // select all passes to QLineEdit
    Type(A, "150");
    QTest::keyClick(A, Qt::Key_Tab);
    Settle();
    ASSERT_TRUE(A->hasFocus());
    ASSERT_EQ(A->text(), L("100.0"));
    QTest::keyClick(A, Qt::Key_Escape);
    EXPECT_EQ(A->text(), L("5.0"));
    EXPECT_FALSE(A->isModified());
    QTest::keyClick(A, Qt::Key_Tab);
    EXPECT_TRUE(B->hasFocus());
    EXPECT_EQ(A->text(), L("5.0"));
}

TEST_P(FmtEditKeys, MetaWithALetterIsTypingNotAShortcut)
{
    // Only Ctrl combinations go to the line edit unfiltered; Meta (the Super key) types.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Mods;
        const char* Expected;
        int Beeps;
    } cases[] = {
        {Qt::Key_E, Qt::MetaModifier, "12", 1},
        {Qt::Key_X, Qt::MetaModifier, "12", 1},
        {Qt::Key_E, Qt::MetaModifier | Qt::ShiftModifier, "12", 1},
        {Qt::Key_5, Qt::MetaModifier, "125", 0},
        {Qt::Key_A, Qt::ControlModifier, "12", 0}, // select all, still a shortcut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Key) + " with " + std::to_string(c.Mods.toInt()));
        A->SetText("12");
        A->SetSelection(2, 2);
        A->Beeps = 0;
        QTest::keyClick(A, c.Key, c.Mods);
        EXPECT_EQ(A->text(), c.Expected);
        EXPECT_EQ(A->Beeps, c.Beeps);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, FmtEditKeys, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Comma" : "Point"; });

class FmtEditWindowKeys : public FmtEditFixture {
protected:
    void SetUp() override { Open(); }
};

TEST_F(FmtEditWindowKeys, EscapeIsClaimedOnlyWhileModified)
{
    int cancels = 0;
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), Window.get());
    QObject::connect(cancel, &QShortcut::activated, [&] { ++cancels; });
    Focus(A);
    Type(A, "3");
    QTest::keyClick(A, Qt::Key_Escape);
    EXPECT_EQ(cancels, 0);
    EXPECT_EQ(A->text(), "0.0");
    QTest::keyClick(A, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST_F(FmtEditWindowKeys, EscapeIsNotClaimedOnComingBackAfterACommit)
{
    int cancels = 0;
    auto* cancel = new QShortcut(QKeySequence(Qt::Key_Escape), Window.get());
    QObject::connect(cancel, &QShortcut::activated, [&] { ++cancels; });
    Focus(A);
    Type(A, "3");
    QTest::keyClick(A, Qt::Key_Tab); // a successful check leaves the edit marked modified
    Settle();
    ASSERT_TRUE(B->hasFocus());
    ASSERT_EQ(A->text(), "3.0");
    QTest::keyClick(B, Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_TRUE(A->hasFocus());
    QTest::keyClick(A, Qt::Key_Escape); // a new visit: nothing to revert, so the window acts
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(A->text(), "3.0");
}

// How a failed check on leaving brings the user back: the edit that was getting the focus sees
// a whole visit or none, never half of one, and the caret blinks again.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(TTestEdit* edit)
    {
        edit->installEventFilter(this);
        QObject::connect(edit, &TxCustomEdit::Exit, this, [this] { ++Exits; });
    }
    int Ins = 0, Outs = 0, Exits = 0;
    std::vector<Qt::FocusReason> OutReasons;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        Ins += e->type() == QEvent::FocusIn;
        if (e->type() == QEvent::FocusOut) {
            ++Outs;
            OutReasons.push_back(static_cast<QFocusEvent*>(e)->reason());
        }
        return false;
    }
};

TEST_F(FmtEditWindowKeys, AFailedCheckOnLeavingBringsTheFocusBackCleanly)
{
    QGuiApplication::styleHints()->setCursorFlashTime(100);
    for (const bool click : {false, true}) {
        SCOPED_TRACE(click ? "click" : "Tab");
        A->SetRangeLo(-100);
        A->SetRangeHi(100);
        Focus(A);
        Type(A, "150");
        FocusWatch watchB(B);
        FocusWatch watchA(A);
        click ? QTest::mouseClick(B, Qt::LeftButton) : QTest::keyClick(A, Qt::Key_Tab);
        EXPECT_TRUE(QTest::qWaitFor([&] { return A->hasFocus(); }, 2000));
        EXPECT_EQ(A->text(), "100.0");
        EXPECT_EQ(A->Failures, 1);
        EXPECT_EQ(watchA.Exits, 1); // A's own exit still reports the clamped value
        EXPECT_EQ(watchB.Ins, watchB.Outs);
        EXPECT_EQ(watchB.Exits, 0);
        // The caret blinks: the edit's look changes by itself while nothing else happens.
        const QImage first = A->grab().toImage();
        EXPECT_TRUE(QTest::qWaitFor([&] { return A->grab().toImage() != first; }, 2000))
            << "the caret does not blink";
        A->Failures = 0;
        Type(A, "\b\b\b\b\b5"); // the visit goes on: typing still works, and leaving checks
        QTest::keyClick(A, Qt::Key_Tab);
        Settle();
        EXPECT_TRUE(B->hasFocus());
        EXPECT_EQ(A->text(), "5.0");
        EXPECT_EQ(watchB.Exits, 0);
        B->clearFocus();
    }
    QGuiApplication::styleHints()->setCursorFlashTime(1000);
}

TEST_F(FmtEditWindowKeys, LosingTheFocusToAPopupOrAnotherWindowDoesNotCheck)
{
    A->SetRangeLo(-100);
    A->SetRangeHi(100);
    Focus(A);
    Type(A, "150");
    FocusWatch watch(A);

    QMenu menu(Window.get());
    menu.addAction("Copy");
    menu.popup(A->mapToGlobal(QPoint(2, 2)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return watch.Ins == 1; }, 2000));

    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    Window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    ASSERT_TRUE(A->hasFocus());

    EXPECT_EQ(watch.OutReasons, (std::vector<Qt::FocusReason>{Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}));
    EXPECT_EQ(A->text(), "150");
    EXPECT_EQ(A->Failures, 0);
    EXPECT_EQ(watch.Exits, 0);
    EXPECT_TRUE(A->isModified());
    // The visit went on all along: leaving for real checks what was typed before the popup.
    QTest::keyClick(A, Qt::Key_Tab);
    EXPECT_EQ(A->text(), "100.0");
    EXPECT_EQ(A->Failures, 1);
    EXPECT_EQ(watch.Exits, 1);
    Settle();
}

TEST_F(FmtEditWindowKeys, EscapeInADialogRevertsFirstThenCancels)
{
    QDialog dialog;
    auto* edit = new TTestEdit(&dialog);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus(Qt::TabFocusReason);
    Type(edit, "42");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(edit->text(), "0.0");
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(FmtEditWindowKeys, EnterWithAClampedValueStaysInTheDialog)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new TTestEdit(&dialog);
    auto* ok = new QPushButton("OK", &dialog);
    layout->addWidget(edit);
    layout->addWidget(ok);
    ok->setDefault(true);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    edit->SetRangeLo(0);
    edit->SetRangeHi(10);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    edit->setFocus(Qt::TabFocusReason);

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    Type(edit, "50");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "10.0");
    EXPECT_EQ(edit->Failures, 1);
    EXPECT_TRUE(dialog.isVisible());

    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    Type(edit, "5");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), "5.0");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(FmtEditWindowKeys, ReadOnlyIgnoresTypingAndBackspace)
{
    A->ShowValue(12.5);
    A->setReadOnly(true);
    Focus(A);
    A->setCursorPosition(4);
    Type(A, "7\b");
    EXPECT_EQ(A->text(), "12.5");
    EXPECT_FALSE(A->isModified());
    EXPECT_EQ(A->Beeps, 0);
    QTest::keyClick(A, Qt::Key_Tab);
    EXPECT_TRUE(B->hasFocus());
}

TEST_F(FmtEditWindowKeys, PasteIsUnfilteredAndCheckedOnLeaving)
{
    A->SetRangeLo(0);
    A->SetRangeHi(10);
    Focus(A);
    QApplication::clipboard()->setText("abc");
    QTest::keyClick(A, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(A->text(), "abc");
    EXPECT_TRUE(A->isModified());
    QTest::keyClick(A, Qt::Key_Tab);
    EXPECT_TRUE(B->hasFocus()); // no number: passes without a beep
    EXPECT_EQ(A->Beeps, 0);
    EXPECT_EQ(A->ReadValue(), QVariant(QString("abc")));

    Focus(A);
    QApplication::clipboard()->setText("99");
    QTest::keyClick(A, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(A, Qt::Key_Tab);
    Settle();
    EXPECT_TRUE(A->hasFocus());
    EXPECT_EQ(A->text(), "10.0");
    EXPECT_EQ(A->Failures, 1);
}

TEST_F(FmtEditWindowKeys, AFormatThatRefusesTextIsReportedNotLost)
{
    // The s of "sec" makes this a text format, and %d takes no text.
    A->SetFormatStr("%d sec");
    Focus(A);
    Type(A, "5");
    QTest::keyClick(A, Qt::Key_Return);
    EXPECT_EQ(A->text(), "5");
    ASSERT_EQ(A->Errors.size(), 1);
    EXPECT_TRUE(A->Errors[0].contains("%d")) << A->Errors[0].toStdString();
}

} // namespace
