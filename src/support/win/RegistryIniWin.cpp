// The settings store on Windows: the registry itself, through TWinRegistryIni, with the same
// interface the INI file has on Linux. The registry keeps types and case rules of its own, so
// nothing here is written twice: each call goes straight to the key.
#include "support/RegistryIni.h"
#include "support/win/WinRegistryIni.h"

namespace {

// Qt strings are UTF-16, while the store takes UTF-8 bytes; value names and texts cross here.
std::string Utf8(const QString& text)
{
    return text.toUtf8().toStdString();
}

QStringList Decoded(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << QString::fromStdString(name);
    return list;
}

// Key paths are written with either slash; the registry takes backslashes.
std::string KeyPath(const QString& key)
{
    // "Software/Demo/" becomes "Software\Demo". A path made of slashes alone ends up empty, which
    // the store takes as its own key.
    QString path = key;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    while (path.endsWith(QLatin1Char('\\')))
        path.chop(1);
    return Utf8(path);
}

// Runs a changing call and hands back its result, if it has one. Only EWinRegistryError is turned
// into ERegistryIniError, with the message kept; other exceptions pass through. The reads go
// without it, since the store answers a failed read with the default or an empty result.
template <typename F>
auto Translate(F&& call)
{
    try {
        return call();
    } catch (const EWinRegistryError& e) {
        throw ERegistryIniError(e.what());
    }
}

} // namespace

// Both names are decoded from UTF-8 first, so that letters outside ASCII match regardless of case
// too: "É" equals "é", which a comparison byte by byte would miss.
bool TRegistryIniFile::NameEquals(std::string_view a, std::string_view b)
{
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size()))
               .compare(QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
}

QString TRegistryIniFile::HiveFileName(TRegistryRoot root)
{
    return root == rrCurrentUser ? QStringLiteral("HKEY_CURRENT_USER") : QStringLiteral("HKEY_LOCAL_MACHINE");
}

// A refused key does not throw here: the store remembers the error and raises it at the first
// write. The file name is only a readable path, root name first, and FDocument starts from empty
// text because the values live in the registry.
TRegistryIniFile::TRegistryIniFile(const QString& key, TRegistryRoot root)
    : FRoot(root), FFileName(HiveFileName(root) + QLatin1Char('\\') + QString::fromStdString(KeyPath(key))),
      FDocument(std::string_view()),
      FRegistry(std::make_unique<TWinRegistryIni>(KeyPath(key),
                                                  root == rrCurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE))
{
}

// Defined here because deleting the store through its unique_ptr needs the complete
// TWinRegistryIni type.
TRegistryIniFile::~TRegistryIniFile() = default;

// Only the section is treated as a path. A slash in ident stays part of the value's name.
QString TRegistryIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    return QString::fromStdString(FRegistry->ReadString(KeyPath(section), Utf8(ident), Utf8(defaultValue)));
}

int TRegistryIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    return FRegistry->ReadInteger(KeyPath(section), Utf8(ident), defaultValue);
}

bool TRegistryIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return FRegistry->ReadBool(KeyPath(section), Utf8(ident), defaultValue);
}

// Called before the store is touched, so a local machine write is refused even where the account
// could make it. An empty name must be stopped as well, because the registry would take it as the
// key's default value.
void TRegistryIniFile::CheckWritable(const QString&, const QString& ident) const
{
    if (FRoot == rrLocalMachine)
        throw ERegistryIniError("The local machine's settings are read-only.");
    if (ident.isEmpty())
        throw ERegistryIniError("A settings value needs a name.");
}

void TRegistryIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    CheckWritable(section, ident);
    Translate([&] { FRegistry->WriteString(KeyPath(section), Utf8(ident), Utf8(value)); });
}

void TRegistryIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    CheckWritable(section, ident);
    Translate([&] { FRegistry->WriteInteger(KeyPath(section), Utf8(ident), value); });
}

void TRegistryIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    CheckWritable(section, ident);
    Translate([&] { FRegistry->WriteBool(KeyPath(section), Utf8(ident), value); });
}

bool TRegistryIniFile::SectionExists(const QString& section) const
{
    return FRegistry->SectionExists(KeyPath(section));
}

bool TRegistryIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return FRegistry->ValueExists(KeyPath(section), Utf8(ident));
}

QStringList TRegistryIniFile::ReadSections() const
{
    return Decoded(FRegistry->ReadSections());
}

QStringList TRegistryIniFile::ReadSection(const QString& section) const
{
    return Decoded(FRegistry->ReadSection(KeyPath(section)));
}

void TRegistryIniFile::EraseSection(const QString& section)
{
    // The root is tested directly, since CheckWritable would also demand a value name. An empty
    // section is refused by the store itself, and that error comes out translated.
    if (FRoot == rrLocalMachine)
        throw ERegistryIniError("The local machine's settings are read-only.");
    Translate([&] { FRegistry->EraseSection(KeyPath(section)); });
}

// A section or value that is already absent counts as deleted and raises nothing.
void TRegistryIniFile::DeleteKey(const QString& section, const QString& ident)
{
    if (FRoot == rrLocalMachine)
        throw ERegistryIniError("The local machine's settings are read-only.");
    Translate([&] { FRegistry->DeleteKey(KeyPath(section), Utf8(ident)); });
}

// Every write has reached the registry when its call returned.
void TRegistryIniFile::UpdateFile() {}
