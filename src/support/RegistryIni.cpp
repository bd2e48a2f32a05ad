#include "support/RegistryIni.h"

#include "support/SafeSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include <algorithm>
#include <optional>
#include <cstdio>
#include <utility>

namespace {

// Reported once per file, so that each window's placement does not repeat it.
void ReportUnreadable(const QString& fileName, const std::string& why)
{
    static QSet<QString> reported;
    if (reported.contains(fileName))
        return;
    reported.insert(fileName);
    std::fprintf(stderr, "Settings file \"%s\" %s: using the defaults, and leaving the file as it is.\n",
                 fileName.toLocal8Bit().constData(), why.c_str());
}

QString Decode(std::string_view bytes)
{
    const QByteArrayView view(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(view);
    if (!utf8.hasError())
        return text;
    // Qt knows Windows-1252 through ICU; without it, Latin-1 is the nearest.
    QStringDecoder ansi("windows-1252", QStringDecoder::Flag::Stateless);
    return ansi.isValid() ? QString(ansi(view)) : QString::fromLatin1(view);
}

std::string Encode(const QString& text)
{
    return text.toUtf8().toStdString();
}

QStringList Decoded(const std::vector<std::string>& names)
{
    QStringList list;
    for (const std::string& name : names)
        list << Decode(name);
    return list;
}

// QSettings wrote a name's other characters as %XX (up to U+00FF) or %UXXXX.
QString UnescapeQSettings(const QString& name)
{
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bool ok = false;
        if (name[i] != QLatin1Char('%')) {
            out += name[i];
            continue;
        }
        if (name.mid(i + 1, 1) == QLatin1String("U") && name.mid(i + 2, 4).size() == 4) {
            const ushort code = name.mid(i + 2, 4).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 5;
                continue;
            }
        } else if (name.mid(i + 1, 2).size() == 2) {
            const ushort code = name.mid(i + 1, 2).toUShort(&ok, 16);
            if (ok) {
                out += QChar(code);
                i += 2;
                continue;
            }
        }
        out += name[i];
    }
    return out;
}

bool IsAsciiWithoutEscapes(std::string_view name)
{
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

bool TRegistryIniFile::NameEquals(std::string_view a, std::string_view b)
{
    if (IsAsciiWithoutEscapes(a) && IsAsciiWithoutEscapes(b))
        return QLatin1StringView(a.data(), static_cast<qsizetype>(a.size()))
                   .compare(QLatin1StringView(b.data(), static_cast<qsizetype>(b.size())), Qt::CaseInsensitive) == 0;
    const QString x = Decode(a), y = Decode(b);
    if (x.compare(y, Qt::CaseInsensitive) == 0)
        return true;
    return (x.contains(QLatin1Char('%')) || y.contains(QLatin1Char('%'))) &&
           UnescapeQSettings(x).compare(UnescapeQSettings(y), Qt::CaseInsensitive) == 0;
}

QString TRegistryIniFile::HiveFileName(TRegistryRoot root)
{
    // The base-directory rules count a relative path in these variables as unset; Qt 6.4 uses it.
    if (root == rrCurrentUser) {
        const QString home = qEnvironmentVariable("XDG_CONFIG_HOME");
        const QString config = !home.isEmpty() && QDir::isRelativePath(home)
                                   ? QDir::homePath() + QStringLiteral("/.config")
                                   : QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        return config + QStringLiteral("/Corvane/CurrentUser.ini");
    }
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    dirs.removeIf([](const QString& dir) { return QDir::isRelativePath(dir); });
    if (dirs.isEmpty())
        dirs << QStringLiteral("/etc/xdg");
    for (const QString& dir : dirs) {
        const QString file = dir + QStringLiteral("/Corvane/LocalMachine.ini");
        if (QFileInfo::exists(file))
            return file;
    }
    return dirs.first() + QStringLiteral("/Corvane/LocalMachine.ini");
}

TRegistryIniFile::TRegistryIniFile(const QString& key, TRegistryRoot root)
    : FKey(TIniDocument::Split(Encode(key))), FRoot(root), FFileName(HiveFileName(root)),
      FDocument({}, &TRegistryIniFile::NameEquals)
{
    const QFileInfo info(FFileName);
    if (!info.exists())
        return;
    QFile file(FFileName);
    // Not a regular file (a folder, a FIFO that would block): not read at all.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        FReadable = false;
        ReportUnreadable(FFileName, "cannot be read");
        return;
    }
    const QByteArray contents = file.readAll();
    FLoaded = contents.toStdString();
    FDocument = TIniDocument(std::string_view(contents.constData(), static_cast<std::size_t>(contents.size())),
                             &TRegistryIniFile::NameEquals);
    if (!FDocument.Damage().empty()) {
        FReadable = false;
        ReportUnreadable(FFileName, "is damaged (" + FDocument.Damage() + ")");
        FDocument = TIniDocument({}, &TRegistryIniFile::NameEquals);
    }
}

TRegistryIniFile::~TRegistryIniFile()
{
    try {
        UpdateFile();
    } catch (const ERegistryIniError& e) {
        std::fprintf(stderr, "%s\n", e.what());
    }
}

TIniDocument::TPath TRegistryIniFile::Parts(const QString& section, const QString& ident) const
{
    TIniDocument::TPath parts = FKey;
    for (const QString& name : {section, ident})
        for (std::string& part : TIniDocument::Split(Encode(name)))
            parts.push_back(std::move(part));
    return parts;
}

QString TRegistryIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    std::string value;
    if (!FReadable || !FDocument.Find(Parts(section, ident), value))
        return defaultValue;
    return Decode(value);
}

int TRegistryIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    bool ok = false;
    const int value = ReadString(section, ident, QString()).trimmed().toInt(&ok, 10);
    return ok ? value : defaultValue;
}

bool TRegistryIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegistryIniFile::CheckWritable(const QString& section, const QString& ident) const
{
    if (FRoot == rrLocalMachine)
        throw ERegistryIniError("The local machine's settings are read-only.");
    if (!FReadable)
        throw ERegistryIniError(QStringLiteral("Settings file \"%1\" is damaged or cannot be read, so nothing is written to it.")
                                    .arg(FFileName).toStdString());
    // The key's own names too: a program file named "[x]" gives a key that a header cannot hold.
    QStringList names = Decoded(FKey);
    names << section << ident;
    for (const QString& name : std::as_const(names))
        if (!name.isEmpty() && !TIniDocument::NameFits(Encode(name)))
            throw ERegistryIniError(QStringLiteral("\"%1\" cannot be a settings name: a name may not contain a slash, a "
                                                   "backslash, \"=\", \"[\", \"]\" or a control character, begin with "
                                                   "\";\" or \"#\", or begin or end with a blank.")
                                        .arg(name).toStdString());
    if (Parts(section, ident).empty())
        throw ERegistryIniError("A settings value needs a name.");
}

void TRegistryIniFile::Apply(TIniDocument& document, const TChange& change)
{
    switch (change.Kind) {
    case TChange::ckSet: document.Set(change.Path, change.Value); break;
    case TChange::ckRemove: document.Remove(change.Path); break;
    case TChange::ckRemoveKey: document.RemoveKey(change.Path); break;
    }
}

void TRegistryIniFile::Change(TChange change)
{
    Apply(FDocument, change);
    FChanges.push_back(std::move(change));
}

void TRegistryIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    CheckWritable(section, ident);
    std::string text = Encode(value);
    if (!TIniDocument::ValueFits(text))
        throw ERegistryIniError(QStringLiteral("The settings value \"%1\" cannot be written: a value is one line of text.")
                                    .arg(ident).toStdString());
    Change({TChange::ckSet, Parts(section, ident), std::move(text)});
}

void TRegistryIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TRegistryIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TRegistryIniFile::SectionExists(const QString& section) const
{
    const TIniDocument::TPath parts = Parts(section, QString());
    return FReadable && !parts.empty() && FDocument.KeyExists(parts);
}

bool TRegistryIniFile::ValueExists(const QString& section, const QString& ident) const
{
    std::string value;
    return FReadable && FDocument.Find(Parts(section, ident), value);
}

QStringList TRegistryIniFile::ReadSections() const
{
    return FReadable ? Decoded(FDocument.SubKeys(FKey)) : QStringList();
}

QStringList TRegistryIniFile::ReadSection(const QString& section) const
{
    const TIniDocument::TPath parts = Parts(section, QString());
    if (!FReadable || parts.empty())
        return {};
    return Decoded(FDocument.ValueNames(parts));
}

void TRegistryIniFile::EraseSection(const QString& section)
{
    CheckWritable(section, QString());
    Change({TChange::ckRemoveKey, Parts(section, QString()), {}});
}

void TRegistryIniFile::DeleteKey(const QString& section, const QString& ident)
{
    CheckWritable(section, ident);
    Change({TChange::ckRemove, Parts(section, ident), {}});
}

void TRegistryIniFile::UpdateFile()
{
    if (FChanges.empty())
        return;
    const std::vector<TChange> changes = std::move(FChanges);
    FChanges.clear();
    const auto failed = [this](const QString& why) {
        return ERegistryIniError(QStringLiteral("Settings file \"%1\" cannot be written: %2").arg(FFileName, why).toStdString());
    };
    // The changes are made again on the file as it is now. When it is as the store read it, the
    // store's own document already holds them: a large file is not read into lines again.
    const auto read = [&] {
        QByteArray current;
        if (const QFileInfo info(FFileName); info.exists()) {
            QFile file(FFileName);
            if (!info.isFile() || !file.open(QIODevice::ReadOnly))
                throw failed(QStringLiteral("it cannot be read."));
            current = file.readAll();
        }
        return current;
    };
    std::optional<TIniDocument> fresh;
    const auto compose = [&](const QByteArray& current) {
        fresh.reset();
        if (std::string_view(current.constData(), static_cast<std::size_t>(current.size())) == FLoaded)
            return FDocument.Text();
        fresh.emplace(std::string_view(current.constData(), static_cast<std::size_t>(current.size())), &TRegistryIniFile::NameEquals);
        if (!fresh->Damage().empty())
            throw failed(QString::fromStdString("it is damaged (" + fresh->Damage() + ")."));
        for (const TChange& change : changes)
            Apply(*fresh, change);
        return fresh->Text();
    };
    QByteArray current = read();
    std::string text = compose(current);
    if (std::string_view(text) == std::string_view(current.constData(), static_cast<std::size_t>(current.size())))
        return; // nothing to write: the values stood as written, or what was removed was not there
    if (!QDir().mkpath(QFileInfo(FFileName).absolutePath()))
        throw failed(QStringLiteral("its folder cannot be created."));
    // The same lock as QSettings takes, so that earlier versions of the program wait for us too.
    QLockFile lock(FFileName + QStringLiteral(".lock"));
    if (!lock.tryLock(10000) && lock.error() == QLockFile::LockFailedError)
        throw failed(QStringLiteral("another program holds its lock file."));
    // Another program may have written it while we waited.
    if (QByteArray again = read(); again != current) {
        current = std::move(again);
        text = compose(current);
    }
    if (fresh)
        FDocument = std::move(*fresh);
    FLoaded = current.toStdString();
    try {
        SaveFileKeepingLinks(FFileName, QByteArray::fromRawData(text.data(), static_cast<qsizetype>(text.size())));
    } catch (const ESafeSaveError& e) {
        throw failed(QString::fromStdString(e.what()));
    }
    FLoaded = std::move(text);
}
