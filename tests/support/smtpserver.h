#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real SMTP server (aiosmtpd, smtpserver.py) on 127.0.0.1 for one test program: a listener
// with STARTTLS, where AUTH is offered only after TLS, and one with TLS from the start; one
// test user with PLAIN, LOGIN and CRAM-MD5 (or only the mechanism given); SMTPUTF8 when
// asked. It records every message it accepts. Stopped (SIGTERM, by pid) in the destructor;
// started over between the cases that share it.
class SmtpServer
{
public:
    struct Received
    {
        QByteArray data;       // as received, dot-unstuffed, CR LF line ends
        QString mailFrom;
        QStringList rcptTos;
        QStringList mailOptions;  // the parameters of MAIL FROM ("SMTPUTF8")
        QString authUser;      // empty without login
        bool tls = false;
    };

    // certificate material: a directory with good.pem and good.key.
    explicit SmtpServer(const QString &material);
    ~SmtpServer();

    SmtpServer(const SmtpServer &) = delete;
    SmtpServer &operator=(const SmtpServer &) = delete;

    bool start(const QString &user, const QString &password, const QString &onlyMechanism = {});
    // For the next case: the listeners come back on the same ports with this user, and
    // received() starts empty. Starts the server when it is not running.
    bool startOver(const QString &user, const QString &password, const QString &onlyMechanism = {});
    void stop();
    QString log();

    // What the server accepted, in order of arrival.
    QList<Received> received() const;

    quint16 startTlsPort = 0;
    quint16 tlsPort = 0;
    // Before start() or startOver(): the server offers SMTPUTF8 (RFC 6531).
    bool offerSmtpUtf8 = false;

private:
    bool waitUntilReady();

    QTemporaryDir dir;
    QString material;
    QProcess process;
    QByteArray output;
    qsizetype readyFrom = 0; // where in the output the next READY is looked for
};
