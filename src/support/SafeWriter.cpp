#include "support/SafeWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

constexpr std::size_t BufferSize = 1 << 20;
constexpr int MaxLinks = 40;

std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path parent = PathOf(path).parent_path();
    return parent.empty() ? std::string(".") : Utf8Of(parent);
}

std::string NameOf(const std::string& path)
{
    return Utf8Of(PathOf(path).filename());
}

// The cause, in the user's words. Denied access means different things for the file and its folder.
std::string Cause(int error, bool ofFolder)
{
    switch (error) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return "The disk is full.";
    case EFBIG:
        return "The file would pass the size limit for files.";
    case EIO:
        return "The disk reported an input/output error.";
    case EROFS:
        return "The file system is read-only.";
    case EACCES:
    case EPERM:
        return ofFolder ? "The folder is read-only." : "The file is read-only.";
    case ENOENT:
        return ofFolder ? "The folder does not exist." : "The file does not exist.";
    case ENOTDIR:
        return "A part of the path is not a folder.";
    default:
        return std::string(std::strerror(error)) + ".";
    }
}

std::string RandomSuffix()
{
    static std::mt19937_64 generator{std::random_device{}()};
    char text[20];
    std::snprintf(text, sizeof text, "%012llx",
                  static_cast<unsigned long long>(generator() & 0xffffffffffffULL));
    return text;
}

// FNV-1a: a stable name for a path's recovery copy, the same in every run.
std::uint64_t HashOf(std::string_view text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

const char* KindName(TFileStat::TKind kind)
{
    switch (kind) {
    case TFileStat::fkFolder:
        return "a folder";
    case TFileStat::fkSocket:
        return "a socket";
    case TFileStat::fkBlockDevice:
        return "a block device";
    default:
        return "not a file that can be written";
    }
}

bool Writable(TFileStat::TKind kind)
{
    return kind == TFileStat::fkRegular || kind == TFileStat::fkFifo || kind == TFileStat::fkCharDevice;
}

std::string Refusal(TFileStat::TKind kind)
{
    return std::string("It is ") + KindName(kind) + "; nothing was written.";
}

} // namespace

namespace {

bool MakeFolders(TFileOps& ops, const std::string& folder)
{
    TFileStat info;
    if (ops.Stat(folder, info) == 0)
        return info.Kind == TFileStat::fkFolder;
    const std::string parent = FolderOf(folder);
    if (parent != folder && !MakeFolders(ops, parent))
        return false;
    return ops.MakeFolder(folder) == 0 || errno == EEXIST;
}

struct TRecoveryPlace {
    std::string Base;               // the user's to choose: taken as it is
    std::vector<std::string> Parts; // made by us below it, and checked to be the user's alone
};

TRecoveryPlace RecoveryPlace()
{
#ifdef _WIN32
    const wchar_t* base = ::_wgetenv(L"LOCALAPPDATA");
    if (base && *base)
        return {Utf8Of(std::filesystem::path(base)), {"KoruControl", "recovery"}};
    return {Utf8Of(std::filesystem::temp_directory_path()), {"KoruControl", "recovery"}};
#else
    // A relative value is ignored, as the XDG base-directory rules say.
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/')
        return {state, {"KoruControl", "recovery"}};
    const char* home = std::getenv("HOME");
    if (home && *home == '/')
        return {home, {".local", "state", "KoruControl", "recovery"}};
    // Anyone may make this name first in a shared folder; the checks below then refuse it.
    const char* temp = std::getenv("TMPDIR");
    return {temp && *temp == '/' ? temp : "/tmp", {"KoruControl-" + std::to_string(::geteuid()), "recovery"}};
#endif
}

// Opens the folder of recovery copies, made when missing if make, and checks every part of it
// that we make to be a folder of the user's that no one else may write to: a copy in it can then
// be neither read nor swapped for a link by anyone else. Returns its descriptor, or -1 and why.
int OpenRecoveryFolder(TFileOps& ops, bool make, std::string& why)
{
    const TRecoveryPlace place = RecoveryPlace();
    std::filesystem::path path = PathOf(place.Base);
    // The base is the user's choice, made as the XDG rules say when it is missing; only what we
    // put in it must pass the checks.
    if (make && !MakeFolders(ops, place.Base)) {
        why = "\"" + place.Base + "\": " + Cause(errno, true);
        return -1;
    }
    int fd = -1;
    for (const std::string& part : place.Parts) {
        path /= part;
        const std::string name = Utf8Of(path);
        if (fd >= 0)
            ops.Close(fd);
        fd = -1;
        if (make && ops.MakeFolder(name) != 0 && errno != EEXIST) {
            why = "\"" + name + "\": " + Cause(errno, true);
            return -1;
        }
        fd = ops.Open(name, ofFolder | ofNoFollow, 0);
        if (fd == -2)
            continue; // Windows: the user's own profile, guarded by its access lists
        if (fd < 0) {
            const int error = errno;
            TFileStat link;
            // A link fails the open as not a folder (O_DIRECTORY) or as a link (O_NOFOLLOW).
            const bool isLink = ops.LinkStat(name, link) == 0 && link.Kind == TFileStat::fkSymLink;
            why = "\"" + name + "\": " +
                  (isLink ? "It is a symbolic link of user " + UserName(link.Owner) + "." : Cause(error, true));
            return -1;
        }
        TFileStat info;
        if (ops.FStat(fd, info) != 0)
            why = "\"" + name + "\": " + Cause(errno, true);
        else if (info.Owner != EffectiveUser())
            why = "\"" + name + "\" belongs to user " + UserName(info.Owner) + ", not to this one.";
        else if (info.Mode & 022)
            why = "Other users may write to \"" + name + "\".";
        if (!why.empty()) {
            ops.Close(fd);
            return -1;
        }
    }
    return fd;
}

std::string CopyPrefixOf(const std::string& resolved)
{
    char hash[20];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(HashOf(resolved)));
    return NameOf(resolved) + "." + hash + ".";
}

// The kernel's rule for links (fs.protected_symlinks), applied here because the writer follows
// links itself: in a folder that is sticky and that anyone may write to, a link is followed only
// when it is the user's own or the folder owner's. Otherwise anyone could point a link there at a
// file of the user's and have it overwritten.
std::string RefusedLink(TFileOps& ops, const std::string& folder, const std::string& link, const TFileStat& info)
{
    TFileStat place;
    if (ops.Stat(folder, place) != 0 || (place.Mode & 01002) != 01002)
        return {};
    if (info.Owner == EffectiveUser() || info.Owner == place.Owner)
        return {};
    return "\"" + link + "\" is a symbolic link of user " + UserName(info.Owner) + " in a folder anyone may "
           "write to; the system does not follow such a link, and nothing was written.";
}

// Follows the path's links part by part, as the kernel would, refusing those it would refuse.
std::string Resolve(const std::string& path, TFileOps& ops, std::string& refusal)
{
    std::error_code ec;
    std::filesystem::path given = std::filesystem::absolute(PathOf(path), ec);
    if (ec)
        given = PathOf(path);
    std::vector<std::filesystem::path> pending; // the parts still to walk, the next one last
    const std::filesystem::path rest = given.relative_path();
    const std::vector<std::filesystem::path> parts(rest.begin(), rest.end());
    pending.assign(parts.rbegin(), parts.rend());
    std::filesystem::path done = given.root_path();
    bool missing = false;
    int links = 0;
    while (!pending.empty()) {
        const std::filesystem::path part = pending.back();
        pending.pop_back();
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        const std::filesystem::path next = done / part;
        TFileStat info;
        if (missing || ops.LinkStat(Utf8Of(next), info) != 0 || info.Kind != TFileStat::fkSymLink) {
            // What does not exist yet is made by the open, which follows no link.
            missing = missing || !info.Exists;
            done = next;
            continue;
        }
        std::string target;
        if (++links <= MaxLinks) {
            refusal = RefusedLink(ops, Utf8Of(done.empty() ? std::filesystem::path(".") : done), Utf8Of(next), info);
            if (!refusal.empty())
                return Utf8Of(next);
            target = ops.ReadLink(Utf8Of(next));
        }
        if (target.empty()) {
            // Opened as it is, the link then fails the open (ELOOP) with its reason.
            done = next;
            missing = true;
            continue;
        }
        const std::filesystem::path to = PathOf(target);
        if (to.is_absolute())
            done = to.root_path();
        const std::filesystem::path rest = to.relative_path();
        const std::vector<std::filesystem::path> parts(rest.begin(), rest.end());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    }
    return Utf8Of(done);
}

} // namespace

std::string RecoveryFolder()
{
    const TRecoveryPlace place = RecoveryPlace();
    std::filesystem::path path = PathOf(place.Base);
    for (const std::string& part : place.Parts)
        path /= part;
    return Utf8Of(path);
}

std::string ResolvedWritePath(const std::string& path, TFileOps& ops)
{
    std::string refusal;
    return Resolve(path, ops, refusal);
}

std::string RefusedWriteTarget(const std::string& path, TFileOps& ops)
{
    std::string refusal;
    const std::string target = Resolve(path, ops, refusal);
    if (!refusal.empty())
        return refusal;
    TFileStat info;
    if (ops.Stat(target, info) != 0 || Writable(info.Kind))
        return {};
    return Refusal(info.Kind);
}

std::vector<std::string> RecoveryCopiesOf(const std::string& path, TFileOps& ops)
{
    std::string why;
    const int fd = OpenRecoveryFolder(ops, false, why);
    if (fd == -1)
        return {}; // a folder that fails the checks holds nothing we would offer
    if (fd >= 0)
        ops.Close(fd);
    const std::string prefix = CopyPrefixOf(ResolvedWritePath(path, ops));
    std::vector<std::pair<std::filesystem::file_time_type, std::string>> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(PathOf(RecoveryFolder()), ec)) {
        const std::string name = Utf8Of(entry.path().filename());
        std::error_code bad;
        if (name.starts_with(prefix) && name.ends_with(".recovery") && entry.is_regular_file(bad) &&
            !entry.is_symlink(bad))
            found.emplace_back(entry.last_write_time(bad), Utf8Of(entry.path()));
    }
    std::sort(found.begin(), found.end(), std::greater<>());
    std::vector<std::string> copies;
    for (auto& [time, name] : found)
        copies.push_back(std::move(name));
    return copies;
}

std::string RecoveryCopyOf(const std::string& path)
{
    const std::vector<std::string> copies = RecoveryCopiesOf(path);
    return copies.empty() ? std::string() : copies.front();
}

void RemoveRecoveryCopies(const std::string& path, TFileOps& ops)
{
    for (const std::string& copy : RecoveryCopiesOf(path, ops))
        ops.Unlink(copy);
}

TSafeWriter::TSafeWriter(std::string path, TFileOps& ops) : FPath(std::move(path)), FOps(ops) {}

TSafeWriter::~TSafeWriter()
{
    Abandon();
}

void TSafeWriter::Fail(const std::string& what, bool keepCopy)
{
    std::string copy;
    if (FFd >= 0) {
        FOps.Close(FFd);
        FFd = -1;
    }
    if (keepCopy) {
        copy = FTemporary;
    } else if (!FTemporary.empty() && FRoute != wrThrough) {
        FOps.Unlink(FTemporary);
    }
    FTemporary.clear();
    CloseFolder();
    FRoute = wrNone;
    FUsed = 0;
    throw EWriteError(what, copy);
}

void TSafeWriter::Open()
{
    Abandon();
    std::string refusal;
    FTarget = Resolve(FPath, FOps, refusal);
    if (!refusal.empty())
        throw EWriteError(refusal, {}, true);
    FWritten = 0;
    FUsed = 0;
    FBuffer.resize(BufferSize);
    const bool exists = FOps.Stat(FTarget, FOld) == 0;
    if (!exists && errno != ENOENT)
        throw EWriteError(Cause(errno, true) + " The file is as it was.");
    if (exists && !Writable(FOld.Kind))
        throw EWriteError(Refusal(FOld.Kind), {}, true);

    if (exists && FOld.Kind != TFileStat::fkRegular) {
        // A FIFO or a device is the reader's: it is written to, never replaced.
        FRoute = wrThrough;
        FFd = FOps.Open(FTarget, ofWrite | ofNoFollow, 0);
        if (FFd < 0)
            throw EWriteError(Cause(errno, false) + " Nothing was written.");
        return;
    }
    if (FStream) {
        FRoute = wrThrough;
        // Continued after the kept bytes, which the cut below makes the end of the file.
        const unsigned flags = FKeep ? ofWrite | ofAppend : ofWrite | ofCreate | ofTruncate;
        FFd = FOps.Open(FTarget, flags | ofNoFollow, 0666);
        if (FFd < 0)
            throw EWriteError(Cause(errno, !exists && errno != EROFS) +
                              (exists ? " The file is as it was." : " The file was not made."));
        if (FKeep && FOps.Truncate(FFd, *FKeep) != 0) {
            const int error = errno;
            FOps.Close(FFd);
            FFd = -1;
            throw EWriteError(Cause(error, false) + " The file is as it was.");
        }
        FWritten = FKeep.value_or(0);
        return;
    }
    if (exists) {
        // A file its owner made read-only stays so, though its folder would let it be replaced.
        const int probe = FOps.Open(FTarget, ofWrite | ofNoFollow, 0);
        if (probe < 0)
            throw EWriteError(Cause(errno, false) + " The file is as it was.");
        FOps.Close(probe);
    }
    if (exists && FOld.Links > 1) {
        OpenRecoveryCopy();
        return;
    }
    OpenReplacement();
}

void TSafeWriter::OpenReplacement()
{
    const bool exists = FOld.Exists;
    FTemporary = Utf8Of(PathOf(FolderOf(FTarget)) / PathOf("." + NameOf(FTarget) + ".saving-" + RandomSuffix()));
    FFd = FOps.Open(FTemporary, ofWrite | ofCreateNew | ofNoFollow, exists ? 0600 : 0666);
    if (FFd < 0) {
        const int error = errno;
        FTemporary.clear();
        if (exists && (error == EACCES || error == EPERM)) {
            OpenRecoveryCopy();
            return;
        }
        throw EWriteError(Cause(error, true) + (exists ? " The file is as it was." : " The file was not made."));
    }
    FRoute = wrReplace;
    if (!exists)
        return;
    // The owner and group stay the old file's; where they cannot, the file is rewritten in place,
    // which keeps them, rather than handed to whoever saved it.
    if (FOps.Chown(FFd, FOld.Owner, FOld.Group) != 0) {
        const int error = errno;
        FOps.Close(FFd);
        FFd = -1;
        FOps.Unlink(FTemporary);
        FTemporary.clear();
        if (error != EPERM && error != EACCES && error != EINVAL)
            throw EWriteError(Cause(error, false) + " The file is as it was.");
        OpenRecoveryCopy();
        return;
    }
    // After the change of owner, which clears the setuid and setgid bits.
    if (FOps.Chmod(FFd, FOld.Mode) != 0)
        Fail(Cause(errno, false) + " The file is as it was.", false);
}

void TSafeWriter::OpenRecoveryCopy()
{
    std::string why;
    FFolderFd = OpenRecoveryFolder(FOps, true, why);
    if (FFolderFd == -1)
        throw EWriteError("The file cannot be replaced, and there is no safe folder for a recovery copy of the new "
                          "text, which must come first: " + why + " The file is as it was.");
    // A name no one can foretell, made new: nothing planted in its place is written to.
    const std::string folder = RecoveryFolder();
    for (int attempt = 0; FFd < 0 && attempt < 8; ++attempt) {
        FTemporary = Utf8Of(PathOf(folder) / PathOf(CopyPrefixOf(FTarget) + RandomSuffix() + ".recovery"));
        FFd = FOps.Open(FTemporary, ofRead | ofWrite | ofCreateNew | ofNoFollow, 0600);
        if (FFd < 0 && errno != EEXIST)
            break;
    }
    if (FFd < 0) {
        const int error = errno;
        FTemporary.clear();
        CloseFolder();
        throw EWriteError("No recovery copy of the new text could be made: " + Cause(error, false) +
                          " The file is as it was.");
    }
    FRoute = wrInPlace;
}

void TSafeWriter::CloseFolder()
{
    if (FFolderFd >= 0)
        FOps.Close(FFolderFd);
    FFolderFd = -1;
}

void TSafeWriter::Flush()
{
    const std::size_t used = FUsed;
    FUsed = 0;
    Put(FBuffer.data(), used);
}

void TSafeWriter::Put(const char* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const long n = FOps.Write(FFd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int error = n == 0 ? EIO : errno;
            if (FRoute == wrThrough) {
                // Only whole lines stay, so that a results file can be continued from its end.
                if (FStream) {
                    const std::string_view reached(data, done);
                    const std::size_t end = reached.rfind('\n');
                    FOps.Truncate(FFd, FWritten + (end == std::string_view::npos ? 0 : end + 1));
                }
                Fail(Cause(error, false) + (FStream ? " What was written before stays." : ""), false);
            }
            Fail(Cause(error, false) + " The file is as it was.", false);
        }
        done += static_cast<std::size_t>(n);
    }
    FWritten += size;
}

void TSafeWriter::Write(std::string_view bytes)
{
    if (FFd < 0)
        throw EWriteError("The file is not open.");
    if (bytes.size() > FBuffer.size() - FUsed) {
        Flush();
        // A whole file's text goes out as it is, not copied into a buffer of its size first.
        if (bytes.size() > FBuffer.size()) {
            Put(bytes.data(), bytes.size());
            return;
        }
    }
    std::memcpy(FBuffer.data() + FUsed, bytes.data(), bytes.size());
    FUsed += bytes.size();
}

int TSafeWriter::SyncFolder(const std::string& folder)
{
    const int fd = FOps.Open(folder, ofFolder, 0);
    if (fd == -2)
        return 0;
    // Some file systems cannot flush a folder (EINVAL); the rename stands all the same.
    if (fd < 0 || (FOps.Sync(fd) != 0 && errno != EINVAL)) {
        const int error = errno;
        if (fd >= 0)
            FOps.Close(fd);
        return error;
    }
    FOps.Close(fd);
    return 0;
}

void TSafeWriter::Commit()
{
    if (FFd < 0)
        throw EWriteError("The file is not open.");
    Flush();
    switch (FRoute) {
    case wrThrough: {
        const int fd = FFd;
        FFd = -1;
        FRoute = wrNone;
        if (FOps.Close(fd) != 0)
            throw EWriteError(Cause(errno, false));
        return;
    }
    case wrReplace:
        CommitReplacement();
        break;
    case wrInPlace:
        CommitInPlace();
        break;
    case wrNone:
        return;
    }
    // The file holds the new text: a copy left by an earlier save is out of date.
    RemoveRecoveryCopies(FTarget, FOps);
}

void TSafeWriter::CommitReplacement()
{
    if (FOps.Sync(FFd) != 0)
        Fail(Cause(errno, false) + " The file is as it was.", false);
    const int fd = FFd;
    FFd = -1;
    if (FOps.Close(fd) != 0)
        Fail(Cause(errno, false) + " The file is as it was.", false);
    if (FOps.Rename(FTemporary, FTarget) != 0)
        Fail(Cause(errno, true) + " The file is as it was.", false);
    FTemporary.clear();
    FRoute = wrNone;
    if (const int error = SyncFolder(FolderOf(FTarget)))
        throw EWriteError(Cause(error, true) + " The new text is in the file, but its folder could not be flushed "
                                               "to disk; it may be lost should the machine stop now.");
}

void TSafeWriter::CommitInPlace()
{
    const std::string copy = FTemporary;
    if (FOps.Sync(FFd) != 0)
        Fail("No recovery copy of the new text could be made: " + Cause(errno, false) + " The file is as it was.",
             false);
    // The copy's name is on disk too, and it is read back through the descriptor that wrote it.
    if (FFolderFd >= 0 && FOps.Sync(FFolderFd) != 0 && errno != EINVAL)
        Fail("No recovery copy of the new text could be made: " + Cause(errno, true) + " The file is as it was.", false);
    const int source = FFd;
    FFd = -1;
    const std::string damaged = " The file may be damaged; the new text is in \"" + copy + "\".";
    if (FOps.Seek(source, 0) != 0) {
        FFd = source; // closed by Fail
        Fail(Cause(errno, false) + " The file is as it was.", false);
    }
    int fd = FOps.Open(FTarget, ofWrite | ofNoFollow, 0);
    if (fd < 0) {
        const int error = errno;
        FFd = source;
        Fail(Cause(error, false) + " The file is as it was.", false);
    }
    auto failAfterTouching = [&](int error) {
        FOps.Close(source);
        FFd = fd; // closed by Fail
        Fail(Cause(error, false) + damaged, true);
    };
    // Written over from the start and only then cut to length, so that a text of the same size or
    // larger never leaves the file shorter than it was.
    std::uint64_t total = 0;
    for (;;) {
        const long got = FOps.Read(source, FBuffer.data(), FBuffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failAfterTouching(errno);
        if (got == 0)
            break;
        for (long done = 0; done < got;) {
            const long n = FOps.Write(fd, FBuffer.data() + done, static_cast<std::size_t>(got - done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                failAfterTouching(n == 0 ? EIO : errno);
            done += n;
        }
        total += static_cast<std::uint64_t>(got);
    }
    if (FOps.Truncate(fd, total) != 0 || FOps.Sync(fd) != 0)
        failAfterTouching(errno);
    FOps.Close(source);
    if (FOps.Close(fd) != 0)
        Fail(Cause(errno, false) + damaged, true);
    FOps.Unlink(copy);
    FTemporary.clear();
    CloseFolder();
    FRoute = wrNone;
}

void TSafeWriter::Abandon() noexcept
{
    if (FFd < 0 && FTemporary.empty())
        return;
    if (FRoute == wrThrough && FFd >= 0) {
        // What the stream wrote stays; the buffer holds whole writes only.
        try {
            Flush();
        } catch (...) {
        }
    }
    if (FFd >= 0)
        FOps.Close(FFd);
    FFd = -1;
    if (!FTemporary.empty())
        FOps.Unlink(FTemporary);
    FTemporary.clear();
    CloseFolder();
    FRoute = wrNone;
    FUsed = 0;
}

void SaveFile(const std::string& path, std::string_view bytes, TFileOps& ops)
{
    SaveFile(path, [bytes](const std::function<void(std::string_view)>& put) { put(bytes); }, ops);
}

void SaveFile(const std::string& path, const TPieces& pieces, TFileOps& ops)
{
    TSafeWriter writer(path, ops);
    writer.Open();
    pieces([&writer](std::string_view piece) { writer.Write(piece); });
    writer.Commit();
}
