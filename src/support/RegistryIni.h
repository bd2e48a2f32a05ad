#pragma once
// The registry-backed INI store: sections are subkeys of one key, values are named values in
// them. On Linux the current user's registry is one INI file shared by all of the maker's
// programs, $XDG_CONFIG_HOME/Corvane/CurrentUser.ini (else ~/.config/...), in which the key path
// Software\Corvane\KoruControl becomes the group Software/Corvane/KoruControl. The local
// machine's registry, which the program only reads, is Corvane/LocalMachine.ini in the first
// folder of $XDG_CONFIG_DIRS that has one (else /etc/xdg). Both places are looked up afresh each
// time a store opens.
//
// As in the registry, names compare without regard to case, a missing key or value reads as the
// caller's default, and reading creates nothing. An INI file has no value types: integers are
// written as decimal text, Booleans as "0" and "1". The file is read and written through
// TIniDocument, which changes only the lines of the values written and keeps every other byte.
// Text is UTF-8; a name or value that is not is read as Windows-1252, the code page of the
// Windows programs these files come from. A settings file that is damaged or cannot be read
// reads as empty, is reported once on standard error and is never written over.
#include "support/IniDocument.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

enum TRegistryRoot { rrCurrentUser, rrLocalMachine };

#ifdef _WIN32
class TWinRegistryIni; // on Windows the store is the registry itself (support/win)
#endif

class ERegistryIniError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TRegistryIniFile {
public:
    // key: a path such as "Software\Corvane\KoruControl" below the root.
    explicit TRegistryIniFile(const QString& key, TRegistryRoot root = rrCurrentUser);
    // Writes what changed; a failure is reported on standard error (call UpdateFile to see it).
    ~TRegistryIniFile();
    TRegistryIniFile(const TRegistryIniFile&) = delete;
    TRegistryIniFile& operator=(const TRegistryIniFile&) = delete;

    // An empty ident names the section key's own (default) value; an empty section, the store
    // key itself.
    QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
    // Text that is not a decimal 32-bit integer reads as the default.
    int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
    bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;

    // Throw ERegistryIniError when the store may not be written: the local machine's, or a file
    // that is damaged or unreadable (so that nothing in it is lost), or a name or value that a
    // line of the file cannot hold (TIniDocument::NameFits, ValueFits).
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& ident) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const; // value names
    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& ident);

    // Writes pending changes now; throws ERegistryIniError when the file cannot be written.
    void UpdateFile();

    const QString& FileName() const { return FFileName; }
    bool IsReadable() const { return FReadable; }

    static QString HiveFileName(TRegistryRoot root);

    // The comparison of names in the file: without regard to case, and also in the escaped
    // spelling (%20, %FC) in which earlier versions of the program wrote them.
    static bool NameEquals(std::string_view a, std::string_view b);

private:
    // What was changed, in order, so that it can be done again on the file as it is when it is
    // written: another program may have written it in between.
    struct TChange {
        enum { ckSet, ckRemove, ckRemoveKey } Kind;
        TIniDocument::TPath Path;
        std::string Value;
    };

    TIniDocument::TPath Parts(const QString& section, const QString& ident) const;
    void CheckWritable(const QString& section, const QString& ident) const;
    void Change(TChange change);
    static void Apply(TIniDocument& document, const TChange& change);

    TIniDocument::TPath FKey;
    TRegistryRoot FRoot;
    QString FFileName;
    bool FReadable = true;
    TIniDocument FDocument;
    // The file as FDocument was read from it, before FChanges; null when there was none, or when
    // the store has written it since (FWrote).
    std::shared_ptr<const std::string> FLoaded;
    bool FWrote = false;
    std::vector<TChange> FChanges;
#ifdef _WIN32
    std::unique_ptr<TWinRegistryIni> FRegistry;
#endif
};
