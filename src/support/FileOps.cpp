/*
 * Carries out the file operations behind TFileOps, once with the Windows C library and Win32 and
 * once with POSIX calls. Callers get the current table from DefaultFileOps, open a descriptor,
 * work on it and close it through the same table. Both halves report failure as -1 with errno set,
 * so the calling code needs no platform branches. Where Windows has no matching step, the call
 * reports success without doing anything.
 */
#include "support/FileOps.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include "engine/WideText.h"

#include <direct.h>
#include <io.h>
#include <windows.h>
#else
#include <pwd.h>
#include <unistd.h>
#endif

namespace {

TFileOps SystemOps;
// Not owned: an object put here by SetDefaultFileOps must outlive its use. It is a plain pointer
// without a lock, so swap it while no other thread is using it.
TFileOps* Current = &SystemOps;

#ifdef _WIN32

// Owner and Group keep their default of 0 here, and a symbolic link is never reported as a kind.
int Fill(const struct _stat64& st, TFileStat& info)
{
    info.Exists = true;
    const unsigned type = st.st_mode & _S_IFMT;
    info.Kind = type == _S_IFREG ? TFileStat::fkRegular
              : type == _S_IFDIR ? TFileStat::fkFolder
              : type == _S_IFCHR ? TFileStat::fkCharDevice
              : type == _S_IFIFO ? TFileStat::fkFifo
                                 : TFileStat::fkOther;
    info.Size = static_cast<std::uint64_t>(st.st_size);
    info.Links = 1; // hard links are rare on Windows and the C library does not count them
    info.Mode = st.st_mode & 0777;
    return 0;
}

#else

// Shared by Stat, LinkStat and FStat. The fkSymLink case can come from LinkStat, because the other
// two describe what a link leads to.
int Fill(const struct stat& st, TFileStat& info)
{
    info.Exists = true;
    info.Kind = S_ISREG(st.st_mode)    ? TFileStat::fkRegular
              : S_ISDIR(st.st_mode)    ? TFileStat::fkFolder
              : S_ISFIFO(st.st_mode)   ? TFileStat::fkFifo
              : S_ISCHR(st.st_mode)    ? TFileStat::fkCharDevice
              : S_ISBLK(st.st_mode)    ? TFileStat::fkBlockDevice
              : S_ISSOCK(st.st_mode)   ? TFileStat::fkSocket
              : S_ISLNK(st.st_mode)    ? TFileStat::fkSymLink
                                       : TFileStat::fkOther;
    info.Size = static_cast<std::uint64_t>(st.st_size);
    info.Links = static_cast<std::uint64_t>(st.st_nlink);
    info.Mode = st.st_mode & 07777;
    info.Owner = st.st_uid;
    info.Group = st.st_gid;
    return 0;
}

#endif

} // namespace

TFileOps& DefaultFileOps()
{
    return *Current;
}

void SetDefaultFileOps(TFileOps* ops)
{
    Current = ops ? ops : &SystemOps;
}

#ifdef _WIN32

int TFileOps::Stat(const std::string& path, TFileStat& info)
{
    // Cleared first, so that after a failure Exists is false and nothing remains from an earlier
    // use of the same object.
    info = {};
    struct _stat64 st {};
    if (::_wstat64(Utf8ToWide(path).c_str(), &st) != 0)
        return -1;
    return Fill(st, info);
}

int TFileOps::LinkStat(const std::string& path, TFileStat& info)
{
    return Stat(path, info);
}

int TFileOps::Open(const std::string& path, unsigned flags, unsigned mode)
{
    // -2 stands for a folder that was not really opened. It differs from the -1 of a failure, and
    // Sync and Close accept it as a success, so a caller can run the same open, flush and close
    // steps on either platform.
    if (flags & ofFolder)
        return -2; // folders are not flushed on Windows; the rename is written through instead
    // Without binary mode the C library would turn each \n into \r\n, and sizes and offsets would
    // no longer match the bytes given. The other flag keeps child processes from inheriting the
    // descriptor.
    int f = _O_BINARY | _O_NOINHERIT;
    f |= (flags & ofWrite) && (flags & ofRead) ? _O_RDWR : (flags & ofWrite) ? _O_WRONLY : _O_RDONLY;
    if (flags & ofCreateNew)
        f |= _O_CREAT | _O_EXCL;
    if (flags & ofCreate)
        f |= _O_CREAT;
    if (flags & ofTruncate)
        f |= _O_TRUNC;
    if (flags & ofAppend)
        f |= _O_APPEND;
    // Windows knows just the read-only distinction, so the owner's write bit decides: 0600 gives a
    // writable file, 0400 a read-only one.
    const int pmode = (mode & 0200) ? (_S_IREAD | _S_IWRITE) : _S_IREAD;
    return ::_wopen(Utf8ToWide(path).c_str(), f, pmode);
}

int TFileOps::FStat(int fd, TFileStat& info)
{
    info = {};
    struct _stat64 st {};
    if (::_fstat64(fd, &st) != 0)
        return -1;
    return Fill(st, info);
}

int TFileOps::Seek(int fd, std::uint64_t offset)
{
    return ::_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0 ? -1 : 0;
}

long TFileOps::Write(int fd, const char* data, std::size_t count)
{
    // _write takes an unsigned count but returns an int, so one call is capped at 1 GiB to keep
    // the result positive. A 3 GiB buffer therefore needs several calls, and the caller must go on
    // from the count returned.
    return ::_write(fd, data, static_cast<unsigned>(count > (1u << 30) ? (1u << 30) : count));
}

long TFileOps::Read(int fd, char* data, std::size_t count)
{
    return ::_read(fd, data, static_cast<unsigned>(count > (1u << 30) ? (1u << 30) : count));
}

int TFileOps::Sync(int fd)
{
    return fd == -2 ? 0 : ::_commit(fd);
}

int TFileOps::Truncate(int fd, std::uint64_t size)
{
    // _chsize_s returns the error code itself, not -1, so it is converted to the convention of the
    // other calls.
    const errno_t e = ::_chsize_s(fd, static_cast<long long>(size));
    if (e != 0) {
        errno = e;
        return -1;
    }
    return 0;
}

int TFileOps::Chown(int, unsigned, unsigned)
{
    return 0;
}

int TFileOps::Chmod(int, unsigned)
{
    return 0;
}

int TFileOps::Close(int fd)
{
    return fd == -2 ? 0 : ::_close(fd);
}

int TFileOps::Rename(const std::string& from, const std::string& to)
{
    // Replacing an existing target matches POSIX rename, and write-through delays the return until
    // the move is on disk, which stands in for flushing the folder.
    if (::MoveFileExW(Utf8ToWide(from).c_str(), Utf8ToWide(to).c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD error = ::GetLastError();
    // Access and sharing errors both become EACCES, so a target held open by another program looks
    // like a permission failure. Codes not listed become EIO.
    errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
          : error == ERROR_DISK_FULL                                         ? ENOSPC
                                                                             : EIO;
    return -1;
}

int TFileOps::Unlink(const std::string& path)
{
    return ::_wunlink(Utf8ToWide(path).c_str());
}

int TFileOps::MakeFolder(const std::string& path)
{
    return ::_wmkdir(Utf8ToWide(path).c_str());
}

std::string TFileOps::ReadLink(const std::string&)
{
    return {};
}

bool MayChangeOwner()
{
    return false;
}

unsigned EffectiveUser()
{
    return 0;
}

std::string UserName(unsigned user)
{
    return std::to_string(user);
}

#else

int TFileOps::Stat(const std::string& path, TFileStat& info)
{
    info = {};
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return -1;
    return Fill(st, info);
}

int TFileOps::LinkStat(const std::string& path, TFileStat& info)
{
    info = {};
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return -1;
    return Fill(st, info);
}

int TFileOps::Open(const std::string& path, unsigned flags, unsigned mode)
{
    // Set on every descriptor at opening, so that no program started from another thread can
    // inherit it in between.
    int f = O_CLOEXEC;
    if (flags & ofNoFollow)
        f |= O_NOFOLLOW;
    // The access, create and mode arguments play no part for a folder; O_DIRECTORY makes the call
    // fail if the path is something else.
    if (flags & ofFolder)
        return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | f);
    f |= (flags & ofWrite) && (flags & ofRead) ? O_RDWR : (flags & ofWrite) ? O_WRONLY : O_RDONLY;
    if (flags & ofCreateNew)
        f |= O_CREAT | O_EXCL;
    if (flags & ofCreate)
        f |= O_CREAT;
    if (flags & ofTruncate)
        f |= O_TRUNC;
    if (flags & ofAppend)
        f |= O_APPEND;
    int fd = -1;
    // A signal can interrupt a slow open before it has done anything, so it is simply tried again.
    // The mode matters only when a file is created, and the umask still takes bits away from it.
    do
        fd = ::open(path.c_str(), f, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    return fd;
}

int TFileOps::FStat(int fd, TFileStat& info)
{
    info = {};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return -1;
    return Fill(st, info);
}

int TFileOps::Seek(int fd, std::uint64_t offset)
{
    return ::lseek(fd, static_cast<off_t>(offset), SEEK_SET) < 0 ? -1 : 0;
}

long TFileOps::Write(int fd, const char* data, std::size_t count)
{
    // May write fewer bytes than asked, and EINTR is passed on as -1; the caller has to handle
    // both.
    return static_cast<long>(::write(fd, data, count));
}

long TFileOps::Read(int fd, char* data, std::size_t count)
{
    return static_cast<long>(::read(fd, data, count));
}

int TFileOps::Sync(int fd)
{
    return ::fsync(fd);
}

int TFileOps::Truncate(int fd, std::uint64_t size)
{
    return ::ftruncate(fd, static_cast<off_t>(size));
}

int TFileOps::Chown(int fd, unsigned owner, unsigned group)
{
    return ::fchown(fd, owner, group);
}

int TFileOps::Chmod(int fd, unsigned mode)
{
    return ::fchmod(fd, static_cast<mode_t>(mode));
}

int TFileOps::Close(int fd)
{
    // Not repeated after EINTR: Linux has released the descriptor by then, and a second close
    // could hit one that another thread has just been given.
    return ::close(fd);
}

int TFileOps::Rename(const std::string& from, const std::string& to)
{
    // Replaces an existing target in one step, but both paths must be on the same file system, or
    // it fails with EXDEV.
    return ::rename(from.c_str(), to.c_str());
}

int TFileOps::Unlink(const std::string& path)
{
    return ::unlink(path.c_str());
}

int TFileOps::MakeFolder(const std::string& path)
{
    // Private to the owner from the start; the umask can only narrow this further.
    return ::mkdir(path.c_str(), 0700);
}

std::string TFileOps::ReadLink(const std::string& path)
{
    std::string target(4096, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    // readlink adds no terminator and cuts a long target without an error, so a completely filled
    // buffer counts as a failure: 4095 bytes are accepted, 4096 are not.
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
        return {};
    target.resize(static_cast<std::size_t>(n));
    return target;
}

bool MayChangeOwner()
{
    return ::geteuid() == 0;
}

unsigned EffectiveUser()
{
    return ::geteuid();
}

std::string UserName(unsigned user)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char text[1024];
    // The name found points into the local buffer and is copied into the returned string before
    // that goes away. A failed lookup, such as an entry too long for the buffer, falls back to the
    // number, for example "1000".
    if (::getpwuid_r(user, &entry, text, sizeof text, &found) == 0 && found)
        return found->pw_name;
    return std::to_string(user);
}

#endif
