#pragma once
// Enter and Down arrow move to the next tab stop, Up arrow to the previous one, while a text edit
// of the window has the focus; any other key, or any other focused control, is left alone.
#include <Qt>

class QWidget;

// Moves the focus for Enter, Down and Up, then sets key to 0 so that the edit never sees it.
void MoveFocusByKey(QWidget* form, int& key);

// Calls MoveFocusByKey when the window's focused control is a single-line text edit.
void HandleEntryKey(QWidget* form, int& key, Qt::KeyboardModifiers shift);
