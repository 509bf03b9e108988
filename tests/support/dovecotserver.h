#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A real dovecot serving POP3 and IMAP on 127.0.0.1 for one test program: its configuration,
// runtime and state files, log, passwd-file and the users' maildirs all live in a fresh
// temporary directory. It runs in the foreground as a direct child and is stopped (SIGTERM,
// by pid) in the destructor. Each protocol has a plain listener (STARTTLS allowed for IMAP)
// and an implicit-TLS one, all using the given certificate. Started once, it serves every
// case of the program that needs no configuration of its own: startOver() between cases.
class DovecotServer
{
public:
    // certificate and key are PEM files, e.g. the transfer tests' "good" leaf.
    DovecotServer(const QString &certificate, const QString &key);
    ~DovecotServer();

    DovecotServer(const DovecotServer &) = delete;
    DovecotServer &operator=(const DovecotServer &) = delete;

    // Before start(): a user with a {PLAIN} password (so USER/PASS, APOP, CRAM-MD5, PLAIN
    // and LOGIN all work for it).
    void addUser(const QString &name, const QString &password);
    // Before start(): a line added to the generated dovecot.conf as it stands.
    void addConfigLine(const QString &line) { extraConfig << line; }
    // Before start(): the password database cannot answer for this user (a temporary
    // failure), whatever the password: logins are refused as the server's trouble
    // ("[UNAVAILABLE]", "[SYS/TEMP]"), not as a wrong password.
    bool failLoginsOf(const QString &user);

    // Writes the configuration, starts dovecot and waits for all four ports. False (see
    // log()) when it does not come up within ten seconds.
    bool start();
    void stop();
    // What a freshly started server would be, without the start: the mail sessions the last
    // case left are ended and every user's mailbox is empty. Starts the server when it is not
    // running (a case may have stopped it). False (see log()) when that fails.
    bool startOver();
    // The signal to the master and every process it started, as a crash or a hang does:
    // SIGSTOP leaves the clients' connections open and unanswered, SIGKILL breaks them.
    void signalAll(int signal);
    bool isRunning() const { return process.state() != QProcess::NotRunning; }

    // dovecot's own log and whatever it printed.
    QString log();
    QString root() const { return dir.path(); }
    QString configFile() const;
    QString homeOf(const QString &user) const;
    QString maildirOf(const QString &user) const;

    // Puts the raw bytes, as they stand, into the user's INBOX as a new message (delivery
    // order is kept). Works before and while the server runs. Returns the file's base name.
    QString deliver(const QString &user, const QByteArray &raw);
    // What is left in the user's INBOX (new and cur), in delivery order: base name → bytes.
    QMap<QString, QByteArray> inbox(const QString &user) const;

    quint16 pop3Port = 0;
    quint16 pop3sPort = 0;
    quint16 imapPort = 0;
    quint16 imapsPort = 0;

private:
    bool prepareUser(const QString &user) const;
    bool waitForPorts();
    bool endMailSessions();

    QTemporaryDir dir;
    QString certificatePath;
    QString keyPath;
    QList<QPair<QString, QString>> users;
    QStringList extraConfig;
    QProcess process;
    QByteArray output;
    int deliveries = 0;
};
