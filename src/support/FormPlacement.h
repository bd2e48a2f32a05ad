#pragma once
// Each top-level window remembers where it was, how large, and whether it was minimized or
// maximized, in a section named after the window's object name below the program's key.
// Positions and sizes are the window's outer frame, so that a window comes back where it was.
#include <QString>

#include <functional>

class QWidget;
class TRegistryIniFile;

// "Software\Corvane\" and the program file's name without folder and extension; the running
// program's own file when fileName is empty.
QString ProgramRegistryKey(const QString& fileName = QString());

// Call before the window is first shown. A window without an object name uses its class name.
void RestoreFormPlacement(QWidget* form, bool restoreVisible, bool restoreSize);
// The six values into a store; they are saved with the store's UpdateFile.
void WriteFormPlacement(TRegistryIniFile& store, const QWidget* form);
// Saves the placement, with what `more` writes into the same store, as one save of the settings
// file. A save that fails is shown in a message over the window, which closes all the same; a
// settings file that may not be written at all (damaged, unreadable: reported on standard error
// at start) is reported on standard error again.
void SaveFormPlacement(QWidget* form, const std::function<void(TRegistryIniFile&)>& more = {});

// At start-up: when a save of the settings file was interrupted and left a recovery copy, a
// message over the window names it and offers to delete it. The copy is never applied.
void ReportInterruptedSettingsSave(QWidget* window);
