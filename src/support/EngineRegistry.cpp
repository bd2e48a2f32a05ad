#include "support/EngineRegistry.h"

#include "engine/ComCreate.h"
#include "support/RegistryIni.h"

#include <QFileInfo>

#include <stdexcept>

namespace {

const QString ClassesKey = QStringLiteral("Software\\Classes\\CLSID");
const QString ServerSection = QStringLiteral("InprocServer32");

// The identifier in the one spelling the store uses, braces and upper case; empty if malformed.
QString Canonical(const QString& clsid)
{
    GUID guid{};
    if (!ParseGuid(clsid.trimmed().toStdString(), guid))
        return {};
    return QString::fromStdString(GuidToString(guid));
}

QString CheckedCanonical(const QString& clsid)
{
    const QString canonical = Canonical(clsid);
    if (canonical.isEmpty())
        throw std::invalid_argument("\"" + clsid.toStdString() + "\" is not a class identifier");
    return canonical;
}

} // namespace

void RegisterEngine(const QString& clsid, const QString& library)
{
    const QString key = ClassesKey + QLatin1Char('\\') + CheckedCanonical(clsid);
    if (library.trimmed().isEmpty())
        throw std::invalid_argument("no engine library given");
    QString path = library;
    if (path.contains(QLatin1Char('/')) && QFileInfo(path).isRelative())
        path = QFileInfo(path).absoluteFilePath();
    TRegistryIniFile store(key);
    store.WriteString(ServerSection, QString(), path);
    store.UpdateFile();
}

void UnregisterEngine(const QString& clsid)
{
    TRegistryIniFile store(ClassesKey);
    store.EraseSection(CheckedCanonical(clsid));
    store.UpdateFile();
}

QString RegisteredEngine(const QString& clsid)
{
    const QString canonical = Canonical(clsid);
    if (canonical.isEmpty())
        return {};
    const QString key = ClassesKey + QLatin1Char('\\') + canonical;
    for (TRegistryRoot root : {rrCurrentUser, rrLocalMachine}) {
        const QString library = TRegistryIniFile(key, root).ReadString(ServerSection, QString(), QString());
        if (!library.isEmpty())
            return library;
    }
    return {};
}

void InstallEngineLookup()
{
    SetEngineLookup([](const std::string& clsid) {
        return RegisteredEngine(QString::fromStdString(clsid)).toStdString();
    });
}
