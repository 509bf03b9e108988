/*
 * Runs a private D-Bus session bus and a gnome-keyring-daemon on it as child processes. startBus
 * has to succeed first: it fills in address, which the gdbus calls and the daemon need, and an
 * empty address stands for no bus. After that startKeyring and stopKeyring can alternate as often
 * as a test likes, both polling the bus for the owner of org.freedesktop.secrets instead of
 * relying on process state alone. stop goes in the reverse order: daemon, environment variable,
 * bus. What bus and daemon print is gathered in output for log.
 */
#include "keyringserver.h"
#include "serverlifetime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <csignal>

namespace {

// A session bus that starts nothing on demand: without service files, a name nobody owns
// stays unowned.
const char busConfig[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=@DIR@</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

// dbus-run-session stops its bus when its program ends, but not when it is itself killed:
// the bus is tied to it.
const char busDaemon[] = "#!/bin/sh\nexec setpriv --pdeathsig TERM dbus-daemon \"$@\"\n";

const char throwawayPassword[] = "throwaway keyring password";

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A pid above zero is signalled in place of the direct child, but the wait is still for the direct
// child: for the bus, ending the inner program makes dbus-run-session finish by itself. Callers
// check first that the process runs, because processId() is 0 otherwise and kill with pid 0
// signals the caller's whole process group. SIGKILL follows only when ten seconds of SIGTERM were
// not enough.
void stopProcess(QProcess &process, qint64 pid)
{
    ::kill(pid_t(pid > 0 ? pid : process.processId()), SIGTERM);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

KeyringServer::KeyringServer() = default;

KeyringServer::~KeyringServer()
{
    stop();
}

QString KeyringServer::path(const char *name) const
{
    return dir.filePath(QString::fromLatin1(name));
}

QString KeyringServer::log() const
{
    return QString::fromUtf8(output);
}

bool KeyringServer::startBus()
{
    if (!dir.isValid() || !QDir().mkpath(path("bus")))
        return false;
    QByteArray config = busConfig;
    // encodeName gives the path in the bytes the file system uses, as the bus will open it.
    config.replace("@DIR@", QFile::encodeName(path("bus")));
    // The script needs read as well as execute permission, since the shell named in its first line
    // opens it to read it.
    if (!writeFile(path("bus.conf"), config) || !writeFile(path("dbus-daemon"), busDaemon)
        || !QFile::setPermissions(path("dbus-daemon"), QFileDevice::ReadOwner | QFileDevice::ExeOwner))
        return false;
    // Only the program's own lines on the output: the bus's complaints go to the log.
    bus.setProcessChannelMode(QProcess::SeparateChannels);
    bus.setStandardInputFile(QProcess::nullDevice());
    stopWithThisProcess(bus);
    // The bus's one program only says where the bus is and waits; ending it ends the bus.
    bus.start(QStringLiteral("dbus-run-session"),
              {QStringLiteral("--config-file=") + path("bus.conf"),
               QStringLiteral("--dbus-daemon=") + path("dbus-daemon"), QStringLiteral("--"),
               QStringLiteral("sh"), QStringLiteral("-c"),
               QStringLiteral("printf 'BUS %s\\nPID %s\\n' \"$DBUS_SESSION_BUS_ADDRESS\" $$; "
                              "exec setpriv --pdeathsig TERM sleep 3600")});
    if (!bus.waitForStarted(5000))
        return false;
    QElapsedTimer timer;
    timer.start();
    QByteArray said;
    // Both lines are needed before going on. The pid is the shell's $$, which exec keeps, so it
    // ends up naming the sleep that holds the bus open. A wait that returns false is just a 200 ms
    // timeout unless the process has ended too.
    while (timer.elapsed() < 10000 && (address.isEmpty() || busProgramPid == 0)) {
        if (!bus.waitForReadyRead(200) && bus.state() == QProcess::NotRunning)
            break;
        said += bus.readAllStandardOutput();
        // The whole text is parsed again after each read, so an address cut short by the end of
        // one read is replaced by the full one in a later pass. PID is printed second, so the BUS
        // line is complete once PID is seen.
        for (const QByteArray &line : said.split('\n')) {
            if (line.startsWith("BUS "))
                address = QString::fromUtf8(line.mid(4));
            else if (line.startsWith("PID "))
                busProgramPid = line.mid(4).toLongLong();
        }
    }
    output += said + bus.readAllStandardError();
    if (address.isEmpty() || busProgramPid == 0)
        return false;
    // Kept for stop to put back. The variable changes only now, when the bus has reported itself,
    // and this has to happen before the process opens its session bus connection.
    addressBefore = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    return true;
}

// Asks through a gdbus child, so the test process opens no bus connection of its own. The reply
// prints as "(true,)" or "(false,)". A gdbus that fails to start, times out or reports an error
// counts as not owned.
bool KeyringServer::serviceOwned()
{
    QProcess ask;
    ask.start(QStringLiteral("gdbus"),
              {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
               QStringLiteral("org.freedesktop.DBus"), QStringLiteral("--object-path"),
               QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("--method"),
               QStringLiteral("org.freedesktop.DBus.NameHasOwner"), QStringLiteral("org.freedesktop.secrets")});
    return ask.waitForFinished(5000) && ask.readAllStandardOutput().contains("true");
}

bool KeyringServer::startKeyring(bool fresh)
{
    if (address.isEmpty())
        return false;
    // An old daemon still owning the name would make the poll below succeed at once.
    stopKeyring();
    // The number picks the directory: a first call uses keyring1 even when not fresh, a fresh
    // second call moves to keyring2, and a third with fresh false finds keyring2 again.
    if (fresh || keyringRuns == 0)
        ++keyringRuns;
    // The daemon's keyrings and control socket live here, not in the test's home.
    const QString home = dir.filePath(QStringLiteral("keyring%1").arg(keyringRuns));
    for (const char *sub : {"/home", "/data", "/runtime"})
        QDir().mkpath(home + QLatin1String(sub));
    // The XDG base directory rules want the runtime directory open to its owner alone.
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    keyring.setProcessEnvironment(env);
    keyring.setProcessChannelMode(QProcess::MergedChannels);
    stopWithThisProcess(keyring);
    keyring.start(QStringLiteral("gnome-keyring-daemon"),
                  {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                   QStringLiteral("--components=secrets")});
    if (!keyring.waitForStarted(5000))
        return false;
    // The password that unlocks (and first makes) the login keyring, read to the end of input.
    keyring.write(throwawayPassword);
    keyring.waitForBytesWritten(5000);
    // Without this the daemon would go on waiting for the rest of the password.
    keyring.closeWriteChannel();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        // A started process is not yet a usable service; owning the name is the sign that clients
        // can reach it.
        if (serviceOwned())
            return true;
        if (keyring.state() == QProcess::NotRunning)
            break;
        QThread::msleep(50);
    }
    output += keyring.readAll();
    return false;
}

void KeyringServer::stopKeyring()
{
    if (keyring.state() != QProcess::NotRunning) {
        stopProcess(keyring, 0);
        output += keyring.readAll();
    }
    // The bus may notice the daemon's end a little later than QProcess does, so a test that went
    // on at once could still see an owner. With no bus there is nothing to ask, and after ten
    // seconds the wait gives up.
    QElapsedTimer timer;
    timer.start();
    while (!address.isEmpty() && timer.elapsed() < 10000 && serviceOwned())
        QThread::msleep(50);
}

// The call names one collection, login, which is the keyring startKeyring unlocks. Success is
// judged by gdbus's exit code; its reply only goes to the log.
bool KeyringServer::lockKeyrings()
{
    QProcess ask;
    ask.setProcessChannelMode(QProcess::MergedChannels);
    ask.start(QStringLiteral("gdbus"),
              {QStringLiteral("call"), QStringLiteral("--address"), address, QStringLiteral("--dest"),
               QStringLiteral("org.freedesktop.secrets"), QStringLiteral("--object-path"),
               QStringLiteral("/org/freedesktop/secrets"), QStringLiteral("--method"),
               QStringLiteral("org.freedesktop.Secret.Service.Lock"),
               QStringLiteral("['/org/freedesktop/secrets/collection/login']")});
    const bool done = ask.waitForFinished(10000) && ask.exitCode() == 0;
    output += ask.readAll();
    return done;
}

void KeyringServer::stop()
{
    // Comes before address is cleared, because stopKeyring asks the bus at that address whether
    // the name is free.
    stopKeyring();
    if (!address.isEmpty()) {
        qputenv("DBUS_SESSION_BUS_ADDRESS", addressBefore);
        // Makes a second stop, such as the destructor's after an explicit call, leave the
        // environment alone.
        address.clear();
    }
    // Ending the bus's program ends the bus.
    if (bus.state() != QProcess::NotRunning) {
        // If startBus never read a pid this is 0, and dbus-run-session itself gets the signal.
        stopProcess(bus, busProgramPid);
        output += bus.readAllStandardOutput() + bus.readAllStandardError();
    }
    busProgramPid = 0;
}
