/*
 * Runs a Python SMTP server as a child process and reports what it accepted. start() passes the
 * account and two ports on the command line, while startOver() sends a running child one line of
 * JSON on its standard input; both succeed once a new READY shows up in the child's output. That
 * output piles up in one buffer, which log() returns, and messages come back as numbered files in
 * a temporary directory that received() reads.
 */
#include "smtpserver.h"
#include "serverlifetime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTcpServer>

#include <signal.h>

namespace {

quint16 smtpFreePort()
{
    QTcpServer probe;
    // Port 0 makes the system pick an unused port. The probe closes on return, which leaves the
    // number free for the child to bind.
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

SmtpServer::SmtpServer(const QString &tlsMaterial)
    : material(tlsMaterial)
{
}

SmtpServer::~SmtpServer()
{
    stop();
}

bool SmtpServer::start(const QString &user, const QString &password,
                       const QString &onlyMechanism)
{
    startTlsPort = smtpFreePort();
    // The first probe is closed by now, so the system may hand out the same number again.
    do
        tlsPort = smtpFreePort();
    while (tlsPort == startTlsPort);
    const QString out = dir.filePath(QStringLiteral("received"));
    QDir().mkpath(out);
    // Debian's interpreter, where python3-aiosmtpd is; another python3 on PATH may miss it.
    const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
        ? QStringLiteral("/usr/bin/python3")
        : QStringLiteral("python3");
    QStringList arguments{QStringLiteral(SORVELLE_SMTP_SERVER_SCRIPT), material, out,
                          QString::number(startTlsPort), QString::number(tlsPort), user,
                          password};
    if (!onlyMechanism.isEmpty())
        arguments << onlyMechanism;
    if (offerSmtpUtf8)
        arguments << QStringLiteral("--smtputf8");
    stopWithThisProcess(process);
    process.start(python, arguments);
    // Output of an earlier run stays in the buffer, so the search for READY begins behind it.
    readyFrom = output.size();
    return waitUntilReady();
}

bool SmtpServer::startOver(const QString &user, const QString &password,
                           const QString &onlyMechanism)
{
    if (process.state() == QProcess::NotRunning)
        return start(user, password, onlyMechanism);
    QDir received(dir.filePath(QStringLiteral("received")));
    // Files left here would be reported by received() as messages of the new case.
    if (!received.removeRecursively() || !QDir().mkpath(received.path()))
        return false;
    const QJsonObject account{{QStringLiteral("user"), user},
                              {QStringLiteral("password"), password},
                              {QStringLiteral("mechanism"), onlyMechanism},
                              {QStringLiteral("smtputf8"), offerSmtpUtf8}};
    readyFrom = output.size();
    // Compact JSON has no line breaks of its own, so the newline marks the end of the request.
    process.write(QJsonDocument(account).toJson(QJsonDocument::Compact) + '\n');
    return process.waitForBytesWritten(5000) && waitUntilReady();
}

bool SmtpServer::waitUntilReady()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        // A wait of 200 ms without output is no failure while the child lives; a child that has
        // exited ends the loop before the 15 seconds are up.
        if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning)
            break;
        output += process.readAllStandardOutput();
        if (output.indexOf("READY\n", readyFrom) >= 0)
            return true;
    }
    output += process.readAllStandardError();
    return false;
}

void SmtpServer::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    ::kill(pid_t(process.processId()), SIGTERM);
    // SIGTERM gets three seconds, then the child is killed outright and waited for once more.
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

QString SmtpServer::log()
{
    output += process.readAllStandardOutput() + process.readAllStandardError();
    return QString::fromLocal8Bit(output);
}

QList<SmtpServer::Received> SmtpServer::received() const
{
    QList<Received> messages;
    const QString out = dir.filePath(QStringLiteral("received"));
    // Stops at the first number that lacks either file: with 1.eml, 1.json and 2.eml the result is
    // one message.
    for (int n = 1;; ++n) {
        QFile data(QStringLiteral("%1/%2.eml").arg(out).arg(n));
        QFile meta(QStringLiteral("%1/%2.json").arg(out).arg(n));
        if (!data.open(QIODevice::ReadOnly) || !meta.open(QIODevice::ReadOnly))
            break;
        const QJsonObject json = QJsonDocument::fromJson(meta.readAll()).object();
        Received message;
        message.data = data.readAll();
        message.mailFrom = json.value(QStringLiteral("mail_from")).toString();
        for (const QJsonValue &value : json.value(QStringLiteral("rcpt_tos")).toArray())
            message.rcptTos << value.toString();
        for (const QJsonValue &value : json.value(QStringLiteral("mail_options")).toArray())
            message.mailOptions << value.toString();
        message.authUser = json.value(QStringLiteral("auth")).toString();
        message.tls = json.value(QStringLiteral("tls")).toBool();
        messages << message;
    }
    return messages;
}
