#include "dovecotserver.h"
#include "serverlifetime.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

quint16 dovecotFreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// dovecot refuses uid 0 for mail: as root the mail belongs to nobody, otherwise to us.
struct DovecotMailOwner
{
    uid_t uid;
    gid_t gid;
    QString user;
    QString group;
};

DovecotMailOwner dovecotMailOwner()
{
    if (::geteuid() == 0) {
        const passwd *pw = ::getpwnam("nobody");
        const group *gr = ::getgrnam("nogroup");
        return {pw ? pw->pw_uid : 65534, gr ? gr->gr_gid : 65534, QStringLiteral("nobody"),
                QStringLiteral("nogroup")};
    }
    const passwd *pw = ::getpwuid(::geteuid());
    const group *gr = ::getgrgid(::getegid());
    return {::geteuid(), ::getegid(), QString::fromLocal8Bit(pw ? pw->pw_name : ""),
            QString::fromLocal8Bit(gr ? gr->gr_name : "")};
}

// Every process below pid, from the kernel's lists of children.
QList<pid_t> dovecotDescendants(pid_t pid)
{
    QList<pid_t> found;
    QList<pid_t> pending{pid};
    while (!pending.isEmpty()) {
        const pid_t parent = pending.takeFirst();
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(parent));
        if (!children.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (const pid_t id = pid_t(child.trimmed().toInt()); id > 0) {
                found << id;
                pending << id;
            }
        }
    }
    return found;
}

// Waits until every process of the list has ended, at most ms milliseconds; false when some
// still run. A process that cannot be watched has ended already.
bool dovecotWaitForExit(const QList<pid_t> &pids, int ms)
{
    QList<pollfd> watched;
    for (const pid_t pid : pids) {
        // Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
        const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (fd >= 0)
            watched.append({fd, POLLIN, 0});
    }
    QElapsedTimer timer;
    timer.start();
    bool ended = true;
    for (const pollfd &each : std::as_const(watched)) {
        pollfd one = each;
        const int left = int(qMax<qint64>(0, ms - timer.elapsed()));
        if (::poll(&one, 1, left) != 1)
            ended = false;
    }
    for (const pollfd &each : std::as_const(watched))
        ::close(each.fd);
    return ended;
}

bool dovecotOwn(const QString &path)
{
    const DovecotMailOwner owner = dovecotMailOwner();
    return ::chown(QFile::encodeName(path).constData(), owner.uid, owner.gid) == 0
        || ::geteuid() != 0;
}

} // namespace

DovecotServer::DovecotServer(const QString &certificate, const QString &key)
    : certificatePath(certificate), keyPath(key)
{
    // The login and mail processes run as other users and must reach their files.
    ::chmod(QFile::encodeName(dir.path()).constData(), 0755);
}

DovecotServer::~DovecotServer()
{
    stop();
}

void DovecotServer::addUser(const QString &name, const QString &password)
{
    users.append({name, password});
}

bool DovecotServer::failLoginsOf(const QString &user)
{
    // A checkpassword program's exit status 111 is its temporary failure; after the
    // passwd-file, which does not know the user, it leaves dovecot no answer.
    const QString script = dir.filePath(QStringLiteral("tempfail-") + user);
    QFile file(script);
    if (!file.open(QIODevice::WriteOnly) || file.write("#!/bin/sh\nexit 111\n") < 0)
        return false;
    file.close();
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                             | QFileDevice::ExeOwner | QFileDevice::ReadOther
                             | QFileDevice::ExeOther | QFileDevice::ReadGroup
                             | QFileDevice::ExeGroup))
        return false;
    addConfigLine(QStringLiteral("passdb {\n  driver = checkpassword\n  args = %1\n"
                                 "  username_filter = %2\n}")
                      .arg(script, user));
    return true;
}

QString DovecotServer::configFile() const
{
    return dir.filePath(QStringLiteral("dovecot.conf"));
}

QString DovecotServer::homeOf(const QString &user) const
{
    return dir.filePath(QStringLiteral("home/") + user);
}

QString DovecotServer::maildirOf(const QString &user) const
{
    return homeOf(user) + QStringLiteral("/Maildir");
}

bool DovecotServer::prepareUser(const QString &user) const
{
    const QString maildir = maildirOf(user);
    for (const char *sub : {"", "/new", "/cur", "/tmp"}) {
        const QString path = maildir + QLatin1String(sub);
        if (!QDir().mkpath(path))
            return false;
    }
    for (const QString &path : {homeOf(user), maildir, maildir + QStringLiteral("/new"),
                                maildir + QStringLiteral("/cur"), maildir + QStringLiteral("/tmp")}) {
        if (!dovecotOwn(path))
            return false;
    }
    return true;
}

bool DovecotServer::start()
{
    pop3Port = dovecotFreePort();
    pop3sPort = dovecotFreePort();
    imapPort = dovecotFreePort();
    imapsPort = dovecotFreePort();
    while (pop3sPort == pop3Port)
        pop3sPort = dovecotFreePort();
    while (imapPort == pop3Port || imapPort == pop3sPort)
        imapPort = dovecotFreePort();
    while (imapsPort == pop3Port || imapsPort == pop3sPort || imapsPort == imapPort)
        imapsPort = dovecotFreePort();

    QDir().mkpath(dir.filePath(QStringLiteral("run")));
    QDir().mkpath(dir.filePath(QStringLiteral("state")));
    QDir().mkpath(dir.filePath(QStringLiteral("home")));

    QByteArray passwd;
    for (const auto &[name, password] : std::as_const(users)) {
        passwd += name.toUtf8() + ":{PLAIN}" + password.toUtf8() + "\n";
        if (!prepareUser(name)) {
            output += "cannot prepare the maildir of " + name.toUtf8() + "\n";
            return false;
        }
    }
    QFile passwdFile(dir.filePath(QStringLiteral("passwd")));
    if (!passwdFile.open(QIODevice::WriteOnly) || passwdFile.write(passwd) != passwd.size())
        return false;
    passwdFile.close();

    const DovecotMailOwner owner = dovecotMailOwner();
    QStringList conf;
    conf << QStringLiteral("instance_name = sorvelle-test-%1-%2")
                .arg(QCoreApplication::applicationPid())
                .arg(QFileInfo(dir.path()).fileName())
         << QStringLiteral("base_dir = %1").arg(dir.filePath(QStringLiteral("run")))
         << QStringLiteral("state_dir = %1").arg(dir.filePath(QStringLiteral("state")))
         << QStringLiteral("log_path = %1").arg(dir.filePath(QStringLiteral("dovecot.log")))
         << QStringLiteral("listen = 127.0.0.1")
         << QStringLiteral("protocols = pop3 imap")
         << QStringLiteral("ssl = yes")
         << QStringLiteral("ssl_cert = <%1").arg(certificatePath)
         << QStringLiteral("ssl_key = <%1").arg(keyPath)
         << QStringLiteral("disable_plaintext_auth = no")
         << QStringLiteral("auth_mechanisms = plain login cram-md5 apop")
         << QStringLiteral("auth_verbose = yes")
         << QStringLiteral("mail_location = maildir:~/Maildir")
         << QStringLiteral("pop3_uidl_format = %08Xu%08Xv")
         << QStringLiteral("first_valid_uid = %1").arg(owner.uid)
         << QStringLiteral("passdb {\n  driver = passwd-file\n  args = %1\n}")
                .arg(passwdFile.fileName())
         << QStringLiteral("userdb {\n  driver = static\n  args = uid=%1 gid=%2 home=%3/%u\n}")
                .arg(owner.user, owner.group, dir.filePath(QStringLiteral("home")))
         << QStringLiteral("service pop3-login {\n"
                           "  inet_listener pop3 {\n    port = %1\n  }\n"
                           "  inet_listener pop3s {\n    port = %2\n    ssl = yes\n  }\n}")
                .arg(pop3Port)
                .arg(pop3sPort)
         << QStringLiteral("service imap-login {\n"
                           "  inet_listener imap {\n    port = %1\n  }\n"
                           "  inet_listener imaps {\n    port = %2\n    ssl = yes\n  }\n}")
                .arg(imapPort)
                .arg(imapsPort)
         // The cases of one program share the server: one case's failed logins must not
         // delay the logins of the next.
         << QStringLiteral("service anvil {\n"
                           "  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}");
    if (::geteuid() != 0) {
        conf << QStringLiteral("default_internal_user = %1").arg(owner.user)
             << QStringLiteral("default_login_user = %1").arg(owner.user)
             << QStringLiteral("default_internal_group = %1").arg(owner.group);
    }
    conf << extraConfig;
    QFile confFile(configFile());
    const QByteArray confBytes = conf.join(QLatin1Char('\n')).toUtf8() + '\n';
    if (!confFile.open(QIODevice::WriteOnly) || confFile.write(confBytes) != confBytes.size())
        return false;
    confFile.close();

    // Not pipes: dovecot's children inherit them, and a full pipe must not stall them.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(dir.filePath(QStringLiteral("dovecot.out")));
    process.setStandardErrorFile(dir.filePath(QStringLiteral("dovecot.out")), QIODevice::Append);
    stopWithThisProcess(process);
    process.start(QStringLiteral("dovecot"), {QStringLiteral("-F"), QStringLiteral("-c"), configFile()});
    if (!process.waitForStarted(5000))
        return false;
    return waitForPorts();
}

bool DovecotServer::waitForPorts()
{
    QElapsedTimer timer;
    timer.start();
    for (const quint16 port : {pop3Port, pop3sPort, imapPort, imapsPort}) {
        bool up = false;
        while (!up && timer.elapsed() < 10000) {
            if (process.state() == QProcess::NotRunning)
                return false;
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            up = probe.waitForConnected(500);
            // The plain listeners greet once the auth service is ready; a client that
            // leaves before that keeps dovecot from shutting down promptly.
            if (up && (port == pop3Port || port == imapPort)) {
                while (!probe.canReadLine() && probe.waitForReadyRead(2000)) {
                }
                up = probe.canReadLine();
            }
            if (!up)
                QThread::msleep(50);
        }
        if (!up)
            return false;
    }
    return true;
}

bool DovecotServer::endMailSessions()
{
    // A mail process writes its mailbox's index files until it has served its client; the
    // client of the last case has gone, so it ends within moments, or is ended.
    QList<pid_t> sessions;
    for (const pid_t pid : dovecotDescendants(pid_t(process.processId()))) {
        QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
        if (!comm.open(QIODevice::ReadOnly))
            continue;
        const QByteArray name = comm.readAll().trimmed();
        if (name == "imap" || name == "pop3")
            sessions << pid;
    }
    if (dovecotWaitForExit(sessions, 3000))
        return true;
    for (const pid_t pid : std::as_const(sessions))
        ::kill(pid, SIGKILL);
    if (dovecotWaitForExit(sessions, 5000))
        return true;
    output += "a mail session of the last case did not end\n";
    return false;
}

bool DovecotServer::startOver()
{
    if (isRunning() && !endMailSessions())
        return false;
    for (const auto &user : std::as_const(users)) {
        if (!QDir(homeOf(user.first)).removeRecursively() || !prepareUser(user.first)) {
            output += "cannot empty the mailbox of " + user.first.toUtf8() + "\n";
            return false;
        }
    }
    return isRunning() || start();
}

void DovecotServer::stop()
{
    if (process.state() == QProcess::NotRunning)
        return;
    const pid_t master = pid_t(process.processId());
    ::kill(master, SIGTERM);
    if (process.waitForFinished(2000))
        return;
    // A login process still serving a client that just left can hold the master's shutdown
    // for seconds: end the master's own children, then the master.
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(master));
    if (children.open(QIODevice::ReadOnly)) {
        for (const QByteArray &child : children.readAll().split(' ')) {
            if (const pid_t pid = pid_t(child.trimmed().toInt()); pid > 0)
                ::kill(pid, SIGKILL);
        }
    }
    process.kill();
    process.waitForFinished(5000);
}

void DovecotServer::signalAll(int signal)
{
    if (process.state() == QProcess::NotRunning)
        return;
    const pid_t master = pid_t(process.processId());
    const QList<pid_t> children = dovecotDescendants(master);
    // The master first, so it starts nothing new while its children go.
    ::kill(master, signal);
    for (const pid_t pid : children)
        ::kill(pid, signal);
    if (signal == SIGKILL)
        process.waitForFinished(5000);
}

QString DovecotServer::log()
{
    QByteArray text = output;
    for (const char *name : {"dovecot.out", "dovecot.log"}) {
        QFile file(dir.filePath(QLatin1String(name)));
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return QString::fromLocal8Bit(text);
}

QString DovecotServer::deliver(const QString &user, const QByteArray &raw)
{
    if (!prepareUser(user))
        return QString();
    // A zero-padded sequence first, so names sort in delivery order in new/ and cur/; and
    // again at the end: dovecot hashes the names mostly by their last characters, and names
    // that all end alike fall into few buckets, which costs it time growing with the square
    // of the messages on every SELECT.
    ++deliveries;
    const QString name = QStringLiteral("%1.M%2P%3.sorvelle%2")
                             .arg(1000000000 + deliveries)
                             .arg(deliveries)
                             .arg(QCoreApplication::applicationPid());
    const QString maildir = maildirOf(user);
    const QString temporary = maildir + QStringLiteral("/tmp/") + name;
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly) || file.write(raw) != raw.size())
        return QString();
    file.close();
    dovecotOwn(temporary);
    if (!QFile::rename(temporary, maildir + QStringLiteral("/new/") + name))
        return QString();
    return name;
}

QMap<QString, QByteArray> DovecotServer::inbox(const QString &user) const
{
    QMap<QString, QByteArray> messages;
    for (const char *sub : {"/new", "/cur"}) {
        const QDir folder(maildirOf(user) + QLatin1String(sub));
        for (const QFileInfo &info : folder.entryInfoList(QDir::Files)) {
            QFile file(info.filePath());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            // cur/ names carry ":2,<flags>"; the base name is what deliver() returned.
            messages.insert(info.fileName().section(QLatin1Char(':'), 0, 0), file.readAll());
        }
    }
    return messages;
}
