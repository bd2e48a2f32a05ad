/*
 * Creates the window's actions and arranges them in the menu bar and the tool bar.
 * CreateIniPadActions first makes all actions, then builds the menus and tool bar from the same
 * objects, so disabling or checking an action shows in each place it appears. Most belong to the
 * window; the macro and help keys belong to the editor and work while it has the focus. Nothing is
 * connected here: the caller gets the pointers in a struct and can attach the behaviour.
 */
#include "editor/IniPadActions.h"

#include <QAction>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// The owner becomes the parent and deletes the action. An empty shortcut, hint or icon leaves that
// property at Qt's default; an icon name such as "cut" is loaded from the resource
// :/editor/icons/cut.svg.
QAction* MakeAction(QObject* owner, const char* name, const QString& caption,
                    const QKeySequence& shortcut = {}, const QString& hint = {},
                    const char* icon = nullptr)
{
    auto* action = new QAction(caption, owner);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    if (!hint.isEmpty())
        SetHint(action, hint);
    if (icon)
        action->setIcon(QIcon(QStringLiteral(":/editor/icons/%1.svg").arg(QLatin1String(icon))));
    return action;
}

QAction* EditorKey(QWidget* editor, const char* name, const QString& caption,
                   const QKeySequence& shortcut)
{
    QAction* action = MakeAction(editor, name, caption, shortcut);
    // Limits the key to the editor, so it does not fire while another widget has the focus.
    action->setShortcutContext(Qt::WidgetShortcut);
    // A shortcut works only once its action has been added to a widget, and these actions are put
    // in no menu or tool bar here.
    editor->addAction(action);
    return action;
}

} // namespace

void SetHint(QAction* action, const QString& hint)
{
    // Splits at the first bar: in "Cut|Cuts the selection" it is at index 3, so the tool tip is
    // "Cut" and the status tip starts at index 4. A hint without a bar serves as both.
    const qsizetype bar = hint.indexOf(QLatin1Char('|'));
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

QList<QAction*> TIniPadActions::All() const
{
    // Written out by hand, so a new action has to be added here too before callers of All() see
    // it. The tool bar is not an action and is left out.
    return {EditCut1,   EditCopy1,     EditPaste1,     EditSelectAll1, EditUndo1,
            FileOpen1,  FileSave1,     FileSaveAs1,    FilePrintSetup1, BrowseURL1,
            FileNew1,   FilePrint1,    ColorSelect1,   SearchFind,     SearchReplace,
            Exit1,      Statistics1,   LineNumbers1,   About1,         MacroRecord,
            MacroPlayback, ContextHelp};
}

TIniPadActions CreateIniPadActions(QMainWindow* form, QWidget* editor)
{
    TIniPadActions a{};
    // Object names repeat the field names, so an action can also be found by name from its owner.
    a.EditCut1 = MakeAction(form, "EditCut1", QObject::tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X),
                            QObject::tr("Cut|Cuts the selection and puts it on the Clipboard"), "cut");
    a.EditCopy1 = MakeAction(form, "EditCopy1", QObject::tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C),
                             QObject::tr("Copy|Copies the selection and puts it on the Clipboard"),
                             "copy");
    a.EditPaste1 = MakeAction(form, "EditPaste1", QObject::tr("&Paste"),
                              QKeySequence(Qt::CTRL | Qt::Key_V),
                              QObject::tr("Paste|Inserts Clipboard contents"), "paste");
    a.EditSelectAll1 = MakeAction(form, "EditSelectAll1", QObject::tr("Select &All"),
                                  QKeySequence(Qt::CTRL | Qt::Key_A),
                                  QObject::tr("Select All|Selects the entire document"));
    a.EditUndo1 = MakeAction(form, "EditUndo1", QObject::tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z),
                             QObject::tr("Undo|Reverts the last action"));
    a.FileOpen1 = MakeAction(form, "FileOpen1", QObject::tr("&Open..."), QKeySequence(Qt::CTRL | Qt::Key_O),
                             QObject::tr("Open|Opens an existing file"), "open");
    a.FileSave1 = MakeAction(form, "FileSave1", QObject::tr("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S),
                             QObject::tr("Save current file"), "save");
    a.FileSaveAs1 = MakeAction(form, "FileSaveAs1", QObject::tr("Save &As.."), {},
                               QObject::tr("Save As|Saves the active file with a new name"));
    a.FilePrintSetup1 = MakeAction(form, "FilePrintSetup1", QObject::tr("Print Set&up..."), {},
                                   QObject::tr("Print Setup"));
    a.BrowseURL1 = MakeAction(form, "BrowseURL1", QObject::tr("&Browse Web Site"), {},
                              QObject::tr("Browse URL"));
    a.FileNew1 = MakeAction(form, "FileNew1", QObject::tr("FileNew1"), QKeySequence(Qt::CTRL | Qt::Key_N),
                            QObject::tr("Start new file"), "new");
    a.FilePrint1 = MakeAction(form, "FilePrint1", QObject::tr("&Print"), QKeySequence(Qt::CTRL | Qt::Key_P),
                              QObject::tr("Print current file"));
    a.ColorSelect1 = MakeAction(form, "ColorSelect1", QObject::tr("Select &Background Color..."), {},
                                QObject::tr("Color Select"));
    // Without a hint, Qt derives the tool tip from the caption.
    a.SearchFind = MakeAction(form, "SearchFind", QObject::tr("&Find"), QKeySequence(Qt::CTRL | Qt::Key_F));
    a.SearchReplace = MakeAction(form, "SearchReplace", QObject::tr("&Replace"));
    a.Exit1 = MakeAction(form, "Exit1", QObject::tr("E&xit"), {}, QObject::tr("Exit|Quits the application"));
    a.Statistics1 = MakeAction(form, "Statistics1", QObject::tr("&Line Count"));
    a.LineNumbers1 = MakeAction(form, "LineNumbers1", QObject::tr("Line &Numbers"));
    // Checkable, so the menu can show whether the numbers are on; triggering it flips the check
    // mark.
    a.LineNumbers1->setCheckable(true);
    a.About1 = MakeAction(form, "About1", QObject::tr("About"));
    // Still placed in the Help menu below, but not shown there unless it is made visible.
    a.About1->setVisible(false);

    // Owned by the editor, not the window, so these three go when the editor is destroyed.
    a.MacroRecord = EditorKey(editor, "MacroRecord", QObject::tr("Record Macro"),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
    a.MacroPlayback = EditorKey(editor, "MacroPlayback", QObject::tr("Play Macro"),
                                QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    a.ContextHelp = EditorKey(editor, "ContextHelp", QObject::tr("Keyboard Shortcuts"),
                              QKeySequence(Qt::CTRL | Qt::Key_F1));

    // The menus appear in the order in which they are added: File, Search, View, Edit, Help.
    QMenuBar* bar = form->menuBar();
    QMenu* file = bar->addMenu(QObject::tr("&File"));
    file->addActions({a.FileOpen1, a.FileSave1, a.FileSaveAs1});
    file->addSeparator();
    file->addActions({a.FilePrintSetup1, a.FilePrint1});
    file->addSeparator();
    file->addAction(a.Exit1);
    bar->addMenu(QObject::tr("&Search"))->addActions({a.SearchFind, a.SearchReplace});
    bar->addMenu(QObject::tr("&View"))->addActions({a.Statistics1, a.LineNumbers1});
    QMenu* edit = bar->addMenu(QObject::tr("&Edit"));
    edit->addActions({a.EditCut1, a.EditCopy1, a.EditPaste1});
    edit->addSeparator();
    edit->addActions({a.EditSelectAll1, a.EditUndo1});
    bar->addMenu(QObject::tr("&Help"))->addActions({a.ColorSelect1, a.BrowseURL1, a.About1});

    a.ToolBar1 = form->addToolBar(QObject::tr("Tool Bar"));
    // QMainWindow identifies tool bars by object name when it saves and restores its layout.
    a.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    a.ToolBar1->setMovable(false);
    // Each action placed on the bar below was given an icon above; one without would show its
    // caption instead.
    a.ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // FileNew1 is in none of the menus, so the tool bar is also what makes its Ctrl+N shortcut
    // work.
    a.ToolBar1->addActions({a.FileNew1, a.FileOpen1, a.FileSave1});
    a.ToolBar1->addSeparator();
    a.ToolBar1->addActions({a.EditCut1, a.EditCopy1, a.EditPaste1});
    // The buttons exist once the actions have been added, so this comes last. Separators are
    // skipped to keep their narrow width.
    for (QAction* action : a.ToolBar1->actions())
        if (!action->isSeparator())
            a.ToolBar1->widgetForAction(action)->setFixedWidth(32);
    // The struct is returned by value and holds plain pointers; the objects stay with the window
    // and the editor, so the pointers must not be used after those are gone.
    return a;
}
