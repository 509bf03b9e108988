#include "message/messagedrag.h"
#include "messagefileportfakes.h"
#include "messageportfakes.h"

#include "message/messagefileports.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/tempfiles.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

// Stand-in for the store's groups: numbered messages and an id.
class Group
{
public:
    int id = 0;
    int type = 0;
    // Message bytes by number; a number not in the map yields an empty array.
    QMap<int, QByteArray> messages;
};

namespace {

// The stand-in groups' messages, as the store answers for them.
class StandInGroups final : public FakeMessageGroups
{
public:
    QByteArray messageData(Group &group, int number) override { return group.messages.value(number); }
    int groupType(Group &group) override { return group.type; }
};

// The stand-in groups' ids, as the store's reference lists carry them.
class StandInFiling final : public FakeMessageFiling
{
public:
    // Dereferences the group without a check, so a reference without a group has to be handled
    // before this is asked.
    int groupId(Group *group) override { return group->id; }
};

// Turns the text/uri-list bytes back into local paths, in list order. The closing NUL is cut off
// first, and trimming each line removes the CR left by splitting at LF.
QStringList pathsOf(const QByteArray &uriList)
{
    QStringList paths;
    QByteArray text = uriList;
    if (text.endsWith('\0'))
        text.chop(1);
    for (const QByteArray &uri : text.split('\n')) {
        const QByteArray line = uri.trimmed();
        if (!line.isEmpty())
            paths << QUrl::fromEncoded(line).toLocalFile();
    }
    return paths;
}

// The owner's, the group's and everybody's bits, without Qt's "user" duplicates.
const QFile::Permissions ownerGroupOther = QFile::Permissions(0x7077);

} // namespace

class TestMessageDrag : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { delete environment; }

    void formats_data();
    void formats();
    void listBytes_data();
    void listBytes();
    void singleMessageBytes();
    void plainText();
    void messageFiles();
    void namesUniqueWithinDrag_data();
    void namesUniqueWithinDrag();
    void keepFilesSetting();
    void unwritableTempBase();

private:
    TestEnvironment *environment = nullptr;
    StandInFiling filing;
    MessagePortFakes noServices;
    StandInGroups groups;
    // Set only while a test runs: created in init(), deleted and reset to null in cleanup().
    QTemporaryDir *base = nullptr;
    Group mail;
    Group news;
};

void TestMessageDrag::initTestCase()
{
    environment = new TestEnvironment;
    mail.id = 5;
    mail.type = 2;
    // The subjects are chosen to collide as file names: 7 and 9 differ only in case, 11 and 12
    // become equal once blanks are replaced, and 8 and 10 leave no usable subject.
    mail.messages = {{7, "From: a@b\nSubject: Hello\n\nline one\nline two\n"},
                     {8, "From: a@b\n\nno subject\n"},
                     {9, "From: a@b\nSubject: HELLO\n\nshout\n"},
                     {10, "From: a@b\nSubject: \n\nblank subject\n"},
                     {11, "From: a@b\nSubject: Two words\n\nx\n"},
                     {12, "From: a@b\nSubject: Two_words\n\nx\n"},
                     {13, "From: a@b\nSubject: two words\n\nx\n"},
                     {14, "From: a@b\nSubject: What? Re: a/b\n\nx\n"}};
    news.id = 6;
    // 97 makes the group a newsgroup, which decides between message/news and message/rfc822 and
    // between .nws and .eml.
    news.type = 97;
    news.messages = {{1, "Newsgroups: a.b\nSubject: Post\n\nbody\n"}, {2, "Newsgroups: a.b\n\nx\n"}};
}

void TestMessageDrag::init()
{
    base = new QTemporaryDir;
    // Both settings are written before each test, since keepFilesSetting() and
    // unwritableTempBase() leave them changed.
    Config::setString(ConfigKey::TempDir, base->path());
    Config::setBool(ConfigKey::TempKeepFiles, false);
}

void TestMessageDrag::cleanup()
{
    // Runs while the base directory still exists, because the files lie below it. Deleting the
    // QTemporaryDir then removes whatever a test left there.
    removeTempFiles(nullptr);
    delete base;
    base = nullptr;
}

// The order of the formats is compared as well. The message/... format appears only for a list of
// exactly one message.
void TestMessageDrag::formats_data()
{
    QTest::addColumn<int>("which"); // 0 one mail, 1 one article, 2 two articles, 3 none
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one mail message")
        << 0 << QStringList{"x-orvane/message-list", "text/uri-list", "message/rfc822", "text/plain"};
    QTest::newRow("one news article")
        << 1 << QStringList{"x-orvane/message-list", "text/uri-list", "message/news", "text/plain"};
    QTest::newRow("two articles") << 2 << QStringList{"x-orvane/message-list", "text/uri-list", "text/plain"};
    QTest::newRow("empty list") << 3 << QStringList{"x-orvane/message-list", "text/uri-list", "text/plain"};
}

void TestMessageDrag::formats()
{
    QFETCH(int, which);
    QFETCH(QStringList, expected);
    MessageRefList refs;
    if (which == 0)
        refs = {{&mail, 7}};
    else if (which == 1)
        refs = {{&news, 1}};
    else if (which == 2)
        refs = {{&news, 1}, {&news, 2}};
    MessageDrag drag(refs);
    QCOMPARE(drag.formats(), expected);
    // Format names match without regard to case.
    QVERIFY(drag.hasFormat(QStringLiteral("X-Orvane/Message-List")));
    QVERIFY(!drag.hasFormat(QStringLiteral("text/html")));
    QCOMPARE(drag.singleMail, which == 0);
    QCOMPARE(drag.singleNews, which == 1);
    if (which == 1)
        QCOMPARE(drag.data(QStringLiteral("message/news")), QByteArray("Newsgroups: a.b\r\nSubject: Post\r\n\r\nbody\r\n"));
    // With two articles the single-message format is not offered, and asking for it all the same
    // gives no bytes.
    if (which == 2)
        QVERIFY(drag.data(QStringLiteral("message/news")).isEmpty());
}

// The list is a count followed by a group id and a message number for each entry, as 32-bit
// integers with the high byte first. A reference without a group is still counted and carries id
// 0, so {nullptr, 11} becomes 00000000 0000000b.
void TestMessageDrag::listBytes_data()
{
    QTest::addColumn<int>("which");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("empty list") << 0 << QByteArray::fromHex("00000000");
    QTest::newRow("one message") << 1 << QByteArray::fromHex("00000001 00000005 00000007");
    QTest::newRow("a reference without group") << 2
                                               << QByteArray::fromHex("00000002 00000006 00000002 00000000 0000000b");
}

void TestMessageDrag::listBytes()
{
    QFETCH(int, which);
    QFETCH(QByteArray, expected);
    MessageRefList refs;
    if (which == 1)
        refs = {{&mail, 7}};
    else if (which == 2)
        refs = {{&news, 2}, {nullptr, 11}};
    MessageDrag drag(refs);
    QCOMPARE(drag.data(QStringLiteral("x-orvane/message-list")), expected);
}

void TestMessageDrag::singleMessageBytes()
{
    MessageDrag drag({{&mail, 7}});
    // The stored message has bare LFs; the single-message formats deliver CR LF.
    const QByteArray expected("From: a@b\r\nSubject: Hello\r\n\r\nline one\r\nline two\r\n");
    QCOMPARE(drag.data(QStringLiteral("message/rfc822")), expected);
    QCOMPARE(drag.encodedData(QStringLiteral("MESSAGE/RFC822")), expected);
    QVERIFY(drag.encodedData(QStringLiteral("image/png")).isEmpty());
}

void TestMessageDrag::plainText()
{
    // The texts follow each other with no separator and keep their bare LFs. The reference without
    // a group adds nothing.
    MessageDrag drag({{&mail, 8}, {nullptr, 3}, {&news, 2}});
    QCOMPARE(drag.data(QStringLiteral("text/plain")),
             QByteArray("From: a@b\n\nno subject\nNewsgroups: a.b\n\nx\n"));
}

void TestMessageDrag::messageFiles()
{
    MessageDrag drag({{&mail, 8}, {&news, 1}, {nullptr, 4}, {&mail, 10}, {&mail, 7}});
    const QByteArray uriList = drag.data(QStringLiteral("text/uri-list"));
    // The length 3 is given explicitly because the NUL would otherwise end the literal and go
    // unchecked.
    QVERIFY(uriList.endsWith(QByteArray("\r\n\0", 3)));
    // Five references give four lines, as the one without a group has no file.
    QCOMPARE(uriList.count("\r\n"), 4);
    const QStringList paths = pathsOf(uriList);
    QCOMPARE(paths.size(), 4);
    QStringList names;
    for (const QString &path : paths) {
        names << QFileInfo(path).fileName();
        const QFileInfo directory(QFileInfo(path).path());
        QCOMPARE(directory.path(), base->path());
        QVERIFY(directory.fileName().startsWith(QStringLiteral("orvane.")));
        // The directory is open to its owner alone, and the file inside is readable and writable
        // for its owner alone.
        QCOMPARE(directory.permissions() & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(QFileInfo(path).permissions() & ownerGroupOther, QFile::ReadOwner | QFile::WriteOwner);
    }
    // Each file in a directory of its own.
    QCOMPARE(QSet<QString>({QFileInfo(paths.at(0)).path(), QFileInfo(paths.at(1)).path(),
                            QFileInfo(paths.at(2)).path(), QFileInfo(paths.at(3)).path()})
                 .size(),
             4);
    // A missing and a blank subject both become Untitled, so the second of them is numbered, even
    // with another file in between.
    QCOMPARE(names, QStringList({"Untitled.eml", "Post.nws", "Untitled (2).eml", "Hello.eml"}));
    QCOMPARE(fileBytes(paths.at(3)), QByteArray("From: a@b\r\nSubject: Hello\r\n\r\nline one\r\nline two\r\n"));
    // The files are recorded under the drag object, in the order of the list.
    QCOMPARE(tempFiles(&drag), paths);

    // Asked again, the files are written anew.
    const QStringList again = pathsOf(drag.data(QStringLiteral("text/uri-list")));
    QCOMPARE(again.size(), 4);
    QVERIFY(again.at(0) != paths.at(0));
    // The files of the first request stay in place, so a receiver still reading them is not
    // disturbed.
    QVERIFY(QFile::exists(paths.at(0)));
}

void TestMessageDrag::namesUniqueWithinDrag_data()
{
    QTest::addColumn<QList<int>>("numbers");   // messages of the mail group, in drag order
    QTest::addColumn<QStringList>("names");
    QTest::newRow("three without subject") << QList<int>{8, 8, 8}
                                           << QStringList{"Untitled.eml", "Untitled (2).eml", "Untitled (3).eml"};
    // Names that differ only in case count as equal, as they would clash on some file systems, but
    // each keeps its own spelling.
    QTest::newRow("differ only in case") << QList<int>{7, 9} << QStringList{"Hello.eml", "HELLO (2).eml"};
    // The number is added after blanks have become underscores, which is why the blank before it
    // remains.
    QTest::newRow("blanks in the subject") << QList<int>{11, 13, 11}
                                           << QStringList{"Two_words.eml", "two_words (2).eml",
                                                          "Two_words (3).eml"};
    // Uniqueness is judged on the cleaned names: the subjects differ, but both turn into
    // Two_words.
    QTest::newRow("equal once made safe") << QList<int>{11, 12}
                                          << QStringList{"Two_words.eml", "Two_words (2).eml"};
    // Here ? becomes #, the colon a semicolon, the slash a hyphen and each blank an underscore.
    QTest::newRow("characters file systems refuse") << QList<int>{14, 14}
                                                    << QStringList{"What#_Re;_a-b.eml", "What#_Re;_a-b (2).eml"};
}

void TestMessageDrag::namesUniqueWithinDrag()
{
    QFETCH(QList<int>, numbers);
    QFETCH(QStringList, names);
    MessageRefList refs;
    for (int number : numbers)
        refs.append({&mail, number});
    MessageDrag drag(refs);
    QStringList written;
    for (const QString &path : pathsOf(drag.data(QStringLiteral("text/uri-list"))))
        written << QFileInfo(path).fileName();
    QCOMPARE(written, names);
}

void TestMessageDrag::keepFilesSetting()
{
    Config::setBool(ConfigKey::TempKeepFiles, true);
    MessageDrag drag({{&mail, 7}});
    const QStringList paths = pathsOf(drag.data(QStringLiteral("text/uri-list")));
    QCOMPARE(paths.size(), 1);
    // With the setting on, the files are written but not recorded for the drag.
    QVERIFY(tempFiles(&drag).isEmpty());
    // A successful removal proves that the file was written. rmdir() then succeeds only on an
    // empty directory, so the file was alone in it.
    QVERIFY(QFile::remove(paths.at(0)));
    QVERIFY(QDir().rmdir(QFileInfo(paths.at(0)).path()));
}

void TestMessageDrag::unwritableTempBase()
{
    // CI runs as root, so permissions stop nothing: a file in place of the base does.
    const QString file = base->filePath(QStringLiteral("not-a-directory"));
    putFile(file, "x");
    Config::setString(ConfigKey::TempDir, file);
    MessageDrag drag({{&mail, 7}, {&mail, 8}});
    // With no file written, the list shrinks to its closing NUL, and nothing is recorded for the
    // drag.
    QCOMPARE(drag.data(QStringLiteral("text/uri-list")), QByteArray(1, '\0'));
    QVERIFY(tempFiles(&drag).isEmpty());
}

// Creates an application with GUI support when the Gui or Widgets module is linked, unlike
// QTEST_GUILESS_MAIN.
QTEST_MAIN(TestMessageDrag)
#include "tst_messagedrag.moc"
