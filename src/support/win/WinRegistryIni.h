#pragma once
// The registry-backed INI store on Windows, over the registry itself: sections are subkeys of one
// key, values are named values in them. Texts cross as UTF-8.
//
// Typing, which other programs of the maker rely on since one run's values are the next run's:
// integers are REG_DWORD, except over a value that already holds text, which stays text; text
// that is not a decimal integer reads as the caller's default; Booleans are the texts "0" and
// "1"; texts are REG_SZ and read back as stored, plain or expandable. A number read as text gives
// its decimal digits. Values of any other type read as the default.
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

class EWinRegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TWinRegistryIni {
public:
    // Opens key (a path such as "Software\Corvane\KoruControl") below root for full access,
    // creating it. Where full access is refused the store only reads; where the key cannot be
    // opened at all, every read gives its default. Writes then raise EWinRegistryError.
    explicit TWinRegistryIni(const std::string& key, HKEY root = HKEY_CURRENT_USER);
    ~TWinRegistryIni();
    TWinRegistryIni(const TWinRegistryIni&) = delete;
    TWinRegistryIni& operator=(const TWinRegistryIni&) = delete;

    // Reading creates nothing. An empty section names the store's key itself; an empty ident the
    // key's default value.
    std::string ReadString(const std::string& section, const std::string& ident, const std::string& defaultValue) const;
    int ReadInteger(const std::string& section, const std::string& ident, int defaultValue) const;
    bool ReadBool(const std::string& section, const std::string& ident, bool defaultValue) const;

    void WriteString(const std::string& section, const std::string& ident, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& ident, int value);
    void WriteBool(const std::string& section, const std::string& ident, bool value);

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& ident) const;
    std::vector<std::string> ReadSections() const;
    // The names of the section's values; none when the section does not exist.
    std::vector<std::string> ReadSection(const std::string& section) const;
    // Removes the section's key with everything below it; nothing to do when there is none.
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& ident);

    bool IsWritable() const { return FWritable; }
    const std::string& KeyPath() const { return FPath; }

private:
    struct TValue {
        DWORD Type = REG_NONE;
        std::vector<BYTE> Data;
    };
    bool Query(const std::string& section, const std::string& ident, TValue& value) const;
    HKEY OpenSectionForWrite(const std::string& section) const;
    void Write(const std::string& section, const std::string& ident, DWORD type, const void* data, DWORD size);
    [[noreturn]] void Raise(const std::string& what, const std::string& section, LONG error) const;

    std::string FPath;
    HKEY FKey = nullptr;
    bool FWritable = false;
    LONG FOpenError = ERROR_SUCCESS;
};

// The system's folder for files shared between programs, with a trailing backslash: the local
// machine's CommonFilesDir, else "C:\Program Files\Common Files\". The key is opened for reading
// only, since a normal user is refused anything more and would always get the fallback.
std::string ReadCommonFilesFolder();
