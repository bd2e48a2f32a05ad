/*
 * Turns Enter, Down and Up into focus moves: HandleEntryKey lets them through only from a line
 * edit, MoveFocusByKey picks the direction and consumes the key, and FocusNextStop walks the
 * window's focus chain.
 */
#include "window/EntryKeys.h"

#include <QApplication>
#include <QLineEdit>
#include <QWidget>

namespace {

bool IsTabStop(QWidget* w, QWidget* form)
{
    return w->window() == form && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(form) && w->isEnabled();
}

// The next tab stop in the window's focus chain, going round at either end.
void FocusNextStop(QWidget* form, bool next)
{
    QWidget* start = form->focusWidget();
    if (!start)
        start = form;
    QWidget* w = start;
    // The starting widget is tested last, so the walk ends after one full round even when there is
    // no other tab stop.
    do {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (IsTabStop(w, form)) {
            w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return;
        }
    } while (w != start);
}

} // namespace

void MoveFocusByKey(QWidget* form, int& key)
{
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down:
        FocusNextStop(form, true);
        key = 0;
        break;
    case Qt::Key_Up:
        FocusNextStop(form, false);
        key = 0;
        break;
    default:
        break;
    }
}

void HandleEntryKey(QWidget* form, int& key, Qt::KeyboardModifiers)
{
    // The cast is also null when nothing has the focus; the key then passes unchanged.
    if (qobject_cast<QLineEdit*>(form->focusWidget()))
        MoveFocusByKey(form, key);
}
