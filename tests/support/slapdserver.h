#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real OpenLDAP slapd on 127.0.0.1 for one test, with TLS when asked: the core, cosine and inetorgperson schemas
// plus a small test schema (the attribute "company" and the auxiliary class
// "sorvelleCompany" that allows it and "co" on any entry), an mdb database in a fresh temporary directory, seeded
// with slapadd from LDIF the test gives. It runs in the foreground as a direct child and is
// stopped by the pid its pidfile names, in stop() and in the destructor.
class SlapdServer
{
public:
    // suffix is the database's root, e.g. "dc=example,dc=test"; sizeLimit 0: slapd's own.
    SlapdServer(const QString &suffix, int sizeLimit);
    ~SlapdServer();

    SlapdServer(const SlapdServer &) = delete;
    SlapdServer &operator=(const SlapdServer &) = delete;

    // Before start: the server offers StartTLS on its port and speaks ldaps on ldapsPort with
    // this certificate and key (PEM files).
    void useTls(const QString &certificateFile, const QString &keyFile);

    // Loads the entries (before start) and starts slapd, waiting for its port. False (see
    // log()) when either fails or it does not come up within ten seconds.
    bool start(const QByteArray &ldif);
    void stop();
    bool isRunning() const { return process.state() != QProcess::NotRunning; }

    QString log() const;
    quint16 port = 0;
    quint16 ldapsPort = 0; // with useTls only

private:
    bool writeFile(const QString &name, const QByteArray &bytes) const;
    bool waitForPort(quint16 listening);

    QTemporaryDir dir;
    QString suffix;
    int sizeLimit = 0;
    QString certificate;
    QString key;
    QProcess process;
    QByteArray output;
};
