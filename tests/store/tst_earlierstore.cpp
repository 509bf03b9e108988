// A group written by the store's earlier compressor (zlib at qCompress's default level):
// its files, kept in tests/store/data/earlier-store, were written once by the store of
// commit 15d9782 from the messages below (message n stored n % 3 days before the tests' clock,
// even numbers read, message 5 flagged, then flushed). They must read back byte for byte
// through every path that reads bins, whatever compressor writes new messages.
#include "maintenancefixture.h"
#include "testfiles.h"

#include "store/binmaintenance.h"
#include "toolkit/settings/config.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTest>

using namespace maintenancefixture;
using namespace storefixture;

namespace {

const QString fixtureDirectory = QStringLiteral(SORVELLE_SOURCE_DIR "/tests/store/data/earlier-store");

QByteArray words(quint32 seed, int size, const char *lineEnd)
{
    static const char *const vocabulary[] = {
        "the ", "store ", "keeps ", "every ", "message ", "in ", "a ", "bin ", "of ", "its ",
        "day ", "and ", "reads ", "them ", "back ", "whole ", "when ", "asked ", "for ", "mail ",
    };
    QRandomGenerator random(seed);
    QByteArray text;
    while (text.size() < size) {
        text += vocabulary[random.bounded(20)];
        if (random.bounded(11) == 0)
            text += lineEnd;
    }
    return text;
}

QByteArray randomBytes(int size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray encoded = data.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        lines += encoded.mid(at, 76) + '\n';
    return lines;
}

QByteArray eightBit()
{
    static const char line[] = "Caf\xe9 cr\xe8me \xff\x00\x01 na\xefve\n";
    return QByteArray(line, sizeof line - 1);
}

// The store keeps line ends as LF, so a body holds no CR to lose.
QByteArray withoutCr(QByteArray bytes)
{
    return bytes.replace('\r', 'x');
}

// The messages the fixture's bins hold, by number. The bins were written once from exactly
// these bytes, so nothing here may change.
QByteArray earlierMessage(int number)
{
    const QByteArray id = "<earlier" + QByteArray::number(number) + "@example.org>";
    switch (number) {
    case 1:
        return mail(id, "A short note", "See you at ten.\n");
    case 2:
        return mail(id, "Long text", words(2, 9000, "\n"));
    case 3:
        return mail(id, "8-bit",
                    eightBit().repeated(120)
                        + words(3, 2000, "\n"),
                    "Content-Type: text/plain; charset=iso-8859-1\n");
    case 4:
        return mail(id, "Incompressible", withoutCr(randomBytes(3000, 4)));
    case 5:
        return mail(id, "Attachment",
                    "--b\nContent-Type: text/plain\n\n" + words(5, 1500, "\n")
                        + "--b\nContent-Type: application/octet-stream\n"
                          "Content-Transfer-Encoding: base64\n\n"
                        + base64Lines(randomBytes(4000, 5)) + "--b--\n",
                    "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n");
    case 6:
        // Longer than deflate's 32 KB window.
        return mail(id, "Past the window", words(6, 70000, "\n"));
    case 7:
        return mail(id, "Empty body", QByteArray());
    }
    return {};
}

constexpr int earlierTotal = 7;

// Numbers whose entry the earlier writer stored compressed.
const QList<int> earlierCompressed = {2, 3, 6};

QStringList fixtureFiles(bool binsOnly)
{
    QStringList files = QDir(fixtureDirectory).entryList(QDir::Files, QDir::Name);
    if (binsOnly)
        files = files.filter(QRegularExpression(QStringLiteral("^Bin\\d+$")));
    return files;
}

} // namespace

class TestEarlierStore : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void fixtureHoldsZlibStreams();
    void readsBackByteExact_data();
    void readsBackByteExact();

private:
    Group *earlierGroup(bool binsOnly);
};

void TestEarlierStore::initTestCase()
{
    startProcess();
}

void TestEarlierStore::init()
{
    startTest();
    Config::setInt(ConfigKey::CompressionThreshold, 50);
}

void TestEarlierStore::cleanup()
{
    endTest();
}

// A folder holding the fixture's files, as a previous run left them; nothing is loaded.
Group *TestEarlierStore::earlierGroup(bool binsOnly)
{
    Group *group = keep(new Group(QStringLiteral("Earlier"), GroupType::Folder));
    for (const QString &name : fixtureFiles(binsOnly))
        putFile(group->filePath(name), fileBytes(fixtureDirectory + QLatin1Char('/') + name));
    return group;
}

// What makes the fixture worth keeping: its compressed bodies are the earlier writer's
// bytes, qCompress's own, which a new compressor need not reproduce.
void TestEarlierStore::fixtureHoldsZlibStreams()
{
    Group *group = earlierGroup(false);
    for (int n = 1; n <= earlierTotal; ++n) {
        const IndexRecord record = recordOf(group, n);
        QCOMPARE(record.number, n);
        QCOMPARE(record.has(IndexFlag::Compressed), earlierCompressed.contains(n));
        const QByteArray body = fileBytes(group->binPath(record.bin))
                                    .mid(record.offset + binEntryHeaderSize, record.storedLength);
        const QByteArray raw = earlierMessage(n);
        QCOMPARE(body, record.has(IndexFlag::Compressed) ? qCompress(raw) : raw);
    }
}

void TestEarlierStore::readsBackByteExact_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QList<int>>("kept");
    const QList<int> all = {1, 2, 3, 4, 5, 6, 7};
    QTest::newRow("as the earlier store left it") << "read" << all;
    QTest::newRow("Index and Overview rebuilt from the bins") << "repair" << all;
    // Bin 14 (messages 1, 4, 7) loses two entries, so compaction rewrites it.
    QTest::newRow("after compaction") << "compact" << QList<int>{2, 3, 5, 6, 7};
    // New entries go behind the earlier ones in today's bin (15).
    QTest::newRow("beside messages stored since") << "append" << all;
}

void TestEarlierStore::readsBackByteExact()
{
    QFETCH(QString, path);
    QFETCH(QList<int>, kept);
    Group *group = earlierGroup(path == "repair");
    QList<QByteArray> added;
    if (path == "repair") {
        QVERIFY(group->repair(true, false));
        QCOMPARE(group->messageCount, earlierTotal);
    } else if (path == "compact") {
        QVERIFY(group->deleteMessage(1, false, true, true));
        QVERIFY(group->deleteMessage(4, false, true, true));
        QVERIFY(group->flush(true));
        const qint64 before = QFileInfo(group->binPath(14)).size();
        QVERIFY(group->compact());
        QVERIFY(QFileInfo(group->binPath(14)).size() < before);
    } else if (path == "append") {
        const qint64 before = QFileInfo(group->binPath(15)).size();
        added = {earlierMessage(6) + "A copy stored since.\n", earlierMessage(4),
                 earlierMessage(2)};
        for (const QByteArray &raw : added)
            QVERIFY(storeOn(group, 0, raw) > earlierTotal);
        QVERIFY(group->flush(true));
        QVERIFY(QFileInfo(group->binPath(15)).size() > before);
    }

    // What a later run sees: nothing kept in memory.
    indexDropAllSlotsForTesting();
    for (const int n : kept) {
        const QByteArray raw = earlierMessage(n);
        QCOMPARE(group->messageData(n, true), raw);
        QCOMPARE(storedBytes(group, n), raw);
        QCOMPARE(recordOf(group, n).has(IndexFlag::Compressed), earlierCompressed.contains(n));
    }
    for (qsizetype i = 0; i < added.size(); ++i)
        QCOMPARE(group->messageData(earlierTotal + 1 + int(i), true), added.at(i));
    QVERIFY(!group->hasFlag(GroupFlag::NeedsRepair));
    QCOMPARE(messages->texts(), QStringList());
}

QTEST_MAIN(TestEarlierStore)
#include "tst_earlierstore.moc"
