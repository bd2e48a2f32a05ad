#include "support/SafeSave.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <memory>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const char* const DiskFull = "Not all of the text could be written; the disk may be full.";

void SaveAtomically(const QString& path, const QByteArray& bytes)
{
    // Where the folder takes no new file but the file itself may be written, it is written in
    // place, as a text editor does. QSaveFile::commit ignores a failure of the final flush and
    // would swap in a truncated file, so the flush is checked first.
    QSaveFile file(path);
    file.setDirectWriteFallback(true);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        if (file.error() == QFileDevice::WriteError || file.error() == QFileDevice::ResourceError)
            throw ESafeSaveError(DiskFull);
        throw ESafeSaveError(file.errorString().toStdString());
    }
}

#ifdef Q_OS_UNIX

std::string Reason(int error)
{
    if (error == ENOSPC || error == EDQUOT)
        return DiskFull;
    return std::string(std::strerror(error)) + ".";
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The new text goes first to a copy beside the file (else in the temporary folder) and is flushed
// to disk, so that it survives whatever happens to the rewrite of the file itself.
std::unique_ptr<QTemporaryFile> SafeCopy(const QFileInfo& target, const QByteArray& bytes)
{
    for (const QString& dir : {target.absolutePath(), QDir::tempPath()}) {
        auto copy = std::make_unique<QTemporaryFile>(dir + QStringLiteral("/") + target.fileName() +
                                                     QStringLiteral(".new-XXXXXX"));
        if (!copy->open())
            continue;
        if (!WriteAll(copy->handle(), bytes) || ::fsync(copy->handle()) != 0)
            throw ESafeSaveError(Reason(errno) + " The file is as it was.");
        return copy;
    }
    throw ESafeSaveError("No copy of the new text could be made, beside the file or in the temporary folder; "
                         "the file is as it was.");
}

void SaveInPlace(const QString& path, const QByteArray& bytes)
{
    const QFileInfo target(QFileInfo(path).canonicalFilePath());
    const std::unique_ptr<QTemporaryFile> copy = SafeCopy(target, bytes);
    const QByteArray name = QFile::encodeName(path);
    int fd = -1;
    do
        fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        throw ESafeSaveError(Reason(errno) + " The file is as it was.");
    // Written over from the start and only then cut to length, so that a text of the same size or
    // larger never leaves the file shorter than it was.
    const bool ok = WriteAll(fd, bytes) && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 && ::fsync(fd) == 0;
    const int error = errno;
    const bool closed = ::close(fd) == 0;
    if (!ok || !closed) {
        copy->setAutoRemove(false);
        throw ESafeSaveError(Reason(ok ? errno : error) + " The file may be damaged; the new text is in \"" +
                             QDir::toNativeSeparators(copy->fileName()).toStdString() + "\".");
    }
}

#endif

} // namespace

void SaveFileKeepingLinks(const QString& path, const QByteArray& bytes)
{
#ifdef Q_OS_UNIX
    // stat follows a symbolic link: the count is that of the file it names.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink > 1) {
        SaveInPlace(path, bytes);
        return;
    }
#endif
    SaveAtomically(path, bytes);
}
