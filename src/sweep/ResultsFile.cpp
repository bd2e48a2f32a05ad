#include "sweep/ResultsFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t BufferSize = 1 << 20;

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
    FFd = ::open(FPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FFd < 0)
        RaiseIo("Cannot create file", FPath, errno);
    FBuffer.resize(BufferSize);
    FUsed = 0;
}

void TResultsFile::Flush()
{
    std::size_t done = 0;
    while (done < FUsed) {
        const ssize_t n = ::write(FFd, FBuffer.data() + done, FUsed - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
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
    FFd = -1;
    if (::close(fd) != 0)
        RaiseIo("Cannot close file", FPath, errno);
}

void TResultsFile::Abandon() noexcept
{
    if (FFd < 0)
        return;
    // Keep the lines of the points completed so far; a write error here has nowhere to go.
    std::size_t done = 0;
    while (done < FUsed) {
        const ssize_t n = ::write(FFd, FBuffer.data() + done, FUsed - done);
        if (n <= 0 && errno != EINTR)
            break;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
    FUsed = 0;
    ::close(FFd);
    FFd = -1;
}

void TResultsStream::Write(std::string_view bytes)
{
    if (std::fwrite(bytes.data(), 1, bytes.size(), FStream) != bytes.size())
        RaiseIo("Cannot write", FName, errno);
}

void TResultsStream::Close()
{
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
    const auto slash = name.find_last_of('/');
    const std::size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos && dot >= componentStart)
        name.erase(dot);
    return programFolder + name + ".csv";
}
