/*
 * Checks that bytes sealed by protectData() come back unchanged from unprotectData(), and that
 * altered data or an unsuitable key file is refused. The tests share one TestEnvironment and,
 * through it, one key file path. init() deletes that file before each test function and data row,
 * so a test starts without a key and its first protectData() creates one. The last test also
 * intercepts Qt's messages to see how the choice of store is announced.
 */
#include "toolkit/platform/dataprotection.h"

#include "testenvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

class DataProtectionTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QFile::remove(dataProtectionKeyPath()); }
    void roundTrip_data();
    void roundTrip();
    void keyFileIsPrivate();
    void sameDataSealsDifferently();
    void alteredDataIsRejected_data();
    void alteredDataIsRejected();
    void otherKeyIsRejected();
    void keyReadableByOthersIsRefused();
    void damagedKeyIsRefused();
    void keyFileWithoutSessionBus();

private:
    TestEnvironment env;
};

void DataProtectionTest::roundTrip_data()
{
    QTest::addColumn<QByteArray>("plain");
    QTest::newRow("password") << QByteArray("s3cret");
    QTest::newRow("empty") << QByteArray();
    // The explicit length is needed because the data starts with a zero byte, where a plain C
    // string would end.
    QTest::newRow("binary") << QByteArray("\x00\xff\x00\x80", 4);
    QTest::newRow("long") << QByteArray(100000, 'x');
}

void DataProtectionTest::roundTrip()
{
    QFETCH(QByteArray, plain);
    QByteArray sealed;
    QVERIFY(protectData(plain, sealed));
    // A version byte, a 12-byte IV and a 16-byte tag surround the ciphertext, which is as long as
    // the plain data: empty input gives 29 bytes, "s3cret" gives 35.
    QCOMPARE(sealed.size(), 1 + 12 + plain.size() + 16);
    QCOMPARE(sealed.at(0), char(1));
    // An empty array counts as contained in any other, and a very short one could turn up in the
    // ciphertext by chance.
    if (plain.size() >= 4)
        QVERIFY(!sealed.contains(plain));
    // The old content must be replaced. This matters for the empty row, where an output left
    // untouched would still read "stale".
    QByteArray back = "stale";
    QVERIFY(unprotectData(sealed, back));
    QCOMPARE(back, plain);
}

void DataProtectionTest::keyFileIsPrivate()
{
    QByteArray sealed;
    QVERIFY(!QFile::exists(dataProtectionKeyPath()));
    QVERIFY(protectData("x", sealed));
    const QFileInfo key(dataProtectionKeyPath());
    QCOMPARE(key.absolutePath(), env.dataHome() + QStringLiteral("/halcotrine"));
    QCOMPARE(key.size(), 32);
    // On Unix Qt reports the owner's rights a second time as those of the current user, so both
    // pairs of flags are expected; a right for group or others would break the equality.
    QCOMPARE(key.permissions() & QFileDevice::Permissions(0x7777),
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // The same key is used from then on.
    QFile file(key.filePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray first = file.readAll();
    file.close();
    QVERIFY(protectData("y", sealed));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), first);
}

void DataProtectionTest::sameDataSealsDifferently()
{
    QByteArray a;
    QByteArray b;
    QVERIFY(protectData("password", a));
    QVERIFY(protectData("password", b));
    QVERIFY(a != b);
    // Bytes 1 to 12 are the IV. It has to differ between calls, since the same key and IV would
    // turn equal passwords into equal output.
    QVERIFY(a.mid(1, 12) != b.mid(1, 12));
}

void DataProtectionTest::alteredDataIsRejected_data()
{
    QTest::addColumn<int>("position"); // byte flipped; -1 cuts the last byte, -2 keeps only the header
    QTest::newRow("version") << 0;
    QTest::newRow("IV") << 5;
    QTest::newRow("ciphertext") << 14;
    // The ciphertext of "password" fills bytes 13 to 20, so the tag starts at 21 and this is its
    // fourth byte, 24.
    QTest::newRow("tag") << 1 + 12 + 8 + 3;
    QTest::newRow("cut short") << -1;
    QTest::newRow("header only") << -2;
}

void DataProtectionTest::alteredDataIsRejected()
{
    QFETCH(int, position);
    QByteArray sealed;
    QVERIFY(protectData("password", sealed));
    if (position == -1)
        sealed.chop(1);
    else if (position == -2)
        sealed.truncate(13);
    else
        sealed[position] = char(sealed[position] ^ 0x01);
    QByteArray back = "stale";
    // A refused call has to empty the output, so that a caller cannot take old bytes for the plain
    // data.
    QVERIFY(!unprotectData(sealed, back));
    QVERIFY(back.isEmpty());
}

void DataProtectionTest::otherKeyIsRejected()
{
    QByteArray sealed;
    QVERIFY(protectData("password", sealed));
    QVERIFY(QFile::remove(dataProtectionKeyPath()));
    QByteArray back;
    QVERIFY(!unprotectData(sealed, back));
}

void DataProtectionTest::keyReadableByOthersIsRefused()
{
    QByteArray sealed;
    QVERIFY(protectData("password", sealed));
    QVERIFY(QFile::setPermissions(dataProtectionKeyPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                               | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    QByteArray out;
    QVERIFY(!unprotectData(sealed, out));
    QVERIFY(!protectData("password", out));
    QVERIFY(out.isEmpty());
}

void DataProtectionTest::damagedKeyIsRefused()
{
    QByteArray sealed;
    QVERIFY(protectData("password", sealed));
    QFile key(dataProtectionKeyPath());
    QVERIFY(key.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Half the 32 bytes of a proper key, so the length alone gives the damage away.
    key.write(QByteArray(16, 'k'));
    key.close();
    QByteArray out;
    QVERIFY(!unprotectData(sealed, out));
    QVERIFY(!protectData("password", out));
    // The short key is not silently replaced: data sealed under it would be lost.
    QCOMPARE(QFileInfo(dataProtectionKeyPath()).size(), 16);
}

namespace {

// A Qt message handler is a plain function without a user pointer, so what it collects has to live
// at file scope.
QStringList infoLines;
QtMessageHandler previousHandler = nullptr;

void recordInfo(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtInfoMsg)
        infoLines << text;
    else if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

// The test environment has no session bus, as a headless session or CI: the key file is
// used, and the program says so once.
void DataProtectionTest::keyFileWithoutSessionBus()
{
    // Earlier tests have already sealed data in this process, so the one-time notice may be spent;
    // the reset lets it appear again.
    resetDataProtectionForTesting();
    previousHandler = qInstallMessageHandler(recordInfo);
    QByteArray sealed;
    QByteArray back;
    // The result is kept in a variable because a failing QVERIFY returns at once and would leave
    // recordInfo() installed. Three operations run, yet one message is expected.
    const bool sealedOk = protectData("password", sealed) && unprotectData(sealed, back)
                          && protectData("again", sealed);
    qInstallMessageHandler(previousHandler);
    QVERIFY(sealedOk);
    QCOMPARE(dataProtectionStore(), DataProtectionStore::KeyFile);
    QCOMPARE(QFileInfo(dataProtectionKeyPath()).size(), 32);
    QCOMPARE(infoLines, QStringList{"No keyring (Secret Service) answered; passwords are protected "
                                    "with the key file " + dataProtectionKeyPath()});
}

QTEST_GUILESS_MAIN(DataProtectionTest)
#include "tst_dataprotection.moc"
