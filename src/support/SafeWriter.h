#pragma once
// The one way the programs write a file: the editor's saves, the settings store, results, merges
// and reports. What happens depends on what is at the path:
// - a regular file with one link: the new bytes go to a new file beside it, flushed to disk, which
//   then takes its place; the folder is flushed too. Owner, group and mode stay the old file's;
// - no new file can be made beside it (a read-only folder), the file has several links, or its
//   owner could not be kept: the file is rewritten in place, but only once the new bytes are in a
//   named recovery copy on disk (RecoveryCopyOf). The copy goes when the rewrite is on disk; if
//   the rewrite fails or the program dies, it stays, and the error names it;
// - a FIFO or a character device is written straight through, never replaced;
// - a symbolic link is followed and stays a link, but one the kernel would not follow (another
//   user's, in a sticky folder anyone may write to, as /tmp) is refused: the writer follows links
//   itself, so the kernel's fs.protected_symlinks cannot guard it. No open follows a link;
// - a folder, a socket or a block device is refused.
// A stream (a sweep's results, written line by line for hours) is written in place instead, so
// that what it wrote before a failure stays and can be continued.
#include "support/FileOps.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// what() is the reason as sentences, without the file's name, and says what became of the file.
class EWriteError : public std::runtime_error {
public:
    EWriteError(const std::string& reason, std::string recoveryCopy = {}, bool refused = false)
        : std::runtime_error(reason), FRecoveryCopy(std::move(recoveryCopy)), FRefused(refused)
    {
    }
    // Where the new bytes are kept when the file itself may be damaged; empty otherwise.
    const std::string& RecoveryCopy() const { return FRecoveryCopy; }
    // The path names something that is not written at all (a folder, a socket, a block device).
    bool Refused() const { return FRefused; }

private:
    std::string FRecoveryCopy;
    bool FRefused;
};

class TSafeWriter {
public:
    enum TRoute { wrNone, wrReplace, wrInPlace, wrThrough };

    explicit TSafeWriter(std::string path, TFileOps& ops = DefaultFileOps());
    ~TSafeWriter();
    TSafeWriter(const TSafeWriter&) = delete;
    TSafeWriter& operator=(const TSafeWriter&) = delete;

    // Write line by line in place, keeping what was written when a write fails (whole Write calls
    // only). With keep, the file's first keep bytes stay and the writing goes on after them.
    void Stream(std::optional<std::uint64_t> keep = std::nullopt)
    {
        FStream = true;
        FKeep = keep;
    }
    void Open();
    void Write(std::string_view bytes);
    // Puts the bytes in place; only now is the file changed (but for streams and devices).
    void Commit();
    // Gives up without raising: a replacement is thrown away, a stream keeps what it wrote.
    void Abandon() noexcept;

    TRoute Route() const { return FRoute; }
    // The file actually written: the path with its symbolic links followed.
    const std::string& Target() const { return FTarget; }

private:
    void Flush();
    // Writes straight to the file, past the buffer; what Flush does with the buffer's bytes.
    void Put(const char* data, std::size_t size);
    void OpenReplacement();
    void OpenRecoveryCopy();
    void CommitReplacement();
    void CommitInPlace();
    void CloseFolder();
    int SyncFolder(const std::string& folder);
    [[noreturn]] void Fail(const std::string& what, bool keepCopy);

    std::string FPath;
    std::string FTarget;
    TFileOps& FOps;
    TRoute FRoute = wrNone;
    TFileStat FOld;
    bool FStream = false;
    std::optional<std::uint64_t> FKeep;
    int FFd = -1;
    int FFolderFd = -1; // the recovery copy's folder, checked once and held
    std::string FTemporary; // the replacement beside the file, or the recovery copy
    std::vector<char> FBuffer;
    std::size_t FUsed = 0;
    std::uint64_t FWritten = 0;
};

// Writes a whole file by the rules above. Throws EWriteError.
void SaveFile(const std::string& path, std::string_view bytes, TFileOps& ops = DefaultFileOps());
// The same, the bytes given piece by piece to `put` by `pieces`: a large text need not be put
// together in memory first.
using TPieces = std::function<void(const std::function<void(std::string_view)>& put)>;
void SaveFile(const std::string& path, const TPieces& pieces, TFileOps& ops = DefaultFileOps());

// The folder of recovery copies: $XDG_STATE_HOME/KoruControl/recovery (~/.local/state when unset
// or not absolute; $TMPDIR or /tmp, /KoruControl-<uid>/recovery, without a home), %LOCALAPPDATA%\KoruControl\recovery
// on Windows. It is used only when it, and each folder made for it, is the user's and no one
// else may write to it; otherwise no file is rewritten in place.
std::string RecoveryFolder();
// The recovery copies that saves of path left when they failed midway, the newest first. Each is
// named after the file, with a part no one can foretell.
std::vector<std::string> RecoveryCopiesOf(const std::string& path, TFileOps& ops = DefaultFileOps());
// The newest of them, or empty.
std::string RecoveryCopyOf(const std::string& path);
// What a successful save does: the copies of path are out of date.
void RemoveRecoveryCopies(const std::string& path, TFileOps& ops = DefaultFileOps());
// Why nothing can be written at path (a folder, a socket, a block device), or empty when it can be
// tried: a caller may refuse such a path before it starts a long run.
std::string RefusedWriteTarget(const std::string& path, TFileOps& ops = DefaultFileOps());
// The path with its folder made absolute and its symbolic links followed, as the writer does.
std::string ResolvedWritePath(const std::string& path, TFileOps& ops = DefaultFileOps());
