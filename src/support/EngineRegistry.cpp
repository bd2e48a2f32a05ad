/*
 * Stores, removes and looks up the shared library and threading model registered for a class
 * identifier. Every path first brings the identifier to one canonical spelling, which becomes part
 * of the key. Changes throw on a malformed identifier, while lookups treat it as not registered
 * and answer with empty strings. Changes are made on a store object and finished with UpdateFile.
 */
#include "support/EngineRegistry.h"

#include "engine/ComCreate.h"
#include "support/RegistryIni.h"

#include <QFileInfo>

#include <stdexcept>

namespace {

const QString ClassesKey = QStringLiteral("Software\\Classes\\CLSID");
const QString ServerSection = QStringLiteral("InprocServer32");
const QString ThreadingModelValue = QStringLiteral("ThreadingModel");

// The identifier in the one spelling the store uses, braces and upper case; empty if malformed.
QString Canonical(const QString& clsid)
{
    GUID guid{};
    if (!ParseGuid(clsid.trimmed().toStdString(), guid))
        return {};
    return QString::fromStdString(GuidToString(guid));
}

// For the changing calls: a bad identifier ends here with an exception, so an empty name never
// becomes part of a key to write or erase.
QString CheckedCanonical(const QString& clsid)
{
    const QString canonical = Canonical(clsid);
    if (canonical.isEmpty())
        throw std::invalid_argument("\"" + clsid.toStdString() + "\" is not a class identifier");
    return canonical;
}

struct TRegistration {
    QString Library;
    QString ThreadingModel;
};

// Library and threading model from the same registration: the user's, else the machine's.
TRegistration ReadRegistration(const QString& clsid)
{
    const QString canonical = Canonical(clsid);
    if (canonical.isEmpty())
        return {};
    const QString key = ClassesKey + QLatin1Char('\\') + canonical;
    for (TRegistryRoot root : {rrCurrentUser, rrLocalMachine}) {
        const TRegistryIniFile store(key, root);
        const QString library = store.ReadString(ServerSection, QString(), QString());
        // The library alone decides which root wins. If the user's entry has a library but no
        // model and the machine's says Both, the model comes back empty: mixing the two would
        // describe a library by another one's declaration.
        if (!library.isEmpty())
            return {library, store.ReadString(ServerSection, ThreadingModelValue, QString())};
    }
    return {};
}

} // namespace

void RegisterEngine(const QString& clsid, const QString& library, const QString& threadingModel)
{
    const QString key = ClassesKey + QLatin1Char('\\') + CheckedCanonical(clsid);
    if (library.trimmed().isEmpty())
        throw std::invalid_argument("no engine library given");
    // Spelling is settled before the store is opened, so a refused argument leaves the old
    // registration as it was. An empty result means an unknown model only if the caller gave one;
    // otherwise it means none is declared.
    const QString model = QString::fromStdString(CanonicalThreadingModel(threadingModel.toStdString()));
    if (!threadingModel.isEmpty() && model.isEmpty())
        throw std::invalid_argument("\"" + threadingModel.toStdString() +
                                    "\" is not a threading model (Apartment, Free, Both or Neutral)");
    QString path = library;
    // A bare file name without a slash is stored as given, while "engines/a.so" is completed from
    // the current folder.
    if (path.contains(QLatin1Char('/')) && QFileInfo(path).isRelative())
        path = QFileInfo(path).absoluteFilePath();
    TRegistryIniFile store(key);
    store.WriteString(ServerSection, QString(), path);
    // A new registration replaces the old one whole, its declaration included.
    if (model.isEmpty())
        store.DeleteKey(ServerSection, ThreadingModelValue);
    else
        store.WriteString(ServerSection, ThreadingModelValue, model);
    store.UpdateFile();
}

void UnregisterEngine(const QString& clsid)
{
    // Opened one level above the class, so that the class's own key is a section that can be
    // erased whole.
    TRegistryIniFile store(ClassesKey);
    store.EraseSection(CheckedCanonical(clsid));
    store.UpdateFile();
}

QString RegisteredEngine(const QString& clsid)
{
    return ReadRegistration(clsid).Library;
}

QString RegisteredThreadingModel(const QString& clsid)
{
    return ReadRegistration(clsid).ThreadingModel;
}

void InstallEngineLookup()
{
    // The registration is read again at each lookup, so a later change is seen without installing
    // the lookup anew.
    SetEngineLookup([](const std::string& clsid) {
        const TRegistration registration = ReadRegistration(QString::fromStdString(clsid));
        return TEngineRegistration{registration.Library.toStdString(), registration.ThreadingModel.toStdString()};
    });
}
