#pragma once

// The servers of the transfer tests, each a child process on 127.0.0.1 that the fixture
// stops in its destructor: the scripted python server, openssl s_server and the program's
// one dovecot.
#include "dovecotserver.h"
#include "serverlifetime.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>

#include <memory>

namespace transferfixture {

inline QString tlsMaterial()
{
    return QStringLiteral(SORVELLE_TLS_MATERIAL);
}

// Made by the CTest fixture; made here when the test runs on its own.
inline bool ensureTlsMaterial()
{
    if (QFile::exists(tlsMaterial() + QStringLiteral("/complete")))
        return true;
    QProcess script;
    script.start(QStringLiteral("sh"), {QStringLiteral(SORVELLE_TLS_SCRIPT), tlsMaterial()});
    return script.waitForFinished(60000) && script.exitCode() == 0;
}

// The program's one dovecot with the user "tester" (password "secret") and the "good"
// certificate: made and started by the first call, started over by every later one, so that
// each case finds it running with an empty mailbox. Null (its log printed) when that fails.
inline DovecotServer *freshDovecot(std::unique_ptr<DovecotServer> &server)
{
    if (!server) {
        server = std::make_unique<DovecotServer>(tlsMaterial() + QStringLiteral("/good.pem"),
                                                 tlsMaterial() + QStringLiteral("/good.key"));
        server->addUser(QStringLiteral("tester"), QStringLiteral("secret"));
    }
    if (!server->startOver()) {
        qWarning("%s", qPrintable(server->log()));
        return nullptr;
    }
    return server.get();
}

class ServerProcess
{
public:
    ~ServerProcess() { stop(); }

    // The scripted server playing one scenario; false (with its log) when it does not listen.
    bool startScripted(const QString &scenario)
    {
        // The system's interpreter when there is one: version-manager shims take a second.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3"))
            ? QStringLiteral("/usr/bin/python3")
            : QStringLiteral("python3");
        stopWithThisProcess(process);
        process.start(python, {QStringLiteral(SORVELLE_SCRIPTED_SERVER),
                                                  scenario, tlsMaterial()});
        const QByteArray line = waitForOutput("PORT ");
        if (line.isEmpty())
            return false;
        port = quint16(line.mid(line.indexOf("PORT ") + 5).trimmed().toUInt());
        return port != 0;
    }

    // openssl s_server with the leaf's certificate; what is written to it goes to the client.
    bool startTlsServer(const QString &leaf)
    {
        port = freePort();
        const QString base = tlsMaterial() + QLatin1Char('/') + leaf;
        stopWithThisProcess(process);
        process.start(QStringLiteral("openssl"),
                      {QStringLiteral("s_server"), QStringLiteral("-accept"),
                       QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-cert"),
                       base + QStringLiteral(".pem"), QStringLiteral("-key"),
                       base + QStringLiteral(".key"), QStringLiteral("-naccept"),
                       QStringLiteral("1")});
        return !waitForOutput("ACCEPT").isEmpty();
    }

    void send(const QByteArray &bytes) { process.write(bytes); }

    QString log() { return QString::fromLocal8Bit(output + process.readAllStandardError()); }

    void stop()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }

    quint16 port = 0;

private:
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    QByteArray waitForOutput(const QByteArray &marker)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 10000) {
            if (!process.waitForReadyRead(200) && process.state() == QProcess::NotRunning)
                break;
            output += process.readAllStandardOutput();
            const qsizetype at = output.indexOf(marker);
            if (at >= 0) {
                const qsizetype end = output.indexOf('\n', at);
                if (end >= 0)
                    return output.mid(at, end - at);
            }
        }
        output += process.readAllStandardError();
        return QByteArray();
    }

    QProcess process;
    QByteArray output;
};

} // namespace transferfixture
