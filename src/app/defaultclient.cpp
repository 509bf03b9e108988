#include "app/defaultclient_p.h"

#include "app/desktopentry_p.h"

#include "toolkit/msgbox.h"
#include "toolkit/platform/registry.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/showmessage.h"

#include <QGuiApplication>
#include <QProcess>

#include <optional>

namespace {

const QString fileTypeName = QStringLiteral("halcotrine.Orvane.1");
const QString mailClientsKey = QStringLiteral("Software\\Clients\\Mail");
const QString newsClientsKey = QStringLiteral("Software\\Clients\\News");
const QString mailtoKey = QStringLiteral("Software\\Classes\\mailto");

// The types each client takes over; the first is the one the check asks about.
const QStringList mailTypes{QStringLiteral("x-scheme-handler/mailto"), QStringLiteral("message/rfc822")};
const QStringList newsTypes{QStringLiteral("x-scheme-handler/news"), QStringLiteral("x-scheme-handler/nntp"),
                            QStringLiteral("x-scheme-handler/snews")};

constexpr int xdgMimeTimeout = 20000;

// Runs xdg-mime with an argument list (no shell sees the words); the standard output on
// success, nothing when it could not run, failed or hung.
std::optional<QByteArray> runXdgMime(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("xdg-mime"), arguments);
    if (!process.waitForFinished(xdgMimeTimeout)) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The desktop's answer, which is what a browser's mailto: link follows; the registry record
// is still written on registration, but no other program reads it, so it decides nothing.
bool isRegistered(const QString &mimeType)
{
    const std::optional<QByteArray> handler =
        runXdgMime({QStringLiteral("query"), QStringLiteral("default"), mimeType});
    return handler && handler->trimmed() == desktopEntryName && !findDesktopEntry().isEmpty();
}

bool makeDesktopDefault(const QString &executable, const QStringList &mimeTypes)
{
    if (!ensureDesktopEntry(executable))
        return false;
    // xdg-mime reports success even when it could not write mimeapps.list: the desktop's
    // answer afterwards is what counts.
    return runXdgMime(QStringList{QStringLiteral("default"), QLatin1String(desktopEntryName)} + mimeTypes)
        && isRegistered(mimeTypes.first());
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
// here: the registry file and the desktop's mimeapps.list are read afresh by whoever asks.
bool registerMailClient(const QString &executable)
{
    const QString openCommand = QLatin1Char('"') + executable + QStringLiteral("\" -url \"%1\"");
    // The old handler's subkeys (other verbs, DDE) would outlive it otherwise.
    return setDefaultValue(mailClientsKey, QLatin1String(defaultClientName))
        && deleteRegistryKey(RegistryRoot::CurrentUser, mailtoKey)
        && setDefaultValue(mailtoKey, QStringLiteral("URL:MailTo Protocol"))
        && setRegistryValue(RegistryRoot::CurrentUser, mailtoKey, QStringLiteral("EditFlags"),
                            RegistryType::Binary, QByteArray("\x02\x00\x00\x00", 4))
        && setRegistryString(RegistryRoot::CurrentUser, mailtoKey, QStringLiteral("URL Protocol"),
                             QString())
        && setDefaultValue(mailtoKey + QStringLiteral("\\DefaultIcon"), executable)
        && setDefaultValue(mailtoKey + QStringLiteral("\\shell\\open\\command"), openCommand)
        && setDefaultValue(QStringLiteral("Software\\Classes\\.eml"), fileTypeName)
        && makeDesktopDefault(executable, mailTypes);
}

bool registerNewsClient(const QString &executable)
{
    return setDefaultValue(newsClientsKey, QLatin1String(defaultClientName))
        && setDefaultValue(QStringLiteral("Software\\Classes\\.nws"), fileTypeName)
        && makeDesktopDefault(executable, newsTypes);
}

} // namespace

bool registerDefaultClient()
{
    QString executable;
    if (!executablePath(executable))
        return false;

    // The setting first: asking the desktop costs a process start.
    if (Config::getBool(ConfigKey::AskDefaultMailClient) && !isRegistered(mailTypes.first())
        && offerToBecomeDefault(QStringLiteral("mail")) && !registerMailClient(executable))
        return false;

    if (Config::getBool(ConfigKey::AskDefaultNewsClient) && !isRegistered(newsTypes.first())
        && offerToBecomeDefault(QStringLiteral("news")) && !registerNewsClient(executable))
        return false;

    return true;
}

bool defaultClientStartStep()
{
    if (configLocation().isBesideExecutable())
        return true;
    if (registerDefaultClient())
        return true;
    showMessage(MessageWarning, "Failed to create registry entries");
    return false;
}
