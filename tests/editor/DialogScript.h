#pragma once
// Answers the editor window's dialogs in the order a test expects them, and fails the test on a
// dialog that nobody expected.
#include "editor/TxIniPad.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

class TDialogScript {
public:
    using THandler = std::function<int(QDialog&)>;

    void Expect(THandler handler) { FHandlers.push_back(std::move(handler)); }
    bool AllAnswered() const { return FHandlers.empty(); }
    int Shown() const { return FShown; }

    TIniPadForm::TDialogRunner Runner()
    {
        return [this](QDialog& dialog) { return Run(dialog); };
    }

    // A message box: keeps its text and presses one of its buttons.
    static THandler Answer(QMessageBox::StandardButton button, QString* text = nullptr)
    {
        return [button, text](QDialog& dialog) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            EXPECT_NE(box, nullptr) << "expected a message box, got " << dialog.windowTitle().toStdString();
            if (box && text)
                *text = box->text();
            return int(button);
        };
    }

    // A file dialog: keeps it for inspection by the caller, types a name and confirms.
    static THandler ChooseFile(const QString& name, std::function<void(QFileDialog&)> inspect = {})
    {
        return [name, inspect](QDialog& dialog) {
            auto* files = qobject_cast<QFileDialog*>(&dialog);
            EXPECT_NE(files, nullptr) << "expected a file dialog, got " << dialog.windowTitle().toStdString();
            if (!files)
                return int(QDialog::Rejected);
            if (inspect)
                inspect(*files);
            files->selectFile(name);
            return int(QDialog::Accepted);
        };
    }

    // Runs the real dialog and presses a key in it, as the user would.
    static THandler PressKey(Qt::Key key, QString* text = nullptr)
    {
        return [key, text](QDialog& dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(&dialog); box && text)
                *text = box->text();
            QTimer::singleShot(0, &dialog, [&dialog, key] { QTest::keyClick(&dialog, key); });
            return dialog.exec();
        };
    }

    static THandler Cancel()
    {
        return [](QDialog&) { return int(QDialog::Rejected); };
    }

private:
    int Run(QDialog& dialog)
    {
        ++FShown;
        if (FHandlers.empty()) {
            auto* box = qobject_cast<QMessageBox*>(&dialog);
            ADD_FAILURE() << "unexpected dialog \"" << dialog.windowTitle().toStdString() << "\" "
                          << (box ? box->text().toStdString() : std::string());
            return QDialog::Rejected;
        }
        THandler handler = std::move(FHandlers.front());
        FHandlers.pop_front();
        return handler(dialog);
    }

    std::deque<THandler> FHandlers;
    int FShown = 0;
};
