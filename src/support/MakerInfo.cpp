/*
 * Fills one file-local record from the settings store and hands it out by const reference.
 * InitMakerInfo has to run before MakerInfo is of use, since until then the strings are empty.
 * CommonFilesFolder asks the local machine's store instead and supplies the start of the default
 * logo path.
 */
#include "support/MakerInfo.h"

#include "support/MakerDefaults.h"
#include "support/RegistryIni.h"

namespace {

TMakerInfo Info;

} // namespace

QString CommonFilesFolder()
{
    const QString builtIn = QStringLiteral("/usr/share/");
    const TRegistryIniFile machine(QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion"), rrLocalMachine);
    QString folder = machine.ReadString(QString(), QStringLiteral("CommonFilesDir"), QString());
    // A key without the value would otherwise give a lone separator, and the logo would be
    // looked for at the root of the file system.
    if (folder.isEmpty())
        return builtIn;
    // The logo path is appended directly, so "/opt/common" has to become "/opt/common/"; a folder
    // that already ends in a slash stays as it is.
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void InitMakerInfo()
{
    const TRegistryIniFile store(QStringLiteral("Software\\"));
    const QString section = QStringLiteral("Corvane");
    auto read = [&](const char* name, const QString& defaultValue) {
        return store.ReadString(section, QLatin1String(name), defaultValue);
    };
    Info.company = read("company", QStringLiteral(KORU_MAKER_COMPANY));
    Info.description = read("description", QStringLiteral(KORU_MAKER_DESCRIPTION));
    // The default is built before the lookup, so the machine's store is opened even when a logo is
    // set.
    Info.logo = read("logo", CommonFilesFolder() + QStringLiteral("Corvane/ReportLogo.gif"));
    Info.addr1 = read("addr1", QStringLiteral(KORU_MAKER_ADDR1));
    Info.addr2 = read("addr2", QStringLiteral(KORU_MAKER_ADDR2));
    Info.code = read("code", QStringLiteral(KORU_MAKER_CODE));
    Info.country = read("country", QStringLiteral(KORU_MAKER_COUNTRY));
    Info.email = read("email", QStringLiteral(KORU_MAKER_EMAIL));
    Info.web = read("web", QStringLiteral(KORU_MAKER_WEB));
    Info.tel = read("tel", QStringLiteral(KORU_MAKER_TEL));
    Info.fax = read("fax", QStringLiteral(KORU_MAKER_TEL));
    Info.user = read("user", QString());
}

void DoneMakerInfo()
{
    // Assigned in place: references handed out earlier stay valid and now show empty strings.
    Info = TMakerInfo{};
}

const TMakerInfo& MakerInfo()
{
    return Info;
}
