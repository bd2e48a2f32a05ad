#pragma once
// A file-operations layer for the one writer's fault tests: counts its calls, fails the Nth with an errno, or
// ends the process at it. Shared by the writer's own tests and the settings store's.
#include "support/FileOps.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include <unistd.h>

// Counts the writer's calls; fails the Nth with an errno, or ends the process at it. A folder can be made to
// refuse new files, as a read-only folder does for a user (root ignores permissions).
class TFaultOps : public TFileOps {
public:
    int FailAt = 0;
    int Errno = 0;
    bool Crash = false;
    int Calls = 0;
    std::string ReadOnlyFolder;
    std::set<std::string> SitesHit;

    int Open(const std::string& path, unsigned flags, unsigned mode) override
    {
        if (!ReadOnlyFolder.empty() && (flags & (ofCreate | ofCreateNew))
            && std::filesystem::path(path).parent_path() == ReadOnlyFolder && !std::filesystem::exists(path)) {
            errno = EACCES;
            return -1;
        }
        return Fault("open") ? -1 : TFileOps::Open(path, flags, mode);
    }
    long Write(int fd, const char* data, std::size_t count) override
    {
        if (!Fault("write"))
            return TFileOps::Write(fd, data, count);
        // As a disk that fills up: half of the bytes land before the error.
        TFileOps::Write(fd, data, count / 2);
        if (Crash)
            ::_exit(0);
        errno = Errno;
        return -1;
    }
    long Read(int fd, char* data, std::size_t count) override
    {
        return Fault("read") ? -1 : TFileOps::Read(fd, data, count);
    }
    int Sync(int fd) override { return Fault("fsync") ? -1 : TFileOps::Sync(fd); }
    int Truncate(int fd, std::uint64_t size) override { return Fault("ftruncate") ? -1 : TFileOps::Truncate(fd, size); }
    int Chown(int fd, unsigned owner, unsigned group) override
    {
        return Fault("fchown") ? -1 : TFileOps::Chown(fd, owner, group);
    }
    int Chmod(int fd, unsigned mode) override { return Fault("fchmod") ? -1 : TFileOps::Chmod(fd, mode); }
    int Close(int fd) override
    {
        // The descriptor is released even when close reports an error, as on Linux.
        const bool fault = Fault("close");
        const int r = TFileOps::Close(fd);
        return fault ? -1 : r;
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        if (!ReadOnlyFolder.empty() && std::filesystem::path(to).parent_path() == ReadOnlyFolder) {
            errno = EACCES;
            return -1;
        }
        return Fault("rename") ? -1 : TFileOps::Rename(from, to);
    }
    int Unlink(const std::string& path) override { return Fault("unlink") ? -1 : TFileOps::Unlink(path); }
    int MakeFolder(const std::string& path) override { return Fault("mkdir") ? -1 : TFileOps::MakeFolder(path); }

private:
    bool Fault(const char* site)
    {
        if (++Calls != FailAt)
            return false;
        SitesHit.insert(site);
        if (Crash && std::string_view(site) != "write")
            ::_exit(0);
        errno = Errno;
        return true;
    }
};
