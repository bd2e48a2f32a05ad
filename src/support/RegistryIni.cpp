#include "support/RegistryIni.h"

#include "support/RegistryIniComments.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSaveFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QStandardPaths>

#include <cstdio>

namespace {

enum TResolveMode { rmValue, rmKey };

// Reported once per file, so that each window's placement does not repeat it.
void ReportUnreadable(const QString& fileName, const char* why)
{
    static QSet<QString> reported;
    if (reported.contains(fileName))
        return;
    reported.insert(fileName);
    std::fprintf(stderr, "Settings file \"%s\" %s: using the defaults, and leaving the file as it is.\n",
                 fileName.toLocal8Bit().constData(), why);
}

QString FindName(const QStringList& names, const QString& name)
{
    if (names.contains(name))
        return name;
    for (const QString& candidate : names)
        if (candidate.compare(name, Qt::CaseInsensitive) == 0)
            return candidate;
    return {};
}

// QSettings skips lines it cannot make sense of and would drop them the next time it writes the
// file, so such a file counts as damaged.
bool HasStrayLines(const QByteArray& text)
{
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(';') && !line.startsWith('#') && !line.contains('=') &&
            !(line.startsWith('[') && line.endsWith(']')))
            return true;
    }
    return false;
}

bool HasSeparator(const QString& name)
{
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'));
}

} // namespace

QString TRegistryIniFile::HiveFileName(TRegistryRoot root)
{
    if (root == rrCurrentUser)
        return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Corvane/CurrentUser.ini");
    QStringList dirs = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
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
    : FKey(QString(key).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'), Qt::SkipEmptyParts)),
      FRoot(root),
      FFileName(HiveFileName(root))
{
    const QFileInfo info(FFileName);
    QByteArray contents;
    if (info.exists()) {
        QFile file(FFileName);
        if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
            FReadable = false;
            ReportUnreadable(FFileName, "cannot be read");
        } else {
            contents = file.readAll();
        }
    }
    // A file with comments or a byte order mark is read through a copy without them, and they
    // are put back when it is written.
    FComments = std::make_unique<TIniComments>();
    const QByteArray clean = StripIniComments(contents, *FComments);
    QString settingsFile = FFileName;
    if (FReadable && !FComments->Empty()) {
        FShadow = std::make_unique<QTemporaryFile>();
        if (!FShadow->open() || FShadow->write(clean) != clean.size() || !FShadow->flush()) {
            FReadable = false;
            ReportUnreadable(FFileName, "cannot be copied for reading");
        }
        settingsFile = FShadow->fileName();
        FShadow->close();
    }
    FSettings = std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    if (FReadable && (FSettings->status() != QSettings::NoError || HasStrayLines(clean))) {
        FReadable = false;
        ReportUnreadable(FFileName, "is damaged");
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

QStringList TRegistryIniFile::Parts(const QString& section, const QString& ident) const
{
    QStringList parts = FKey;
    if (!section.isEmpty())
        parts << section;
    if (!ident.isEmpty())
        parts << ident;
    return parts;
}

// The spelling in the file of a key path given in any case: the groups on the way must exist,
// and the last part as a value (rmValue) or as a key, that is a group or a value (rmKey). For a
// write, the parts that do not exist yet keep the caller's spelling; for a read they give "".
QString TRegistryIniFile::Resolve(const QStringList& parts, bool forWrite, int mode) const
{
    QStringList resolved;
    bool exists = true;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QString name = parts[i];
        if (exists) {
            const QString group = resolved.join(QLatin1Char('/'));
            if (!group.isEmpty())
                FSettings->beginGroup(group);
            const QStringList groups = FSettings->childGroups();
            const QStringList keys = FSettings->childKeys();
            if (!group.isEmpty())
                FSettings->endGroup();
            const bool last = i + 1 == parts.size();
            QString match = FindName(last ? keys : groups, name);
            if (match.isEmpty() && last && (mode == rmKey || forWrite))
                match = FindName(groups, name); // a key, or the default value of an existing key
            if (match.isEmpty()) {
                if (!forWrite)
                    return {};
                exists = false;
            } else {
                name = match;
            }
        }
        resolved << name;
    }
    return resolved.join(QLatin1Char('/'));
}

QVariant TRegistryIniFile::Value(const QString& section, const QString& ident) const
{
    const QStringList parts = Parts(section, ident);
    if (!FReadable || parts.isEmpty())
        return {};
    const QString key = Resolve(parts, false, rmValue);
    return key.isEmpty() ? QVariant() : FSettings->value(key);
}

QString TRegistryIniFile::ReadString(const QString& section, const QString& ident, const QString& defaultValue) const
{
    const QVariant value = Value(section, ident);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        // An unquoted text with commas, written by hand, comes back from QSettings in pieces.
        return value.toStringList().join(QStringLiteral(", "));
    default:
        return defaultValue; // absent, or binary data rather than text
    }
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
    if (HasSeparator(section) || HasSeparator(ident))
        throw ERegistryIniError(QStringLiteral("A settings name may not contain a slash or backslash: \"%1\".")
                                    .arg(HasSeparator(section) ? section : ident).toStdString());
    if (Parts(section, ident).isEmpty())
        throw ERegistryIniError("A settings value needs a name.");
}

void TRegistryIniFile::Set(const QString& section, const QString& ident, const QString& value)
{
    CheckWritable(section, ident);
    FSettings->setValue(Resolve(Parts(section, ident), true, rmValue), value);
    FChanged = true;
}

void TRegistryIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    Set(section, ident, value);
}

void TRegistryIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    Set(section, ident, QString::number(value));
}

void TRegistryIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    Set(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TRegistryIniFile::SectionExists(const QString& section) const
{
    return FReadable && !Resolve(Parts(section, QString()), false, rmKey).isEmpty();
}

bool TRegistryIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return Value(section, ident).isValid();
}

QStringList TRegistryIniFile::ReadSections() const
{
    if (!FReadable)
        return {};
    QStringList sections;
    if (FKey.isEmpty()) {
        sections = FSettings->childGroups();
    } else if (const QString key = Resolve(FKey, false, rmKey); !key.isEmpty()) {
        FSettings->beginGroup(key);
        sections = FSettings->childGroups();
        FSettings->endGroup();
    }
    return sections;
}

QStringList TRegistryIniFile::ReadSection(const QString& section) const
{
    const QStringList parts = Parts(section, QString());
    if (!FReadable || parts.isEmpty())
        return {};
    const QString key = Resolve(parts, false, rmKey);
    if (key.isEmpty())
        return {};
    FSettings->beginGroup(key);
    const QStringList names = FSettings->childKeys();
    FSettings->endGroup();
    return names;
}

void TRegistryIniFile::EraseSection(const QString& section)
{
    CheckWritable(section, QString());
    const QString key = Resolve(Parts(section, QString()), false, rmKey);
    if (key.isEmpty())
        return;
    FSettings->remove(key);
    FChanged = true;
}

void TRegistryIniFile::DeleteKey(const QString& section, const QString& ident)
{
    CheckWritable(section, ident);
    const QString key = Resolve(Parts(section, ident), false, rmValue);
    if (key.isEmpty())
        return;
    // QSettings removes a key together with everything below it; a registry value has nothing
    // below it, so the subkeys of the same name are put back.
    FSettings->beginGroup(key);
    QList<std::pair<QString, QVariant>> below;
    for (const QString& name : FSettings->allKeys())
        below.append({key + QLatin1Char('/') + name, FSettings->value(name)});
    FSettings->endGroup();
    FSettings->remove(key);
    for (const auto& [name, value] : below)
        FSettings->setValue(name, value);
    FChanged = true;
}

void TRegistryIniFile::UpdateFile()
{
    if (!FChanged)
        return;
    FChanged = false;
    FSettings->sync();
    const auto failed = [this] {
        return ERegistryIniError(QStringLiteral("Settings file \"%1\" cannot be written.").arg(FFileName).toStdString());
    };
    if (FSettings->status() != QSettings::NoError)
        throw failed();
    if (!FShadow)
        return;
    QFile shadow(FShadow->fileName());
    if (!shadow.open(QIODevice::ReadOnly))
        throw failed();
    const QByteArray text = RestoreIniComments(shadow.readAll(), *FComments);
    QSaveFile file(FFileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush() || !file.commit())
        throw failed();
}
