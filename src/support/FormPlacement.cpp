/*
 * Saves a window's position, outer size, visibility and state in the program's settings and puts
 * them back later. Values are kept per window under a section named after the form, and both
 * directions work with the outer frame, which restoring converts to a client size. If the frame is
 * not known yet, a small event filter finishes that conversion after the window appears. Saving
 * fills a store first and writes it out last, and a separate check offers to keep or delete the
 * copy left by an interrupted save.
 */
#include "support/FormPlacement.h"

#include "support/RegistryIni.h"
#include "support/SafeSave.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <optional>

namespace {

// These numbers are what the WinState setting holds, so changing them would misread settings
// already saved.
enum TWinState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// Unnamed forms of the same class share one section and overwrite each other's placement; give
// them object names to keep them apart.
QString SectionOf(const QWidget* form)
{
    return form->objectName().isEmpty() ? QString::fromLatin1(form->metaObject()->className()) : form->objectName();
}

int WinStateOf(const QWidget* form)
{
    const Qt::WindowStates state = form->windowState();
    // Tested first because a window can be minimized and maximized at once; it is then saved as
    // minimized. Full screen is saved as maximized, so it comes back that way.
    if (state & Qt::WindowMinimized)
        return wsMinimized;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return wsMaximized;
    return wsNormal;
}

// The frame around the client area; empty until a window manager has framed the window.
QSize FrameSize(const QWidget* form)
{
    return form->frameGeometry().size() - form->size();
}

// Most window managers frame a window only after it is shown, so at restore time the outer size
// cannot yet be turned into a client size. This applies it once the frame is known.
class TOuterSizeFix : public QObject {
public:
    // The form is the parent, so this object goes with it if the window is never shown.
    TOuterSizeFix(QWidget* form, QSize outer) : QObject(form), FForm(form), FOuter(outer)
    {
        form->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // Any of the three events may be the first to arrive with the frame in place, so each is
        // checked, and events before that are left to pass.
        if (watched == FForm && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize) &&
            FForm->isVisible() && !FrameSize(FForm).isNull()) {
            // Removed before resizing, since resize can send another Resize event straight back
            // into this filter.
            FForm->removeEventFilter(this);
            // A maximized or minimized window keeps its size. Otherwise an outer size of 800 x 600
            // with a frame adding 16 x 39 gives a client size of 784 x 561.
            if (WinStateOf(FForm) == wsNormal)
                FForm->resize(FOuter - FrameSize(FForm));
            // Deferred, because the object is still running its own event handler.
            deleteLater();
        }
        return false;
    }

private:
    QWidget* FForm;
    QSize FOuter;
};

} // namespace

QString ProgramRegistryKey(const QString& fileName)
{
    QString name = fileName.isEmpty() ? QCoreApplication::applicationFilePath() : fileName;
    // Either separator: the name may come from a Windows path.
    name = name.mid(qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    // Only the last extension goes: "C:\Tools\koru.exe" yields "koru", and "koru.test.exe" yields
    // "koru.test".
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot >= 0)
        name.truncate(dot);
    return QStringLiteral("Software\\Corvane\\") + name;
}

void RestoreFormPlacement(QWidget* form, bool restoreVisible, bool restoreSize)
{
    const TRegistryIniFile store(ProgramRegistryKey());
    const QString section = SectionOf(form);
    // Taken before anything moves, so that a setting not yet stored falls back to the window's
    // present place and size.
    const QRect frame = form->frameGeometry();

    form->move(store.ReadInteger(section, QStringLiteral("Left"), frame.x()), form->pos().y());
    form->move(form->pos().x(), store.ReadInteger(section, QStringLiteral("Top"), frame.y()));
    if (restoreSize) {
        const QSize outer(store.ReadInteger(section, QStringLiteral("Width"), frame.width()),
                          store.ReadInteger(section, QStringLiteral("Height"), frame.height()));
        if (outer != frame.size()) {
            // With no frame yet this sets the client area to the full outer size, which is too
            // large by the frame; the filter created next corrects it.
            form->resize(outer - FrameSize(form));
            if (!form->isVisible() && FrameSize(form).isNull())
                new TOuterSizeFix(form, outer);
        }
    }
    // Without a stored value the window is hidden, so a caller passing restoreVisible must be
    // ready to show it on a first run.
    if (restoreVisible)
        form->setVisible(store.ReadBool(section, QStringLiteral("Visible"), false));

    // Keep the window's top-left corner on the primary screen. Only the corner is checked, and a
    // corner near the right or bottom edge moves 200 pixels in from it.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QSize screenSize = screen->geometry().size();
        QPoint corner = form->pos();
        if (corner.x() < 0)
            corner.setX(0);
        // On a screen 1920 wide the limit is 1820: a corner at 1850 moves to 1720, while one at
        // 1810 stays.
        if (corner.x() > screenSize.width() - 100)
            corner.setX(screenSize.width() - 200);
        if (corner.y() < 0)
            corner.setY(0);
        if (corner.y() > screenSize.height() - 100)
            corner.setY(screenSize.height() - 200);
        if (corner != form->pos())
            form->move(corner);
    }

    // The remaining flags, such as the active one, are carried over, because setWindowState
    // replaces the whole set.
    const Qt::WindowStates others = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
    switch (store.ReadInteger(section, QStringLiteral("WinState"), WinStateOf(form))) {
    case wsNormal: form->setWindowState(others); break;
    case wsMinimized: form->setWindowState(others | Qt::WindowMinimized); break;
    case wsMaximized: form->setWindowState(others | Qt::WindowMaximized); break;
    default: break; // not a window state: the window keeps its own
    }
}

// Fills the store without writing it out; the caller has to call UpdateFile.
void WriteFormPlacement(TRegistryIniFile& store, const QWidget* form)
{
    const QString section = SectionOf(form);
    const QRect frame = form->frameGeometry();
    store.WriteInteger(section, QStringLiteral("Left"), frame.x());
    store.WriteInteger(section, QStringLiteral("Top"), frame.y());
    store.WriteInteger(section, QStringLiteral("Width"), frame.width());
    store.WriteInteger(section, QStringLiteral("Height"), frame.height());
    store.WriteBool(section, QStringLiteral("Visible"), form->isVisible());
    store.WriteInteger(section, QStringLiteral("WinState"), WinStateOf(form));
}

void SaveFormPlacement(QWidget* form, const std::function<void(TRegistryIniFile&)>& more)
{
    // Declared outside the first try block because the second one still needs it, and left empty
    // until then because opening the settings can itself throw.
    std::optional<TRegistryIniFile> store;
    try {
        store.emplace(ProgramRegistryKey());
        WriteFormPlacement(*store, form);
        // The caller's own values join the same store, so they are written by the same UpdateFile
        // as the placement.
        if (more)
            more(*store);
    } catch (const ERegistryIniError& e) {
        // A failure while opening or filling the store goes to stderr and ends the save before
        // anything is written out. A failure of the final write is shown to the user in a message
        // box instead.
        std::fprintf(stderr, "The settings of window \"%s\" were not saved: %s\n", SectionOf(form).toLocal8Bit().constData(),
                     e.what());
        return;
    }
    try {
        store->UpdateFile();
    } catch (const ERegistryIniError& e) {
        QMessageBox::warning(form, QCoreApplication::applicationName(),
                             QCoreApplication::translate("FormPlacement", "The window's settings were not saved.\n\n%1")
                                 .arg(QString::fromLocal8Bit(e.what())));
    }
}

void ReportInterruptedSettingsSave(QWidget* window)
{
    const QString file = TRegistryIniFile::HiveFileName(rrCurrentUser);
    const QString copy = InterruptedSaveOf(file);
    // An empty name means that no interrupted save was found, so the user sees nothing.
    if (copy.isEmpty())
        return;
    QMessageBox box(QMessageBox::Warning, QCoreApplication::applicationName(),
                    QCoreApplication::translate("FormPlacement",
                                                "A save of the settings file \"%1\" was interrupted. The settings it was "
                                                "saving are kept in \"%2\"; they have not been applied.\n\n"
                                                "Keep the copy to compare it with the settings file, or delete it.")
                        .arg(QDir::toNativeSeparators(file), QDir::toNativeSeparators(copy)),
                    QMessageBox::Ok | QMessageBox::Discard, window);
    // Only the captions change; the buttons keep their standard identities, so exec still answers
    // Ok or Discard.
    box.button(QMessageBox::Ok)->setText(QCoreApplication::translate("FormPlacement", "Keep"));
    box.button(QMessageBox::Discard)->setText(QCoreApplication::translate("FormPlacement", "Delete"));
    box.setDefaultButton(QMessageBox::Ok);
    // Deletion needs the explicit choice; any other way out of the box keeps the copy, and the
    // question can come up again at the next check.
    if (box.exec() == QMessageBox::Discard)
        DiscardInterruptedSave(file);
}
