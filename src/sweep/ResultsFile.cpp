/*
 * Writes results lines to a file or to an already open C stream, and derives the results file's
 * name from the data file's. Between Open and Close, Write collects bytes in a buffer and Flush
 * passes them to the platform's descriptor calls. Close flushes and throws on failure, while
 * Abandon writes what it can in silence and also serves the destructor. When FResumeAt is set,
 * Open cuts the existing file to that length and continues at its end.
 */
#include "sweep/ResultsFile.h"

#include <fcntl.h>
#ifdef _WIN32
#include "engine/WideText.h"

#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t BufferSize = 1 << 20;

#ifdef _WIN32
// Binary, so that the lines keep their CR LF as written; a wide name, so that any path opens.
int OpenFile(const std::string& path)
{
    return ::_wopen(Utf8ToWide(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY | _O_NOINHERIT,
                    _S_IREAD | _S_IWRITE);
}
long WriteSome(int fd, const char* bytes, std::size_t count)
{
    // _write takes an unsigned count and returns an int, so one call is held to 1 GiB; Flush and
    // Abandon loop over the rest.
    return ::_write(fd, bytes, static_cast<unsigned>(std::min<std::size_t>(count, 1u << 30)));
}
int CloseFile(int fd)
{
    return ::_close(fd);
}
int OpenToResume(const std::string& path, std::uint64_t keep)
{
    const int fd = ::_wopen(Utf8ToWide(path).c_str(), _O_WRONLY | _O_BINARY | _O_NOINHERIT);
    if (fd >= 0 && (::_chsize_s(fd, static_cast<long long>(keep)) != 0 || ::_lseeki64(fd, 0, SEEK_END) < 0)) {
        // Closing may overwrite errno, and Open reports the one left by the call that failed.
        const int err = errno;
        ::_close(fd);
        errno = err;
        return -1;
    }
    return fd;
}
#else
int OpenFile(const std::string& path)
{
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
long WriteSome(int fd, const char* bytes, std::size_t count)
{
    return ::write(fd, bytes, count);
}
int CloseFile(int fd)
{
    return ::close(fd);
}
// The file must exist, as there is no O_CREAT. ftruncate also lengthens files, so a keep beyond
// the current size would put zero bytes before the first new line.
int OpenToResume(const std::string& path, std::uint64_t keep)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd >= 0 && (::ftruncate(fd, static_cast<off_t>(keep)) != 0 || ::lseek(fd, 0, SEEK_END) < 0)) {
        const int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    return fd;
}
#endif

[[noreturn]] void RaiseIo(const std::string& what, const std::string& path, int err)
{
    throw EInOutError(what + " \"" + path + "\": " + std::strerror(err));
}

} // namespace

TResultsFile::TResultsFile(std::string path) : FPath(std::move(path)) {}

TResultsFile::~TResultsFile()
{
    Abandon();
}

void TResultsFile::Open()
{
    Abandon();
    FFd = FResumeAt ? OpenToResume(FPath, *FResumeAt) : OpenFile(FPath);
    if (FFd < 0)
        RaiseIo(FResumeAt ? "Cannot continue file" : "Cannot create file", FPath, errno);
    FBuffer.resize(BufferSize);
    FUsed = 0;
}

void TResultsFile::Flush()
{
    std::size_t done = 0;
    while (done < FUsed) {
        const long n = WriteSome(FFd, FBuffer.data() + done, FUsed - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            // Emptied before the throw, so that the Abandon that follows in Close or the
            // destructor does not try the same bytes again.
            FUsed = 0;
            RaiseIo("Cannot write file", FPath, err);
        }
        done += static_cast<std::size_t>(n);
    }
    FUsed = 0;
}

void TResultsFile::Write(std::string_view bytes)
{
    if (FFd < 0)
        throw EInOutError("File not open \"" + FPath + "\"");
    if (bytes.size() > FBuffer.size() - FUsed) {
        Flush();
        // A single piece may exceed the whole buffer, which then grows to hold it and keeps that
        // size until the next Open.
        if (bytes.size() > FBuffer.size())
            FBuffer.resize(bytes.size());
    }
    std::memcpy(FBuffer.data() + FUsed, bytes.data(), bytes.size());
    FUsed += bytes.size();
}

void TResultsFile::Close()
{
    if (FFd < 0)
        return;
    try {
        Flush();
    } catch (...) {
        Abandon();
        throw;
    }
    const int fd = FFd;
    // Cleared before the close, so that a failed close cannot lead the destructor to close the
    // descriptor again.
    FFd = -1;
    if (CloseFile(fd) != 0)
        RaiseIo("Cannot close file", FPath, errno);
}

void TResultsFile::Abandon() noexcept
{
    if (FFd < 0)
        return;
    // Keep the lines of the points completed so far; a write error here has nowhere to go.
    std::size_t done = 0;
    while (done < FUsed) {
        const long n = WriteSome(FFd, FBuffer.data() + done, FUsed - done);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    FUsed = 0;
    CloseFile(FFd);
    FFd = -1;
}

void TResultsStream::Write(std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), FStream) != bytes.size())
        RaiseIo("Cannot write", FName, errno);
}

void TResultsStream::Close()
{
    // The stream is flushed but stays open.
    if (std::fflush(FStream) != 0)
        RaiseIo("Cannot write", FName, errno);
}

void TResultsStream::Abandon() noexcept
{
    std::fflush(FStream);
}

std::string ResultsFileName(const std::string& programFolder, const std::string& dataFileName)
{
    std::string name = dataFileName;
#ifdef _WIN32
    const auto slash = name.find_last_of("/\\");
#else
    const auto slash = name.find_last_of('/');
#endif
    const std::size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
    // Only a dot in the last component starts an extension: "a.b/data" has its dot at 1, before
    // the component's start at 4, and keeps it, while "a.b/data.txt" loses ".txt".
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot >= componentStart)
        name.erase(dot);
    return programFolder + name + ".csv";
}
