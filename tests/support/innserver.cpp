#include "innserver.h"
#include "serverlifetime.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <signal.h>
#include <unistd.h>

namespace {

const QString innBin = QStringLiteral("/usr/lib/news/bin");

// Port 0 lets the system choose an unused port. The listener closes when the function returns,
// which leaves the number free for a daemon to bind; 0 means that listening failed.
quint16 innFreePort()
{
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0))
        return 0;
    return server.serverPort();
}

bool innWriteFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Files already in the target are replaced and unreadable ones are skipped, so an unprivileged run
// still copies what it can read.
bool innCopyTree(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The part after the source root is kept: from "/etc/news", the file "/etc/news/filter/x"
        // becomes to + "/filter/x".
        const QString target = to + source.mid(from.size());
        if (it.fileInfo().isDir()) {
            QDir().mkpath(target);
        } else if (it.fileInfo().isReadable()) {
            // QFile::copy() refuses to overwrite, so an existing target has to go first.
            QFile::remove(target);
            QFile::copy(source, target);
        }
    }
    return true;
}

// One line of a reply from the feed connection, without CR LF; empty on time-out.
QByteArray innReadReply(QTcpSocket &socket)
{
    // One deadline covers the whole reply, so a line that trickles in piece by piece cannot extend
    // the ten seconds.
    QDeadlineTimer deadline(10000);
    while (!socket.canReadLine()) {
        if (deadline.hasExpired() || !socket.waitForReadyRead(int(deadline.remainingTime())))
            return QByteArray();
    }
    return socket.readLine().trimmed();
}

// Converts an article with LF or CRLF line ends to the form NNTP sends: CRLF ends, leading dots
// doubled, a lone dot as terminator. "a\n.b\n" becomes "a\r\n..b\r\n.\r\n".
QByteArray innWire(const QByteArray &article)
{
    QByteArray out;
    const QList<QByteArray> lines = article.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        // A final newline leaves an empty last piece after the split, which would go out as an
        // extra blank line. Empty pieces before it are real lines, such as the one between headers
        // and body, and stay.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        if (line.endsWith('\r'))
            line.chop(1);
        // Without the doubled dot, a body line holding only "." would end the article early and
        // the rest would be read as commands.
        if (line.startsWith('.'))
            out += '.';
        out += line + "\r\n";
    }
    return out + ".\r\n";
}

// The first header with this name, compared without regard to case, or empty when there is none.
// Continuation lines of a folded header are not joined.
QByteArray innHeader(const QByteArray &article, const QByteArray &name)
{
    for (const QByteArray &line : article.split('\n')) {
        // The first blank line ends the headers, so text in the body that looks like a header is
        // never matched.
        if (line.trimmed().isEmpty())
            break;
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return QByteArray();
}

} // namespace

InnServer::InnServer() = default;

InnServer::~InnServer()
{
    stop();
}

// Takes effect only in start(), which writes these groups into the active file with the status
// character as last field. On a running server use createGroup().
void InnServer::addGroup(const QString &name, const QString &description, char status)
{
    initialGroups.append(InitialGroup{name, description, status});
}

// Read by start(), so call it earlier. With no certificate path the TLS reader is not launched.
void InnServer::setTlsFiles(const QString &certificate, const QString &key)
{
    certificateFile = certificate;
    keyFile = key;
}

QString InnServer::innPath(const QString &relative) const
{
    return dir.path() + QLatin1Char('/') + relative;
}

// The executable to launch is the first element, either setpriv or the program itself; callers
// take it off the list and pass the rest as arguments.
QStringList InnServer::newsCommand(const QString &program, const QStringList &arguments) const
{
    QStringList command;
    // INN drops to its "news" user when started by root and refuses other users; as root
    // the daemons start as news directly, so every file they make is theirs.
    if (::getuid() == 0)
        command << QStringLiteral("/usr/bin/setpriv") << QStringLiteral("--reuid=news")
                << QStringLiteral("--regid=news") << QStringLiteral("--init-groups")
                // Changing the user clears the signal that stops a daemon with its test.
                << QStringLiteral("--pdeathsig=keep");
    command << program << arguments;
    return command;
}

// Runs a short-lived INN tool to its end, blocking for up to 15 seconds. True needs a normal exit
// with code 0; the output is added to the messages in either case, so log() can explain a failure.
bool InnServer::runAsNews(const QString &program, const QStringList &arguments, QByteArray *output)
{
    QStringList command = newsCommand(program, arguments);
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // INNCONF points INN's programs to the inn.conf in the temporary tree instead of the system's.
    environment.insert(QStringLiteral("INNCONF"), innPath(QStringLiteral("etc/inn.conf")));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.takeFirst(), command);
    const bool finished = process.waitForFinished(15000);
    if (!finished) {
        process.kill();
        process.waitForFinished(2000);
    }
    const QByteArray text = process.readAll();
    messages += program.toLocal8Bit() + ": " + text + '\n';
    if (output)
        *output = text;
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// True means only that the process was launched. It may not be listening yet, which is why start()
// follows each call with waitForPort().
bool InnServer::startDaemon(QProcess &process, const QString &program, const QStringList &arguments)
{
    QStringList command = newsCommand(program, arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("INNCONF"), innPath(QStringLiteral("etc/inn.conf")));
    process.setProcessEnvironment(environment);
    // Into a file: innd logs every article on its output, and a full pipe nobody reads
    // would stop it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // nnrpd can run twice under the same program name, so the address of the QProcess object keeps
    // the two output files apart.
    const QString output = innPath(QStringLiteral("log/%1-%2.out"))
                               .arg(QFileInfo(program).fileName())
                               .arg(quintptr(&process));
    process.setStandardOutputFile(output);
    daemonOutputs << output;
    stopWithThisProcess(process);
    process.start(command.takeFirst(), command);
    return process.waitForStarted(5000);
}

// Polls by connecting until the daemon accepts, for about ten seconds.
bool InnServer::waitForPort(quint16 port, QProcess &process)
{
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        // A daemon that has already exited will never open its port, so the wait ends at once.
        if (process.state() == QProcess::NotRunning)
            return false;
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return true;
        }
        // A refused local connection fails immediately; the pause keeps the loop from spinning.
        QThread::msleep(50);
    }
    return false;
}

// The order matters: files are written, ownership is handed over, the history index is built, innd
// comes up, and the readers follow. After a failure the daemons already running stay up until
// stop() or the destructor.
bool InnServer::start()
{
    if (!dir.isValid() || !QFileInfo::exists(innBin + QStringLiteral("/innd"))) {
        messages += "INN is not installed or the temporary directory failed\n";
        return false;
    }
    // The news user must reach the tree.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                          | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                          | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                          | QFileDevice::ExeOther);
    // innWriteFile() does not create parent directories, so they have to exist before the first
    // write.
    for (const char *sub : {"etc", "db", "spool/articles", "spool/overview", "spool/incoming/tmp",
                            "spool/outgoing", "spool/archive", "run", "log", "tmp", "http"})
        QDir().mkpath(innPath(QString::fromLatin1(sub)));
    // The system's configuration is the base; the files written further down replace their copies.
    innCopyTree(QStringLiteral("/etc/news"), innPath(QStringLiteral("etc")));

    innPort = innFreePort();
    readerPort = innFreePort();
    tlsReaderPort = innFreePort();
    // Each probed port is released again at once, so the system may hand out the same number
    // twice. Draw until all three differ.
    while (readerPort == innPort)
        readerPort = innFreePort();
    while (tlsReaderPort == innPort || tlsReaderPort == readerPort)
        tlsReaderPort = innFreePort();

    // inn.conf: the system's, with every path in the tree and our ports and names.
    QMap<QByteArray, QByteArray> settings;
    // Each entry is a setting name and a directory relative to the tree: "pathdb:db" becomes
    // pathdb with the value <dir>/db.
    for (const char *path : {"pathdb:db", "pathetc:etc", "pathrun:run", "pathspool:spool",
                             "pathlog:log", "pathtmp:tmp", "patharticles:spool/articles",
                             "pathoverview:spool/overview", "pathincoming:spool/incoming",
                             "pathoutgoing:spool/outgoing", "patharchive:spool/archive",
                             "pathhttp:http", "pathfilter:etc/filter"}) {
        const QList<QByteArray> parts = QByteArray(path).split(':');
        settings.insert(parts.at(0), innPath(QString::fromLatin1(parts.at(1))).toLocal8Bit());
    }
    settings.insert("port", QByteArray::number(innPort));
    // Readers pass posted articles on to innd, so this has to be the port innd listens on.
    settings.insert("nnrpdpostport", QByteArray::number(innPort));
    settings.insert("bindaddress", "127.0.0.1");
    settings.insert("pathhost", pathHost().toLatin1());
    settings.insert("domain", "localdomain");
    settings.insert("organization", "\"Sorvelle test server\"");
    settings.insert("doinnwatch", "false");
    // Zero switches off INN's age and size limits, so old or very large test articles are not
    // turned away for that.
    settings.insert("artcutoff", "0");
    settings.insert("maxartsize", "0");
    settings.insert("localmaxartsize", "0");
    settings.insert("pgpverify", "false");
    // A busy build machine must not make the readers refuse clients.
    settings.insert("nnrpdloadlimit", "0");
    if (!certificateFile.isEmpty()) {
        // The copied system tree may already hold files of these names, and QFile::copy() would
        // not replace them.
        QFile::remove(innPath(QStringLiteral("etc/server.pem")));
        QFile::remove(innPath(QStringLiteral("etc/server.key")));
        QFile::copy(certificateFile, innPath(QStringLiteral("etc/server.pem")));
        QFile::copy(keyFile, innPath(QStringLiteral("etc/server.key")));
        settings.insert("tlscertfile", innPath(QStringLiteral("etc/server.pem")).toLocal8Bit());
        settings.insert("tlskeyfile", innPath(QStringLiteral("etc/server.key")).toLocal8Bit());
    }
    QByteArray conf;
    QFile systemConf(QStringLiteral("/etc/news/inn.conf"));
    if (systemConf.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : systemConf.readAll().split('\n')) {
            const int colon = line.indexOf(':');
            // A system line whose key is set above is dropped, so that the key appears once, with
            // our value: "port: 119" yields the key "port" and is skipped. Comments and other
            // settings pass through unchanged.
            if (colon > 0 && !line.startsWith('#') && settings.contains(line.left(colon).trimmed()))
                continue;
            conf += line + '\n';
        }
    }
    for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        conf += it.key() + ": " + it.value() + '\n';
    // From here on ok collects the results: after one failed write the later ones are skipped, and
    // a single check below reports it.
    bool ok = innWriteFile(innPath(QStringLiteral("etc/inn.conf")), conf);

    // The reader's login: an anonymous reader may read, the tester may also post.
    QProcess hasher;
    hasher.start(QStringLiteral("openssl"), {QStringLiteral("passwd"), QStringLiteral("-6"), password()});
    hasher.waitForFinished(10000);
    const QByteArray hash = hasher.readAllStandardOutput().trimmed();
    // An empty hash means openssl did not run or failed; starting without a usable login entry
    // would only make later logins fail.
    ok = ok && !hash.isEmpty()
        && innWriteFile(innPath(QStringLiteral("etc/test.passwd")), user().toLatin1() + ':' + hash + '\n');
    // A local connection counts as "<anon>" until it logs in; ckpasswd then checks the password
    // against the file just written, and the access block matching the user name applies.
    const QByteArray readers = "auth \"local\" {\n    hosts: \"127.0.0.1, localhost\"\n"
                               "    auth: \"ckpasswd -f "
        + innPath(QStringLiteral("etc/test.passwd")).toLocal8Bit()
        + "\"\n    default: \"<anon>\"\n}\n"
          "access \"anon\" {\n    users: \"<anon>\"\n    newsgroups: \"*\"\n    access: R\n}\n"
          "access \"tester\" {\n    users: \"tester\"\n    newsgroups: \"*\"\n    access: RPA\n}\n";
    ok = ok && innWriteFile(innPath(QStringLiteral("etc/readers.conf")), readers);
    // Admits local connections as a feeding peer with streaming, which feedArticles() relies on.
    ok = ok
        && innWriteFile(innPath(QStringLiteral("etc/incoming.conf")),
                        "streaming: true\nmax-connections: 8\npeer ME {\n"
                        "  hostname: \"localhost, 127.0.0.1\"\n}\n");
    ok = ok
        && innWriteFile(innPath(QStringLiteral("etc/storage.conf")),
                        "method tradspool {\n    newsgroups: *\n    class: 0\n}\n");
    // No feeds to other sites, no control-message programs.
    ok = ok && innWriteFile(innPath(QStringLiteral("etc/newsfeeds")), "ME:*::\n");

    // An active line holds name, highest number, lowest number and status. A high mark of 0 below
    // a low mark of 1 means an empty group. innd needs control and junk to exist, so they are
    // listed whatever groups were added.
    QByteArray active = "control 0000000000 0000000001 n\ncontrol.cancel 0000000000 0000000001 n\n"
                        "junk 0000000000 0000000001 n\n";
    QByteArray times;
    QByteArray descriptions;
    // Dates the initial groups 30 days back (86400 * 30 = 2592000 seconds), so a query for
    // recently created groups can tell them from those made by createGroup().
    const QByteArray stamp = QByteArray::number(QDateTime::currentSecsSinceEpoch() - 86400 * 30);
    for (const InitialGroup &group : std::as_const(initialGroups)) {
        active += group.name.toLatin1() + " 0000000000 0000000001 " + group.status + '\n';
        times += group.name.toLatin1() + ' ' + stamp + " tester\n";
        // A group without a description gets no line in the newsgroups file, though it is still in
        // active.
        if (!group.description.isEmpty())
            descriptions += group.name.toLatin1() + '\t' + group.description.toUtf8() + '\n';
    }
    ok = ok && innWriteFile(innPath(QStringLiteral("db/active")), active)
        && innWriteFile(innPath(QStringLiteral("db/active.times")), times)
        && innWriteFile(innPath(QStringLiteral("db/newsgroups")), descriptions)
        && innWriteFile(innPath(QStringLiteral("db/history")), QByteArray());
    if (!ok) {
        messages += "could not write the INN tree\n";
        return false;
    }
    // As root everything written so far belongs to root, while the daemons run as news and must
    // write here. Files created after this point by runAsNews() or the daemons already have the
    // right owner.
    if (::getuid() == 0) {
        QProcess chown;
        chown.start(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("news:news"), dir.path()});
        chown.waitForFinished(10000);
    }
    QFile::setPermissions(innPath(QStringLiteral("etc/server.key")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Builds the index files for the empty history, which innd needs to start.
    if (!runAsNews(innBin + QStringLiteral("/makedbz"),
                   {QStringLiteral("-i"), QStringLiteral("-o"), QStringLiteral("-f"),
                    innPath(QStringLiteral("db/history"))}))
        return false;

    // Set before the first launch, so that stop() also cleans up when a later step fails.
    started = true;
    if (!startDaemon(innd, innBin + QStringLiteral("/innd"), {QStringLiteral("-d"), QStringLiteral("-c"), QStringLiteral("0")})
        || !waitForPort(innPort, innd)) {
        messages += "innd did not come up\n";
        return false;
    }
    // An open port does not yet mean that innd has created its local socket in run, so give it
    // time to appear before the readers start.
    const QDeadlineTimer control(10000);
    while (!QFileInfo::exists(innPath(QStringLiteral("run/nntpin"))) && !control.hasExpired())
        QThread::msleep(20);
    // The list ends with "-p", so the port number must be the first argument appended to it.
    const QStringList readerArguments = {QStringLiteral("-D"), QStringLiteral("-f"),
                                         QStringLiteral("-n"), QStringLiteral("-b"),
                                         QStringLiteral("127.0.0.1"), QStringLiteral("-p")};
    if (!startDaemon(reader, innBin + QStringLiteral("/nnrpd"), readerArguments + QStringList{QString::number(readerPort)})
        || !waitForPort(readerPort, reader)) {
        messages += "nnrpd did not come up\n";
        return false;
    }
    // "-S" makes this reader speak TLS from the first byte. Without a certificate, tlsReaderPort
    // has a number but nothing listens on it.
    if (!certificateFile.isEmpty()
        && (!startDaemon(tlsReader, innBin + QStringLiteral("/nnrpd"),
                         readerArguments + QStringList{QString::number(tlsReaderPort), QStringLiteral("-S")})
            || !waitForPort(tlsReaderPort, tlsReader))) {
        messages += "nnrpd -S did not come up\n";
        return false;
    }
    return true;
}

// Ends the readers before innd, which they depend on. A second call returns at once, so an
// explicit stop() followed by the destructor is fine.
void InnServer::stop()
{
    if (!started)
        return;
    started = false;
    for (QProcess *process : {&reader, &tlsReader}) {
        if (process->state() == QProcess::NotRunning)
            continue;
        // The readers' per-connection children end with their clients; end them too.
        QProcess children;
        // The children must be listed while their parent lives: once it exits they get a new
        // parent, and pgrep -P no longer finds them.
        children.start(QStringLiteral("pgrep"), {QStringLiteral("-P"), QString::number(process->processId())});
        children.waitForFinished(3000);
        process->terminate();
        for (const QByteArray &pid : children.readAllStandardOutput().split('\n')) {
            if (!pid.trimmed().isEmpty())
                ::kill(pid_t(pid.trimmed().toLongLong()), SIGTERM);
        }
        if (!process->waitForFinished(5000)) {
            process->kill();
            process->waitForFinished(2000);
        }
    }
    if (innd.state() != QProcess::NotRunning) {
        // ctlinnd asks innd to shut down in an orderly way, closing its databases; killing it is
        // the fallback when it has not gone within five seconds.
        runAsNews(innBin + QStringLiteral("/ctlinnd"),
                  {QStringLiteral("-t"), QStringLiteral("5"), QStringLiteral("shutdown"), QStringLiteral("test done")});
        if (!innd.waitForFinished(5000)) {
            innd.kill();
            innd.waitForFinished(2000);
        }
    }

}

// Our own messages come first, then the last 4000 bytes of each daemon output and INN log. Files
// that cannot be opened are left out.
QString InnServer::log() const
{
    QByteArray text = messages;
    QStringList files = daemonOutputs;
    for (const char *file : {"log/news.err", "log/news.notice", "log/errlog"})
        files << innPath(QString::fromLatin1(file));
    for (const QString &path : std::as_const(files)) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            text += QFileInfo(path).fileName().toLocal8Bit() + ":\n" + f.readAll().right(4000);
    }
    return QString::fromLocal8Bit(text);
}

// Needs a running innd, since ctlinnd hands it the command. The description goes straight into the
// newsgroups file beforehand; an empty one adds nothing. Status "y" allows posting.
bool InnServer::createGroup(const QString &name, const QString &description)
{
    if (!description.isEmpty()) {
        QFile file(innPath(QStringLiteral("db/newsgroups")));
        if (!file.open(QIODevice::Append))
            return false;
        file.write(name.toLatin1() + '\t' + description.toUtf8() + '\n');
    }
    return runAsNews(innBin + QStringLiteral("/ctlinnd"),
                     {QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("newgroup"), name,
                      QStringLiteral("y"), user()});
}

// The message ID is passed as given, so it must have its angle brackets, as in the article's
// header.
bool InnServer::cancelArticle(const QString &messageId)
{
    return runAsNews(innBin + QStringLiteral("/ctlinnd"),
                     {QStringLiteral("-t"), QStringLiteral("10"), QStringLiteral("cancel"), messageId});
}

// Lines end in plain LF; innWire() turns them into CRLF when the article is fed. The blank line
// before the body ends the headers, and messageId must include its angle brackets.
QByteArray InnServer::makeArticle(const QString &groups, const QString &messageId,
                                  const QString &subject, const QByteArray &body)
{
    return "Path: feeder!not-for-mail\nFrom: Feeder <feeder@example.test>\nNewsgroups: "
        + groups.toLatin1() + "\nSubject: " + subject.toUtf8() + "\nDate: "
        + QDateTime::currentDateTimeUtc().toString(Qt::RFC2822Date).toLatin1()
        + "\nMessage-ID: " + messageId.toLatin1() + "\n\n" + body;
}

// Stops at the first article that is not accepted. Those accepted before it stay on the server, so
// false does not mean that nothing arrived.
bool InnServer::feedArticles(const QList<QByteArray> &articles)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, innPort);
    if (!socket.waitForConnected(5000) || !innReadReply(socket).startsWith("200")) {
        messages += "feed: no greeting\n";
        return false;
    }
    socket.write("MODE STREAM\r\n");
    if (!innReadReply(socket).startsWith("203")) {
        messages += "feed: no streaming\n";
        return false;
    }
    // Streamed in batches: every TAKETHIS is answered 239 when taken.
    const int batch = 50;
    // With 120 articles the batches are 0 to 49, 50 to 99 and 100 to 119, the last one cut short
    // by qMin. At most 50 commands await an answer at a time.
    for (int start = 0; start < articles.size(); start += batch) {
        const int end = qMin(int(articles.size()), start + batch);
        QByteArray out;
        for (int i = start; i < end; ++i)
            out += "TAKETHIS " + innHeader(articles.at(i), "Message-ID") + "\r\n"
                + innWire(articles.at(i));
        socket.write(out);
        // One wait may send only part of the batch, so repeat until the socket's buffer is empty.
        while (socket.bytesToWrite() > 0) {
            if (!socket.waitForBytesWritten(10000)) {
                messages += "feed: write stalled\n";
                return false;
            }
        }
        // Exactly one reply is read per article sent, which keeps replies and commands in step for
        // the next batch. A time-out gives an empty reply and counts as a refusal.
        for (int i = start; i < end; ++i) {
            const QByteArray reply = innReadReply(socket);
            if (!reply.startsWith("239")) {
                messages += "feed: " + reply + '\n';
                return false;
            }
        }
    }
    // Every article has been acknowledged by now, so the answer to QUIT does not affect the
    // result.
    socket.write("QUIT\r\n");
    innReadReply(socket);
    return true;
}
