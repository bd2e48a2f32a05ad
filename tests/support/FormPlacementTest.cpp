/*
 * Checks that SaveFormPlacement and RestoreFormPlacement bring a window's outer frame and state
 * back through the settings file. The helpers build hidden widgets with known names and rectangles
 * and put single values into the store. A test that touches settings first creates a
 * TFreshSettings, whose UserFile() gives the path to inspect. Control then runs from stored values
 * or a saved widget, through a restore on a new widget, to a comparison of frames, values or raw
 * file bytes. Frames of shown windows are read after processEvents, because showing a window
 * changes its frame.
 */
#include "FreshSettings.h"

#include "support/FormPlacement.h"
#include "support/RegistryIni.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The object name matters: it becomes the section under which the placement is stored. The
// rectangle stands for the designed placement, which remains wherever nothing usable is stored.
// The widget is returned hidden, so its frame still equals this rectangle.
std::unique_ptr<QWidget> Form(const char* name, QRect designed = QRect(30, 40, 320, 240))
{
    auto form = std::make_unique<QWidget>();
    form->setObjectName(name);
    form->setGeometry(designed);
    return form;
}

// Takes the full geometry, not the area left free by panels. The clamping cases are computed from
// it, so they hold whatever size the test platform's screen has.
QSize Screen()
{
    return QGuiApplication::primaryScreen()->geometry().size();
}

// Keeps any extension of the test executable, whereas ProgramRegistryKey drops ".exe". The two
// agree as long as the test program has no such suffix.
QString ProgramName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// The store lives until the end of this function, and its destruction carries the value into the
// file, so a later restore finds it. The value is text so that tests can also store what is not a
// number.
void Store(const char* section, const char* name, const QString& value)
{
    TRegistryIniFile store(ProgramRegistryKey());
    store.WriteString(section, name, value);
}

} // namespace

TEST(FormPlacementTest, ProgramKeyIsTheMakersKeyAndTheProgramName)
{
    // Both kinds of separator have to be understood on the platform the test runs on. In the third
    // case just the final ".exe" goes, and the earlier dot stays in "koru.sweep". Without an
    // argument the running program's own path is used.
    EXPECT_EQ(ProgramRegistryKey("C:\\Program Files\\Corvane\\KoruControl.exe"), "Software\\Corvane\\KoruControl");
    EXPECT_EQ(ProgramRegistryKey("/opt/koru/bin/KoruControl"), "Software\\Corvane\\KoruControl");
    EXPECT_EQ(ProgramRegistryKey("koru.sweep.exe"), "Software\\Corvane\\koru.sweep");
    EXPECT_EQ(ProgramRegistryKey(), "Software\\Corvane\\" + ProgramName());
}

// The offscreen platform frames shown windows as a window manager does, so this also checks
// that the outer frame comes back, not the client area.
TEST(FormPlacementTest, TwoWindowsComeBackWhereTheyWere)
{
    TFreshSettings fresh;
    // Kept outside the block because the saved widgets are destroyed at its end, while their
    // frames are still needed for the comparisons below.
    QRect controlFrame, padFrame;
    {
        auto control = Form("ControlForm", QRect(50, 60, 400, 300));
        auto pad = Form("IniPadForm", QRect(120, 140, 500, 350));
        control->show();
        pad->show();
        // The frame margins appear once the window is shown and its events are handled. Reading
        // frameGeometry() earlier would give the client rectangle and hide a mix-up of the two.
        QCoreApplication::processEvents();
        controlFrame = control->frameGeometry();
        padFrame = pad->frameGeometry();
        SaveFormPlacement(control.get());
        SaveFormPlacement(pad.get());
    }
    // Plain QSettings reads the file here, so the names and values are checked independently of
    // the class that wrote them. It shows the backslashes of a section name as slashes.
    const QSettings raw(fresh.UserFile(), QSettings::IniFormat);
    const QString key = "Software/Corvane/" + ProgramName() + "/ControlForm/";
    EXPECT_EQ(raw.value(key + "Left").toString(), QString::number(controlFrame.x()));
    EXPECT_EQ(raw.value(key + "Top").toString(), QString::number(controlFrame.y()));
    EXPECT_EQ(raw.value(key + "Width").toString(), QString::number(controlFrame.width()));
    EXPECT_EQ(raw.value(key + "Height").toString(), QString::number(controlFrame.height()));
    EXPECT_EQ(raw.value(key + "Visible").toString(), "1"); // still showing when saved
    EXPECT_EQ(raw.value(key + "WinState").toString(), "0");

    // The new widgets start at the default 30,40 with 320x240, which differs from both saved
    // rectangles, so a restore that did nothing would fail below.
    auto control = Form("ControlForm");
    auto pad = Form("IniPadForm");
    // The second argument asks for the stored visibility and the third for the stored size. The
    // restore comes before show(), when the widget has no frame margins yet, so the outer frame
    // can be compared after showing.
    RestoreFormPlacement(control.get(), false, true);
    RestoreFormPlacement(pad.get(), false, true);
    EXPECT_FALSE(control->isVisible()); // Visible is not restored
    control->show();
    pad->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(control->frameGeometry(), controlFrame);
    EXPECT_EQ(pad->frameGeometry(), padFrame);
}

TEST(FormPlacementTest, FirstRunKeepsTheDesignedPlacementButClampsIt)
{
    TFreshSettings fresh;
    auto form = Form("ControlForm", QRect(30, 40, 320, 240));
    // Visibility is asked for, but nothing is stored, so the window has to stay hidden.
    RestoreFormPlacement(form.get(), true, true);
    EXPECT_EQ(form->frameGeometry(), QRect(30, 40, 320, 240));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);

    auto offScreen = Form("IniPadForm", QRect(-40, -10, 320, 240));
    RestoreFormPlacement(offScreen.get(), false, true);
    // Each negative coordinate is raised to 0: -40,-10 becomes 0,0, and the size stays as
    // designed.
    EXPECT_EQ(offScreen->frameGeometry(), QRect(0, 0, 320, 240));
    // Restoring must not create the settings file as a side effect.
    EXPECT_FALSE(QFile::exists(fresh.UserFile()));
}

TEST(FormPlacementTest, CornerIsClampedToThePrimaryScreen)
{
    const QSize screen = Screen();
    const int w = screen.width(), h = screen.height();
    struct TCase {
        int left, top;
        QPoint expected;
    };
    // A coordinate may lie at most 100 pixels before the right or bottom edge; beyond that it
    // moves to 200 pixels before the edge. On a screen 800 wide, left 700 stays, while 701 and
    // 1300 both become 600. Negative values become 0. The fourth case shows that the axes are
    // clamped separately: left moves, top stays 10.
    const TCase cases[] = {
        {-50, -1, {0, 0}},
        {w - 100, h - 100, {w - 100, h - 100}},
        {w - 99, h - 99, {w - 200, h - 200}},
        {w + 500, 10, {w - 200, 10}},
        {0, 0, {0, 0}},
    };
    for (const auto& c : cases) {
        // Created anew in each round, so that the values of one case cannot serve the next.
        TFreshSettings fresh;
        Store("ControlForm", "Left", QString::number(c.left));
        Store("ControlForm", "Top", QString::number(c.top));
        Store("ControlForm", "Width", QString::number(w + 300)); // never reduced
        auto form = Form("ControlForm");
        RestoreFormPlacement(form.get(), false, true);
        EXPECT_EQ(form->pos(), c.expected) << c.left << "," << c.top;
        EXPECT_EQ(form->frameGeometry().width(), w + 300);
    }
}

TEST(FormPlacementTest, ValuesThatAreNotIntegersLeaveTheWindowAsItIs)
{
    TFreshSettings fresh;
    Store("ControlForm", "Left", "120");
    Store("ControlForm", "Top", "abc");
    Store("ControlForm", "Width", "");
    Store("ControlForm", "Height", "200");
    auto form = Form("ControlForm", QRect(30, 40, 320, 240));
    RestoreFormPlacement(form.get(), false, true);
    // Each value is judged by itself: "abc" leaves the top at 40 and the empty text leaves the
    // width at 320, while the valid left 120 and height 200 are still applied.
    EXPECT_EQ(form->frameGeometry(), QRect(120, 40, 320, 200));
}

TEST(FormPlacementTest, SizeAndVisibilityOnlyWhenAskedFor)
{
    TFreshSettings fresh;
    // The first element names std::pair so that the type of the list can be deduced; the bare
    // braces after it convert to that type. All five values are stored, so the two restores below
    // differ just by their arguments.
    for (auto [name, value] : {std::pair{"Left", "50"}, {"Top", "60"}, {"Width", "400"}, {"Height", "300"}, {"Visible", "1"}})
        Store("ControlForm", name, value);
    auto keepSize = Form("ControlForm", QRect(0, 0, 200, 100));
    // With both arguments false the corner is applied, and the 200x100 size and the hidden state
    // stay despite the stored values.
    RestoreFormPlacement(keepSize.get(), false, false);
    EXPECT_EQ(keepSize->frameGeometry(), QRect(50, 60, 200, 100));
    EXPECT_FALSE(keepSize->isVisible());

    auto shown = Form("ControlForm");
    RestoreFormPlacement(shown.get(), true, true);
    EXPECT_TRUE(shown->isVisible());
    QCoreApplication::processEvents();
    EXPECT_EQ(shown->frameGeometry(), QRect(50, 60, 400, 300));
}

TEST(FormPlacementTest, WindowStateComesBack)
{
    struct TCase {
        Qt::WindowState saved;
        const char* stored;
        Qt::WindowState restored;
    };
    // Full screen has no stored value of its own. It is saved as "2", like maximized, and
    // therefore comes back as maximized.
    const TCase cases[] = {
        {Qt::WindowMaximized, "2", Qt::WindowMaximized},
        {Qt::WindowMinimized, "1", Qt::WindowMinimized},
        {Qt::WindowFullScreen, "2", Qt::WindowMaximized},
        {Qt::WindowNoState, "0", Qt::WindowNoState},
    };
    for (const auto& c : cases) {
        TFreshSettings fresh;
        {
            auto form = Form("ControlForm");
            form->setWindowState(c.saved);
            form->show();
            SaveFormPlacement(form.get());
        }
        EXPECT_EQ(TRegistryIniFile(ProgramRegistryKey()).ReadString("ControlForm", "WinState", ""), c.stored);
        // A new widget in the normal state, so that a state found after the restore must come from
        // the file.
        auto form = Form("ControlForm");
        RestoreFormPlacement(form.get(), false, true);
        EXPECT_EQ(form->windowState(), c.restored) << c.stored;
    }

    TFreshSettings fresh;
    Store("ControlForm", "WinState", "7"); // no such state: the window keeps its own
    auto form = Form("ControlForm");
    // The window is maximized first, because a fallback to the normal state would go unnoticed on
    // a widget that was normal anyway.
    form->setWindowState(Qt::WindowMaximized);
    RestoreFormPlacement(form.get(), false, true);
    EXPECT_EQ(form->windowState(), Qt::WindowMaximized);
}

TEST(FormPlacementTest, DamagedSettingsFileIsNeitherUsedNorOverwritten)
{
    TFreshSettings fresh;
    const QByteArray damaged = "[Software\n\x01\x02 not settings\n";
    TFreshSettings::Write(fresh.UserFile(), damaged);
    testing::internal::CaptureStderr();
    auto form = Form("ControlForm", QRect(30, 40, 320, 240));
    RestoreFormPlacement(form.get(), false, true);
    // Moving the window gives the save something new to write, so an unchanged file shows a
    // refusal and not a lack of changes.
    form->move(200, 200);
    SaveFormPlacement(form.get());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(form->frameGeometry(), QRect(200, 200, 320, 240));
    // The store throws when asked to write to a damaged file; saving a placement turns that into a
    // message naming the window, and the caller goes on.
    EXPECT_NE(said.find("settings of window \"ControlForm\" were not saved"), std::string::npos) << said;
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), damaged);
}

// The file is shared with the maker's other programs: saving a placement adds or replaces the
// window's own six lines and leaves every other byte where it was.
TEST(FormPlacementTest, SavingKeepsEverythingElseInTheSharedFile)
{
    TFreshSettings fresh;
    // Mixes what a rewrite by a generic ini writer could disturb: a trailing backslash, a lone LF
    // among CRLF lines, a byte that is not UTF-8, a UTF-8 name and a duplicate key.
    const QByteArray shared = "; Corvane programs\r\n"
                              "[Software\\Corvane]\r\n"
                              "Data=C:\\Koru\\Data\\\r\n"
                              "Logs=C:\\Koru\\Logs\r\n"
                              "Url=http://host/?a=1;b=2\n"
                              "x=1 ; note\r\n"
                              "Name=M\xFC" "ller\r\n"
                              "\r\n"
                              "[My Section]\r\n"
                              "Schl\xC3\xBC" "ssel=1\r\n"
                              "dup=first\r\n"
                              "dup=second\r\n";
    TFreshSettings::Write(fresh.UserFile(), shared);
    // Builds the section byte for byte, with the lines in the order in which they are saved.
    // Visibility is passed in because the frame does not tell it.
    const auto placement = [](const QRect& frame, const char* visible) {
        return QString("[Software\\Corvane\\%1\\ControlForm]\r\nLeft=%2\r\nTop=%3\r\nWidth=%4\r\nHeight=%5\r\nVisible=%6\r\nWinState=0\r\n")
            .arg(ProgramName())
            .arg(frame.x())
            .arg(frame.y())
            .arg(frame.width())
            .arg(frame.height())
            .arg(visible)
            .toUtf8();
    };

    auto form = Form("ControlForm", QRect(50, 60, 400, 300));
    form->show();
    QCoreApplication::processEvents();
    SaveFormPlacement(form.get());
    // The first save appends the section after one blank line and uses CRLF, as the last line of
    // the file does.
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), shared + "\r\n" + placement(form->frameGeometry(), "1"));

    form->hide();
    // All four numbers and the visibility change. The second save has to replace these lines where
    // they stand, not append another section.
    form->setGeometry(QRect(70, 80, 420, 310));
    SaveFormPlacement(form.get());
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), shared + "\r\n" + placement(form->frameGeometry(), "0"));

    // The same lines must also read correctly: the final backslash and " ; note" belong to their
    // values, and the first of two duplicates counts.
    const TRegistryIniFile maker("Software\\Corvane");
    EXPECT_EQ(maker.ReadString("", "Data", ""), "C:\\Koru\\Data\\");
    EXPECT_EQ(maker.ReadString("", "x", ""), "1 ; note");
    EXPECT_EQ(TRegistryIniFile("My Section").ReadString("", "dup", ""), "first");
}
