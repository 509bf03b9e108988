#include "app/defaultclient.h"

#include "toolkit/msgbox.h"
#include "toolkit/platform/registry.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QGuiApplication>

namespace {

const QString fileTypeName = QStringLiteral("halcotrine.Orvane.1");
const QString mailClientsKey = QStringLiteral("Software\\Clients\\Mail");
const QString newsClientsKey = QStringLiteral("Software\\Clients\\News");
const QString mailtoKey = QStringLiteral("Software\\Classes\\mailto");

bool isRegistered(const QString &clientsKey)
{
    QString name;
    if (!readRegistryString(RegistryRoot::CurrentUser, clientsKey, QString(), name)
        && !readRegistryString(RegistryRoot::LocalMachine, clientsKey, QString(), name))
        return false;
    // Compared exactly: another spelling is another program's entry.
    return name == QLatin1String(defaultClientName);
}

bool offerToBecomeDefault(const QString &kind)
{
    const QString text = QStringLiteral("%1 is not currently set up as your default %2 client.\n"
                                        "Do you want to make it your default?")
                             .arg(QGuiApplication::applicationDisplayName(), kind);
    return MsgBox::confirm(nullptr, text, QStringLiteral("&Make Default"), QStringLiteral("&No"), 1);
}

bool setDefaultValue(const QString &key, const QString &text)
{
    return setRegistryString(RegistryRoot::CurrentUser, key, QString(), text);
}

// The settings-change broadcast and the shell's association notice have no counterpart
// here: the registry file is read afresh by whoever asks.
bool registerMailClient(const QString &executable)
{
    const QString openCommand = QLatin1Char('"') + executable + QStringLiteral("\" -url \"%1\"");
    // The old handler's subkeys (other verbs, DDE) would outlive it otherwise.
    return setDefaultValue(mailClientsKey, QLatin1String(defaultClientName))
        && deleteRegistryKey(RegistryRoot::CurrentUser, mailtoKey)
        && setDefaultValue(mailtoKey, QStringLiteral("URL:MailTo Protocol"))
        && setRegistryValue(RegistryRoot::CurrentUser, mailtoKey, QStringLiteral("EditFlags"),
                            RegistryBinary, QByteArray("\x02\x00\x00\x00", 4))
        && setRegistryString(RegistryRoot::CurrentUser, mailtoKey, QStringLiteral("URL Protocol"),
                             QString())
        && setDefaultValue(mailtoKey + QStringLiteral("\\DefaultIcon"), executable)
        && setDefaultValue(mailtoKey + QStringLiteral("\\shell\\open\\command"), openCommand)
        && setDefaultValue(QStringLiteral("Software\\Classes\\.eml"), fileTypeName);
}

bool registerNewsClient()
{
    return setDefaultValue(newsClientsKey, QLatin1String(defaultClientName))
        && setDefaultValue(QStringLiteral("Software\\Classes\\.nws"), fileTypeName);
}

} // namespace

bool registerDefaultClient()
{
    QString executable;
    if (!executablePath(executable))
        return false;

    if (!isRegistered(mailClientsKey) && Config::getBool(ConfigKey::AskDefaultMailClient)
        && offerToBecomeDefault(QStringLiteral("mail")) && !registerMailClient(executable))
        return false;

    if (!isRegistered(newsClientsKey) && Config::getBool(ConfigKey::AskDefaultNewsClient)
        && offerToBecomeDefault(QStringLiteral("news")) && !registerNewsClient())
        return false;

    return true;
}

bool defaultClientStartStep()
{
    if (configBesideExecutable)
        return true;
    if (registerDefaultClient())
        return true;
    showMessage(MessageWarning, "Failed to create registry entries");
    return false;
}
