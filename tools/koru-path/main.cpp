// koru-path add|remove FOLDER: puts FOLDER on the user's PATH (HKCU\Environment\Path) or takes it
// off, for the installer. NSIS keeps its strings to 1,024 characters and reads a longer value as
// empty, so the installer cannot edit PATH itself without losing what the user had; this reads
// the whole value, keeps its type (REG_EXPAND_SZ, so %VARIABLES% stay unexpanded), changes only
// FOLDER's entry, and tells the running programs.
//
// Exit status: 0 changed, 1 nothing to change (already there, or not there), 2 an error, in
// which case the value has not been written.
#include "PathEntries.h"

#include <windows.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr wchar_t EnvironmentKey[] = L"Environment";
constexpr wchar_t PathValue[] = L"Path";

struct TPathValue {
    bool Exists = false;
    DWORD Type = REG_EXPAND_SZ;
    std::wstring Text;
};

void Say(std::wstring_view text)
{
    std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(
                         CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr)),
                     '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                        static_cast<int>(utf8.size()), nullptr, nullptr);
    std::fprintf(stderr, "koru-path: %s\n", utf8.c_str());
}

std::wstring SystemMessage(LSTATUS status)
{
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, static_cast<DWORD>(status), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring message = text ? text : L"error " + std::to_wstring(status);
    LocalFree(text);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' '))
        message.pop_back();
    return message;
}

// The whole value, however long: asked for its size and read again while it grows.
bool Read(HKEY key, TPathValue& value)
{
    DWORD bytes = 0;
    LSTATUS status = RegQueryValueExW(key, PathValue, nullptr, &value.Type, nullptr, &bytes);
    if (status == ERROR_FILE_NOT_FOUND) {
        value = {};
        return true;
    }
    std::wstring data;
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        data.assign(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD capacity = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        status = RegQueryValueExW(key, PathValue, nullptr, &value.Type, reinterpret_cast<BYTE*>(data.data()),
                                  &capacity);
        if (status == ERROR_SUCCESS) {
            bytes = capacity;
            break;
        }
        if (status == ERROR_MORE_DATA)
            bytes = capacity;
    }
    if (status != ERROR_SUCCESS) {
        Say(L"cannot read the user's PATH: " + SystemMessage(status));
        return false;
    }
    if (value.Type != REG_SZ && value.Type != REG_EXPAND_SZ) {
        Say(L"the user's PATH is not text (registry type " + std::to_wstring(value.Type) + L"); left as it is");
        return false;
    }
    if (bytes % sizeof(wchar_t) != 0) {
        Say(L"the user's PATH has an odd number of bytes; left as it is");
        return false;
    }
    data.resize(bytes / sizeof(wchar_t));
    // The terminator is stored with the text, or not; either way it is no part of PATH.
    while (!data.empty() && data.back() == L'\0')
        data.pop_back();
    if (data.find(L'\0') != std::wstring::npos) {
        Say(L"the user's PATH holds a NUL character; left as it is");
        return false;
    }
    value.Exists = true;
    value.Text = std::move(data);
    return true;
}

bool Write(HKEY key, const TPathValue& value, const std::wstring& text)
{
    LSTATUS status;
    if (text.empty() && value.Exists)
        status = RegDeleteValueW(key, PathValue);
    else
        status = RegSetValueExW(key, PathValue, 0, value.Type, reinterpret_cast<const BYTE*>(text.c_str()),
                                static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    if (status != ERROR_SUCCESS) {
        Say(L"cannot write the user's PATH: " + SystemMessage(status));
        return false;
    }
    // Explorer reads the environment again on this message, so programs started from it see the change.
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(EnvironmentKey),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
    return true;
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::wstring_view command = argc == 3 ? argv[1] : L"";
    if (command != L"add" && command != L"remove") {
        Say(L"usage: koru-path add|remove FOLDER");
        return 2;
    }
    const std::wstring_view folder = argv[2];
    if (folder.empty() || folder.find(L';') != std::wstring_view::npos) {
        Say(L"the folder must be a name without \";\"");
        return 2;
    }
    HKEY key = nullptr;
    const LSTATUS status = RegCreateKeyExW(HKEY_CURRENT_USER, EnvironmentKey, 0, nullptr, 0,
                                           KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) {
        Say(L"cannot open HKCU\\Environment: " + SystemMessage(status));
        return 2;
    }
    TPathValue value;
    int result = 2;
    if (Read(key, value)) {
        const auto changed = command == L"add" ? WithEntry(value.Text, folder) : WithoutEntry(value.Text, folder);
        if (!changed)
            result = 1;
        else if (Write(key, value, *changed))
            result = 0;
    }
    RegCloseKey(key);
    return result;
}
