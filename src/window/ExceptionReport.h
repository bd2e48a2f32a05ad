#pragma once
// The application's report of a failure that a handler does not catch itself: a message box
// with the failure's text. Qt lets no exception cross an event handler, so handlers run inside.
#include <QApplication>
#include <QMessageBox>

#include <exception>

inline void ReportException(QWidget* parent, const std::exception& e)
{
    QMessageBox::critical(parent, QApplication::applicationName(), QString::fromUtf8(e.what()));
}

// For handlers that run inside a focus change: the box opens once the change is complete.
template <class F>
void GuardedQueued(QWidget* parent, F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        QMetaObject::invokeMethod(
            parent, [parent, text] { QMessageBox::critical(parent, QApplication::applicationName(), text); },
            Qt::QueuedConnection);
    }
}

template <class F>
void Guarded(QWidget* parent, F&& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        ReportException(parent, e);
    }
}
