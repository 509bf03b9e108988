/*
 * Writes messages to files in temporary directories and compares the bytes read back with what
 * each test expects. The last argument of saveAsText picks the source: 0 stores the whole message
 * unchanged apart from its line ends, while 1 stores the decoded text of the first part under a
 * short header block. The test environment is made before the first test and deleted after the
 * last one.
 */
#include "message/message.h"
#include "message/messagefile_p.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QTemporaryDir>
#include <QTest>

class TestMessageFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { delete environment; }

    void wholeMessage_data();
    void wholeMessage();
    void partAsText();
    void failure();
    void extension_data();
    void extension();

private:
    TestEnvironment *environment = nullptr;
};

void TestMessageFile::initTestCase()
{
    environment = new TestEnvironment;
}

void TestMessageFile::wholeMessage_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<bool>("crlf");
    QTest::addColumn<QByteArray>("expected");

    // The pair \xc3( is not valid UTF-8, so a detour through QString would alter it; the row
    // passes only if the bytes are copied as they are.
    QTest::newRow("CR LF, 8-bit bytes unchanged")
        << QByteArray("Subject: \xe9\n\n\x80\xff\xc3(\n") << true
        << QByteArray("Subject: \xe9\r\n\r\n\x80\xff\xc3(\r\n");
    QTest::newRow("stored CR LF is not doubled") << QByteArray("A: 1\r\n\r\nb\r\n") << true
                                                 << QByteArray("A: 1\r\n\r\nb\r\n");
    QTest::newRow("LF kept") << QByteArray("A: 1\n\nb") << false << QByteArray("A: 1\n\nb");
}

void TestMessageFile::wholeMessage()
{
    QFETCH(QByteArray, raw);
    QFETCH(bool, crlf);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.eml"));
    // The target starts out longer than the result of any row, so a write that did not truncate
    // would leave old bytes behind the new ones.
    putFile(path, "old contents that are longer than the new ones");
    Message message(raw);
    QVERIFY(message.saveAsText(path, crlf, 0));
    QCOMPARE(fileBytes(path), expected);
}

void TestMessageFile::partAsText()
{
    // A quoted-printable Latin-1 part: decoded, then written as UTF-8 under the header block.
    Message message("From: bob@example.net\nSubject: Caf=?iso-8859-1?q?=E9?=\n"
                    "Date: Sun, 4 Jan 2009 12:00:00 +0000\nMIME-Version: 1.0\n"
                    "Content-Type: text/plain; charset=iso-8859-1\n"
                    "Content-Transfer-Encoding: quoted-printable\n\ncaf=E9\nline two\n");
    QVERIFY(message.parseMIME(false, false));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("part.txt"));
    QVERIFY(message.saveAsText(path, true, 1));
    const QByteArray bytes = fileBytes(path);
    // The message has From first, yet the file begins with Date: the block is put together from
    // chosen fields, and no MIME field stands between Subject and the text.
    QVERIFY(bytes.startsWith("Date: "));
    QVERIFY(bytes.contains("\r\nFrom: bob@example.net\r\nSubject: Caf\xc3\xa9\r\n\r\ncaf\xc3\xa9\r\nline two\r\n"));
    QVERIFY(!bytes.contains("\n\n"));
}

void TestMessageFile::failure()
{
    QTemporaryDir dir;
    putFile(dir.filePath(QStringLiteral("plain")), "x");
    Message message("A: 1\n\nb\n");
    // An ordinary file has the name plain, so no path below it can be opened.
    QVERIFY(!message.saveAsText(dir.filePath(QStringLiteral("plain/m.eml")), true, 0));
    QVERIFY(!message.saveAsText(dir.filePath(QStringLiteral("missing/m.eml")), true, 0));
}

void TestMessageFile::extension_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<QString>("expected");
    QTest::newRow("news article") << QByteArray("Newsgroups: a.b\n\n") << QStringLiteral(".nws");
    QTest::newRow("mail") << QByteArray("To: a@b\n\n") << QStringLiteral(".eml");
}

void TestMessageFile::extension()
{
    QFETCH(QByteArray, raw);
    QFETCH(QString, expected);
    QCOMPARE(messageFileExtension(Message(raw)), expected);
}

QTEST_MAIN(TestMessageFile)
#include "tst_messagefile.moc"
