/*
 * Checks md5Hex against known digests, one text and its lowercase hex result per row. The last two
 * rows fix how characters become bytes before hashing.
 */
#include "toolkit/platform/md5hex_p.h"

#include <QTest>

class Md5HexTest : public QObject
{
    Q_OBJECT

private slots:
    void digests_data();
    void digests();
};

void Md5HexTest::digests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("digest");
    QTest::newRow("empty") << "" << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("abc") << "abc" << "900150983cd24fb0d6963f7d28e17f72";
    QTest::newRow("APOP challenge and secret") << "<1896.697170952@dbc.mtview.ca.us>tanstaaf"
                                               << "c4c9334bac560ecc979e58001b3e22fb";
    // The five characters must hash as five bytes; UTF-8 would make seven of them and give another
    // digest.
    QTest::newRow("Latin-1 characters are one byte each") << QString::fromUtf8("Grüße")
                                                          << "2c987648c54e9054bf8c8c916b17d5c0";
    // The euro sign has no Latin-1 byte, so the bytes hashed are those of "a?b".
    QTest::newRow("outside Latin-1 counts as a question mark") << QString::fromUtf8("a\u20acb")
                                                               << "0166d849f21a9d699d896ea2a79a375f";
}

void Md5HexTest::digests()
{
    QFETCH(QString, text);
    QFETCH(QString, digest);
    QCOMPARE(md5Hex(text), digest);
}

QTEST_GUILESS_MAIN(Md5HexTest)
#include "tst_md5hex.moc"
