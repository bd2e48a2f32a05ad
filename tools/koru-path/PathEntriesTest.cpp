// The installer's PATH edits: the user's entries come back byte for byte, whatever the PATH
// looked like before.
#include "PathEntries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::wstring Ours = L"C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin";

struct TCase {
    const wchar_t* Before;
    const wchar_t* Installed; // PATH after the install
};

// Install then uninstall: the install's PATH by hand, and the uninstall gives back Before.
TEST(KoruPath, AddThenRemoveGivesBackThePathByteForByte)
{
    const std::wstring ours = Ours;
    const TCase cases[] = {
        {L"", L"C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin"},
        {L"C:\\Other\\bin", L"C:\\Other\\bin;C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin"},
        // Untidy PATHs stay untidy: empty entries, a trailing separator, spaces, variables.
        {L"C:\\A;", L"C:\\A;;C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin"},
        {L";", L";;C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin"},
        {L"C:\\A;;%USERPROFILE%\\bin ; D:\\x",
         L"C:\\A;;%USERPROFILE%\\bin ; D:\\x;C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin"},
        // Another version's folder beside ours is someone else's entry.
        {L"C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin2",
         L"C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin2;"
         L"C:\\Users\\me\\AppData\\Local\\Programs\\KoruControl\\bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "PATH '" << std::wstring(c.Before) << "'");
        const auto installed = WithEntry(c.Before, ours);
        ASSERT_TRUE(installed);
        EXPECT_EQ(*installed, c.Installed);
        const auto uninstalled = WithoutEntry(*installed, ours);
        ASSERT_TRUE(uninstalled);
        EXPECT_EQ(*uninstalled, c.Before);
    }
}

TEST(KoruPath, LongPathsKeepEveryCharacter)
{
    // The lengths around NSIS's 1,024-character strings, and a PATH far beyond them.
    for (const std::size_t length : {1000u, 1023u, 1024u, 2047u, 8000u}) {
        std::wstring before;
        for (int i = 0; before.size() < length; ++i)
            before += (before.empty() ? L"" : L";") + std::wstring(L"C:\\Tools\\t") + std::to_wstring(i);
        before.resize(length);
        const auto installed = WithEntry(before, Ours);
        ASSERT_TRUE(installed);
        EXPECT_EQ(installed->size(), length + 1 + Ours.size());
        EXPECT_EQ(WithoutEntry(*installed, Ours), before) << length;
    }
}

TEST(KoruPath, ReinstallAddsNothingAndUninstallTakesOnlyOurs)
{
    // Already there, however it is spelt: a reinstall leaves PATH alone.
    EXPECT_FALSE(WithEntry(L"C:\\A;" + Ours, Ours));
    EXPECT_FALSE(WithEntry(L"c:\\users\\ME\\appdata\\local\\programs\\korucontrol\\BIN\\;C:\\A", Ours));
    // Not there: the uninstall has nothing to do.
    EXPECT_FALSE(WithoutEntry(L"C:\\A;C:\\B", Ours));
    EXPECT_FALSE(WithoutEntry(L"", Ours));
    // Ours first, in the middle, twice, and in another case; nothing else moves.
    EXPECT_EQ(WithoutEntry(Ours + L";C:\\A", Ours), L"C:\\A");
    EXPECT_EQ(WithoutEntry(L"C:\\A;" + Ours + L";C:\\B", Ours), L"C:\\A;C:\\B");
    EXPECT_EQ(WithoutEntry(L"C:\\A;" + Ours + L";C:\\B;" + Ours, Ours), L"C:\\A;C:\\B");
    EXPECT_EQ(WithoutEntry(L"C:\\A;C:\\USERS\\ME\\APPDATA\\LOCAL\\PROGRAMS\\KORUCONTROL\\BIN", Ours), L"C:\\A");
    // A name that only starts like ours stays.
    EXPECT_EQ(WithoutEntry(L"C:\\A;" + Ours + L"\\sub;" + Ours, Ours), L"C:\\A;" + Ours + L"\\sub");
    // Letters beyond ASCII are compared as they are.
    EXPECT_FALSE(WithoutEntry(L"C:\\\u00C9t\u00E9", L"C:\\\u00E9t\u00E9"));
}

TEST(KoruPath, AnEmptyFolderIsNoEntry)
{
    EXPECT_FALSE(WithEntry(L"C:\\A", L""));
    EXPECT_FALSE(WithoutEntry(L"C:\\A;;C:\\B", L""));
}

} // namespace
