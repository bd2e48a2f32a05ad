/*
 * Checks how the maker's details are assembled from built-in defaults and the settings files. The
 * files must be written before InitMakerInfo, which fills the record that MakerInfo() returns;
 * DoneMakerInfo empties it again, so that rounds do not affect each other. Values turns the record
 * into a list, which is compared with Defaults as a whole, so an unintended change of another
 * field also shows up.
 */
#include "FreshSettings.h"

#include "support/MakerDefaults.h"
#include "support/MakerInfo.h"

#include <gtest/gtest.h>

namespace {

// The twelve values in their order, for comparing whole records.
QStringList Values(const TMakerInfo& m)
{
    return {m.company, m.description, m.logo, m.addr1, m.addr2, m.code,
            m.country, m.email, m.web, m.tel, m.fax, m.user};
}

// Must keep the order of Values. Fax repeats the telephone default, and the user has none.
QStringList Defaults()
{
    return {KORU_MAKER_COMPANY, KORU_MAKER_DESCRIPTION, "/usr/share/Corvane/ReportLogo.gif", KORU_MAKER_ADDR1,
            KORU_MAKER_ADDR2, KORU_MAKER_CODE, KORU_MAKER_COUNTRY, KORU_MAKER_EMAIL, KORU_MAKER_WEB,
            KORU_MAKER_TEL, KORU_MAKER_TEL, ""};
}

} // namespace

TEST(MakerInfoTest, WithoutSettingsEveryValueIsItsDefaultAndNothingIsCreated)
{
    TFreshSettings fresh;
    InitMakerInfo();
    EXPECT_EQ(Values(MakerInfo()), Defaults());
    // Leaves out the twelfth value, the user, whose default is empty.
    for (const QString& value : Defaults().mid(0, 11))
        EXPECT_FALSE(value.isEmpty()); // a build setting left empty would pass unnoticed
    EXPECT_FALSE(QFile::exists(fresh.UserFile()));
    EXPECT_FALSE(QFile::exists(fresh.MachineFile()));
    DoneMakerInfo();
    EXPECT_EQ(Values(MakerInfo()), QStringList(12, QString()));
}

TEST(MakerInfoTest, UserValuesOverrideTheirDefaultsOnly)
{
    struct TCase {
        const char* ini;
        // Position in the list that Values returns.
        int index;
        const char* expected;
    };
    // The first case also shows that "corvane" matches whatever its case, and the last that quotes
    // are removed while the comma inside them stays.
    const TCase cases[] = {
        {"corvane\\web=https://example.org/koru", 8, "https://example.org/koru"},
        {"Corvane\\fax=+1 555 0199", 10, "+1 555 0199"},      // tel keeps its default
        {"Corvane\\tel=+1 555 0100", 9, "+1 555 0100"},       // fax keeps its default
        {"Corvane\\user=Ana", 11, "Ana"},
        {"Corvane\\logo=/srv/logo.gif", 2, "/srv/logo.gif"},
        {"Corvane\\company=\"Corvane, Inc.\"", 0, "Corvane, Inc."},
    };
    for (const auto& c : cases) {
        TFreshSettings fresh;
        TFreshSettings::Write(fresh.UserFile(), QByteArray("[Software]\n") + c.ini + "\n");
        InitMakerInfo();
        // One entry of the defaults is replaced, so the other eleven must be unchanged. Setting
        // tel alone therefore must not alter fax.
        QStringList expected = Defaults();
        expected[c.index] = c.expected;
        EXPECT_EQ(Values(MakerInfo()), expected) << c.ini;
        DoneMakerInfo();
    }
}

TEST(MakerInfoTest, LogoDefaultFollowsTheCommonFilesFolder)
{
    struct TCase {
        const char* machineIni; // nullptr: no file
        const char* folder;
    };
    // The folder comes back with one final separator, whether the setting has it or not. A missing
    // value and a damaged file both lead to the built-in folder.
    const TCase cases[] = {
        {nullptr, "/usr/share/"},
        {"[Software]\nMicrosoft\\Windows\\CurrentVersion\\CommonFilesDir=/opt/shared\n", "/opt/shared/"},
        {"[Software]\nMicrosoft\\Windows\\CurrentVersion\\CommonFilesDir=/opt/shared/\n", "/opt/shared/"},
        // The key without the value: the built-in folder, not a lone separator.
        {"[Software]\nMicrosoft\\Windows\\CurrentVersion\\ProgramFilesDir=/opt\n", "/usr/share/"},
        {"[Software\n\x01garbage\n", "/usr/share/"},
    };
    for (const auto& c : cases) {
        TFreshSettings fresh;
        if (c.machineIni)
            TFreshSettings::Write(fresh.MachineFile(), c.machineIni);
        testing::internal::CaptureStderr(); // the damaged file's report
        EXPECT_EQ(CommonFilesFolder(), c.folder);
        InitMakerInfo();
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(MakerInfo().logo, QString(c.folder) + "Corvane/ReportLogo.gif");
        DoneMakerInfo();
    }
}
