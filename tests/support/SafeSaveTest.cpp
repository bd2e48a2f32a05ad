/*
 * Runs SaveFileKeepingLinks on real files in a fresh temporary folder per test and checks what is
 * on disk afterwards. Content is read back through a second hard link or a symbolic link's target,
 * which shows whether the save reached the same file or put a new one under one name. Entry counts
 * show whether a save left an extra file behind. The last test covers saves that must throw
 * ESafeSaveError.
 */
#include "TempDir.h"

#include "support/SafeSave.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <gtest/gtest.h>

#include <filesystem>

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The marker keeps a file that can't be opened distinct from an empty one, which matters where an
// empty text is saved and compared.
QByteArray Read(const std::string& path)
{
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT here returns from this helper only; the test is marked failed but its body runs
// on.
void Write(const std::string& path, const QByteArray& bytes)
{
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Counts direct entries of any kind, folders included, without descending into them.
std::size_t FilesIn(const TTempDir& dir)
{
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()));
}

} // namespace

// Each save, longer and shorter than what was there, is seen through every name of the file.
TEST(SafeSaveTest, AHardLinkedFileSavedThroughOneNameIsSeenThroughTheOther)
{
    TTempDir dir;
    const std::string a = dir / "a.ini", b = dir / "b.ini";
    Write(a, "[Old]\r\nx=1\r\n");
    fs::create_hard_link(a, b);
    // The old text is 12 bytes, so the first save grows the file, while the 4-byte and the empty
    // one must also cut it.
    for (const QByteArray& text : {QByteArray("[New]\r\nx=2\r\ny=a much longer line than before\r\n"), QByteArray("z=3\n"),
                                  QByteArray()}) {
        SaveFileKeepingLinks(QString::fromStdString(a), text);
        EXPECT_EQ(Read(a), text);
        EXPECT_EQ(Read(b), text);
        // Replacing the file by a rename would leave this name with a count of 1.
        EXPECT_EQ(fs::hard_link_count(a), 2u);
    }
    EXPECT_EQ(FilesIn(dir), 2u) << "the copy of the new text is removed once the file holds it";
}

TEST(SafeSaveTest, ASymbolicLinkStaysALinkAndItsTargetTakesTheText)
{
    TTempDir dir;
    fs::create_directory(dir.Path() / "real");
    const std::string target = dir / "real/settings.ini", link = dir / "link.ini";
    Write(target, "old\n");
    fs::create_symlink(target, link);
    SaveFileKeepingLinks(QString::fromStdString(link), "new\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(target), "new\n");

    // A link to a file that is also hard-linked: written in place through the link.
    const std::string other = dir / "real/other.ini";
    fs::create_hard_link(target, other);
    SaveFileKeepingLinks(QString::fromStdString(link), "newer\n");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(other), "newer\n");
}

TEST(SafeSaveTest, AFileWithOneLinkIsReplacedWhole)
{
    TTempDir dir;
    const std::string path = dir / "one.ini";
    // The path doesn't exist yet, so this save has to create it.
    SaveFileKeepingLinks(QString::fromStdString(path), "created\n");
    EXPECT_EQ(Read(path), "created\n");
    Write(path, "a long old text that is longer than the new one\n");
    const auto before = fs::status(path).permissions();
    SaveFileKeepingLinks(QString::fromStdString(path), "short\n");
    EXPECT_EQ(Read(path), "short\n");
    EXPECT_EQ(fs::status(path).permissions(), before);
    EXPECT_EQ(FilesIn(dir), 1u);
}

TEST(SafeSaveTest, AFailureSaysWhyAndLeavesTheFileAsItWas)
{
    TTempDir dir;
    try {
        SaveFileKeepingLinks(QString::fromStdString(dir / "missing/x.ini"), "text");
        ADD_FAILURE() << "saved into a folder that does not exist";
    } catch (const ESafeSaveError& e) {
        EXPECT_STRNE(e.what(), "");
    }

    // A hard-linked file that may not be written, even by root: a program that is running.
    const std::string a = dir / "a", b = dir / "b";
    fs::copy_file("/bin/sleep", a);
    fs::create_hard_link(a, b);
    const QByteArray program = Read(a);
    pid_t child = 0;
    char* const args[] = {const_cast<char*>(a.c_str()), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(::posix_spawn(&child, a.c_str(), nullptr, nullptr, args, environ), 0);
    // Declared after dir, so it is destroyed first: the child is killed and reaped before the
    // folder goes, also when an ASSERT or the skip returns early.
    const struct TKill {
        pid_t Pid;
        ~TKill()
        {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    } kill{child};
    // Opened without O_TRUNC, so the probe leaves the content intact if the system does allow it.
    if (const int fd = ::open(a.c_str(), O_WRONLY); fd >= 0) {
        ::close(fd);
        GTEST_SKIP() << "this system lets a running program be written";
    }
    try {
        SaveFileKeepingLinks(QString::fromStdString(a), "new\n");
        ADD_FAILURE() << "wrote over a running program";
    } catch (const ESafeSaveError& e) {
        EXPECT_NE(std::string(e.what()).find("as it was"), std::string::npos) << e.what();
    }
    EXPECT_EQ(Read(b), program);
    EXPECT_EQ(FilesIn(dir), 2u) << "the copy of the new text is removed when the file was not touched";
}
