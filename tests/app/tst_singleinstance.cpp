/*
 * Checks how one running instance listens on a local socket and how a later start hands it a
 * message, with real sockets and child processes. A test usually creates a listening
 * SingleInstance, spies on messageReceived and waits in the event loop while another process
 * sends. That process is either the built program or this same binary, which main() turns into a
 * plain sender when it is called with "--send". The other tests deal with what may already lie at
 * the socket's path: a dead socket, a live one, or a directory or socket of another user.
 */
#include "app/singleinstance.h"

#include "testenvironment.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void messageReachesRunningInstance();
    void noInstanceMeansNotDelivered();
    void staleSocketIsReplaced();
    void secondLiveInstanceCannotListen();
    void realSecondStartHandsOverArguments_data();
    void realSecondStartHandsOverArguments();
    void fallbackDirectoryIsPrivate_data();
    void fallbackDirectoryIsPrivate();
    void foreignSocketIsRefused();

private:
    // Made once and shared by all tests, which is why each test takes an instance id of its own:
    // their sockets do not meet.
    std::unique_ptr<TestEnvironment> environment;
};

void TestSingleInstance::initTestCase()
{
    environment.reset(new TestEnvironment);
}

void TestSingleInstance::messageReachesRunningInstance()
{
    SingleInstance first(QStringLiteral("gate-a"));
    QVERIFY(first.listen());
    QVERIFY(first.socketPath().startsWith(environment->runtimeDir()));
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    // The sender blocks, so it runs in a child process while this loop serves the server.
    QProcess sender;
    sender.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--send"), QStringLiteral("gate-a"),
                                                           QStringLiteral("-file C:\\x\\s y")});
    // The wait runs the event loop, without which the server could not accept the connection; the
    // text must then arrive unchanged, backslashes and blank included.
    QVERIFY(received.wait(20000));
    QCOMPARE(received.first().first().toString(), QStringLiteral("-file C:\\x\\s y"));
    QVERIFY(sender.waitForFinished(20000));
    QCOMPARE(sender.exitCode(), 0);
}

void TestSingleInstance::noInstanceMeansNotDelivered()
{
    SingleInstance nobody(QStringLiteral("gate-none"));
    // Nothing listens under this id, so the send must report failure instead of passing for a
    // delivery.
    QVERIFY(!nobody.sendMessage(QStringLiteral("x"), 500));
}

void TestSingleInstance::staleSocketIsReplaced()
{
    SingleInstance probe(QStringLiteral("gate-stale"));
    // A socket file without a listener, as a killed instance leaves it.
    const QByteArray path = QFile::encodeName(probe.socketPath());
    // bind() creates the socket file and close() does not remove it, so a file without a listener
    // stays behind.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // Cuts a path too long for sun_path; the file would then lie elsewhere and the existence check
    // below would fail.
    qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFile::exists(probe.socketPath()));

    // A plain bind() to an existing path fails, so listen() has to get the dead file out of the
    // way.
    QVERIFY(probe.listen());
    QVERIFY(probe.isListening());
}

void TestSingleInstance::secondLiveInstanceCannotListen()
{
    SingleInstance first(QStringLiteral("gate-b"));
    QVERIFY(first.listen());
    SingleInstance second(QStringLiteral("gate-b"));
    // The counterpart of the stale socket: here the owner still answers, so its socket must not be
    // taken over.
    QVERIFY(!second.listen());
    QVERIFY(first.isListening());
}

void TestSingleInstance::realSecondStartHandsOverArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no arguments") << QStringList() << QString();
    // A blank inside an argument travels as \s, which leaves the plain blank as the separator
    // between arguments.
    QTest::newRow("url with blank") << QStringList{"-url", "mailto:a b@example.org"}
                                    << QStringLiteral("-url mailto:a\\sb@example.org");
    // A backslash is doubled and a tab becomes \t, while the accented letters pass as they are.
    QTest::newRow("tab, backslash and non-ASCII")
        << QStringList{"-attach", "C:\\dir\tname", "r\u00e9sum\u00e9.pdf"}
        << QStringLiteral("-attach C:\\\\dir\\tname r\u00e9sum\u00e9.pdf");
}

void TestSingleInstance::realSecondStartHandsOverArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    // Stands in for the running program under its real id.
    SingleInstance first(QStringLiteral("halcotrine-Orvane-Qt"));
    QVERIFY(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);

    QProcess second;
    second.start(QStringLiteral(SORVELLE_EXECUTABLE), arguments);
    // Must succeed for the row without arguments too: an empty message is still delivered.
    QVERIFY(received.wait(30000));
    QCOMPARE(received.first().first().toString(), message);
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    // A handed-over start never touches the configuration.
    QVERIFY(!QFile::exists(environment->defaultConfigDirectory()));
}

void TestSingleInstance::fallbackDirectoryIsPrivate_data()
{
    QTest::addColumn<QString>("runtime");  // XDG_RUNTIME_DIR: "" unset, "open" a 0755 one
    QTest::addColumn<int>("existing");     // mode of a fallback directory already there; 0: none
    QTest::addColumn<bool>("foreign");     // that directory belongs to another user
    QTest::addColumn<bool>("usable");
    QTest::newRow("no runtime directory") << QString() << 0 << false << true;
    QTest::newRow("runtime directory open to others") << QStringLiteral("open") << 0 << false << true;
    QTest::newRow("looser fallback tightened") << QString() << 0777 << false << true;
    QTest::newRow("fallback of another user") << QString() << 0700 << true << false;
}

// Without a runtime directory of the user's the socket used to stand under a fixed name in
// the shared temporary directory: another user listening there first got every command line.
void TestSingleInstance::fallbackDirectoryIsPrivate()
{
    QFETCH(QString, runtime);
    QFETCH(int, existing);
    QFETCH(bool, foreign);
    QFETCH(bool, usable);
    if (foreign && ::getuid() != 0)
        QSKIP("only root can make a directory for another user");
    QTemporaryDir temporary;
    // Qt's hex digits stand for owner, user, group and other, so 0x7777 is mode 0777, open like a
    // shared temporary directory.
    QVERIFY(QFile::setPermissions(temporary.path(), QFileDevice::Permissions(0x7777)));
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    if (runtime.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else {
        const QString open = temporary.filePath(QStringLiteral("session"));
        QVERIFY(QDir().mkdir(open));
        QVERIFY(QFile::setPermissions(open, QFileDevice::Permissions(0x7755)));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(open));
    }
    // The directory name carries the user id: for id 1000 it is sorvelle-runtime-1000.
    const QString fallback = temporary.filePath(QStringLiteral("sorvelle-runtime-%1").arg(::getuid()));
    if (existing) {
        QVERIFY(QDir().mkdir(fallback));
        // chmod() sets the exact mode, whereas the umask could have narrowed what mkdir() made.
        QCOMPARE(::chmod(QFile::encodeName(fallback).constData(), mode_t(existing)), 0);
        // This row runs as root, whom mode 0700 does not keep out, so the refusal has to come from
        // a look at the owner.
        if (foreign)
            QCOMPARE(::chown(QFile::encodeName(fallback).constData(), 65534, 65534), 0);
    }

    SingleInstance instance(QStringLiteral("gate-fallback"));
    const bool listening = instance.listen();
    // Both variables are set back before the outcome is checked, since a failing check returns at
    // once and the next test needs the shared runtime directory.
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemporary);

    QCOMPARE(listening, usable);
    if (!usable) {
        QVERIFY(instance.socketPath().isEmpty());
        return;
    }
    QCOMPARE(QFileInfo(instance.socketPath()).path(), fallback);
    struct stat info;
    // lstat() looks at the entry itself, so a symbolic link in its place would not pass for the
    // directory.
    QCOMPARE(::lstat(QFile::encodeName(fallback).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 07777), 0700);
    QCOMPARE(info.st_uid, ::getuid());
}

// A socket of another user's in the socket's place is not handed the command line.
void TestSingleInstance::foreignSocketIsRefused()
{
    if (::getuid() != 0)
        QSKIP("only root can give a socket to another user");
    SingleInstance first(QStringLiteral("gate-foreign"));
    QVERIFY(first.listen());
    QSignalSpy received(&first, &SingleInstance::messageReceived);
    // Given away after listen(), so the server still works and the file's owner is the one thing
    // wrong.
    QCOMPARE(::chown(QFile::encodeName(first.socketPath()).constData(), 65534, 65534), 0);

    QProcess sender;
    sender.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--send"), QStringLiteral("gate-foreign"), QStringLiteral("-url x")});
    QVERIFY(sender.waitForStarted(20000));
    // Expected to time out; the event loop runs meanwhile, so a message that was sent would be
    // noticed.
    QVERIFY(!received.wait(2000));
    // The sender may have ended during the wait above, and waitForFinished() returns false for a
    // process no longer running.
    QVERIFY(sender.state() == QProcess::NotRunning || sender.waitForFinished(20000));
    QCOMPARE(sender.exitCode(), 1);
}

// "--send ID TEXT": the sending half of messageReachesRunningInstance.
int main(int argc, char *argv[])
{
    // Must come before the test framework sees the arguments; the exit code carries the result of
    // sendMessage() back to the parent, 0 for delivered and 1 for not.
    if (argc == 4 && qstrcmp(argv[1], "--send") == 0) {
        QCoreApplication app(argc, argv);
        SingleInstance sender(QString::fromLocal8Bit(argv[2]));
        return sender.sendMessage(QString::fromLocal8Bit(argv[3]), 10000) ? 0 : 1;
    }
    QCoreApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
