#pragma once
// Two formatted edits in one active window, with the locale pinned and the beeps counted.
#include "numedit/TxFmtEdit.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>

class TTestEdit : public TFmtEdit {
public:
    using TFmtEdit::TFmtEdit;
    int Beeps = 0;
    int Failures = 0;
    QStringList Errors;

protected:
    void Beep() override { ++Beeps; }
    void CheckFailed() override
    {
        ++Failures;
        TFmtEdit::CheckFailed();
    }
    void ReportError(const QString& message) override { Errors << message; }
};

inline QLocale GermanLocale() { return QLocale(QLocale::German, QLocale::Germany); }

class FmtEditFixture : public testing::Test {
protected:
    // Creates the window under `locale`, which the edits take as theirs.
    void Open(const QLocale& locale = QLocale::c())
    {
        QLocale::setDefault(locale);
        Sep = locale.decimalPoint();
        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        A = new TTestEdit(Window.get());
        B = new TTestEdit(Window.get());
        layout->addWidget(A);
        layout->addWidget(B);
        Window->show();
        Window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Window.get()));
    }

    void TearDown() override
    {
        Window.reset();
        QLocale::setDefault(QLocale::c());
    }

    // Writes a text given with "." in the locale's separator.
    QString L(QString text) const { return text.replace(QLatin1Char('.'), Sep); }

    // Enters `edit` as Tab does (selecting all), from the other edit if it has the focus already.
    void Focus(TTestEdit* edit)
    {
        if (edit->hasFocus())
            (edit == A ? B : A)->setFocus(Qt::OtherFocusReason);
        edit->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(edit->hasFocus());
    }

    // Delivers what the last focus change left queued, such as a failed check taking the focus back.
    static void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }

    std::unique_ptr<QWidget> Window;
    TTestEdit* A = nullptr;
    TTestEdit* B = nullptr;
    QString Sep = QStringLiteral(".");
};
