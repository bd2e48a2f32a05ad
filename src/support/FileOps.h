#pragma once
// Every system call the one writer makes goes through this small table, as SQLite's VFS does, so
// that a test can fail any call with an errno of its choosing, or end the process at it, and then
// check what is left on disk. Calls answer as their POSIX namesakes: -1 and errno on failure.
#include <cstddef>
#include <cstdint>
#include <string>

struct TFileStat {
    bool Exists = false;
    enum TKind { fkRegular, fkFolder, fkFifo, fkCharDevice, fkBlockDevice, fkSocket, fkSymLink, fkOther } Kind = fkOther;
    std::uint64_t Size = 0;
    std::uint64_t Links = 1;
    unsigned Mode = 0; // permission bits with setuid, setgid and sticky
    unsigned Owner = 0;
    unsigned Group = 0;
};

// Flags of Open, mapped to the platform's own.
enum TOpenFlags : unsigned {
    ofWrite = 1,
    ofRead = 2,
    ofCreateNew = 4, // fails when the file exists
    ofCreate = 8,
    ofTruncate = 16,
    ofFolder = 32, // opens a folder to flush it
    ofAppend = 64,
    ofNoFollow = 128, // fails on a symbolic link, so that no link is followed unchecked
};

class TFileOps {
public:
    virtual ~TFileOps() = default;
    // Stat follows symbolic links; LinkStat does not.
    virtual int Stat(const std::string& path, TFileStat& info);
    virtual int LinkStat(const std::string& path, TFileStat& info);
    virtual int Open(const std::string& path, unsigned flags, unsigned mode);
    virtual int FStat(int fd, TFileStat& info);
    // To an offset from the start.
    virtual int Seek(int fd, std::uint64_t offset);
    virtual long Write(int fd, const char* data, std::size_t count);
    virtual long Read(int fd, char* data, std::size_t count);
    virtual int Sync(int fd);
    virtual int Truncate(int fd, std::uint64_t size);
    virtual int Chown(int fd, unsigned owner, unsigned group);
    virtual int Chmod(int fd, unsigned mode);
    virtual int Close(int fd);
    virtual int Rename(const std::string& from, const std::string& to);
    virtual int Unlink(const std::string& path);
    virtual int MakeFolder(const std::string& path);
    // The path a symbolic link names, as written in the link; empty on failure.
    virtual std::string ReadLink(const std::string& path);
};

// The operations every writer uses unless it is given others; a test may swap them for the whole
// process (the settings store and merge have no parameter for it). Passing nullptr restores them.
TFileOps& DefaultFileOps();
void SetDefaultFileOps(TFileOps* ops);

// True when the process runs with the rights to give a file to another owner.
bool MayChangeOwner();
// The effective user, whose files the writer trusts (0 on Windows, which has no such check).
unsigned EffectiveUser();
// A user's login name, or their number when they have none.
std::string UserName(unsigned user);
