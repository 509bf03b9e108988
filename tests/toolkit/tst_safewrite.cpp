#include "toolkit/util/safewrite.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSafeWrite : public QObject
{
    Q_OBJECT
private slots:
    void writesAndReplaces();
};

void TestSafeWrite::writesAndReplaces()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Config"));
    QVERIFY(writeFileSafely(path, "one\n"));
    QVERIFY(writeFileSafely(path, "two\n"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("two\n"));
    QVERIFY(!QFile::exists(path + QLatin1Char('~')));
}

QTEST_GUILESS_MAIN(TestSafeWrite)
#include "tst_safewrite.moc"
