#pragma once
// Each top-level window remembers where it was, how large, and whether it was minimized or
// maximized, in a section named after the window's object name below the program's key.
// Positions and sizes are the window's outer frame, so that a window comes back where it was.
#include <QString>

class QWidget;

// "Software\Corvane\" and the program file's name without folder and extension; the running
// program's own file when fileName is empty.
QString ProgramRegistryKey(const QString& fileName = QString());

// Call before the window is first shown. A window without an object name uses its class name.
void RestoreFormPlacement(QWidget* form, bool restoreVisible, bool restoreSize);
// Writes all six values; a failure to write is reported on standard error, and the window
// closes all the same.
void SaveFormPlacement(QWidget* form);
