// The settings store against the real registry (Wine's, in the tests' prefix).
#include "engine/WideText.h"
#include "support/win/WinRegistryIni.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <random>
#include <string>

namespace {

// Checks TWinRegistryIni by setting up and inspecting values with plain registry calls, so that
// the store is never the only witness of its own work. Sections are subkeys of the store's key and
// names are values in them. Each test gets a fresh key under the current user, which the fixture
// deletes afterwards. Store and its two shorthands prepare values of a chosen type, while Stored
// and KeyExists look at what is really there. The common files test stands apart: it changes a
// machine-wide value and has to put it back.
struct RegistryStore : testing::Test {
    // The fixture is built anew for each test, so each one draws its own number and does not meet
    // what an interrupted run left behind. WideKey is made from Key and must stay declared after
    // it.
    const std::string Key = "Software\\KoruControlTests\\" + std::to_string(std::random_device{}());
    const std::wstring WideKey = Utf8ToWide(Key);

    // The result is ignored because a test may have deleted the key already or never created it.
    ~RegistryStore() override { RegDeleteTreeW(HKEY_CURRENT_USER, WideKey.c_str()); }

    // Puts a value behind the store's back, as another tool or an earlier version would.
    void Store(const std::string& section, const std::string& name, DWORD type, const void* data, DWORD size)
    {
        // Creates the section's key and any missing parents, so values can be stored before a
        // TWinRegistryIni has been opened. A failed ASSERT leaves only this helper: the test is
        // marked as failed but goes on.
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (WideKey + L"\\" + Utf8ToWide(section)).c_str(), 0, nullptr, 0,
                                  KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExW(key, Utf8ToWide(name).c_str(), 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void StoreText(const std::string& section, const std::string& name, const std::wstring& text, DWORD type = REG_SZ)
    {
        // The registry counts bytes, including the terminating null: "640" is stored as (3 + 1) *
        // 2 = 8 bytes.
        Store(section, name, type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void StoreNumber(const std::string& section, const std::string& name, DWORD number)
    {
        Store(section, name, REG_DWORD, &number, sizeof number);
    }
    // Type and raw text of a stored value; REG_NONE when there is none.
    std::pair<DWORD, std::wstring> Stored(const std::string& section, const std::string& name)
    {
        DWORD type = REG_NONE;
        BYTE data[256] = {};
        // The buffer starts as zeros and its last character is withheld from the call, so the text
        // ends even if the stored data has no null of its own. A value longer than the remaining
        // 254 bytes is reported as REG_NONE.
        DWORD size = sizeof data - sizeof(wchar_t);
        // RRF_NOEXPAND keeps %TEMP% as it was written, so an expandable value can be compared by
        // its raw text.
        if (RegGetValueW(HKEY_CURRENT_USER, (WideKey + L"\\" + Utf8ToWide(section)).c_str(), Utf8ToWide(name).c_str(),
                         RRF_RT_ANY | RRF_NOEXPAND, &type, data, &size) != ERROR_SUCCESS)
            return {REG_NONE, L""};
        // Numbers are shown unsigned: a stored -50 would read 4294967246 here.
        if (type == REG_DWORD)
            return {type, std::to_wstring(*reinterpret_cast<DWORD*>(data))};
        return {type, reinterpret_cast<const wchar_t*>(data)};
    }
    bool KeyExists(const std::wstring& path)
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }
};

TEST_F(RegistryStore, WritesKeepTheirRegistryTypes)
{
    StoreText("Form", "Width", L"640");
    StoreText("Form", "Path", L"%TEMP%", REG_EXPAND_SZ);
    {
        TWinRegistryIni store(Key);
        store.WriteInteger("Form", "Left", -50);
        store.WriteInteger("Form", "Width", 800);  // over text: stays text
        store.WriteInteger("Form", "Path", 7);     // over expandable text: stays expandable
        store.WriteBool("Form", "Visible", true);
        store.WriteBool("Form", "Hidden", false);
        store.WriteString("Form", "Caption", "Kühler 5 °C");
        store.WriteInteger("Form", "Left", 12); // over a number: still a number
    }
    // A value that exists keeps its type, whatever is written over it. A new integer becomes a
    // REG_DWORD, while new booleans and strings become text, so Visible is the text "1" and not a
    // number.
    struct Case {
        const char* Name;
        DWORD Type;
        std::wstring Text;
    } cases[] = {{"Left", REG_DWORD, L"12"},        {"Width", REG_SZ, L"800"},  {"Path", REG_EXPAND_SZ, L"7"},
                 {"Visible", REG_SZ, L"1"},        {"Hidden", REG_SZ, L"0"},   {"Caption", REG_SZ, L"Kühler 5 °C"}};
    for (const auto& c : cases) {
        const auto [type, text] = Stored("Form", c.Name);
        EXPECT_EQ(type, c.Type) << c.Name;
        EXPECT_EQ(text, c.Text) << c.Name;
    }
}

TEST_F(RegistryStore, ReadsEachTypeWithTheCallersDefaultForWhatIsNotThere)
{
    StoreNumber("S", "Number", 925);
    // A REG_DWORD has no sign. -50 is stored as 4294967246 and must come back as -50 from both the
    // integer and the string read.
    StoreNumber("S", "Negative", static_cast<DWORD>(-50));
    StoreText("S", "Text", L"120");
    StoreText("S", "Padded", L" 120 ");
    StoreText("S", "Word", L"abc");
    StoreText("S", "Trailing", L"12abc");
    StoreText("S", "Huge", L"99999999999");
    StoreText("S", "Hex", L"0x1F");
    StoreText("S", "Empty", L"");
    StoreText("S", "Expand", L"%TEMP%\\x", REG_EXPAND_SZ);
    const BYTE raw[] = {1, 2, 3, 4};
    Store("S", "Binary", REG_BINARY, raw, sizeof raw);

    const TWinRegistryIni store(Key);
    // Text counts as an integer only if all of it is a decimal number that fits an int; spaces
    // around it are allowed. So " 120 " gives 120, but "12abc", "0x1F" and 99999999999 give the
    // default. Empty text exists, so the string read returns it and not the default. Binary data
    // gives the default for both. The last row shows that sections and names ignore case.
    struct Case {
        const char* Section;
        const char* Name;
        int Integer;      // ReadInteger with default -1
        const char* Text; // ReadString with default "dflt"
    } cases[] = {
        {"S", "Number", 925, "925"},     {"S", "Negative", -50, "-50"}, {"S", "Text", 120, "120"},
        {"S", "Padded", 120, " 120 "},   {"S", "Word", -1, "abc"},      {"S", "Trailing", -1, "12abc"},
        {"S", "Huge", -1, "99999999999"}, {"S", "Hex", -1, "0x1F"},     {"S", "Empty", -1, ""},
        {"S", "Expand", -1, "%TEMP%\\x"}, {"S", "Binary", -1, "dflt"},  {"S", "Missing", -1, "dflt"},
        {"Nowhere", "Number", -1, "dflt"}, {"s", "NUMBER", 925, "925"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(store.ReadInteger(c.Section, c.Name, -1), c.Integer) << c.Section << "\\" << c.Name;
        EXPECT_EQ(store.ReadString(c.Section, c.Name, "dflt"), c.Text) << c.Section << "\\" << c.Name;
    }
    // Booleans go through the integer read.
    EXPECT_TRUE(store.ReadBool("S", "Number", false));
    EXPECT_FALSE(store.ReadBool("S", "Missing", false));
    // "abc" is no integer, so the integer read falls back and the caller's true comes through.
    EXPECT_TRUE(store.ReadBool("S", "Word", true));
    // Written while the store is already open: the read below must see it, so the store cannot
    // answer from a copy made when it was opened.
    StoreText("S", "Off", L"0");
    EXPECT_FALSE(store.ReadBool("S", "Off", true));
}

TEST_F(RegistryStore, OpeningCreatesTheKeyAndReadingCreatesNothingMore)
{
    // The fixture only makes up a name; the key first appears when a store is constructed.
    EXPECT_FALSE(KeyExists(WideKey));
    const TWinRegistryIni store(Key);
    EXPECT_TRUE(KeyExists(WideKey)) << "opened only to read, the store still creates its key";
    EXPECT_EQ(store.ReadInteger("ControlForm", "Left", 10), 10);
    EXPECT_FALSE(store.ValueExists("ControlForm", "Left"));
    EXPECT_FALSE(store.SectionExists("ControlForm"));
    EXPECT_FALSE(KeyExists(WideKey + L"\\ControlForm"));
    EXPECT_TRUE(store.ReadSections().empty());
}

TEST_F(RegistryStore, SectionsAreSubkeysAndCanBeRemoved)
{
    TWinRegistryIni store(Key);
    store.WriteInteger("ControlForm", "Left", 1);
    store.WriteInteger("IniPadForm", "Left", 2);
    auto sections = store.ReadSections();
    // The order in which sections are listed is not part of what is checked, so they are sorted
    // before comparing.
    std::sort(sections.begin(), sections.end());
    EXPECT_EQ(sections, (std::vector<std::string>{"ControlForm", "IniPadForm"}));
    // DeleteKey removes one value and leaves its section in place even when that was the last
    // value, as the final check shows. EraseSection removes the subkey itself.
    store.DeleteKey("ControlForm", "Left");
    EXPECT_FALSE(store.ValueExists("ControlForm", "Left"));
    store.DeleteKey("ControlForm", "Left"); // already gone: no error
    store.EraseSection("IniPadForm");
    EXPECT_FALSE(KeyExists(WideKey + L"\\IniPadForm"));
    EXPECT_TRUE(store.SectionExists("ControlForm"));
}

// A write that the registry refuses says which key and why. (Wine grants full access to every
// key of the user, so the store's fallback to reading only cannot be shown here.)
TEST_F(RegistryStore, RefusedWriteNamesTheKeyAndTheReason)
{
    TWinRegistryIni store(Key);
    store.WriteInteger("ControlForm", "Left", 120);
    // Deletes the key while the store is still open on it, which makes the next write fail without
    // needing restricted access rights.
    ASSERT_EQ(RegDeleteTreeW(HKEY_CURRENT_USER, WideKey.c_str()), ERROR_SUCCESS);
    // Covers a tree delete that empties the key but leaves the key itself. The result is ignored
    // because the key may already be gone.
    RegDeleteKeyW(HKEY_CURRENT_USER, WideKey.c_str());
    try {
        store.WriteInteger("ControlForm", "Left", 5);
        ADD_FAILURE() << "a write to a deleted key was accepted";
    } catch (const EWinRegistryError& e) {
        const std::string text = e.what();
        EXPECT_EQ(text.rfind("Cannot create registry key \"" + Key + "\\ControlForm\": ", 0), 0u) << text;
        EXPECT_GT(text.size(), Key.size() + 40) << "no reason given: " << text;
    }
    // Reading after the failure does not throw; the missing value simply gives the default.
    EXPECT_EQ(store.ReadInteger("ControlForm", "Left", -1), -1);
}

// The common files folder is read from the local machine's key, opened for reading only.
TEST(CommonFiles, FolderFromTheLocalMachine)
{
    const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion";
    wchar_t saved[MAX_PATH];
    DWORD size = sizeof saved;
    DWORD type = REG_NONE;
    // Saves the value with its type and unexpanded, so that an expandable path is put back with
    // its variables and not with what they stood for today.
    const bool had = RegGetValueW(HKEY_LOCAL_MACHINE, key, L"CommonFilesDir", RRF_RT_ANY | RRF_NOEXPAND, &type, saved,
                                  &size) == ERROR_SUCCESS;
    auto set = [&](const std::wstring& text, DWORD kind) {
        return RegSetKeyValueW(HKEY_LOCAL_MACHINE, key, L"CommonFilesDir", kind, text.c_str(),
                               static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    };
    // The first write also finds out whether the test may change the key at all. If it may not,
    // the test is skipped before anything was altered.
    if (set(L"D:\\Shared", REG_SZ) != ERROR_SUCCESS)
        GTEST_SKIP() << "the local machine's key cannot be changed here";
    // The folder comes back with one closing backslash: added here, and not doubled when the
    // stored text already has it.
    EXPECT_EQ(ReadCommonFilesFolder(), "D:\\Shared\\");
    set(L"D:\\Shared\\", REG_SZ);
    EXPECT_EQ(ReadCommonFilesFolder(), "D:\\Shared\\");
    // A variable of the test's own makes the expansion predictable: the stored
    // %KORU_TEST_SHARED%\Files must become E:\Common\Files\.
    SetEnvironmentVariableW(L"KORU_TEST_SHARED", L"E:\\Common");
    set(L"%KORU_TEST_SHARED%\\Files", REG_EXPAND_SZ);
    EXPECT_EQ(ReadCommonFilesFolder(), "E:\\Common\\Files\\");
    set(L"", REG_SZ);
    // Empty text is treated like a missing value: both give the fixed default folder.
    EXPECT_EQ(ReadCommonFilesFolder(), "C:\\Program Files\\Common Files\\");
    RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, key, L"CommonFilesDir");
    EXPECT_EQ(ReadCommonFilesFolder(), "C:\\Program Files\\Common Files\\");
    // If there was no value before, the deletion above has already restored that state. The checks
    // before this are EXPECT and not ASSERT, so a failed one still reaches this line.
    if (had)
        set(saved, type);
}

} // namespace
