#include "FreshSettings.h"

#include "support/RegistryIni.h"

#include <QSettings>
#include <gtest/gtest.h>

#include <memory>

namespace {

const QString Key = QStringLiteral("Software\\Corvane\\KoruControl");

} // namespace

TEST(RegistryIniTest, KeyPathsBecomeGroupsOfTheUsersFile)
{
    TFreshSettings fresh;
    {
        TRegistryIniFile store(Key);
        EXPECT_EQ(store.FileName(), fresh.UserFile());
        store.WriteInteger("ControlForm", "Left", 120);
        store.WriteString("ControlForm", "Caption", "a, b; \"c\" @d  ");
        TRegistryIniFile other(QStringLiteral("Software\\Corvane\\KoruOther\\"));
        other.WriteBool("Form", "Visible", true);
    }
    const QSettings raw(fresh.UserFile(), QSettings::IniFormat);
    EXPECT_EQ(raw.value("Software/Corvane/KoruControl/ControlForm/Left").toString(), "120");
    EXPECT_EQ(raw.value("Software/Corvane/KoruOther/Form/Visible").toString(), "1");

    const TRegistryIniFile store(Key);
    EXPECT_EQ(store.ReadInteger("ControlForm", "Left", 0), 120);
    EXPECT_EQ(store.ReadString("ControlForm", "Caption", ""), "a, b; \"c\" @d  ");
    EXPECT_EQ(store.ReadSections(), QStringList{"ControlForm"});
    EXPECT_EQ(store.ReadSection("ControlForm"), (QStringList{"Caption", "Left"}));
}

TEST(RegistryIniTest, TextThatIsNotAnIntegerReadsAsTheDefault)
{
    TFreshSettings fresh;
    struct TCase {
        const char* text;
        int integer;  // read with default -1
        bool boolean; // read with default false
    };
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
        EXPECT_EQ(store.ReadInteger("Values", "V", -1), c.integer) << c.text;
        EXPECT_EQ(store.ReadBool("Values", "V", false), c.boolean) << c.text;
    }
    store.WriteBool("Values", "B", true);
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
    EXPECT_FALSE(QFile::exists(fresh.UserFile()));

    {
        TRegistryIniFile store(Key);
        store.WriteInteger("ControlForm", "Left", 1);
    }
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
    EXPECT_EQ(raw.allKeys(), QStringList{"SOFTWARE/corvane/KoruControl/controlform/LEFT"});
    EXPECT_EQ(raw.value("SOFTWARE/corvane/KoruControl/controlform/LEFT").toString(), "2");
}

TEST(RegistryIniTest, HandWrittenFileReadsAsTheUserMeantIt)
{
    TFreshSettings fresh;
    TFreshSettings::Write(fresh.UserFile(), "[Software]\n"
                                            "Corvane\\addr1=12 Main Street, Springfield\n"
                                            "Corvane\\web = https://example.org/ \n"
                                            "Corvane\\logo=@ByteArray(GIF89a)\n");
    const TRegistryIniFile store(QStringLiteral("Software"));
    EXPECT_EQ(store.ReadString("Corvane", "addr1", ""), "12 Main Street, Springfield");
    EXPECT_EQ(store.ReadString("Corvane", "web", ""), "https://example.org/");
    EXPECT_EQ(store.ReadString("Corvane", "logo", "not text"), "not text");
}

TEST(RegistryIniTest, DamagedOrUnreadableFileGivesDefaultsAndIsLeftAlone)
{
    TFreshSettings fresh;
    const QByteArray damaged = "[Software\nCorvane\\KoruControl\\ControlForm\\Left=10\n\x01\x02[[[\n";
    TFreshSettings::Write(fresh.UserFile(), damaged);
    testing::internal::CaptureStderr();
    {
        TRegistryIniFile store(Key);
        EXPECT_FALSE(store.IsReadable());
        EXPECT_EQ(store.ReadInteger("ControlForm", "Left", 7), 7);
        EXPECT_THROW(store.WriteInteger("ControlForm", "Left", 1), ERegistryIniError);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(fresh.UserFile().toStdString()), std::string::npos) << said;
    EXPECT_NE(said.find("damaged"), std::string::npos) << said;
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()), damaged);

    // A folder where the file should be: unreadable.
    TFreshSettings other;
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
    store.WriteInteger("ControlForm", "Left", 1);
    EXPECT_THROW(store.UpdateFile(), ERegistryIniError);
}

TEST(RegistryIniTest, BadNamesAreRefused)
{
    TFreshSettings fresh;
    TRegistryIniFile store(Key);
    EXPECT_THROW(store.WriteString("Control/Form", "Left", "1"), ERegistryIniError);
    EXPECT_THROW(store.WriteString("ControlForm", "Le\\ft", "1"), ERegistryIniError);
    TRegistryIniFile root(QString{});
    EXPECT_THROW(root.WriteString("", "", "1"), ERegistryIniError);
}

TEST(RegistryIniTest, LocalMachineStoreIsReadOnly)
{
    TFreshSettings fresh;
    TFreshSettings::Write(fresh.MachineFile(), "[Software]\nVendor\\Path=/opt/vendor\n");
    TRegistryIniFile machine(QStringLiteral("Software\\Vendor"), rrLocalMachine);
    EXPECT_EQ(machine.FileName(), fresh.MachineFile());
    EXPECT_EQ(machine.ReadString("", "Path", ""), "/opt/vendor");
    EXPECT_THROW(machine.WriteString("", "Path", "/tmp"), ERegistryIniError);
    const TRegistryIniFile user(QStringLiteral("Software\\Vendor"));
    EXPECT_EQ(user.ReadString("", "Path", "none"), "none");
}

// A key's default value and its subkeys share a name in the file; removing one keeps the other.
TEST(RegistryIniTest, DefaultValueAndSubkeysAreKeptApart)
{
    TFreshSettings fresh;
    const QString classKey = QStringLiteral("Software\\Classes\\CLSID\\{X}");
    {
        TRegistryIniFile server(classKey + "\\InprocServer32");
        server.WriteString("", "ThreadingModel", "Both");
        server.WriteString("Options", "Level", "2");
    }
    {
        TRegistryIniFile store(classKey);
        store.WriteString("InprocServer32", "", "/usr/lib/engine.so");
        EXPECT_EQ(store.ReadString("InprocServer32", "", ""), "/usr/lib/engine.so");
        EXPECT_EQ(store.ReadSection("InprocServer32"), QStringList{"ThreadingModel"});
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
        store.EraseSection("InprocServer32");
    }
    const TRegistryIniFile store(classKey);
    EXPECT_FALSE(store.SectionExists("InprocServer32"));
    EXPECT_TRUE(store.ReadSections().isEmpty());
}

TEST(RegistryIniTest, AFileWithAByteOrderMarkIsReadAndKeepsIt)
{
    TFreshSettings fresh;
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
    EXPECT_TRUE(after.startsWith("\xEF\xBB\xBF[Software]\n")) << after.toStdString();
    EXPECT_EQ(TRegistryIniFile(Key).ReadInteger("IniPadForm", "Left", 0), 130);
}

TEST(RegistryIniTest, TheUsersCommentsStayWhereTheyWereAndAHashLineIsNoValue)
{
    TFreshSettings fresh;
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
    EXPECT_EQ(maker.ReadSection("Corvane"), (QStringList{"user", "web"}));
    EXPECT_EQ(TFreshSettings::Read(fresh.UserFile()),
              "; Settings of the Corvane programs\n"
              "[Software]\n"
              "Corvane\\KoruControl\\IniPadForm\\Left=5\n"
              "Corvane\\user=Ann\n"
              "# web=https://old.example.org/ (kept for later)\n"
              "Corvane\\web=https://coils.example.org/\n"
              "; the end\n");
}
