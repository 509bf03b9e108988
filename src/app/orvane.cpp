#include "app/orvane.h"

#include "app/commandline.h"
#include "app/createmainwindow.h"
#include "app/defaultclient_p.h"
#include "app/mainwindow.h"
#include "app/newmail.h"
#include "app/tick_p.h"
#include "app/updatecheck_p.h"
#include "toolkit/images.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/platform/foregroundlock.h"
#include "toolkit/promptscript.h"
#include "toolkit/settings/config.h"
#include "toolkit/platform/filemodes.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/lifecycle.h"
#include "toolkit/util/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

Q_LOGGING_CATEGORY(lcInstance, "sorvelle.instance", QtWarningMsg)

namespace {

const QString applicationId = QStringLiteral("halcotrine-Orvane-Qt");

// Plug-ins shipped beside the program go first; Qt's own paths stay behind them, or the
// platform and SVG icon plug-ins would be lost.
bool addPluginPath()
{
    const QString exeDir = QCoreApplication::applicationDirPath();
    const QString plugins = exeDir + QStringLiteral("/Plugins");
    QCoreApplication::addLibraryPath(QDir(plugins).exists() ? plugins : exeDir);
    return true;
}

void saveSettingsAtQuit()
{
    // A fresh configuration directory gets its settings file at the first quit, even when
    // nothing was changed during the run.
    const QString path = Config::filePath();
    if (!path.isEmpty() && !QFile::exists(path))
        Config::setBool(ConfigKey::Online, Config::getBool(ConfigKey::Online));
    Config::write(true);
}

bool createMainWindowStep()
{
    createMainWindow();
    return mainWindows().main() != nullptr;
}

} // namespace

Orvane::Orvane(int &argc, char **argv)
    : QApplication(argc, argv),
      instance(applicationId),
      gate([this](const QString &message) { processMessage(message); })
{
    setApplicationName(QStringLiteral("sorvelle"));
    setApplicationDisplayName(QStringLiteral("Sorvelle"));
    // Wayland compositors and docks match the windows to the installed "sorvelle.desktop"
    // by this name, not by guessing from the executable's.
    setDesktopFileName(QStringLiteral("sorvelle"));
    // The main window quits the program itself when it closes; the new-mail pop-up or a
    // message window closing last must not end the run.
    setQuitOnLastWindowClosed(false);
    // Before any connection can start; the program's only way to add a trusted CA.
    installExtraTrustFromEnvironment();
    // Answers from a file instead of real prompts, when a test asks for it.
    installPromptScriptFromEnvironment();
    registerOwnSteps();
}

Orvane::~Orvane() = default;

QString Orvane::ownMessage(const QStringList &arguments)
{
    QStringList escaped;
    for (const QString &argument : arguments)
        escaped << escapeText(argument, QStringLiteral(""), true);
    QString message = escaped.join(QLatin1Char(' '));
    if (message.isNull())
        message = QLatin1String("");
    return message;
}

bool Orvane::sendToRunningInstance(const QString &message, int timeoutMs)
{
    return instance.sendMessage(message, timeoutMs);
}

void Orvane::registerOwnSteps()
{
    Lifecycle &steps = lifecycle();
    steps.setStartStep(StartStep::PluginPath, QStringLiteral("plug-in path"), addPluginPath);
    steps.setStartStep(StartStep::SingleInstance, QStringLiteral("single instance"), [this] {
        // From here on later starts find this process. Messages are held by the gate until
        // start-up has finished. A live instance that did not answer in time counts as absent,
        // so failing to take the name does not stop this start.
        connect(&instance, &SingleInstance::messageReceived, this,
                [this](const QString &message) { gate.receive(message); });
        instance.listen();
        return true;
    });
    steps.setStartStep(StartStep::ForegroundLock, QStringLiteral("foreground lock"), [this] {
        if (readForegroundLockTimeout(savedForegroundLockTimeout))
            setForegroundLockTimeout(0);
        else
            savedForegroundLockTimeout = 0;
        return true;
    });
    steps.setStartStep(StartStep::ConfigDirectories, QStringLiteral("configuration directory"), [] {
        // From here on every file the program makes is the user's alone (the store holds
        // whole messages); files it saves for the user get the user's own umask back.
        restrictNewFileModes();
        return createConfigDirectories();
    });
    steps.setStartStep(StartStep::Settings, QStringLiteral("settings"), [] {
        const bool read = Config::read(false);
        logConfigDirectoryTightening();
        return read;
    });
    steps.setStartStep(StartStep::Images, QStringLiteral("images"), initImages);
    steps.setStartStep(StartStep::WindowIcon, QStringLiteral("window icon"), [] {
        QApplication::setWindowIcon(getIcon(QStringLiteral("orvaneicon")));
        return true;
    });
    steps.setStartStep(StartStep::MainWindow, QStringLiteral("main window"), createMainWindowStep);
    steps.setStartStep(StartStep::NewMailNotifier, QStringLiteral("new-mail notifier"), createNewMailNotifier);
    steps.setStartStep(StartStep::DefaultClient, QStringLiteral("default client"), defaultClientStartStep);

    steps.setTickStep(TickStep::Settings, QStringLiteral("settings"), [] { Config::write(false); });

    steps.setQuitStep(QuitStep::Settings, QStringLiteral("settings"), saveSettingsAtQuit);
    steps.setQuitStep(QuitStep::TemporaryFiles, QStringLiteral("temporary files"),
                      [] { removeTempFiles(nullptr); });
    steps.setQuitStep(QuitStep::ForegroundLock, QStringLiteral("foreground lock"), [this] {
        if (savedForegroundLockTimeout != 0)
            setForegroundLockTimeout(savedForegroundLockTimeout);
    });
    steps.setQuitStep(QuitStep::TrayIcons, QStringLiteral("tray icons"), deleteNewMailNotifier);
}

bool Orvane::startUp(const QString &ownMessage)
{
    if (!lifecycle().runStartUp())
        return false;

    connect(this, &QCoreApplication::aboutToQuit, this, &Orvane::slotAboutToQuit);

    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Orvane::slotTimeout);
    timer->start(1000);

    // The own command line first, then whatever later starts handed over meanwhile.
    gate.open(ownMessage);

    if (Config::getBool(ConfigKey::CheckForUpdates))
        checkForUpdates(false);
    return true;
}

void Orvane::slotAboutToQuit()
{
    lifecycle().runQuit();
}

void Orvane::slotTimeout()
{
    runHousekeepingTick(tickCount);
}

void Orvane::processMessage(const QString &message)
{
    qCDebug(lcInstance) << "command line:" << message;
    const CommandLineRequest request = dispatchCommandLine(message);
    if (!request.isEmpty())
        qCDebug(lcInstance) << "launched:" << request.launchUrl() << "attachments:" << request.attachments;
}
