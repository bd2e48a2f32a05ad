// Saving the shared settings file: a window's values as one save, what a removal keeps, what the user is told
// when a save fails at close or was interrupted, and the settings file under every fault the writer can meet.
#include "FaultOps.h"
#include "FileBytes.h"
#include "FreshSettings.h"
#include "ModalAnswer.h"
#include "TempDir.h"

#include "support/FormPlacement.h"
#include "support/RegistryIni.h"
#include "support/SafeSave.h"
#include "support/SafeWriter.h"
#include "window/SweepSetup.h"

#include <QFileInfo>
#include <QWidget>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const QString Key = QStringLiteral("Software\\Corvane\\KoruControl");

// Recovery copies of this test only, so that none left by an earlier case can answer for a later one.
class TFreshState {
public:
    explicit TFreshState(const TFreshSettings& fresh)
        : FOld(qgetenv("XDG_STATE_HOME"))
    {
        qputenv("XDG_STATE_HOME", (fresh.Folder() + "/state").toLocal8Bit());
    }
    ~TFreshState() { qputenv("XDG_STATE_HOME", FOld); }

private:
    QByteArray FOld;
};

// Installs a file-operations layer for the whole process while it lives.
struct TUseOps {
    explicit TUseOps(TFileOps& ops) { SetDefaultFileOps(&ops); }
    ~TUseOps() { SetDefaultFileOps(nullptr); }
};

struct TCountingOps : TFileOps {
    int Renames = 0, Creates = 0;
    int Open(const std::string& path, unsigned flags, unsigned mode) override
    {
        Creates += (flags & (ofCreate | ofCreateNew)) ? 1 : 0;
        return TFileOps::Open(path, flags, mode);
    }
    int Rename(const std::string& from, const std::string& to) override
    {
        ++Renames;
        return TFileOps::Rename(from, to);
    }
};

// Another program's sections around ours, whose 14 values are V0=<prefix>0 ... V13=<prefix>13.
std::string SharedFile(const std::string& prefix)
{
    std::string text = "; shared by the maker's programs\r\n\r\n";
    for (int program = 0; program < 10; ++program) {
        if (program == 5) {
            text += "[Software\\Corvane\\KoruControl\\ControlForm]\r\n";
            for (int v = 0; v < 14; ++v)
                text += "V" + std::to_string(v) + "=" + prefix + std::to_string(v) + "\r\n";
            text += "\r\n";
        }
        text += "[Software\\Other\\Program" + std::to_string(program) + "]\r\n";
        for (int v = 0; v < 15; ++v)
            text += "Setting" + std::to_string(v) + "=value " + std::to_string(program * 15 + v) + "\r\n";
        text += "\r\n";
    }
    return text;
}

void WriteOurs(TRegistryIniFile& store, const std::string& prefix)
{
    for (int v = 0; v < 14; ++v)
        store.WriteString("ControlForm", QString("V%1").arg(v), QString::fromStdString(prefix + std::to_string(v)));
}

} // namespace

// The main window's close: six placement values and the sweep set-up reach the file in one save.
TEST(SettingsSaveTest, AWindowsPlacementAndSetUpAreOneSave)
{
    TFreshSettings fresh;
    TFreshSettings::Write(fresh.UserFile(), QByteArray::fromStdString(SharedFile("old")));
    QWidget form;
    form.setObjectName("ControlForm");
    form.setGeometry(30, 40, 320, 240);
    TLoopVariables vars{};
    TCountingOps ops;
    {
        TUseOps use(ops);
        SaveFormPlacement(
            &form, [&](TRegistryIniFile& store) { WriteSweepSetup(store, "ControlForm", vars, "run2.5"); });
    }
    EXPECT_EQ(ops.Renames, 1);
    EXPECT_EQ(ops.Creates, 1);
    const TRegistryIniFile store(ProgramRegistryKey());
    EXPECT_EQ(store.ReadString("ControlForm", "DataFileName", ""), "run2.5");
    EXPECT_EQ(store.ReadInteger("ControlForm", "Width", 0), form.frameGeometry().width());
    EXPECT_EQ(TRegistryIniFile(Key).ReadString("ControlForm", "V13", ""), "old13");
}

// Removing a section (--unregister-engine) takes its own lines; a comment after it belongs to what follows, and
// a comment inside it, before its own subkey's section, goes with it.
TEST(SettingsSaveTest, RemovingASectionKeepsTheCommentsThatFollowIt)
{
    struct TCase {
        const char* name;
        QByteArray before, after;
    };
    const std::vector<TCase> cases = {
        {"another program's comment before its section",
            "[Software\\Classes\\CLSID\\{X}]\r\nInprocServer32=/opt/x.so\r\n; "
            "Other's engine, do not edit\r\n[Software\\Other]\r\nk=1\r\n",
            "; Other's engine, do not edit\r\n[Software\\Other]\r\nk=1\r\n"},
        {"a blank line, then the comment",
            "[A]\nk=1\n\n[Software\\Classes\\CLSID\\{X}]\nInprocServer32=/opt/"
            "x.so\n\n; next: Other\n[Other]\nk=2\n",
            "[A]\nk=1\n\n; next: Other\n[Other]\nk=2\n"},
        {"a comment at the end of the file",
            "[A]\nk=1\n[Software\\Classes\\CLSID\\{X}]\nInprocServer32=/opt/x.so\n# "
            "last words\n",
            "[A]\nk=1\n# last words\n"},
        {"a comment between our section and our subkey's goes",
            "[Software\\Classes\\CLSID\\{X}]\nInprocServer32=/opt/x.so\n; the "
            "threading model\n"
            "[Software\\Classes\\CLSID\\{X}\\InprocServer32]\nThreadingModel=Both\n;"
            " Other's\n[Other]\nk=2\n",
            "; Other's\n[Other]\nk=2\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TFreshSettings fresh;
        TFreshSettings::Write(fresh.UserFile(), c.before);
        {
            TRegistryIniFile classes("Software\\Classes\\CLSID");
            classes.EraseSection("{X}");
            ASSERT_NO_THROW(classes.UpdateFile());
        }
        EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), c.after);
    }
}

// A save that fails when the window closes is shown over the window, with the cause and the file.
TEST(SettingsSaveTest, AFailedSaveAtCloseIsShownInTheWindow)
{
    struct TCase {
        int error;
        const char* cause;
    };
    for (const TCase& c : {TCase{ENOSPC, "The disk is full."}, TCase{EIO, "input/output error"}}) {
        SCOPED_TRACE(c.cause);
        TFreshSettings fresh;
        TFreshState state(fresh);
        const QByteArray old = QByteArray::fromStdString(SharedFile("old"));
        TFreshSettings::Write(fresh.UserFile(), old);
        QWidget form;
        form.setObjectName("ControlForm");
        TModalAnswer answer;
        testing::internal::CaptureStderr();
        {
            // Every write fails.
            struct TFailWrites : TFileOps {
                int Errno = 0;
                long Write(int, const char*, std::size_t) override
                {
                    errno = Errno;
                    return -1;
                }
            } failing;
            failing.Errno = c.error;
            TUseOps use(failing);
            SaveFormPlacement(&form);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_EQ(answer.Texts.size(), 1);
        const QString text = answer.Texts.front();
        EXPECT_TRUE(text.contains(c.cause)) << text.toStdString();
        EXPECT_TRUE(text.contains(fresh.UserFile())) << text.toStdString();
        EXPECT_FALSE(text.contains("may be full")) << text.toStdString();
        EXPECT_EQ(said.find("cannot be written"), std::string::npos) << "the store's destructor tried again: " << said;
        EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), old);
    }
}

// At start, a recovery copy of the settings file is named, kept unless the user deletes it, and never applied.
TEST(SettingsSaveTest, AnInterruptedSaveIsNamedAtStart)
{
    TFreshSettings fresh;
    TFreshState state(fresh);
    const QByteArray old = QByteArray::fromStdString(SharedFile("old"));
    TFreshSettings::Write(fresh.UserFile(), old);
    QWidget window;
    {
        TModalAnswer answer;
        ReportInterruptedSettingsSave(&window);
        EXPECT_TRUE(answer.Texts.isEmpty()) << "no copy, no message";
    }
    // A save rewriting in place (a second link) that fails once its copy is on disk; the file is
    // then put back as it was.
    const std::string file = fresh.UserFile().toStdString(), twin = file + ".twin";
    ASSERT_EQ(::link(file.c_str(), twin.c_str()), 0);
    {
        struct TCutFails : TFileOps {
            int Truncate(int, std::uint64_t) override
            {
                errno = EIO;
                return -1;
            }
        } cut;
        EXPECT_THROW(SaveFile(file, SharedFile("new"), cut), EWriteError);
    }
    ::unlink(twin.c_str());
    TFreshSettings::Write(fresh.UserFile(), old);
    const QString copy = QString::fromStdString(RecoveryCopyOf(file));
    EXPECT_TRUE(copy.startsWith(fresh.Folder() + "/state/KoruControl/recovery/")) << copy.toStdString();
    for (const QMessageBox::StandardButton button : {QMessageBox::Ok, QMessageBox::Discard}) {
        TModalAnswer answer(button);
        ReportInterruptedSettingsSave(&window);
        ASSERT_EQ(answer.Texts.size(), 1);
        EXPECT_TRUE(answer.Texts.front().contains(copy)) << answer.Texts.front().toStdString();
        EXPECT_TRUE(answer.Texts.front().contains(fresh.UserFile())) << answer.Texts.front().toStdString();
        EXPECT_EQ(QFileInfo::exists(copy), button == QMessageBox::Ok);
        EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), old);
    }
}

namespace {

enum TFolderKind { fkWritable, fkReadOnly };

struct TSettingsCase {
    TFreshSettings Fresh;
    TFreshState State{Fresh};
    std::string Path = Fresh.UserFile().toStdString();
    std::string Old = SharedFile("old"), New = SharedFile("new value ");

    TSettingsCase() { TFreshSettings::Write(Fresh.UserFile(), QByteArray::fromStdString(Old)); }
    void Arm(TFaultOps& ops, TFolderKind folder) const
    {
        if (folder == fkReadOnly)
            ops.ReadOnlyFolder = fs::canonical(fs::path(Path).parent_path()).string();
    }
    // The file as it must be: old or new bytes, else the copy the message names holds the new.
    void Expect(const std::string& message, const std::string& label) const
    {
        const std::string now = Slurp(Path);
        if (now == Old || now == New)
            return;
        const std::string copy = RecoveryCopyOf(Path);
        ASSERT_TRUE(fs::exists(copy)) << label << ": the settings file is damaged and there is no recovery copy";
        EXPECT_EQ(Slurp(copy), New) << label;
        if (!message.empty()) {
            EXPECT_NE(message.find(copy), std::string::npos) << label << ": " << message;
        }
    }
};

} // namespace

TEST(SettingsSaveTest, EveryCallOfASettingsSaveFailedOrKilled)
{
    int failed = 0, killed = 0;
    for (const TFolderKind folder : {fkWritable, fkReadOnly}) {
        const std::string where = folder == fkReadOnly ? "read-only folder" : "writable folder";
        for (const int error : {ENOSPC, EIO, EACCES}) {
            for (int n = 1;; ++n) {
                TSettingsCase c;
                const std::string label = where + ", call " + std::to_string(n) + " fails with " + std::strerror(error);
                TFaultOps ops;
                ops.FailAt = n;
                ops.Errno = error;
                c.Arm(ops, folder);
                std::string message;
                bool threw = false;
                {
                    TRegistryIniFile store(Key);
                    WriteOurs(store, "new value ");
                    TUseOps use(ops);
                    try {
                        store.UpdateFile();
                    } catch (const ERegistryIniError& e) {
                        threw = true;
                        message = e.what();
                    }
                }
                if (ops.Calls < n) {
                    EXPECT_FALSE(threw) << label << ": " << message;
                    EXPECT_EQ(Slurp(c.Path), c.New) << label;
                    break;
                }
                ++failed;
                c.Expect(message, label);
                if (!threw) {
                    EXPECT_EQ(Slurp(c.Path), c.New) << label << ": a failure passed as success";
                }
                EXPECT_EQ(message.find("Unknown error"), std::string::npos) << label << ": " << message;
                EXPECT_EQ(message.find("may be full"), std::string::npos) << label << ": " << message;
                for (const auto& entry : fs::directory_iterator(fs::path(c.Path).parent_path()))
                    EXPECT_EQ(entry.path().filename(), "CurrentUser.ini") << label;
                ASSERT_LT(n, 100) << "the save never ended";
            }
        }
        for (int n = 1;; ++n) {
            TSettingsCase c;
            const std::string label = where + ", killed at call " + std::to_string(n);
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                TFaultOps ops;
                ops.FailAt = n;
                ops.Crash = true;
                c.Arm(ops, folder);
                TRegistryIniFile store(Key);
                WriteOurs(store, "new value ");
                SetDefaultFileOps(&ops);
                try {
                    store.UpdateFile();
                } catch (...) {
                    ::_exit(2);
                }
                ::_exit(ops.Calls < n ? 1 : 3);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << label;
            ASSERT_NE(WEXITSTATUS(status), 2) << label << ": the save failed without a fault";
            if (WEXITSTATUS(status) == 1) {
                EXPECT_EQ(Slurp(c.Path), c.New) << label;
                break;
            }
            ++killed;
            c.Expect({}, label);
            ASSERT_LT(n, 100);
        }
    }
    std::printf("[ settings fault matrix ] %d settings saves failed (each call x "
                "ENOSPC, EIO, EACCES) and %d killed "
                "(each call), in a writable and a read-only folder\n",
        failed, killed);
    EXPECT_GT(failed, 30);
    EXPECT_GT(killed, 10);
}

// As a user, whom permissions bind as they do not bind root: the settings file is the user's, its folder is not,
// and the disk is full. The file stays as it was, or the recovery copy holds the new text and the message says
// where. A file that is itself read-only is reported as such.
TEST(SettingsSaveTest, AUsersSaveIntoAReadOnlyFolderOnAFullDisk)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to mount a small file system and to save as "
                        "another user";
    for (const char* tool : {"/usr/bin/setpriv", "/usr/bin/unshare"})
        if (!fs::exists(tool))
            GTEST_SKIP() << tool << " is missing";
    // Inside a chroot, whose root is no mount point, a mount namespace cannot be made.
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "cannot make a mount namespace here";
    TTempDir dir;
    fs::create_directories(dir.Path() / "mnt");
    fs::create_directories(dir.Path() / "state");
    ASSERT_EQ(::chown((dir / "state").c_str(), 65534, 65534), 0);
    // The new text needs more pages of the file system than the old one holds.
    const std::string old = SharedFile("old"), prefix(400, 'n');
    const std::string fresh = SharedFile(prefix);
    Spit(dir / "old.ini", old);
    std::string values;
    for (int v = 0; v < 14; ++v)
        values += " V" + std::to_string(v) + "=" + prefix + std::to_string(v);
    const std::string probe = std::string(KORU_BIN_DIR) + "/settings-probe";
    const std::string asUser = "setpriv --reuid=nobody --regid=nogroup "
                               "--clear-groups env HOME=/nonexistent "
                               "XDG_STATE_HOME=\"$D/state\" ";
    const std::string script = "D='" + dir.Path().string()
        + "'; M=\"$D/mnt\"\n"
          "mount -t tmpfs -o size=64k,mode=0755 koru-test \"$M\" || exit 77\n"
          "for c in full ro; do mkdir -p \"$M/$c/Corvane\"; cp \"$D/old.ini\" "
          "\"$M/$c/Corvane/CurrentUser.ini\";"
          " chown nobody:nogroup \"$M/$c/Corvane/CurrentUser.ini\"; done\n"
          "chmod 0444 \"$M/ro/Corvane/CurrentUser.ini\"\n"
          "dd if=/dev/zero of=\"$M/fill\" bs=1k >/dev/null 2>&1\n"
          "for c in full ro; do "
        + asUser + "XDG_CONFIG_HOME=\"$M/$c\" '" + probe + "' 'Software\\Corvane\\KoruControl' ControlForm" + values
        + " 2>\"$D/$c.err\"; echo $? >\"$D/$c.rc\"; cp "
          "\"$M/$c/Corvane/CurrentUser.ini\" \"$D/$c.ini\"; done\n";
    Spit(dir / "run.sh", script);
    const int status = std::system(("unshare -m sh '" + (dir / "run.sh") + "'").c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "cannot mount a file system here";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    const std::string full = Slurp(dir / "full.err"), readOnly = Slurp(dir / "ro.err");
    EXPECT_EQ(Slurp(dir / "full.rc"), "1\n") << full;
    EXPECT_NE(full.find("The disk is full."), std::string::npos) << full;
    if (Slurp(dir / "full.ini") != old) {
        // The copy is named after the file as the user's program saw it, inside the mount.
        const fs::path recovery = dir.Path() / "state/KoruControl/recovery";
        ASSERT_TRUE(fs::is_directory(recovery)) << full;
        const fs::path copy = fs::directory_iterator(recovery)->path();
        EXPECT_NE(full.find(copy.string()), std::string::npos) << full;
        EXPECT_EQ(Slurp(copy.string()), fresh);
    }
    EXPECT_EQ(Slurp(dir / "ro.rc"), "1\n") << readOnly;
    EXPECT_NE(readOnly.find("The file is read-only."), std::string::npos) << readOnly;
    EXPECT_EQ(Slurp(dir / "ro.ini"), old);
    for (const std::string& said : {full, readOnly})
        EXPECT_EQ(said.find("may be full"), std::string::npos) << said;
}
