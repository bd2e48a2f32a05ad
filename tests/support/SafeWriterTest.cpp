// The one writer, failed and killed at every system call of a save, for every kind of target:
// afterwards the file holds its old bytes or its new bytes, or else the recovery copy that the
// message names holds the new bytes.
#include "support/SafeWriter.h"

#include "FaultOps.h"
#include "FileBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

enum TTargetKind { tkPlain, tkReadOnlyFolder, tkHardLinked, tkSymLink };
const char* const TargetNames[] = {"plain file", "read-only folder", "hard-linked file", "symbolic link"};

struct TSaveCase {
    TTempDir Dir;
    std::string Path;      // what the caller names
    std::string Real;      // the file behind it
    std::string Old, New;

    // shorter: the new text is the shorter one, so that a rewrite in place must also cut the file.
    explicit TSaveCase(TTargetKind kind, bool shorter = false) : Path(Dir / "work/data.ini"), Real(Path)
    {
        fs::create_directories(Dir.Path() / "work");
        // The longer text is larger than the writer's buffer, so that it takes several writes.
        for (int i = 0; Old.size() < (shorter ? 1200000u : 100000u); ++i)
            Old += "old line " + std::to_string(i) + "\r\n";
        for (int i = 0; New.size() < (shorter ? 100000u : 1200000u); ++i)
            New += "new value " + std::to_string(i * 7) + "\r\n";
        if (kind == tkSymLink) {
            Real = Dir / "elsewhere.ini";
            Spit(Real, Old);
            fs::create_symlink(Real, Path);
        } else {
            Spit(Path, Old);
        }
        if (kind == tkHardLinked)
            fs::create_hard_link(Path, Dir / "other-name.ini");
        if (const char* old = std::getenv("XDG_STATE_HOME"))
            OldState = old;
        ::setenv("XDG_STATE_HOME", (Dir.Path() / "state").c_str(), 1);
    }
    ~TSaveCase() { ::setenv("XDG_STATE_HOME", OldState.c_str(), 1); }
    std::string OldState = "/nonexistent";

    // Names beside the file that the save left behind.
    std::vector<std::string> Leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(Dir.Path() / "work"))
            if (entry.path().filename() != "data.ini")
                names.push_back(entry.path().filename().string());
        return names;
    }
};

// The outcome every fault must leave: old or new bytes, or a named copy holding the new ones.
void ExpectWholeOrRecoverable(const TSaveCase& c, const std::string& message, const std::string& copy,
                              const std::string& label)
{
    const std::string now = Slurp(c.Real);
    if (now == c.Old || now == c.New)
        return;
    ASSERT_FALSE(copy.empty()) << label << ": the file is neither old nor new, and no recovery copy was named: "
                               << message;
    EXPECT_NE(message.find(copy), std::string::npos) << label << ": " << message;
    EXPECT_EQ(Slurp(copy), c.New) << label;
}

TEST(SafeWriter, EveryCallFailedWithEachFaultLeavesOldOrNewOrANamedCopy)
{
    int cases = 0;
    std::map<std::string, std::set<int>> sites;
    for (TTargetKind kind : {tkPlain, tkReadOnlyFolder, tkHardLinked, tkSymLink}) {
        for (int error : {ENOSPC, EIO, EACCES}) {
            for (int n = 1;; ++n) {
                // The text that is shorter than the old in every other case.
                TSaveCase c(kind, error == EIO);
                TFaultOps ops;
                ops.FailAt = n;
                ops.Errno = error;
                if (kind == tkReadOnlyFolder)
                    ops.ReadOnlyFolder = (c.Dir.Path() / "work").string();
                const std::string label = std::string(TargetNames[kind]) + ", call " + std::to_string(n) + " fails with " +
                                          std::strerror(error);
                std::string message, copy;
                bool failed = false;
                try {
                    SaveFile(c.Path, c.New, ops);
                } catch (const EWriteError& e) {
                    failed = true;
                    message = e.what();
                    copy = e.RecoveryCopy();
                }
                if (ops.Calls < n) {
                    // The whole save ran without meeting the fault: it is a plain success.
                    EXPECT_FALSE(failed) << label << ": " << message;
                    EXPECT_EQ(Slurp(c.Real), c.New) << label;
                    break;
                }
                ++cases;
                for (const std::string& site : ops.SitesHit)
                    sites[site].insert(error);
                ExpectWholeOrRecoverable(c, message, copy, label);
                if (!failed) {
                    EXPECT_EQ(Slurp(c.Real), c.New) << label << ": a failure passed as success";
                }
                if (failed && message.find("Unknown error") != std::string::npos) {
                    ADD_FAILURE() << label << ": " << message;
                }
                if (kind == tkSymLink) {
                    EXPECT_TRUE(fs::is_symlink(c.Path)) << label;
                }
                if (kind == tkHardLinked) {
                    EXPECT_EQ(Slurp(c.Dir / "other-name.ini"), Slurp(c.Real)) << label << ": the links parted";
                }
                const std::vector<std::string> left = c.Leftovers();
                EXPECT_TRUE(left.empty()) << label << ": left " << left.front();
                ASSERT_LT(n, 200) << "the save never ended";
            }
        }
    }
    std::size_t pairs = 0;
    for (const auto& [site, errors] : sites)
        pairs += errors.size();
    std::printf("[ fault matrix ] %d saves failed at each call: %zu call sites x faults (", cases, pairs);
    for (const auto& [site, errors] : sites)
        std::printf(" %s", site.c_str());
    std::printf(" ) over %zu kinds of target\n", std::size(TargetNames));
    // Every kind of call a save makes was failed at least once.
    for (const char* site : {"open", "write", "fsync", "rename", "fchown", "fchmod", "close", "ftruncate", "read"})
        EXPECT_TRUE(sites.count(site)) << site << " was never failed";
}

TEST(SafeWriter, KilledAtEveryCallLeavesOldOrNewOrTheRecoveryCopy)
{
    int cases = 0;
    for (TTargetKind kind : {tkPlain, tkReadOnlyFolder, tkHardLinked, tkSymLink}) {
        for (int n = 1;; ++n) {
            TSaveCase c(kind);
            const std::string label = std::string(TargetNames[kind]) + ", killed at call " + std::to_string(n);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                TFaultOps ops;
                ops.FailAt = n;
                ops.Crash = true;
                if (kind == tkReadOnlyFolder)
                    ops.ReadOnlyFolder = (c.Dir.Path() / "work").string();
                try {
                    SaveFile(c.Path, c.New, ops);
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(ops.Calls < n ? 1 : 3); // 1: ended without meeting call n
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << label;
            const int code = WEXITSTATUS(status);
            ASSERT_NE(code, 2) << label << ": the save failed without a fault";
            if (code == 1) {
                EXPECT_EQ(Slurp(c.Real), c.New) << label;
                break;
            }
            ++cases;
            const std::string copy = RecoveryCopyOf(c.Path);
            const std::string now = Slurp(c.Real);
            if (now != c.Old && now != c.New) {
                ASSERT_TRUE(fs::exists(copy)) << label << ": the file is damaged and there is no recovery copy";
                EXPECT_EQ(Slurp(copy), c.New) << label;
            }
            ASSERT_LT(n, 200);
        }
    }
    std::printf("[ crash matrix ] %d saves killed, one at each call\n", cases);
    EXPECT_GT(cases, 20);
}

// The power cut after every call of a save, with both outcomes the disk may give a folder's names,
// new texts longer and shorter than the old, and writes that take only part of what they are given.
// What is on disk then is the old text or the new, or a recovery copy holding the new text; once a
// save has said it succeeded, it is the new text. Each fsync of the writer is needed for this.
TEST(SafeWriter, PowerCutAfterEveryCallLeavesOldOrNewOrARecoveryCopy)
{
    int cases = 0;
    for (TTargetKind kind : {tkPlain, tkReadOnlyFolder, tkHardLinked, tkSymLink}) {
        // The longer text in whole writes; the shorter, which a rewrite must cut to, in short ones.
        for (const bool shorter : {false, true}) {
            for (const bool shortWrites : {shorter}) {
                for (const bool keepNames : {false, true}) {
                    for (int n = 1;; ++n) {
                        TSaveCase c(kind, shorter);
                        const std::string label = std::string(TargetNames[kind]) + (shorter ? ", shorter" : ", longer") +
                                                   " text" + (shortWrites ? ", short writes" : "") +
                                                   (keepNames ? ", names kept" : ", names lost") + ", power cut after call " +
                                                   std::to_string(n);
                        TFaultOps ops;
                        ops.PowerCutAt = n;
                        ops.ShortWrites = shortWrites;
                        if (kind == tkReadOnlyFolder)
                            ops.ReadOnlyFolder = (c.Dir.Path() / "work").string();
                        const fs::path recovery = c.Dir.Path() / "state/KoruControl/recovery";
                        for (const fs::path& folder : {c.Dir.Path(), c.Dir.Path() / "work", recovery})
                            ops.Watch(folder);
                        bool succeeded = true;
                        try {
                            SaveFile(c.Path, c.New, ops);
                        } catch (const EWriteError&) {
                            succeeded = false;
                        }
                        const bool ended = ops.Calls < n; // the save ended before the cut
                        ops.CutPower(keepNames);
                        ++cases;
                        const std::string now = Slurp(c.Real);
                        if (ended) {
                            EXPECT_TRUE(succeeded) << label;
                            EXPECT_EQ(now, c.New) << label << ": a save that succeeded did not last the power cut";
                        } else if (now != c.Old && now != c.New) {
                            bool kept = false;
                            std::error_code ec;
                            for (const auto& entry : fs::directory_iterator(recovery, ec))
                                kept = kept || Slurp(entry.path().string()) == c.New;
                            EXPECT_TRUE(kept) << label << ": the file is damaged and no recovery copy holds the new text";
                        }
                        if (kind == tkSymLink) {
                            EXPECT_TRUE(fs::is_symlink(c.Path)) << label;
                        }
                        if (ended || ::testing::Test::HasFailure())
                            break;
                        ASSERT_LT(n, 400) << "the save never ended";
                    }
                }
            }
        }
    }
    std::printf("[ power-cut matrix ] %d saves cut\n", cases);
}

TEST(SafeWriter, ReplacedFileKeepsItsModeAndTheFolderHoldsNoTemporary)
{
    TTempDir dir;
    const std::string path = dir / "run.sh";
    Spit(path, "old");
    ::chmod(path.c_str(), 0751);
    SaveFile(path, "new text");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0751u);
    EXPECT_EQ(Slurp(path), "new text");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
}

TEST(SafeWriter, AsRootAUsersFileKeepsItsOwnerGroupAndSetgidBit)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, which may give files away";
    TTempDir dir;
    const std::string path = dir / "theirs.ini";
    Spit(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
    SaveFile(path, "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 02640u);
    EXPECT_EQ(Slurp(path), "new");
}

// Real permissions, as a user (root ignores them): a read-only file in a writable folder is not
// replaced, and a writable file in a read-only folder is rewritten in place by way of a copy.
TEST(SafeWriter, PermissionsAsAUser)
{
    const bool root = ::geteuid() == 0;
    TTempDir dir;
    fs::create_directories(dir.Path() / "open");
    fs::create_directories(dir.Path() / "closed");
    fs::create_directories(dir.Path() / "state");
    const std::string locked = dir / "open/locked.ini", inClosed = dir / "closed/data.ini";
    Spit(locked, "old");
    Spit(inClosed, "old");
    ::chmod(locked.c_str(), 0444);
    ::chmod((dir / "open").c_str(), 0777);
    ::chmod((dir / "state").c_str(), 0777);
    ::chmod(dir.Path().c_str(), 0755);
    if (root) {
        for (const std::string& path : {locked, inClosed, dir / "state"})
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    } else {
        ::chmod((dir / "closed").c_str(), 0555);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(10);
        ::setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
        try {
            SaveFile(locked, "new");
            ::_exit(11); // a read-only file was replaced
        } catch (const EWriteError& e) {
            if (std::string(e.what()).find("The file is read-only.") == std::string::npos)
                ::_exit(12);
        }
        try {
            SaveFile(inClosed, "new text");
        } catch (const EWriteError&) {
            ::_exit(13);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ::chmod((dir / "closed").c_str(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user to be, 11: a read-only file replaced, 12: wrong message, "
                                         "13: the file in a read-only folder not saved";
    EXPECT_EQ(Slurp(locked), "old");
    EXPECT_EQ(Slurp(inClosed), "new text");
    struct stat st {};
    ASSERT_EQ(::stat(inClosed.c_str(), &st), 0);
    if (root) {
        EXPECT_EQ(st.st_uid, 65534u) << "rewritten in place, the file keeps its owner";
    }
    EXPECT_TRUE(fs::is_empty(dir.Path() / "state/KoruControl/recovery")) << "the copy is removed once the file holds the text";
}

TEST(SafeWriter, FifoAndCharacterDeviceAreWrittenThroughNotReplaced)
{
    TTempDir dir;
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = Slurp(fifo); });
    SaveFile(fifo, "through the pipe\r\n");
    reader.join();
    EXPECT_EQ(got, "through the pipe\r\n");
    EXPECT_TRUE(fs::is_fifo(fifo));

    // A null device of our own, never the system's.
    const std::string null = dir / "null";
    if (::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    SaveFile(null, "gone");
    EXPECT_TRUE(fs::is_character_file(null));
}

TEST(SafeWriter, FolderSocketAndDanglingLinkTargets)
{
    TTempDir dir;
    try {
        SaveFile(dir.Path().string(), "x");
        ADD_FAILURE() << "a folder was written";
    } catch (const EWriteError& e) {
        EXPECT_TRUE(e.Refused());
        EXPECT_NE(std::string(e.what()).find("folder"), std::string::npos) << e.what();
    }
    // A link to a file that does not exist yet makes that file, and stays a link.
    fs::create_symlink("made.txt", dir.Path() / "link.txt");
    SaveFile(dir / "link.txt", "made through the link");
    EXPECT_TRUE(fs::is_symlink(dir.Path() / "link.txt"));
    EXPECT_EQ(Slurp(dir / "made.txt"), "made through the link");
}

TEST(SafeWriter, StreamKeepsItsWholeLinesWhenTheDiskFills)
{
    TTempDir dir;
    const std::string path = dir / "Results.csv";
    // The file system takes 100 bytes, then is full in the middle of the second line.
    struct TFullAfter : TFileOps {
        std::uint64_t Room = 100;
        long Write(int fd, const char* data, std::size_t count) override
        {
            if (Room == 0) {
                errno = ENOSPC;
                return -1;
            }
            const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, Room));
            Room -= n;
            return TFileOps::Write(fd, data, n);
        }
    } ops;
    const std::string line = "0.500, 0.410, 2.00, 27.00, 19.00, 6.00, 12.500, 9.250, 14.10, 13.20\r\n";
    ASSERT_EQ(line.size(), 69u);
    TSafeWriter writer(path, ops);
    writer.Stream();
    writer.Open();
    writer.Write(line);
    writer.Write(line);
    try {
        writer.Commit();
        ADD_FAILURE() << "a full disk passed as success";
    } catch (const EWriteError& e) {
        EXPECT_NE(std::string(e.what()).find("The disk is full."), std::string::npos) << e.what();
    }
    EXPECT_EQ(Slurp(path), line);
}

// Runs what another user (nobody) would do, in a child process of that user. False when it failed.
bool AsNobody(const std::function<bool()>& act)
{
    const pid_t child = ::fork();
    if (child < 0)
        return false;
    if (child == 0)
        ::_exit(::setgid(65534) == 0 && ::setuid(65534) == 0 && act() ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A link is followed where the kernel would follow it (fs.protected_symlinks' rule, whatever the
// machine's setting): in a sticky folder anyone may write to, only the writer's own link or the
// folder owner's. Another user's is refused, named with its owner, and nothing is written.
TEST(SafeWriter, LinksAnotherUserPlantedInASharedFolderAreNotFollowed)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant links as another user (nobody)";
    struct Case {
        const char* Name;
        unsigned FolderMode;
        bool FolderIsNobodys, LinkIsNobodys, Followed;
    } cases[] = {
        {"another user's link in a sticky folder anyone may write to", 01777, false, true, false},
        {"the writer's own link there", 01777, false, false, true},
        {"the folder owner's link in their sticky folder", 01777, true, true, true},
        {"another user's link in a folder that is not sticky", 0777, false, true, true},
    };
    for (const Case& c : cases) {
        for (const bool stream : {false, true}) {
            const std::string label = std::string(c.Name) + (stream ? ", a stream" : ", a save");
            TTempDir dir;
            ::chmod(dir.Path().c_str(), 0755);
            const fs::path shared = dir.Path() / "shared";
            fs::create_directory(shared);
            ::chmod(shared.c_str(), c.FolderMode);
            if (c.FolderIsNobodys) {
                ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
            }
            // A file only root may read, and a folder of root's, as a link would aim at them.
            const std::string secret = dir / "secret";
            Spit(secret, "root's own\n");
            ::chmod(secret.c_str(), 0600);
            fs::create_directory(dir.Path() / "private");
            const std::string link = (shared / "out.csv").string(), folderLink = (shared / "folder").string();
            auto plant = [&] {
                return ::symlink(secret.c_str(), link.c_str()) == 0 &&
                       ::symlink((dir / "private").c_str(), folderLink.c_str()) == 0;
            };
            ASSERT_TRUE(c.LinkIsNobodys ? AsNobody(plant) : plant()) << label;
            for (const std::string& path : {link, folderLink + "/out.csv"}) {
                std::string message;
                bool refused = false;
                try {
                    TSafeWriter writer(path);
                    if (stream)
                        writer.Stream();
                    writer.Open();
                    writer.Write("attacker's choice\n");
                    writer.Commit();
                } catch (const EWriteError& e) {
                    message = e.what();
                    refused = e.Refused();
                }
                EXPECT_EQ(RefusedWriteTarget(path).empty(), c.Followed) << label << ": " << path;
                if (c.Followed) {
                    EXPECT_TRUE(message.empty()) << label << ": " << message;
                } else {
                    EXPECT_TRUE(refused) << label << ": " << path << ": " << message;
                    EXPECT_NE(message.find("user nobody"), std::string::npos) << label << ": " << message;
                    EXPECT_NE(message.find("nothing was written"), std::string::npos) << label << ": " << message;
                }
            }
            EXPECT_TRUE(fs::is_symlink(link)) << label;
            EXPECT_EQ(Slurp(secret), c.Followed ? "attacker's choice\n" : "root's own\n") << label;
            EXPECT_EQ(fs::exists(dir.Path() / "private/out.csv"), c.Followed) << label;
        }
    }
}

// Without a home (cron, a service), the copies' folder is in a shared folder where anyone may make
// its name first. Whatever was planted there, the copy of the new text is made only in a folder of
// the user's alone (0700), under a name no one can foretell, or the file is not rewritten at all.
TEST(SafeWriter, RecoveryCopyWithoutAHomeLandsOnlyInAFolderOfTheUsersAlone)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to plant files as another user (nobody)";
    struct TEnv {
        std::map<std::string, std::string> Old;
        TEnv()
        {
            for (const char* name : {"HOME", "XDG_STATE_HOME", "TMPDIR"})
                if (const char* value = std::getenv(name))
                    Old[name] = value;
        }
        ~TEnv() { Restore(); }
        void Restore()
        {
            for (const char* name : {"HOME", "XDG_STATE_HOME", "TMPDIR"})
                ::unsetenv(name);
            for (const auto& [name, value] : Old)
                ::setenv(name.c_str(), value.c_str(), 1);
        }
    } env;
    // The copy is kept only when the rewrite fails: here, at cutting the file to length.
    struct TCutFails : TFileOps {
        int Truncate(int, std::uint64_t) override
        {
            errno = EIO;
            return -1;
        }
    };
    enum TAttack { taFolderFirst, taLinkAtFolder, taPlantedCopies };
    const char* const names[] = {"a folder made first by another user", "a link at the folder's name",
                                 "a 0666 file and a link at the copy's old name"};
    for (TAttack attack : {taFolderFirst, taLinkAtFolder, taPlantedCopies}) {
        const std::string label = names[attack];
        env.Restore();
        TTempDir dir;
        ::chmod(dir.Path().c_str(), 0755);
        const fs::path shared = dir.Path() / "tmp", base = shared / ("KoruControl-" + std::to_string(::geteuid()));
        fs::create_directory(shared);
        ::chmod(shared.c_str(), 01777);
        fs::create_directories(dir.Path() / "work");
        const std::string file = dir / "work/data.ini", secret = dir / "secret";
        Spit(file, "old text\n");
        fs::create_hard_link(file, dir / "work/other.ini"); // rewritten in place, by way of a copy
        Spit(secret, "root's own\n");
        ::chmod(secret.c_str(), 0600);
        ::unsetenv("HOME");
        ::unsetenv("XDG_STATE_HOME");
        ::setenv("TMPDIR", shared.c_str(), 1);
        ASSERT_EQ(RecoveryFolder(), (base / "recovery").string());

        if (attack == taFolderFirst) {
            ASSERT_TRUE(AsNobody([&] { return ::mkdir(base.c_str(), 0777) == 0 && ::chmod(base.c_str(), 0777) == 0; }));
        } else if (attack == taLinkAtFolder) {
            ASSERT_TRUE(AsNobody([&] {
                const fs::path theirs = shared / "theirs";
                return ::mkdir(theirs.c_str(), 0777) == 0 && ::chmod(theirs.c_str(), 0777) == 0 &&
                       ::symlink(theirs.c_str(), base.c_str()) == 0;
            }));
        } else {
            // The folder is root's own, made by an earlier save; the names of the former scheme are
            // taken by a file anyone may read and by a link to root's secret.
            SaveFile(file, "old text\n");
            ASSERT_TRUE(fs::is_directory(base / "recovery"));
            const std::string planted = (base / "recovery/data.ini.planted.recovery").string();
            Spit(planted, "");
            ::chmod(planted.c_str(), 0666);
            fs::create_symlink(secret, base / "recovery/data.ini.link.recovery");
        }

        std::string message, copy;
        TCutFails ops;
        try {
            SaveFile(file, "new text\n", ops);
        } catch (const EWriteError& e) {
            message = e.what();
            copy = e.RecoveryCopy();
        }
        ASSERT_FALSE(message.empty()) << label;
        EXPECT_EQ(Slurp(secret), "root's own\n") << label;
        if (attack == taPlantedCopies) {
            // Avoided: a fresh copy of its own, in root's 0700 folder, holding the new text.
            ASSERT_FALSE(copy.empty()) << label << ": " << message;
            EXPECT_EQ(fs::path(copy).parent_path(), base / "recovery") << label;
            struct stat folder {}, made {};
            ASSERT_EQ(::lstat((base / "recovery").c_str(), &folder), 0);
            ASSERT_EQ(::lstat(copy.c_str(), &made), 0);
            EXPECT_EQ(folder.st_uid, 0u);
            EXPECT_EQ(folder.st_mode & 0777, 0700u) << label;
            EXPECT_TRUE(S_ISREG(made.st_mode)) << label;
            EXPECT_EQ(made.st_mode & 0777, 0600u) << label;
            EXPECT_EQ(Slurp(copy), "new text\n") << label;
            EXPECT_EQ(Slurp((base / "recovery/data.ini.planted.recovery").string()), "") << label;
        } else {
            // Refused: no folder is the user's alone, so the file is not touched.
            EXPECT_TRUE(copy.empty()) << label << ": " << copy;
            EXPECT_EQ(Slurp(file), "old text\n") << label;
            EXPECT_NE(message.find(attack == taFolderFirst ? "belongs to user nobody" : "symbolic link"), std::string::npos)
                << label << ": " << message;
            EXPECT_NE(message.find("The file is as it was."), std::string::npos) << label << ": " << message;
            // Nothing of the new text anywhere in the shared folder.
            for (const auto& entry : fs::recursive_directory_iterator(shared)) {
                if (entry.is_regular_file()) {
                    EXPECT_EQ(Slurp(entry.path().string()).find("new text"), std::string::npos) << label << ": " << entry.path();
                }
            }
        }
    }
}

// A copy left by a save that failed is out of date once a later save of that file succeeds, by
// whichever route, and is no longer offered.
TEST(SafeWriter, ASuccessfulSaveRemovesTheCopiesOfEarlierFailedSaves)
{
    TSaveCase c(tkHardLinked);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The rewrite fails at cutting the file to length, once the copy is on disk.
        struct TCutFails : TFileOps {
            int Truncate(int, std::uint64_t) override
            {
                errno = EIO;
                return -1;
            }
        } cut;
        try {
            SaveFile(c.Path, c.New, cut);
            ADD_FAILURE() << "the save passed without its rewrite";
        } catch (const EWriteError& e) {
            EXPECT_FALSE(e.RecoveryCopy().empty()) << e.what();
        }
    }
    ASSERT_EQ(RecoveryCopiesOf(c.Path).size(), 2u) << "each failed save keeps a copy of its own";
    ::unlink((c.Dir / "other-name.ini").c_str()); // now replaced, not rewritten in place
    SaveFile(c.Path, "later text\n");
    EXPECT_EQ(Slurp(c.Real), "later text\n");
    EXPECT_TRUE(RecoveryCopiesOf(c.Path).empty());
    EXPECT_TRUE(fs::is_empty(c.Dir.Path() / "state/KoruControl/recovery"));
}

} // namespace
