/*
 * Converts between Qt's paths and the byte strings SaveFile and the recovery functions take, and
 * turns EWriteError into ESafeSaveError with the recovery copy's path.
 */
#include "support/SafeSave.h"

#include "support/SafeWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

std::string Native(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

} // namespace

void SaveFileKeepingLinks(const QString& path, const QByteArray& bytes)
{
    // A view, not a copy: the caller's bytes must stay unchanged until the save returns.
    const std::string_view text(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    SaveFileKeepingLinks(path, [text](const std::function<void(std::string_view)>& put) { put(text); });
}

void SaveFileKeepingLinks(const QString& path, const TPieces& pieces)
{
    try {
        SaveFile(Native(path), pieces);
    } catch (const EWriteError& e) {
        const QString copy = QFile::decodeName(QByteArray::fromStdString(e.RecoveryCopy()));
        throw ESafeSaveError(e.what(), QDir::toNativeSeparators(copy));
    }
}

QString InterruptedSaveOf(const QString& path)
{
    const QString copy = QFile::decodeName(QByteArray::fromStdString(RecoveryCopyOf(Native(path))));
    // A name with no regular file behind it counts as no copy.
    return QFileInfo(copy).isFile() ? copy : QString();
}

void DiscardInterruptedSave(const QString& path)
{
    RemoveRecoveryCopies(Native(path));
}
