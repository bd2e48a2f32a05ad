#pragma once
// A file-operations layer for the one writer's fault tests: counts its calls, fails the Nth with an errno, or
// ends the process at it, or cuts the power after it. Shared by the writer's own tests, the settings store's,
// the editor's and the merge's.
#include "support/FileOps.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Counts the writer's calls; fails the Nth with an errno, or ends the process at it. A folder can be made to
// refuse new files, as a read-only folder does for a user (root ignores permissions).
//
// A power cut, as SQLite's crash-test file layer models one: after call PowerCutAt the machine is dead (every
// later call fails and does nothing), and CutPower then puts the watched folders back to what the disk holds
// for sure. A file's bytes are there only as of its last fsync; what was written after it reaches the disk
// only in part (the first half of the file as written, the rest as it was), since the disk keeps no order.
// A folder's names (made, renamed, removed) are there only as of the folder's last fsync, or, as the other
// outcome the disk may give, all of them are.
class TFaultOps : public TFileOps {
public:
    int FailAt = 0;
    int Errno = 0;
    bool Crash = false;
    int Calls = 0;
    std::string ReadOnlyFolder;
    std::set<std::string> SitesHit;
    // Every write takes only half of what it is given, as a pipe or a signal may make it.
    bool ShortWrites = false;
    int PowerCutAt = 0;
    bool Dead = false;

    // Takes the folder's files as they are now as what the disk holds. A folder not made yet counts as empty.
    void Watch(const std::filesystem::path& folder)
    {
        TFolder& f = FFolders[folder];
        f = {};
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
            if (entry.is_directory() && !entry.is_symlink())
                continue;
            const TEntry e = EntryOf(entry.path());
            f.Durable[entry.path().filename().string()] = e;
            if (!e.Link)
                FData[e.Inode] = ReadAll(entry.path());
        }
    }

    // The disk after the power cut. keepNames: the folders' names all reached the disk, else only the fsynced.
    void CutPower(bool keepNames)
    {
        Dead = true;
        for (const int fd : FOpen)
            TFileOps::Close(fd);
        FOpen.clear();
        // Each file's bytes as the disk has them, decided once per file (a file may have several names).
        std::map<ino_t, std::string> bytes;
        std::map<std::filesystem::path, TFolder> now;
        for (auto& [folder, f] : FFolders) {
            TFolder current;
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
                if (entry.is_directory() && !entry.is_symlink())
                    continue;
                const TEntry e = EntryOf(entry.path());
                current.Durable[entry.path().filename().string()] = e;
                if (!e.Link && !bytes.count(e.Inode)) {
                    const std::string written = ReadAll(entry.path());
                    const auto kept = FData.find(e.Inode);
                    const std::string old = kept == FData.end() ? std::string() : kept->second;
                    bytes[e.Inode] = written == old ? old : written.substr(0, written.size() / 2) +
                                                                (old.size() > written.size() / 2 ? old.substr(written.size() / 2) : "");
                }
            }
            for (const auto& [name, e] : f.Durable)
                if (!e.Link && !bytes.count(e.Inode))
                    bytes[e.Inode] = FData[e.Inode];
            now[folder] = current;
        }
        std::map<ino_t, std::filesystem::path> made;
        for (auto& [folder, f] : FFolders) {
            for (const auto& [name, e] : now[folder].Durable)
                std::filesystem::remove(folder / name);
            for (const auto& [name, e] : keepNames ? now[folder].Durable : f.Durable) {
                const std::filesystem::path path = folder / name;
                if (e.Link) {
                    std::filesystem::create_symlink(e.LinkTarget, path);
                } else if (made.count(e.Inode)) {
                    std::filesystem::create_hard_link(made[e.Inode], path);
                } else {
                    std::ofstream(path, std::ios::binary) << bytes[e.Inode];
                    made[e.Inode] = path;
                }
            }
        }
    }

    int Open(const std::string& path, unsigned flags, unsigned mode) override
    {
        if (!ReadOnlyFolder.empty() && (flags & (ofCreate | ofCreateNew))
            && std::filesystem::path(path).parent_path() == ReadOnlyFolder && !std::filesystem::exists(path)) {
            errno = EACCES;
            return -1;
        }
        if (Fault("open"))
            return -1;
        const int fd = TFileOps::Open(path, flags, mode);
        if (fd >= 0)
            FOpen.insert(fd);
        return fd;
    }
    long Write(int fd, const char* data, std::size_t count) override
    {
        if (!Fault("write"))
            return TFileOps::Write(fd, data, ShortWrites && count > 1 ? (count + 1) / 2 : count);
        if (Dead)
            return -1;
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
    int FStat(int fd, TFileStat& info) override { return Fault("fstat") ? -1 : TFileOps::FStat(fd, info); }
    int Seek(int fd, std::uint64_t offset) override { return Fault("lseek") ? -1 : TFileOps::Seek(fd, offset); }
    int Sync(int fd) override
    {
        if (Fault("fsync"))
            return -1;
        // The disk itself is never cut off, so a real fsync would only slow the matrices down.
        struct stat st {};
        if (::fstat(fd, &st) != 0)
            return -1;
        Synced(fd);
        return 0;
    }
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
        if (Dead)
            return -1;
        FOpen.erase(fd);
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
    struct TEntry {
        ino_t Inode = 0;
        bool Link = false;
        std::filesystem::path LinkTarget;
    };
    struct TFolder {
        std::map<std::string, TEntry> Durable;
    };
    std::map<std::filesystem::path, TFolder> FFolders;
    std::map<ino_t, std::string> FData; // each file's bytes as of its last fsync
    std::set<int> FOpen;

    static TEntry EntryOf(const std::filesystem::path& path)
    {
        struct stat st {};
        ::lstat(path.c_str(), &st);
        TEntry e;
        e.Inode = st.st_ino;
        e.Link = S_ISLNK(st.st_mode);
        if (e.Link)
            e.LinkTarget = std::filesystem::read_symlink(path);
        return e;
    }
    static std::string ReadAll(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void Synced(int fd)
    {
        struct stat st {};
        if (FFolders.empty() || ::fstat(fd, &st) != 0)
            return;
        if (S_ISREG(st.st_mode)) {
            // Read through the descriptor's own file, which a write-only descriptor cannot do.
            FData[st.st_ino] = ReadAll("/proc/self/fd/" + std::to_string(fd));
            return;
        }
        for (auto& [folder, f] : FFolders) {
            struct stat at {};
            if (::stat(folder.c_str(), &at) != 0 || at.st_ino != st.st_ino || at.st_dev != st.st_dev)
                continue;
            f.Durable.clear();
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                if (!entry.is_directory() || entry.is_symlink())
                    f.Durable[entry.path().filename().string()] = EntryOf(entry.path());
        }
    }

    bool Fault(const char* site)
    {
        Dead = Dead || (PowerCutAt != 0 && Calls >= PowerCutAt); // call PowerCutAt itself completed
        if (Dead) {
            errno = EIO;
            return true;
        }
        ++Calls;
        if (Calls != FailAt)
            return false;
        SitesHit.insert(site);
        if (Crash && std::string_view(site) != "write")
            ::_exit(0);
        errno = Errno;
        return true;
    }
};
