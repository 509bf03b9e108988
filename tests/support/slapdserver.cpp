/*
 * Runs a slapd for a test out of a temporary directory. start writes the schema, configuration and
 * seed files, loads the seed with slapadd while no server is up, then picks ports, launches slapd
 * and polls until each port accepts a connection. The size limit and the TLS files take effect
 * only while start writes the configuration, so useTls has to come before it. stop does nothing
 * when slapd is not running, so calling it again from the destructor does no harm.
 */
#include "slapdserver.h"
#include "serverlifetime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>

namespace {

// Port 0 lets the kernel choose a free port. The probe closes on return, so slapd can bind the
// number, but nothing reserves it in between.
quint16 slapdFreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// A private enterprise number's test arc: nothing real uses these numbers.
const char testSchema[] =
    "attributetype ( 1.3.6.1.4.1.32473.1.1 NAME 'company' SUP name )\n"
    "objectclass ( 1.3.6.1.4.1.32473.1.2 NAME 'sorvelleCompany' AUXILIARY MAY ( company $ co ) )\n";

} // namespace

SlapdServer::SlapdServer(const QString &suffix, int sizeLimit) : suffix(suffix), sizeLimit(sizeLimit)
{
}

void SlapdServer::useTls(const QString &certificateFile, const QString &keyFile)
{
    certificate = certificateFile;
    key = keyFile;
}

SlapdServer::~SlapdServer()
{
    stop();
}

bool SlapdServer::writeFile(const QString &name, const QByteArray &bytes) const
{
    QFile file(dir.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QString SlapdServer::log() const
{
    QFile file(dir.filePath(QStringLiteral("slapd.out")));
    // slapd's output goes straight to a file and can be read while it runs; output itself holds
    // only what a failed slapadd said.
    const QByteArray running = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    return QString::fromUtf8(output + running);
}

bool SlapdServer::start(const QByteArray &ldif)
{
    // The mdb directory has to exist beforehand; slapd does not create it.
    if (!dir.isValid() || !QDir().mkpath(dir.filePath(QStringLiteral("db"))))
        return false;
    QByteArray conf;
    for (const char *schema : {"core", "cosine", "inetorgperson"})
        conf += "include /etc/ldap/schema/" + QByteArray(schema) + ".schema\n";
    // Included after cosine, which defines the co attribute that the test class allows.
    conf += "include " + QFile::encodeName(dir.filePath(QStringLiteral("test.schema"))) + "\n";
    conf += "pidfile " + QFile::encodeName(dir.filePath(QStringLiteral("slapd.pid"))) + "\n";
    conf += "modulepath /usr/lib/ldap\nmoduleload back_mdb\n";
    if (!certificate.isEmpty()) {
        conf += "TLSCertificateFile " + QFile::encodeName(certificate) + "\n";
        conf += "TLSCertificateKeyFile " + QFile::encodeName(key) + "\n";
    }
    if (sizeLimit > 0)
        conf += "sizelimit " + QByteArray::number(sizeLimit) + "\n";
    // Directives above this line are global; those below belong to this database.
    conf += "database mdb\n";
    conf += "suffix \"" + suffix.toUtf8() + "\"\n";
    conf += "directory " + QFile::encodeName(dir.filePath(QStringLiteral("db"))) + "\n";
    conf += "maxsize 10485760\n";
    // Passwords are for binding, never for reading.
    conf += "access to attrs=userPassword by anonymous auth by * none\n";
    // slapd applies the first access rule whose target matches, so this general one has to follow
    // the userPassword rule or passwords would become readable.
    conf += "access to * by * read\n";
    if (!writeFile(QStringLiteral("test.schema"), testSchema)
        || !writeFile(QStringLiteral("slapd.conf"), conf)
        || !writeFile(QStringLiteral("seed.ldif"), ldif))
        return false;

    const QString confPath = dir.filePath(QStringLiteral("slapd.conf"));
    QProcess load;
    load.start(QStringLiteral("slapadd"), {QStringLiteral("-f"), confPath, QStringLiteral("-l"),
                                           dir.filePath(QStringLiteral("seed.ldif"))});
    // waitForFinished is also false when slapadd could not be started, and the exit code means
    // something only after a normal exit.
    if (!load.waitForFinished(20000) || load.exitStatus() != QProcess::NormalExit
        || load.exitCode() != 0) {
        output += "slapadd failed: " + load.readAllStandardError() + load.readAllStandardOutput();
        return false;
    }

    port = slapdFreePort();
    QString listen = QStringLiteral("ldap://127.0.0.1:%1/").arg(port);
    if (!certificate.isEmpty()) {
        // The first probe has already let go of its port, so the second may be given the same
        // number; it is asked again until they differ.
        do
            ldapsPort = slapdFreePort();
        while (ldapsPort == port);
        listen += QStringLiteral(" ldaps://127.0.0.1:%1/").arg(ldapsPort);
    }
    // Any debug level keeps slapd in the foreground, a child of this process; "stats" logs
    // each connection and operation, which tests read.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(dir.filePath(QStringLiteral("slapd.out")));
    // Output truncates the shared file at each start; Append keeps the error channel from
    // truncating it again and from writing over it.
    process.setStandardErrorFile(dir.filePath(QStringLiteral("slapd.out")), QIODevice::Append);
    stopWithThisProcess(process);
    process.start(QStringLiteral("slapd"),
                  {QStringLiteral("-f"), confPath, QStringLiteral("-h"), listen, QStringLiteral("-d"),
                   QStringLiteral("stats")});
    if (!process.waitForStarted(5000))
        return false;
    return waitForPort(port) && (certificate.isEmpty() || waitForPort(ldapsPort));
}

bool SlapdServer::waitForPort(quint16 listening)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
        // Ends the wait at once when slapd has exited, for example over a configuration it
        // rejects, instead of using up the ten seconds.
        if (!isRunning())
            return false;
        QTcpSocket probe;
        // A probe that gets through is a real connection, so slapd's log shows it beside those of
        // the test.
        probe.connectToHost(QHostAddress::LocalHost, listening);
        if (probe.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    return false;
}

void SlapdServer::stop()
{
    if (!isRunning())
        return;
    // The pid slapd wrote itself; it is the child's own, as slapd runs in the foreground.
    QFile pidFile(dir.filePath(QStringLiteral("slapd.pid")));
    qint64 pid = 0;
    if (pidFile.open(QIODevice::ReadOnly))
        pid = pidFile.readAll().trimmed().toLongLong();
    // A pid file that is missing, unreadable or naming another process gives way to QProcess's own
    // pid, so the signal reaches the child either way.
    if (pid <= 0 || pid != process.processId())
        pid = process.processId();
    ::kill(pid_t(pid), SIGTERM);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
