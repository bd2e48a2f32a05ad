#pragma once
// A fresh editor window in a temporary folder, with its dialogs answered by a script.
#include "DialogScript.h"
#include "TempDir.h"

#include "editor/IniEditor.h"
#include "editor/TxIniPad.h"

#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

class IniPadTest : public testing::Test {
protected:
    std::unique_ptr<TIniPadForm> MakeForm(const QStringList& parameters = {})
    {
        return std::make_unique<TIniPadForm>(parameters, Dialogs.Runner());
    }

    void SetUp() override { Form = MakeForm(); }

    void TearDown() override
    {
        EXPECT_TRUE(Dialogs.AllAnswered()) << "a dialog the test expected was not shown";
    }

    QString PathOf(const std::string& name) const { return QString::fromStdString(Dir / name); }
    QString DirPath() const { return QString::fromStdString(Dir.Path().string()); }

    static void WriteFile(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(bytes);
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QString StateText() const
    {
        const auto panels = Form->statusBar()->findChildren<QLabel*>();
        return panels.isEmpty() ? QString() : panels.first()->text();
    }

    QAction* Action(const char* name) const
    {
        auto* action = Form->findChild<QAction*>(QLatin1String(name));
        EXPECT_NE(action, nullptr) << name;
        return action;
    }

    // Shows the window and gives the editor the keyboard, for keys that go through shortcuts.
    void ShowAndFocus()
    {
        Form->show();
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Form->Editor()->setFocus();
    }

    // As a keyboard types: one key event per character, any character (QTest's key helpers take
    // ASCII only).
    void Type(const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(Form->Editor(), &press);
            QCoreApplication::sendEvent(Form->Editor(), &release);
        }
    }

    TTempDir Dir;
    TDialogScript Dialogs;
    std::unique_ptr<TIniPadForm> Form;
};
