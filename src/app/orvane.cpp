#include "app/orvane.h"

#include "app/commandline.h"
#include "app/defaultclient.h"
#include "message/mimeparser.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/lifecycle.h"
#include "toolkit/util/tempfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

Q_LOGGING_CATEGORY(lcInstance, "sorvelle.instance", QtWarningMsg)

QString applicationName;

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

} // namespace

Orvane::Orvane(int &argc, char **argv)
    : QApplication(argc, argv),
      instance(applicationId),
      gate([this](const QString &message) { processMessage(message); })
{
    ::applicationName = QStringLiteral("Sorvelle");
    setApplicationName(QStringLiteral("sorvelle"));
    setApplicationDisplayName(::applicationName);
    setQuitOnLastWindowClosed(true);
    // Before any connection can start; the program's only way to add a trusted CA.
    installExtraTrustFromEnvironment();
    // Messages build their MIME structure through this hook from now on.
    installMIMEParser();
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
    steps.setStartStep(StartStep::ConfigDirectories, QStringLiteral("configuration directory"),
                       createConfigDirectories);
    steps.setStartStep(StartStep::Settings, QStringLiteral("settings"), [] { return Config::read(false); });
    steps.setStartStep(StartStep::DefaultClient, QStringLiteral("default client"), defaultClientStartStep);

    steps.setQuitStep(QuitStep::Settings, QStringLiteral("settings"), saveSettingsAtQuit);
    steps.setQuitStep(QuitStep::TemporaryFiles, QStringLiteral("temporary files"),
                      [] { removeTempFiles(nullptr); });

    // Every fifth tick, the first included, saves what changed.
    steps.addTickDuty(QStringLiteral("settings"), [](int tick) {
        if (tick % 5 == 1)
            Config::write(false);
    });
}

bool Orvane::startUp(const QString &ownMessage)
{
    if (!lifecycle().runStartUp())
        return false;

    connect(this, &QCoreApplication::aboutToQuit, this, &Orvane::slotAboutToQuit);

    auto *timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &Orvane::slotTimeout);
    timer->start(1000);

    gate.open(ownMessage);
    return true;
}

void Orvane::slotAboutToQuit()
{
    lifecycle().runQuit();
}

void Orvane::slotTimeout()
{
    ++tickCount;
    lifecycle().runTick(tickCount);
}

void Orvane::processMessage(const QString &message)
{
    qCDebug(lcInstance) << "command line:" << message;
    const CommandLineRequest request = dispatchCommandLine(message);
    if (!request.isEmpty())
        qCDebug(lcInstance) << "launched:" << request.launchUrl() << "attachments:" << request.attachments;
}
