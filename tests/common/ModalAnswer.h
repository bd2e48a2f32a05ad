#pragma once
// Answers the modal windows a test provokes: every message box's text is recorded and the box is
// closed with the chosen button; any other modal window is handed to a callback that closes it.
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>

class TModalAnswer {
public:
    explicit TModalAnswer(QMessageBox::StandardButton button = QMessageBox::Ok) : FButton(button)
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start();
    }

    QStringList Texts;
    QMessageBox::StandardButton Button() const { return FButton; }
    void SetButton(QMessageBox::StandardButton button) { FButton = button; }
    // Called with a modal window that is not a message box; it must close it.
    std::function<void(QWidget*)> OnOtherModal;

private:
    void Answer()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            Texts << box->text();
            QAbstractButton* b = box->button(FButton);
            if (!b)
                b = box->buttons().value(0);
            b->click();
        } else if (OnOtherModal) {
            OnOtherModal(modal);
        }
    }

    QMessageBox::StandardButton FButton;
    QTimer FTimer;
};
