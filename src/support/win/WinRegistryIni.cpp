/*
 * Keeps settings as named values below one registry key, whose handle is opened by the constructor
 * and held until destruction. Calls that name a section open its subkey for just that call, while
 * an empty section mostly means the held key itself. Value reads go through one query routine and
 * fall back to the caller's default; value writes go through one routine that creates the section
 * when needed. Failed changes raise an exception naming the path and the system's reason. A
 * separate function, which needs no store, finds the shared files folder.
 */
#include "support/win/WinRegistryIni.h"

#include "engine/WideText.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <cwchar>

namespace {

std::wstring Wide(const std::string& text)
{
    return Utf8ToWide(text);
}

// Turns a Windows error code into UTF-8 text for an exception message. Without a system message
// for the code, 5 would give "system error 5".
std::string SystemText(LONG error)
{
    wchar_t* buffer = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to memory of its own, so
    // the address of buffer is passed under a cast, and LocalFree must release it. Inserts are
    // ignored because no arguments are supplied for them.
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&buffer), 0,
                                        nullptr);
    std::wstring text = length && buffer ? std::wstring(buffer, length) : std::wstring();
    if (buffer)
        LocalFree(buffer);
    // System messages usually end in a line break, which would spoil the end of the exception
    // text.
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' '))
        text.pop_back();
    return text.empty() ? "system error " + std::to_string(error) : WideToUtf8(text);
}

// The text of a REG_SZ or REG_EXPAND_SZ value, which need not end in a zero character.
std::wstring TextOf(const std::vector<BYTE>& data)
{
    // An odd last byte is dropped: 7 bytes give 3 characters.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    // Cutting at the first zero keeps a stored terminator, and whatever follows it, out of the
    // result.
    if (const auto end = text.find(L'\0'); end != std::wstring::npos)
        text.resize(end);
    return text;
}

bool IsText(DWORD type)
{
    return type == REG_SZ || type == REG_EXPAND_SZ;
}

// Accepts a whole decimal int with blanks around it and an optional plus sign, neither of which
// from_chars takes by itself. " +12 " gives 12, while "12a", an empty text and "99999999999" fail.
// After a failure value may already be changed ("12a" leaves 12), so callers must look at the
// result first.
bool ParseInteger(std::string text, int& value)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && space(text.back()))
        text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && space(text[start]))
        ++start;
    if (start < text.size() && text[start] == '+')
        ++start;
    const char* first = text.data() + start;
    const char* last = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return first != last && ec == std::errc() && ptr == last;
}

// The data must hold at least four bytes; callers compare the size with sizeof(DWORD) before they
// come here.
DWORD DwordOf(const std::vector<BYTE>& data)
{
    DWORD value = 0;
    std::memcpy(&value, data.data(), sizeof value);
    return value;
}

} // namespace

TWinRegistryIni::TWinRegistryIni(const std::string& key, HKEY root) : FPath(key)
{
    // The error is kept instead of thrown, so that a store without full access can still read.
    // Later attempts to write report this first error, not that of the read-only try below.
    FOpenError = RegCreateKeyExW(root, Wide(key).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &FKey, nullptr);
    FWritable = FOpenError == ERROR_SUCCESS;
    if (!FWritable) {
        FKey = nullptr;
        if (RegOpenKeyExW(root, Wide(key).c_str(), 0, KEY_READ, &FKey) != ERROR_SUCCESS)
            FKey = nullptr;
    }
}

TWinRegistryIni::~TWinRegistryIni()
{
    if (FKey)
        RegCloseKey(FKey);
}

// Fetches the type and raw bytes of a value. False stands for an unopened store, an absent section
// or value, and any other read error alike; value may then be partly filled.
bool TWinRegistryIni::Query(const std::string& section, const std::string& ident, TValue& value) const
{
    if (!FKey)
        return false;
    // For an empty section key stays equal to FKey, and the comparison before closing keeps the
    // store's own handle open.
    HKEY key = FKey;
    if (!section.empty() && RegOpenKeyExW(FKey, Wide(section).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    const std::wstring name = Wide(ident);
    LONG error = ERROR_MORE_DATA;
    // The value may grow between the size query and the read; ask again until it fits.
    for (int attempt = 0; attempt < 4 && error == ERROR_MORE_DATA; ++attempt) {
        DWORD size = 0;
        // Without a buffer the call reports only the type and the size in bytes.
        error = RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, nullptr, &size);
        if (error != ERROR_SUCCESS)
            break;
        value.Data.assign(size, 0);
        error = RegQueryValueExW(key, name.c_str(), nullptr, &value.Type, value.Data.data(), &size);
        // The second call sets size to the bytes it delivered, so a value that shrank in between
        // loses the surplus zeros. If it grew, the error is ERROR_MORE_DATA and the next pass
        // starts over with a new size.
        value.Data.resize(size);
    }
    if (key != FKey)
        RegCloseKey(key);
    return error == ERROR_SUCCESS;
}

std::string TWinRegistryIni::ReadString(const std::string& section, const std::string& ident,
                                        const std::string& defaultValue) const
{
    TValue value;
    if (!Query(section, ident, value))
        return defaultValue;
    if (IsText(value.Type))
        return WideToUtf8(TextOf(value.Data));
    // The number is read as signed, to match WriteInteger: 0xFFFFFFFF gives "-1".
    if (value.Type == REG_DWORD && value.Data.size() == sizeof(DWORD))
        return std::to_string(static_cast<std::int32_t>(DwordOf(value.Data)));
    return defaultValue;
}

// A REG_DWORD is taken as it is and text is parsed: "12" gives 12, while "1.5" gives the default.
int TWinRegistryIni::ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const
{
    TValue value;
    if (!Query(section, ident, value))
        return defaultValue;
    if (value.Type == REG_DWORD && value.Data.size() == sizeof(DWORD))
        return static_cast<std::int32_t>(DwordOf(value.Data));
    int number = 0;
    if (IsText(value.Type) && ParseInteger(WideToUtf8(TextOf(value.Data)), number))
        return number;
    return defaultValue;
}

bool TWinRegistryIni::ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const
{
    // Any number but 0 is true, in either storage form. A text such as "yes" is no integer and
    // leaves the default, passed along as 1 or 0.
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

// The result may be FKey itself, so a caller closes it only when it differs. Missing levels of the
// section's path are created on the way.
HKEY TWinRegistryIni::OpenSectionForWrite(const std::string& section) const
{
    if (!FWritable)
        Raise("Cannot write to registry key", section, FOpenError);
    if (section.empty())
        return FKey;
    HKEY key = nullptr;
    const LONG error = RegCreateKeyExW(FKey, Wide(section).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr);
    if (error != ERROR_SUCCESS)
        Raise("Cannot create registry key", section, error);
    return key;
}

void TWinRegistryIni::Write(const std::string& section, const std::string& ident, DWORD type, const void* data,
                            DWORD size)
{
    HKEY key = OpenSectionForWrite(section);
    // The size counts bytes, and for text it includes the terminating zero.
    const LONG error = RegSetValueExW(key, Wide(ident).c_str(), 0, type, static_cast<const BYTE*>(data), size);
    // The handle is closed before the error is looked at, because Raise throws and would leave it
    // open.
    if (key != FKey)
        RegCloseKey(key);
    if (error != ERROR_SUCCESS)
        Raise("Cannot write registry value \"" + ident + "\" in key", section, error);
}

void TWinRegistryIni::WriteString(const std::string& section, const std::string& ident, const std::string& value)
{
    const std::wstring text = Wide(value);
    // "ab" is stored as (2 + 1) * 2 = 6 bytes.
    Write(section, ident, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void TWinRegistryIni::WriteInteger(const std::string& section, const std::string& ident, int value)
{
    // The present value decides the form of the new one. If there is none, or it is of a type
    // other than text, the result is a REG_DWORD.
    TValue existing;
    if (Query(section, ident, existing) && IsText(existing.Type)) {
        // Another tool stored it as text: it stays text, of the same kind.
        const std::wstring text = Wide(std::to_string(value));
        Write(section, ident, existing.Type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
        return;
    }
    // A negative number keeps its bit pattern, -1 as 0xFFFFFFFF, and the signed cast in the
    // reading methods restores it.
    const DWORD number = static_cast<DWORD>(value);
    Write(section, ident, REG_DWORD, &number, sizeof number);
}

void TWinRegistryIni::WriteBool(const std::string& section, const std::string& ident, bool value)
{
    // Stored as text, which ReadBool gets back through the integer parser.
    WriteString(section, ident, value ? "1" : "0");
}

bool TWinRegistryIni::SectionExists(const std::string& section) const
{
    // An empty section opens the store's own key once more, so it exists whenever the store is
    // open. That second handle is closed like any other.
    HKEY key = nullptr;
    if (!FKey || RegOpenKeyExW(FKey, Wide(section).c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

bool TWinRegistryIni::ValueExists(const std::string& section, const std::string& ident) const
{
    TValue value;
    return Query(section, ident, value);
}

// Lists only the direct subkeys, not the levels below them. The list is empty when the store's key
// could not be opened.
std::vector<std::string> TWinRegistryIni::ReadSections() const
{
    std::vector<std::string> sections;
    if (!FKey)
        return sections;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256]; // a key name has at most 255 characters
        // The call replaces length with the length of the name found, so the full capacity must be
        // set again on each pass. Any error, including the normal one at the end of the list, ends
        // the loop.
        DWORD length = 256;
        if (RegEnumKeyExW(FKey, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        sections.push_back(WideToUtf8(std::wstring_view(name, length)));
    }
    return sections;
}

std::vector<std::string> TWinRegistryIni::ReadSection(const std::string& section) const
{
    std::vector<std::string> names;
    if (!FKey)
        return names;
    HKEY key = FKey;
    if (!section.empty() && RegOpenKeyExW(FKey, Wide(section).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        wchar_t name[16384]; // a value name has at most 16,383 characters
        // Capacity goes in and the name's length comes out, as in ReadSections, hence the reset on
        // each pass.
        DWORD length = 16384;
        if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        if (length > 0) // the key's default value has no name
            names.push_back(WideToUtf8(std::wstring_view(name, length)));
    }
    if (key != FKey)
        RegCloseKey(key);
    return names;
}

void TWinRegistryIni::EraseSection(const std::string& section)
{
    if (!FWritable)
        Raise("Cannot delete registry key", section, FOpenError);
    // An empty name would aim the tree deletion at the store's own key instead of a section.
    if (section.empty())
        throw EWinRegistryError("A section to erase needs a name.");
    const LONG error = RegDeleteTreeW(FKey, Wide(section).c_str());
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        Raise("Cannot delete registry key", section, error);
}

void TWinRegistryIni::DeleteKey(const std::string& section, const std::string& ident)
{
    if (!FWritable)
        Raise("Cannot delete registry value \"" + ident + "\" in key", section, FOpenError);
    HKEY key = FKey;
    if (!section.empty()) {
        // Opened rather than created, so that deleting a value never leaves a new empty section
        // behind. Where the section is absent, the value is gone already.
        const LONG error = RegOpenKeyExW(FKey, Wide(section).c_str(), 0, KEY_SET_VALUE, &key);
        if (error == ERROR_FILE_NOT_FOUND)
            return;
        if (error != ERROR_SUCCESS)
            Raise("Cannot open registry key", section, error);
    }
    const LONG error = RegDeleteValueW(key, Wide(ident).c_str());
    if (key != FKey)
        RegCloseKey(key);
    if (error != ERROR_SUCCESS && error != ERROR_FILE_NOT_FOUND)
        Raise("Cannot delete registry value \"" + ident + "\" in key", section, error);
}

// Puts the full path together, such as "Software\Demo" and "Window" as "Software\Demo\Window", and
// always throws. Handles opened by the caller must be closed beforehand.
void TWinRegistryIni::Raise(const std::string& what, const std::string& section, LONG error) const
{
    const std::string path = section.empty() ? FPath : FPath + "\\" + section;
    throw EWinRegistryError(what + " \"" + path + "\": " + SystemText(error));
}

std::string ReadCommonFilesFolder()
{
    const std::string builtIn = "C:\\Program Files\\Common Files\\";
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion", 0, KEY_QUERY_VALUE, &key) !=
        ERROR_SUCCESS)
        return builtIn;
    DWORD type = REG_NONE;
    DWORD size = 0;
    std::vector<BYTE> data;
    // Size first, then data. The key is closed once after both calls, before the outcome is
    // judged, so the later returns need not care for it.
    LONG error = RegQueryValueExW(key, L"CommonFilesDir", nullptr, &type, nullptr, &size);
    if (error == ERROR_SUCCESS) {
        data.assign(size, 0);
        error = RegQueryValueExW(key, L"CommonFilesDir", nullptr, &type, data.data(), &size);
        data.resize(size);
    }
    RegCloseKey(key);
    if (error != ERROR_SUCCESS || !IsText(type))
        return builtIn;
    std::wstring folder = TextOf(data);
    if (type == REG_EXPAND_SZ) {
        // The count returned includes the terminating zero, so the text proper has needed - 1
        // characters. If the second call reports another count, the folder keeps its unexpanded
        // form.
        const DWORD needed = ExpandEnvironmentStringsW(folder.c_str(), nullptr, 0);
        std::wstring expanded(needed, L'\0');
        if (needed && ExpandEnvironmentStringsW(folder.c_str(), expanded.data(), needed) == needed) {
            expanded.resize(needed - 1);
            folder = expanded;
        }
    }
    // A key without the value would give a lone backslash, and the logo would be looked for at
    // the root of the drive.
    if (folder.empty())
        return builtIn;
    // A caller can append a file name directly, whether or not the registry text ended in a
    // backslash.
    if (folder.back() != L'\\')
        folder += L'\\';
    return WideToUtf8(folder);
}
