#pragma once
// How the main window's tests drive it: as a user does, by keys, with the window writing into a
// folder of its own and the settings fresh.
#include "window/CtrlMain.h"
#include "study/LoopVariables.h"

#include "FreshSettings.h"
#include "TempDir.h"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// Focus the edit, select what it holds, type (Delete for nothing), Tab away; then what the focus
// change left queued: a failed check taking the focus back, a report.
inline void TypeInto(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::sendPostedEvents();
}

// Through the edit without typing: its value must stay as it was, to the last bit.
inline void PassThrough(QLineEdit* edit)
{
    edit->setFocus(Qt::TabFocusReason);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Tab);
    QCoreApplication::sendPostedEvents();
}

struct TWindowTest : testing::Test {
    TFreshSettings Settings;
    TTempDir Folder; // the program's folder, where the window writes
    std::unique_ptr<TControlForm> Form;

    void SetUp() override
    {
        LoopVariables = DefaultLoopVariables();
        Open();
    }
    void TearDown() override
    {
        Form.reset();
        LoopVariables = DefaultLoopVariables();
    }
    void Open()
    {
        Form = std::make_unique<TControlForm>();
        ControlForm = Form.get();
        ProgramFolder = QString::fromStdString(Folder.Path().string()) + "/";
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    }
    void Select(int row)
    {
        Form->LoopList->setFocus();
        Form->LoopList->setCurrentRow(row);
    }
    void ToggleCheck(int row)
    {
        Select(row);
        QTest::keyClick(Form->LoopList, Qt::Key_Space);
    }
    // Calls `act` once, from the event loop, as soon as a run has written some points.
    void OnceRunning(std::function<void()> act)
    {
        auto* poll = new QTimer(Form.get());
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, [this, poll, act = std::move(act)] {
            if (Form->Running() && Form->Run().PointsDone() > 0) {
                poll->stop();
                act();
            }
        });
        poll->start();
    }
};
