#pragma once
// The editor window's actions with their captions, shortcuts and hints, its menus and tool bar.
// The window connects the handlers; each action's object name is its name in the window.
#include <QList>

class QAction;
class QMainWindow;
class QToolBar;
class QWidget;

struct TIniPadActions {
    QAction* EditCut1;
    QAction* EditCopy1;
    QAction* EditPaste1;
    QAction* EditSelectAll1;
    QAction* EditUndo1;
    QAction* FileOpen1;
    QAction* FileSave1;
    QAction* FileSaveAs1;
    QAction* FilePrintSetup1;
    QAction* BrowseURL1;
    QAction* FileNew1;
    QAction* FilePrint1;
    QAction* ColorSelect1;
    QAction* SearchFind;
    QAction* SearchReplace;
    QAction* Exit1;
    QAction* Statistics1;
    QAction* LineNumbers1;
    QAction* About1;
    // Keys of the editor itself, active while it has the focus.
    QAction* MacroRecord;
    QAction* MacroPlayback;
    QAction* ContextHelp;
    QToolBar* ToolBar1;

    QList<QAction*> All() const;
};

// Builds the menus and the tool bar of the form; the editor keys are added to the editor.
TIniPadActions CreateIniPadActions(QMainWindow* form, QWidget* editor);

// A hint "tip|long text" gives the tool tip and the status bar text; one without a bar gives both.
void SetHint(QAction* action, const QString& hint);
