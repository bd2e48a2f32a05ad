#pragma once
// The one writer (support/SafeWriter.h) for the Qt side: the editor's saves and the settings store.
#include "support/SafeWriter.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

// what() is the reason, as sentences, without the file's name: the caller says which file.
class ESafeSaveError : public std::runtime_error {
public:
    ESafeSaveError(const std::string& reason, QString recoveryCopy)
        : std::runtime_error(reason), FRecoveryCopy(std::move(recoveryCopy))
    {
    }
    // Where the new text is kept when the file itself may be damaged; empty otherwise.
    const QString& RecoveryCopy() const { return FRecoveryCopy; }

private:
    QString FRecoveryCopy;
};

// Writes bytes to path, creating the file when it does not exist. Throws ESafeSaveError.
void SaveFileKeepingLinks(const QString& path, const QByteArray& bytes);
// The same, the bytes given piece by piece (SaveFile's TPieces).
void SaveFileKeepingLinks(const QString& path, const TPieces& pieces);

// The newest recovery copy that an interrupted save of path left, or an empty string when there is none.
QString InterruptedSaveOf(const QString& path);
// Removes the copies once the user has taken one or let them go.
void DiscardInterruptedSave(const QString& path);
