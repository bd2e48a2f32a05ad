/*
 * Exercises TRegistryIniFile, which keeps registry-like keys, sections and values in an ini file
 * shared by several programs. Tests mostly lay down exact starting bytes, open a store, change
 * values and then compare the file or read it through a new store. Changes are held in the store
 * until UpdateFile or its destruction, which is why many stores sit in blocks of their own that
 * end before the file is examined. Reads through the same store already see the pending changes. A
 * file that cannot be understood yields defaults and refuses writes.
 */
#include "FreshSettings.h"

#include "support/RegistryIni.h"

#include <QFileInfo>
#include <QSettings>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The sections named in the tests lie below this key, so "ControlForm" becomes the group
// Software\\Corvane\\KoruControl\\ControlForm in the file.
const QString Key = QStringLiteral("Software\\Corvane\\KoruControl");

} // namespace

TEST(RegistryIniTest, KeyPathsBecomeGroupsOfTheUsersFile)
{
    TFreshSettings fresh;
    {
        TRegistryIniFile store(Key);
        EXPECT_EQ(store.FileName(), fresh.UserFile());
        store.WriteInteger("ControlForm", "Left", 120);
        // Commas, semicolons, quotes, the at sign and trailing blanks mean something to ini
        // readers, QSettings among them, so the text must be protected when written and come back
        // unchanged.
        store.WriteString("ControlForm", "Caption", "a, b; \"c\" @d  ");
        // The key ends in a backslash on purpose; it must not produce an empty level in the group
        // name, as the raw read below shows.
        TRegistryIniFile other(QStringLiteral("Software\\Corvane\\KoruOther\\"));
        other.WriteBool("Form", "Visible", true);
    }
    // An independent reader checks the group names, since the class reading its own output could
    // hide a mistake made both ways.
    const QSettings raw(fresh.UserFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Software/Corvane/KoruControl/ControlForm/Left").toString(), "120");
    EXPECT_EQ(raw.value("Software/Corvane/KoruOther/Form/Visible").toString(), "1");

    const TRegistryIniFile store(Key);
    EXPECT_EQ(store.ReadInteger("ControlForm", "Left", 0), 120);
    EXPECT_EQ(store.ReadString("ControlForm", "Caption", ""), "a, b; \"c\" @d  ");
    // Sections are listed relative to the key, so the form of KoruOther in the same file does not
    // appear.
    EXPECT_EQ(store.ReadSections(), QStringList{"ControlForm"});
    EXPECT_EQ(store.ReadSection("ControlForm"), (QStringList{"Left", "Caption"})); // in the order of the file
}

// The base-directory rules: a relative path in XDG_CONFIG_HOME or XDG_CONFIG_DIRS counts as unset,
// so a program started in another folder still finds the same settings.
TEST(RegistryIniTest, RelativeConfigFoldersAreIgnored)
{
    TFreshSettings fresh;
    // Kept so that the last line of the test can put it back. The tests share one process, and a
    // changed HOME would reach those that follow.
    const QByteArray oldHome = qgetenv("HOME");
    const QString home = fresh.Folder() + "/home";
    qputenv("HOME", home.toLocal8Bit());
    // The relative folder is passed over and the lookup falls back to .config below HOME.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    EXPECT_EQ(TRegistryIniFile::HiveFileName(rrCurrentUser), home + "/.config/Corvane/CurrentUser.ini");

    // The machine file has to exist for this check, because the search through the listed folders
    // is expected to settle on it.
    TFreshSettings::Write(fresh.MachineFile(), "[x]\n");
    // The relative first entry is skipped and the search goes on with the second.
    qputenv("XDG_CONFIG_DIRS", ("relative/xdg:" + fresh.Folder() + "/system").toLocal8Bit());
    EXPECT_EQ(TRegistryIniFile::HiveFileName(rrLocalMachine), fresh.MachineFile());
    // With no absolute entry left, the list counts as unset and the standard /etc/xdg applies.
    qputenv("XDG_CONFIG_DIRS", "relative/xdg");
    EXPECT_EQ(TRegistryIniFile::HiveFileName(rrLocalMachine), "/etc/xdg/Corvane/LocalMachine.ini");
    qputenv("HOME", oldHome);
}

TEST(RegistryIniTest, TextThatIsNotAnIntegerReadsAsTheDefault)
{
    TFreshSettings fresh;
    struct TCase {
        const char* text;
        int integer;  // read with default -1
        bool boolean; // read with default false
    };
    // Blanks around a number are accepted, but trailing letters, hexadecimal and fractions are
    // not. 2147483648 is one too large for int and gives the default, while -2147483648 just fits;
    // it is spelled as a subtraction because 2147483648 is no int literal. A boolean is true for a
    // nonzero integer, so the word "true" yields the default.
    const TCase cases[] = {
        {"120", 120, true},       {" 42 ", 42, true},         {"-7", -7, true},
        {"0", 0, false},          {"1", 1, true},             {"abc", -1, false},
        {"", -1, false},          {"12abc", -1, false},       {"2147483648", -1, false},
        {"-2147483648", -2147483647 - 1, true}, {"0x10", -1, false}, {"true", -1, false},
        {"1.5", -1, false},
    };
    TRegistryIniFile store(Key);
    for (const auto& c : cases)
        store.WriteString("Values", "V", c.text);
    for (const auto& c : cases) {
        store.WriteString("Values", "V", c.text);
        // No UpdateFile comes between the write and these reads, so the store has to answer from
        // its pending changes.
        EXPECT_EQ(store.ReadInteger("Values", "V", -1), c.integer) << c.text;
        EXPECT_EQ(store.ReadBool("Values", "V", false), c.boolean) << c.text;
    }
    store.WriteBool("Values", "B", true);
    // Booleans are stored as digits, the form that ReadBool understands.
    EXPECT_EQ(store.ReadString("Values", "B", ""), "1");
    store.WriteBool("Values", "B", false);
    EXPECT_EQ(store.ReadString("Values", "B", ""), "0");
    EXPECT_TRUE(store.ReadBool("Values", "missing", true));
    EXPECT_EQ(store.ReadString("Missing", "missing", "default"), "default");
}

TEST(RegistryIniTest, ReadingCreatesNothing)
{
    TFreshSettings fresh;
    {
        const TRegistryIniFile store(Key);
        EXPECT_EQ(store.ReadInteger("ControlForm", "Left", 5), 5);
        EXPECT_FALSE(store.SectionExists("ControlForm"));
        EXPECT_FALSE(store.ValueExists("ControlForm", "Left"));
        EXPECT_TRUE(store.ReadSections().isEmpty());
    }
    // Asking for values, sections and lists must leave no file behind, even once the store is
    // closed.
    EXPECT_FALSE(QFile::exists(fresh.UserFile()));

    {
        TRegistryIniFile store(Key);
        store.WriteInteger("ControlForm", "Left", 1);
    }
    // From here on the file exists. The second half checks that reading absent sections and names
    // does not rewrite it.
    const QByteArray before = TFreshSettings::Read(fresh.UserFile());
    {
        const TRegistryIniFile store(Key);
        store.ReadInteger("IniPadForm", "Left", 0);
        store.ReadString("ControlForm", "Top", "");
    }
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), before);
}

TEST(RegistryIniTest, NamesCompareWithoutRegardToCase)
{
    TFreshSettings fresh;
    {
        // The first writer uses another spelling of key, section and name. The tests below rely on
        // that spelling staying in the file.
        TRegistryIniFile store(QStringLiteral("SOFTWARE\\corvane\\KoruControl"));
        store.WriteInteger("controlform", "LEFT", 1);
    }
    {
        TRegistryIniFile store(Key);
        EXPECT_EQ(store.ReadInteger("ControlForm", "Left", 0), 1);
        EXPECT_TRUE(store.SectionExists("CONTROLFORM"));
        store.WriteInteger("ControlForm", "Left", 2); // the existing value, not a second one
    }
    const QSettings raw(fresh.UserFile(), QSettings::IniFormat);
    // One key remains, with the spelling of the first write and the value of the second. A
    // comparison that respected case would have left two.
    EXPECT_EQ(raw.allKeys(), QStringList{"SOFTWARE/corvane/KoruControl/controlform/LEFT"});
    EXPECT_EQ(raw.value("SOFTWARE/corvane/KoruControl/controlform/LEFT").toString(), "2");
}

TEST(RegistryIniTest, HandWrittenFileReadsAsTheUserMeantIt)
{
    TFreshSettings fresh;
    // Three habits of hand editing: an unquoted comma, which must not split the value into a list,
    // blanks around the equals sign and at the line end, which are dropped, and quotes, which are
    // removed while the backslashes between them stay single.
    TFreshSettings::Write(fresh.UserFile(), "[Software]\n"
                                            "Corvane\\addr1=12 Main Street, Springfield\n"
                                            "Corvane\\web = https://example.org/ \n"
                                            "Corvane\\logo=\"C:\\Program Files\\Corvane\\logo.gif\"\n");
    const TRegistryIniFile store(QStringLiteral("Software"));
    EXPECT_EQ(store.ReadString("Corvane", "addr1", ""), "12 Main Street, Springfield");
    EXPECT_EQ(store.ReadString("Corvane", "web", ""), "https://example.org/");
    EXPECT_EQ(store.ReadString("Corvane", "logo", ""), "C:\\Program Files\\Corvane\\logo.gif");
}

TEST(RegistryIniTest, DamagedOrUnreadableFileGivesDefaultsAndIsLeftAlone)
{
    TFreshSettings fresh;
    // The first header is never closed. The second line looks usable, yet its value 10 must not be
    // taken, because a damaged file is refused as a whole.
    const QByteArray damaged = "[Software\nCorvane\\KoruControl\\ControlForm\\Left=10\n\x01\x02[[[\n";
    TFreshSettings::Write(fresh.UserFile(), damaged);
    testing::internal::CaptureStderr();
    {
        TRegistryIniFile store(Key);
        EXPECT_FALSE(store.IsReadable());
        EXPECT_EQ(store.ReadInteger("ControlForm", "Left", 7), 7);
        // The refusal comes with the write itself, not later with UpdateFile, so the caller learns
        // at once that the value will not be kept.
        EXPECT_THROW(store.WriteInteger("ControlForm", "Left", 1), ERegistryIniError);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    // The report has to name the file, so that the user knows which one to repair.
    EXPECT_NE(said.find(fresh.UserFile().toStdString()), std::string::npos) << said;
    EXPECT_NE(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), damaged);

    // A folder where the file should be: unreadable.
    TFreshSettings other;
    // A folder is created under the file's own name, so the path exists but cannot be read as a
    // file. It must count as unreadable and not as missing, since a missing file would allow
    // writing.
    QDir().mkpath(other.UserFile());
    testing::internal::CaptureStderr();
    {
        TRegistryIniFile store(Key);
        EXPECT_EQ(store.ReadString("ControlForm", "Left", "d"), "d");
        EXPECT_THROW(store.WriteString("ControlForm", "Left", "1"), ERegistryIniError);
    }
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot be read"), std::string::npos);
}

TEST(RegistryIniTest, FailedWriteIsAnError)
{
    TFreshSettings fresh;
    // A file where the maker's folder should be: the settings file cannot be created.
    TFreshSettings::Write(fresh.UserFile().section('/', 0, -3), "not a folder");
    TRegistryIniFile store(Key);
    // Accepted without an error, because the change is just recorded here. The failure comes to
    // light when the file is to be created.
    store.WriteInteger("ControlForm", "Left", 1);
    EXPECT_THROW(store.UpdateFile(), ERegistryIniError);
}

TEST(RegistryIniTest, BadNamesAreRefused)
{
    TFreshSettings fresh;
    TRegistryIniFile store(Key);
    // Slash and backslash separate levels of a key. Inside a section or value name they would move
    // the value to another place.
    EXPECT_THROW(store.WriteString("Control/Form", "Left", "1"), ERegistryIniError);
    EXPECT_THROW(store.WriteString("ControlForm", "Le\\ft", "1"), ERegistryIniError);
    // With key, section and name all empty, nothing is left that could name the value.
    TRegistryIniFile root(QString{});
    EXPECT_THROW(root.WriteString("", "", "1"), ERegistryIniError);
    // Brackets in the key would end up inside a section header, which is delimited by brackets
    // itself.
    TRegistryIniFile bracketed("Software\\Corvane\\[x]");
    EXPECT_THROW(bracketed.WriteString("ControlForm", "Left", "1"), ERegistryIniError);
}

TEST(RegistryIniTest, LocalMachineStoreIsReadOnly)
{
    TFreshSettings fresh;
    // Read by the same code as the user's file: raw values, any line end.
    TFreshSettings::Write(fresh.MachineFile(), "[Software]\rVendor\\Path=/opt/vendor\r[Software\\Vendor]\rDir=C:\\Shared\\ ; x\r");
    // One key is spread over two places: Path stands in [Software] with a path in its name, Dir in
    // a section of its own. Both must be found, with lone CRs as line ends.
    TRegistryIniFile machine(QStringLiteral("Software\\Vendor"), rrLocalMachine);
    EXPECT_EQ(machine.FileName(), fresh.MachineFile());
    EXPECT_EQ(machine.ReadString("", "Path", ""), "/opt/vendor");
    EXPECT_EQ(machine.ReadString("", "Dir", ""), "C:\\Shared\\ ; x");
    // A write through this root is refused at once, whatever the rights on the file.
    EXPECT_THROW(machine.WriteString("", "Path", "/tmp"), ERegistryIniError);
    // The user's store does not fall back to the machine's file, so the same key yields the
    // default here.
    const TRegistryIniFile user(QStringLiteral("Software\\Vendor"));
    EXPECT_EQ(user.ReadString("", "Path", "none"), "none");
}

// A key's default value and its subkeys share a name in the file; removing one keeps the other.
TEST(RegistryIniTest, DefaultValueAndSubkeysAreKeptApart)
{
    TFreshSettings fresh;
    const QString classKey = QStringLiteral("Software\\Classes\\CLSID\\{X}");
    {
        // The subkey is opened directly and written first; the blocks below reach the same data
        // from its parent.
        TRegistryIniFile server(classKey + "\\InprocServer32");
        server.WriteString("", "ThreadingModel", "Both");
        server.WriteString("Options", "Level", "2");
    }
    {
        TRegistryIniFile store(classKey);
        // An empty name addresses the default value of the key. In the file it is a value named
        // InprocServer32 in the parent's section, next to the section of the same name.
        store.WriteString("InprocServer32", "", "/usr/lib/engine.so");
        EXPECT_EQ(store.ReadString("InprocServer32", "", ""), "/usr/lib/engine.so");
        // The default value exists at this point but is not listed among the names.
        EXPECT_EQ(store.ReadSection("InprocServer32"), QStringList{"ThreadingModel"});
        // Takes away the default value and nothing else. The block below opens the file again and
        // finds ThreadingModel and the nested Options still there.
        store.DeleteKey("InprocServer32", "");
        EXPECT_FALSE(store.ValueExists("InprocServer32", ""));
    }
    {
        TRegistryIniFile store(classKey);
        EXPECT_FALSE(store.ValueExists("InprocServer32", ""));
        EXPECT_TRUE(store.SectionExists("InprocServer32"));
        const TRegistryIniFile server(classKey + "\\InprocServer32");
        EXPECT_EQ(server.ReadString("", "ThreadingModel", ""), "Both");
        EXPECT_EQ(server.ReadString("Options", "Level", ""), "2");
        // Erasing the section goes further than deleting its default value: the values and the
        // nested Options are removed too, so the parent ends up without sections.
        store.EraseSection("InprocServer32");
    }
    const TRegistryIniFile store(classKey);
    EXPECT_FALSE(store.SectionExists("InprocServer32"));
    EXPECT_TRUE(store.ReadSections().isEmpty());
}

TEST(RegistryIniTest, AFileWithAByteOrderMarkIsReadAndKeepsIt)
{
    TFreshSettings fresh;
    // The three mark bytes stand directly before the first bracket. Unless they are set aside, the
    // line would not start with "[" and the file would count as damaged.
    TFreshSettings::Write(fresh.UserFile(), "\xEF\xBB\xBF[Software]\n"
                                            "Corvane\\web=https://coils.example.org/\n"
                                            "Corvane\\KoruControl\\IniPadForm\\Left=120\n");
    {
        TRegistryIniFile store(Key);
        EXPECT_TRUE(store.IsReadable());
        EXPECT_EQ(store.ReadInteger("IniPadForm", "Left", 0), 120);
        EXPECT_EQ(TRegistryIniFile("Software").ReadString("Corvane", "web", ""), "https://coils.example.org/");
        store.WriteInteger("IniPadForm", "Left", 130);
        EXPECT_NO_THROW(store.UpdateFile());
    }
    const QByteArray after = TFreshSettings::Read(fresh.UserFile());
    // The mark must survive the rewrite and still stand at the very beginning of the file.
    EXPECT_TRUE(after.startsWith("\xEF\xBB\xBF[Software]\n")) << after.toStdString();
    EXPECT_EQ(TRegistryIniFile(Key).ReadInteger("IniPadForm", "Left", 0), 130);
}

TEST(RegistryIniTest, TheUsersCommentsStayWhereTheyWereAndAHashLineIsNoValue)
{
    TFreshSettings fresh;
    // The line starting with a hash contains an equals sign and would read as a value named "#
    // web" if it were not recognised as a comment.
    TFreshSettings::Write(fresh.UserFile(), "; Settings of the Corvane programs\n"
                                            "[Software]\n"
                                            "# web=https://old.example.org/ (kept for later)\n"
                                            "Corvane\\web=https://coils.example.org/\n"
                                            "Corvane\\user=Ann\n"
                                            "; the end\n");
    {
        TRegistryIniFile store(Key);
        EXPECT_TRUE(store.IsReadable());
        store.WriteInteger("IniPadForm", "Left", 5);
        EXPECT_NO_THROW(store.UpdateFile());
    }
    const TRegistryIniFile maker("Software");
    // Two names, in file order: the commented-out line adds none.
    EXPECT_EQ(maker.ReadSection("Corvane"), (QStringList{"web", "user"}));
    // The new section goes to the very end, after the closing comment, with one blank line before
    // it.
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()),
              "; Settings of the Corvane programs\n"
              "[Software]\n"
              "# web=https://old.example.org/ (kept for later)\n"
              "Corvane\\web=https://coils.example.org/\n"
              "Corvane\\user=Ann\n"
              "; the end\n"
              "\n"
              "[Software\\Corvane\\KoruControl\\IniPadForm]\n"
              "Left=5\n");
}

namespace {

// One expected read from the untouched file. The key opens the store, and an empty section means
// that the value lies directly in that key.
struct TRead {
    const char* key;
    const char* section;
    const char* ident;
    const char* value; // UTF-8; nullptr: absent
};

// One file content, the values to be read from it, and the exact bytes expected after a placement
// has been written.
struct TFileCase {
    const char* name;
    QByteArray before;
    std::vector<TRead> reads;
    QByteArray after; // once ControlForm's Left is 7 and Top 8
};

// Gives a QByteArray, so that sections can be joined to it with +. It stops at the first NUL, so
// it does not suit contents that include one.
QByteArray Bytes(const char* text) { return QByteArray(text); }

} // namespace

// What other programs and hand editing leave in the shared file: the values read as written, and
// writing a window's placement changes its own lines and no other byte.
TEST(RegistryIniTest, WritingAPlacementChangesOnlyItsOwnLines)
{
    const char* const corvane = "Software\\Corvane";
    // What is appended when the file has no section for the window yet. The variant to expect
    // follows the line ends of the file; an empty file gets LF.
    const QByteArray newSectionLf = "[Software\\Corvane\\KoruControl\\ControlForm]\nLeft=7\nTop=8\n";
    const QByteArray newSectionCrLf = "[Software\\Corvane\\KoruControl\\ControlForm]\r\nLeft=7\r\nTop=8\r\n";
    // The expected bytes follow a few rules. A known value is replaced within its line, keeping
    // spacing and line end. A new one goes after the last value of its section: Width=300 ends in
    // LF, so Top=8 gets LF too. A new section follows a blank line, and a missing last line end is
    // supplied first. After "k=v" with a lone CR the blank line is another CR, because an LF there
    // would merge with it into CRLF and alter the old line.
    const std::vector<TFileCase> cases = {
        {"backslashes are data, also at the end of a value",
         Bytes("[Software\\Corvane]\r\nData=C:\\Koru\\Data\\\r\nLogs=C:\\Koru\\Logs\r\nTemp=C:\\Temp\\new\r\n"),
         {{corvane, "", "Data", "C:\\Koru\\Data\\"}, {corvane, "", "Logs", "C:\\Koru\\Logs"}, {corvane, "", "Temp", "C:\\Temp\\new"}},
         Bytes("[Software\\Corvane]\r\nData=C:\\Koru\\Data\\\r\nLogs=C:\\Koru\\Logs\r\nTemp=C:\\Temp\\new\r\n\r\n") + newSectionCrLf},
        {"semicolons and hashes in values are data",
         Bytes("[Software\\Corvane]\nUrl=http://host/?a=1;b=2\nx=1 ; note\ncolour=#ff0000\n"),
         {{corvane, "", "Url", "http://host/?a=1;b=2"}, {corvane, "", "x", "1 ; note"}, {corvane, "", "colour", "#ff0000"}},
         Bytes("[Software\\Corvane]\nUrl=http://host/?a=1;b=2\nx=1 ; note\ncolour=#ff0000\n\n") + newSectionLf},
        {"bytes that are not UTF-8 are Windows-1252 and stay as they are",
         Bytes("[Software\\Corvane]\nName=M\xFCller\nPrice=5\x80\n"),
         {{corvane, "", "Name", "M\xC3\xBCller"}, {corvane, "", "Price", "5\xE2\x82\xAC"}},
         Bytes("[Software\\Corvane]\nName=M\xFCller\nPrice=5\x80\n\n") + newSectionLf},
        {"names with spaces and non-ASCII letters stay as written",
         Bytes("[My Section]\nSchl\xC3\xBCssel=1\n[Software\\Corvane\\KoruControl\\ControlForm]\nLeft=1\n"),
         {{"My Section", "", "Schl\xC3\xBCssel", "1"}, {"MY SECTION", "", "SCHL\xC3\x9CSSEL", "1"}},
         Bytes("[My Section]\nSchl\xC3\xBCssel=1\n[Software\\Corvane\\KoruControl\\ControlForm]\nLeft=7\nTop=8\n")},
        {"names escaped by earlier versions are found",
         Bytes("[My%20Section]\nSchl%FCssel=1\n"),
         {{"My Section", "", "Schl\xC3\xBCssel", "1"}},
         Bytes("[My%20Section]\nSchl%FCssel=1\n\n") + newSectionLf},
        {"CR-only line ends are read line by line",
         Bytes("; old Macintosh file\r[Software\\Corvane\\KoruControl\\ControlForm]\rLeft=1\rWidth=300\r"),
         {{"Software\\Corvane\\KoruControl", "ControlForm", "Width", "300"}},
         Bytes("; old Macintosh file\r[Software\\Corvane\\KoruControl\\ControlForm]\rLeft=7\rWidth=300\rTop=8\r")},
        {"mixed line ends: each line keeps its own, a new one takes its neighbour's",
         Bytes("[Software\\Corvane\\KoruControl\\ControlForm]\r\nLeft=1\r\nWidth=300\n; end\r\n"),
         {{"Software\\Corvane\\KoruControl", "ControlForm", "Width", "300"}},
         Bytes("[Software\\Corvane\\KoruControl\\ControlForm]\r\nLeft=7\r\nWidth=300\nTop=8\n; end\r\n")},
        {"comments, blank lines and spacing stay; a commented-out value is no value",
         Bytes("; Corvane settings\n\n[Software\\Corvane\\KoruControl\\ControlForm] ; main window\n  Left = 1  \n# Top=5\n\n"
               "WinState=0\n"),
         {{"Software\\Corvane\\KoruControl", "ControlForm", "Left", "1"}, {"Software\\Corvane\\KoruControl", "ControlForm", "Top", nullptr}},
         Bytes("; Corvane settings\n\n[Software\\Corvane\\KoruControl\\ControlForm] ; main window\n  Left = 7  \n# Top=5\n\n"
               "WinState=0\nTop=8\n")},
        {"of duplicate keys the first is read and written, and neither is dropped",
         Bytes("[Software\\Corvane\\KoruControl\\ControlForm]\nLeft=1\nleft=2\n"),
         {{"Software\\Corvane\\KoruControl", "ControlForm", "Left", "1"}},
         Bytes("[Software\\Corvane\\KoruControl\\ControlForm]\nLeft=7\nleft=2\nTop=8\n")},
        {"one [Software] section with paths in the names, as earlier versions wrote",
         Bytes("[Software]\nCorvane\\web=https://example.org/\nCorvane\\KoruControl\\ControlForm\\Left=1\nCorvane\\user=Ann\n"),
         {{corvane, "", "web", "https://example.org/"}, {corvane, "", "user", "Ann"}},
         Bytes("[Software]\nCorvane\\web=https://example.org/\nCorvane\\KoruControl\\ControlForm\\Left=7\n"
               "Corvane\\KoruControl\\ControlForm\\Top=8\nCorvane\\user=Ann\n")},
        {"a byte order mark and quotes around a value",
         Bytes("\xEF\xBB\xBF[Software\\Corvane]\r\nlogo=\"C:\\Program Files\\logo.gif\"\r\nq='a'b'\r\n"),
         {{corvane, "", "logo", "C:\\Program Files\\logo.gif"}, {corvane, "", "q", "a'b"}},
         Bytes("\xEF\xBB\xBF[Software\\Corvane]\r\nlogo=\"C:\\Program Files\\logo.gif\"\r\nq='a'b'\r\n\r\n") + newSectionCrLf},
        {"a last line without a line end",
         Bytes("[Other]\r\nk=v"),
         {{"Other", "", "k", "v"}},
         Bytes("[Other]\r\nk=v\r\n\r\n") + newSectionCrLf},
        {"a last line ending in a lone CR keeps it when a section follows",
         Bytes("[Other]\nk=v\r"),
         {{"Other", "", "k", "v"}},
         Bytes("[Other]\nk=v\r\r") + newSectionLf},
        {"a file of lone CRs gets a section of lone CRs",
         Bytes("[Other]\rk=v\r"),
         {{"Other", "", "k", "v"}},
         Bytes("[Other]\rk=v\r\r[Software\\Corvane\\KoruControl\\ControlForm]\rLeft=7\rTop=8\r")},
        {"an empty file", Bytes(""), {}, newSectionLf},
    };
    for (const TFileCase& c : cases) {
        // Adds the case's name to a failure message, since the assertions below are shared by all
        // cases.
        SCOPED_TRACE(c.name);
        TFreshSettings fresh;
        TFreshSettings::Write(fresh.UserFile(), c.before);
        // The reads come before the first write, so they test the file as other programs left it.
        for (const TRead& r : c.reads) {
            const TRegistryIniFile store(QString::fromUtf8(r.key));
            // The marker used as default tells a missing value from an empty one.
            EXPECT_EQ(store.ReadString(QString::fromUtf8(r.section), QString::fromUtf8(r.ident), "<absent>"),
                      r.value ? QString::fromUtf8(r.value) : QStringLiteral("<absent>"))
                << r.ident;
        }
        {
            TRegistryIniFile store(Key);
            store.WriteInteger("ControlForm", "Left", 7);
            store.WriteInteger("ControlForm", "Top", 8);
            EXPECT_NO_THROW(store.UpdateFile());
        }
        EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), c.after);
        // A new store has to parse the file that was just written, so this also checks that the
        // result is still understood.
        const TRegistryIniFile store(Key);
        EXPECT_EQ(store.ReadInteger("ControlForm", "Left", 0), 7);
        EXPECT_EQ(store.ReadInteger("ControlForm", "Top", 0), 8);
    }
}

// A value that the reader would take differently is written so that it reads back as it was.
TEST(RegistryIniTest, ValuesComeBackAsWritten)
{
    TFreshSettings fresh;
    // Written bare, several of these would change on reading: outer blanks would be trimmed,
    // surrounding quotes removed, and a lone quote is neither. The store has to protect such
    // values, and the backslash at the end must not escape anything.
    const char* const values[] = {"C:\\Koru\\Data\\", "a=b", "; not a comment", "#x", "  spaced  ", "\"quoted\"",
                                  "'single'", "\"", "M\xC3\xBCller \xE2\x82\xAC", ""};
    for (const char* value : values) {
        {
            TRegistryIniFile store(Key);
            store.WriteString("Values", "V", QString::fromUtf8(value));
        }
        // The default differs from every value in the list, so the empty text at its end must
        // really have been stored.
        EXPECT_EQ(TRegistryIniFile(Key).ReadString("Values", "V", "<absent>"), QString::fromUtf8(value)) << value;
    }
    TRegistryIniFile store(Key);
    // A value occupies one line of the file, so a line break cannot be represented. It is refused
    // instead of being cut or altered.
    EXPECT_THROW(store.WriteString("Values", "V", "two\nlines"), ERegistryIniError);
    EXPECT_THROW(store.WriteString("Values", "V", "cr\r"), ERegistryIniError);
    // Each of these names would read back differently or not as a name: an equals sign ends it
    // early, a bracket suggests a header, a semicolon or hash a comment, and outer blanks are
    // trimmed.
    for (const char* name : {"a=b", "[x", "x]", ";x", "#x", " x", "x ", "tab\tx"})
        EXPECT_THROW(store.WriteString("Values", name, "1"), ERegistryIniError) << name;
}

// Files the store refuses to take apart are used as defaults and never written over.
TEST(RegistryIniTest, RefusedFilesAreLeftAsTheyAre)
{
    struct TCase {
        QByteArray file;
        const char* why;
    };
    // The UTF-16 contents are given with their length of 12 bytes, because they contain NULs. Text
    // after a header is refused here, although a comment in that place is accepted, as the
    // [Software] trailing case and the "; main window" case above show together.
    const TCase cases[] = {
        {QByteArray("\xFF\xFE[\0S\0]\0\r\0\n\0", 12), "UTF-16"},
        {QByteArray("\xFE\xFF\0[\0S\0]\0\r\0\n", 12), "UTF-16"},
        {"[Software\\Corvane]\nweb=https://example.org/\nstray text\n", "line 3"},
        {"[Software\\Corvane\nweb=https://example.org/\n", "line 1"},
        {"[Software] trailing\r\n", "line 1"},
    };
    for (const TCase& c : cases) {
        TFreshSettings fresh;
        TFreshSettings::Write(fresh.UserFile(), c.file);
        testing::internal::CaptureStderr();
        {
            TRegistryIniFile store(Key);
            EXPECT_FALSE(store.IsReadable());
            // In the third case the value stands on a good line before the stray text. It is still
            // not used, because the file is refused as a whole.
            EXPECT_EQ(TRegistryIniFile("Software\\Corvane").ReadString("", "web", "d"), "d");
            EXPECT_THROW(store.WriteInteger("ControlForm", "Left", 1), ERegistryIniError);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("damaged"), std::string::npos) << said;
        EXPECT_NE(said.find(c.why), std::string::npos) << said;
        // The store has been closed by now, so this also covers a write at its destruction.
        EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), c.file);
    }
}

// Another program may write the file while a store is open: both changes are kept.
TEST(RegistryIniTest, ChangesAreMadeOnTheFileAsItIsWhenWritten)
{
    TFreshSettings fresh;
    TRegistryIniFile store(Key);
    store.WriteInteger("ControlForm", "Left", 1);
    // The order matters: the change is already pending when the file appears. Updating from a copy
    // taken earlier would lose the other program's lines.
    TFreshSettings::Write(fresh.UserFile(), "; written meanwhile\n[Other]\nk=v\n");
    store.UpdateFile();
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()),
              "; written meanwhile\n[Other]\nk=v\n\n[Software\\Corvane\\KoruControl\\ControlForm]\nLeft=1\n");

    // Writing a value as it stands leaves the file alone: not even replaced by a copy.
    struct stat before {}, after {};
    // The inode number identifies the file itself. Writing a new file and renaming it over the old
    // one would change the number even if the bytes were equal.
    ASSERT_EQ(::stat(QFile::encodeName(fresh.UserFile()).constData(), &before), 0);
    // The same value as already stored, so UpdateFile has nothing to change.
    store.WriteInteger("ControlForm", "Left", 1);
    store.UpdateFile();
    ASSERT_EQ(::stat(QFile::encodeName(fresh.UserFile()).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}

TEST(RegistryIniTest, AHardLinkedOrSymbolicallyLinkedFileStaysLinked)
{
    TFreshSettings fresh;
    TFreshSettings::Write(fresh.UserFile(), "[Other]\nk=v\n");
    const QString hardLink = fresh.Folder() + "/hard.ini";
    // The second name is made before the store writes, so both names refer to one file at that
    // moment.
    ASSERT_EQ(::link(QFile::encodeName(fresh.UserFile()).constData(), QFile::encodeName(hardLink).constData()), 0);
    {
        TRegistryIniFile store(Key);
        store.WriteInteger("ControlForm", "Left", 7);
    }
    const QByteArray expected = "[Other]\nk=v\n\n[Software\\Corvane\\KoruControl\\ControlForm]\nLeft=7\n";
    // Read through the other name. Had the store put a new file in place of the old one, this name
    // would still show the old content.
    EXPECT_EQ(TFreshSettings::Read(hardLink), expected);

    TFreshSettings linked;
    // The real file lies outside the settings folder, as with settings kept elsewhere and linked
    // into place.
    const QString target = linked.Folder() + "/dotfiles/CurrentUser.ini";
    TFreshSettings::Write(target, "[Other]\nk=v\n");
    // The folder for the link has to be there first, since QFile::link does not create it.
    QDir().mkpath(QFileInfo(linked.UserFile()).absolutePath());
    ASSERT_TRUE(QFile::link(target, linked.UserFile()));
    {
        TRegistryIniFile store(Key);
        store.WriteInteger("ControlForm", "Left", 7);
    }
    // The link must remain a link and the change must arrive in its target; renaming a new file
    // over the path would have replaced the link.
    EXPECT_TRUE(QFileInfo(linked.UserFile()).isSymLink());
    EXPECT_EQ(TFreshSettings::Read(target), expected);
}

// Removing a key takes its sections and its own value, and nothing around them; removing a value
// takes every line of it, so that no duplicate comes to light.
TEST(RegistryIniTest, RemovingTakesOnlyWhatItNames)
{
    TFreshSettings fresh;
    // The key {X} is spread over three places: its default value is a line in the parent's
    // section, its values have a section, and its subkey another one, spelled {x}. The value v
    // occurs twice in [A], differing in case.
    TFreshSettings::Write(fresh.UserFile(), "; engines\r\n"
                                            "[Software\\Classes\\CLSID]\r\n"
                                            "{X}=old default\r\n"
                                            "{Y}=kept\r\n"
                                            "[Software\\Classes\\CLSID\\{X}]\r\n"
                                            "InprocServer32=/opt/x.so\r\n"
                                            "; the threading model\r\n"
                                            "[Software\\Classes\\CLSID\\{x}\\InprocServer32]\r\n"
                                            "ThreadingModel=Both\r\n"
                                            "\r\n"
                                            "[A]\r\n"
                                            "v=1\r\n"
                                            "keep=2\r\n"
                                            "V=3\r\n");
    {
        TRegistryIniFile classes("Software\\Classes\\CLSID");
        classes.EraseSection("{X}");
        EXPECT_FALSE(classes.SectionExists("{X}"));
        // Both stores are open on one file and write when the block ends. Both removals must be in
        // the result, so neither may write back the file as it was when opened.
        TRegistryIniFile a("A");
        a.DeleteKey("", "v");
        EXPECT_FALSE(a.ValueExists("", "v"));
    }
    // {Y} stays beside the removed default value, and the comment inside the erased section goes
    // with it. The blank line before [A] is kept, and both v=1 and V=3 are gone, so V does not
    // surface as the new value.
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), "; engines\r\n"
                                                      "[Software\\Classes\\CLSID]\r\n"
                                                      "{Y}=kept\r\n"
                                                      "\r\n"
                                                      "[A]\r\n"
                                                      "keep=2\r\n");
}
