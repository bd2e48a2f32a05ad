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

// Straight into the string the document reads: QFile::readAll's QByteArray would be one more
// copy of what may be a file of many megabytes.
bool ReadAll(QFile& file, std::string& bytes)
{
    bytes.clear();
    // A byte more than the file holds, so that the read that meets its end needs no more room.
    bytes.reserve(static_cast<std::size_t>(std::max<qint64>(file.size(), 0)) + 1);
    for (;;) {
        const std::size_t have = bytes.size();
        // More room only when the file grew while it was read.
        bytes.resize(have < bytes.capacity() ? bytes.capacity() : 2 * have + (1 << 16));
        const qint64 got = file.read(bytes.data() + have, static_cast<qint64>(bytes.size() - have));
        if (got < 0)
            return false;
        bytes.resize(have + static_cast<std::size_t>(got));
        if (got == 0)
            return true;
    }
}

// Whether the file still holds `bytes`, read a piece at a time: the common case, a file no other
// program wrote meanwhile, then costs no copy of it.
bool FileHolds(QFile& file, std::string_view bytes)
{
    if (file.size() != static_cast<qint64>(bytes.size()))
        return false;
    std::string piece(std::size_t{1} << 20, '\0');
    for (std::size_t at = 0;;) {
        const qint64 got = file.read(piece.data(), static_cast<qint64>(piece.size()));
        if (got <= 0)
            return got == 0 && at == bytes.size();
        if (bytes.substr(at, static_cast<std::size_t>(got)) != std::string_view(piece.data(), static_cast<std::size_t>(got)))
            return false;
        at += static_cast<std::size_t>(got);
    }
}

bool IsAsciiWithoutEscapes(std::string_view name)
{
    return std::none_of(name.begin(), name.end(), [](char c) { return c == '%' || static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

bool TRegistryIniFile::NameEquals(std::string_view a, std::string_view b)
{
    if (IsAsciiWithoutEscapes(a) && IsAsciiWithoutEscapes(b))
        return a.size() == b.size() && QLatin1StringView(a.data(), static_cast<qsizetype>(a.size()))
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
      FDocument(std::string_view(), &TRegistryIniFile::NameEquals)
{
    const QFileInfo info(FFileName);
    if (!info.exists())
        return;
    QFile file(FFileName);
    // Not a regular file (a folder, a FIFO that would block): not read at all.
    std::string contents;
    if (!info.isFile() || !file.open(QIODevice::ReadOnly) || !ReadAll(file, contents)) {
        FReadable = false;
        ReportUnreadable(FFileName, "cannot be read");
        return;
    }
    FLoaded = std::make_shared<const std::string>(std::move(contents));
    FDocument = TIniDocument(FLoaded, &TRegistryIniFile::NameEquals);
    if (!FDocument.Damage().empty()) {
        FReadable = false;
        ReportUnreadable(FFileName, "is damaged (" + FDocument.Damage() + ")");
        FDocument = TIniDocument(std::string_view(), &TRegistryIniFile::NameEquals);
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
    // The file as it is now; FLoaded itself when it still holds what the store read.
    const auto read = [&] {
        auto current = std::make_shared<std::string>();
        if (const QFileInfo info(FFileName); info.exists()) {
            QFile file(FFileName);
            if (!info.isFile() || !file.open(QIODevice::ReadOnly))
                throw failed(QStringLiteral("it cannot be read."));
            if (FLoaded && FileHolds(file, *FLoaded))
                return FLoaded;
            if (!file.seek(0) || !ReadAll(file, *current))
                throw failed(QStringLiteral("it cannot be read."));
        }
        return std::shared_ptr<const std::string>(std::move(current));
    };
    std::optional<TIniDocument> fresh;
    // The document of the file as it is now with the changes made: the store's own when the file
    // is as the store read it, or was none then and is none now.
    const auto compose = [&](const std::shared_ptr<const std::string>& current) -> const TIniDocument& {
        fresh.reset();
        if (current == FLoaded || (!FLoaded && !FWrote && current->empty()))
            return FDocument;
        fresh.emplace(current, &TRegistryIniFile::NameEquals);
        if (!fresh->Damage().empty())
            throw failed(QString::fromStdString("it is damaged (" + fresh->Damage() + ")."));
        for (const TChange& change : changes)
            Apply(*fresh, change);
        return *fresh;
    };
    // A store whose folder is not there yet makes it only when there is something to write.
    if (const QString folder = QFileInfo(FFileName).absolutePath(); !QFileInfo::exists(folder)) {
        if (compose(read()).Holds({}))
            return;
        if (!QDir().mkpath(folder))
            throw failed(QStringLiteral("its folder cannot be created."));
    }
    // The same lock as QSettings takes, so that earlier versions of the program wait for us too.
    // Taken before the file is read, so that it is read once and no other program writes it
    // between that reading and ours.
    QLockFile lock(FFileName + QStringLiteral(".lock"));
    if (!lock.tryLock(10000) && lock.error() == QLockFile::LockFailedError)
        throw failed(QStringLiteral("another program holds its lock file."));
    const std::shared_ptr<const std::string> current = read();
    if (compose(current).Holds(*current))
        return; // nothing to write: the values stood as written, or what was removed was not there
    if (fresh)
        FDocument = std::move(*fresh);
    FLoaded = current;
    try {
        // Straight from the document's lines: a large file is not put together in memory first.
        SaveFileKeepingLinks(FFileName, [this](const std::function<void(std::string_view)>& put) { FDocument.Pieces(put); });
    } catch (const ESafeSaveError& e) {
        throw failed(QString::fromStdString(e.what()));
    }
    // The file now holds the document's text, which is kept nowhere as bytes: another save of
    // this store reads the file afresh.
    FLoaded.reset();
    FWrote = true;
}
