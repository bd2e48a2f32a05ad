// The edit's typing: which characters a format lets in, the caret and selection, Backspace,
// Escape and Enter, and composed input, all through one character filter.
#include "numedit/TxFmtEdit.h"

#include "numedit/NumText.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <algorithm>

namespace {

int CodePoints(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

} // namespace

void TxCustomEdit::GetSelection(int& start, int& end) const
{
    if (hasSelectedText()) {
        start = selectionStart();
        end = selectionEnd();
    } else {
        start = end = cursorPosition();
    }
}

void TxCustomEdit::SetSelection(int start, int end)
{
    if (start == end)
        setCursorPosition(start);
    else
        setSelection(start, end - start);
}

void TxCustomEdit::PlaceCaret(int position)
{
    const QString t = text();
    // Never between the two halves of a character outside the Basic Multilingual Plane.
    if (position >= 1 && position < t.size() && t[position - 1].isHighSurrogate() &&
        t[position].isLowSurrogate())
        --position;
    position = std::clamp(position, 0, static_cast<int>(t.size()));
    SetSelection(position, position);
}

void TxCustomEdit::RemoveSelection()
{
    int start = 0, end = 0;
    GetSelection(start, end);
    if (isReadOnly() || start == end)
        return;
    SetText(text().remove(start, end - start));
}

bool TxCustomEdit::AcceptChar(char32_t c)
{
    setModified(true);
    const std::string format = FFormatStr.toStdString();
    const char32_t sep = static_cast<unsigned char>(DecimalSep());
    const bool digit = c >= U'0' && c <= U'9';
    if (IsFractionFormat(format))
        return digit || c == U'-' || c == sep || c == U'/';
    if (IsIntegerFormat(format))
        return digit || c == U'-';
    if (IsFloatFormat(format))
        return digit || c == U'-' || c == sep ||
               (IsGeneralFormat(format) && (c == U'e' || c == U'E'));
    return true;
}

bool TxCustomEdit::CheckChar(char32_t c)
{
    const bool accepted = AcceptChar(c);
    if (!accepted)
        Beep();
    return accepted;
}

bool TxCustomEdit::HandleChar(char32_t c)
{
    if (c == 27) {
        RevertText();
        return false;
    }
    if (!CanEditText() || isReadOnly())
        return false;
    if (c == 8) {
        setModified(true); // the character itself went at key down
        return false;
    }
    if (c == 13) {
        CommitText();
        return false;
    }
    int start = 0, end = 0;
    GetSelection(start, end);
    // One selected character is left for the insertion to replace.
    if (CodePoints(text().mid(start, end - start)) > 1) {
        RemoveSelection();
        setModified(true);
        PlaceCaret(start);
    }
    if (!CheckChar(c))
        return false;
    insert(QString::fromUcs4(&c, 1));
    PlaceCaret(cursorPosition());
    return true;
}

void TxCustomEdit::BackspaceDown()
{
    if (!CanEditText() || isReadOnly())
        return;
    QString t = text();
    int start = 0, end = 0;
    GetSelection(start, end);
    if (start <= 0)
        return;
    // The character before the selection goes, not the selection.
    const int width = start >= 2 && t[start - 1].isLowSurrogate() && t[start - 2].isHighSurrogate() ? 2 : 1;
    t.remove(start - width, width);
    SetText(t);
    SetSelection(start - width, start - width);
}

bool TxCustomEdit::event(QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride) {
        const bool handled = QLineEdit::event(e);
        // Escape reverts a modified edit instead of reaching the window (a Cancel shortcut).
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && isModified()) {
            e->accept();
            return true;
        }
        return handled;
    }
    return QLineEdit::event(e);
}

void TxCustomEdit::keyPressEvent(QKeyEvent* e)
{
    try {
        switch (e->key()) {
        case Qt::Key_Backspace:
            // Consumed whatever happens, so that QLineEdit never deletes on its own.
            BackspaceDown();
            HandleChar(8);
            e->accept();
            return;
        case Qt::Key_Escape: {
            const bool claimed = isModified();
            HandleChar(27);
            // Unclaimed, Escape goes on to the dialog or window.
            claimed ? e->accept() : e->ignore();
            return;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            FCommitFailed = false;
            HandleChar(13);
            if (FCommitFailed && hasFocus()) {
                e->accept(); // a clamped value keeps the user here, not on a default button
                return;
            }
            QLineEdit::keyPressEvent(e);
            return;
        default:
            break;
        }
        const QString typed = e->text();
        const auto mods = e->modifiers();
        // Ctrl shortcuts only: Meta (the Super key here) with a letter is typing like any other.
        const bool shortcut = (mods & Qt::ControlModifier) && !(mods & Qt::AltModifier);
        const bool printable = !typed.isEmpty() && typed[0].unicode() >= 0x20 && typed[0].unicode() != 0x7F;
        if (shortcut || !printable) {
            // Copy, cut, paste, undo, Delete and the moving keys reach QLineEdit unfiltered.
            QLineEdit::keyPressEvent(e);
            return;
        }
        for (const char32_t c : typed.toUcs4())
            HandleChar(c);
        e->accept();
    } catch (const std::exception& ex) {
        e->accept();
        ReportError(QString::fromStdString(ex.what()));
    }
}

void TxCustomEdit::inputMethodEvent(QInputMethodEvent* e)
{
    // Composed characters pass the same filter as typed ones; text still being composed is left
    // to QLineEdit.
    if (e->preeditString().isEmpty() && e->replacementLength() == 0 && !e->commitString().isEmpty()) {
        try {
            for (const char32_t c : e->commitString().toUcs4())
                HandleChar(c);
        } catch (const std::exception& ex) {
            ReportError(QString::fromStdString(ex.what()));
        }
        e->accept();
        return;
    }
    QLineEdit::inputMethodEvent(e);
}
