/*
 * Checks the two payloads offered by a drag of attachment icons: a URI list and an icon list that
 * can be decoded again. Each test fills a fresh drag through append() and compares the bytes or
 * the decoded items, so no state passes from one test to another. Damaged icon lists go straight
 * to the static decoder, without a drag.
 */
#include "viewer/attachmenticondrag.h"

#include <QTest>

class TestAttachmentDrag : public QObject
{
    Q_OBJECT

private slots:
    void uriList_data()
    {
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<QByteArray>("payload");
        // Without URIs the payload is wholly empty; not even the closing NUL is written.
        QTest::newRow("none") << QStringList() << QByteArray();
        // Each URI ends in CR LF and a single NUL closes the list. The NUL is added as its own
        // array because a QByteArray built from a literal stops at the first NUL.
        QTest::newRow("one") << QStringList{"file:///tmp/a.txt"}
                             << QByteArray("file:///tmp/a.txt\r\n") + QByteArray(1, '\0');
        // The escape %20 must come through as it is, neither decoded nor escaped again.
        QTest::newRow("two") << QStringList{"file:///tmp/a.txt", "file:///tmp/b%20c.pdf"}
                             << QByteArray("file:///tmp/a.txt\r\nfile:///tmp/b%20c.pdf\r\n")
                                    + QByteArray(1, '\0');
    }

    void uriList()
    {
        QFETCH(QStringList, uris);
        QFETCH(QByteArray, payload);
        AttachmentIconDrag drag(nullptr, QStringLiteral("drag"));
        for (const QString &uri : uris)
            drag.append(uri.section(u'/', -1), uri.toLatin1(), QRect(0, 0, 32, 32),
                        QRect(0, 32, 32, 10), uri);
        // Both ways of asking for the data must give the same bytes.
        QCOMPARE(drag.encodedData(QStringLiteral("text/uri-list")), payload);
        QCOMPARE(drag.data(QStringLiteral("text/uri-list")), payload);
    }

    void formats()
    {
        AttachmentIconDrag drag(nullptr, QStringLiteral("drag"));
        drag.append(QStringLiteral("a"), "file:///a", QRect(), QRect(), QStringLiteral("file:///a"));
        QCOMPARE(QByteArray(AttachmentIconDrag::format(0)), QByteArray("application/x-qiconlist"));
        QCOMPARE(QByteArray(AttachmentIconDrag::format(1)), QByteArray("text/uri-list"));
        // A null pointer marks the end of the formats, so callers can count up from 0 until they
        // meet it.
        QVERIFY(!AttachmentIconDrag::format(2));
        QCOMPARE(drag.formats(), (QStringList{"application/x-qiconlist", "text/uri-list"}));
        // Format names are matched with their case, so the upper-case spelling finds nothing.
        QVERIFY(drag.encodedData(QStringLiteral("TEXT/URI-LIST")).isEmpty());
        QVERIFY(drag.encodedData(QStringLiteral("text/plain")).isEmpty());
        QVERIFY(!drag.hasFormat(QStringLiteral("text/plain")));
    }

    void iconListRoundTrip()
    {
        AttachmentIconDrag drag(nullptr, QStringLiteral("drag"));
        drag.append(QStringLiteral("a.txt"), "file:///a.txt", QRect(1, 2, 3, 4), QRect(5, 6, 7, 8),
                    QStringLiteral("file:///a.txt"));
        // The null picture rectangle checks that an item without one does not upset the fields
        // that follow it.
        drag.append(QStringLiteral("b.png"), "file:///b.png", QRect(), QRect(9, 9, 9, 9),
                    QStringLiteral("file:///b.png"));
        // Decoding must keep the order of append() as well as the label, data and rectangles of
        // the items.
        const QList<AttachmentIconDrag::Item> items =
            AttachmentIconDrag::decodeIconList(drag.encodedData(QStringLiteral("application/x-qiconlist")));
        QCOMPARE(items.size(), qsizetype(2));
        QCOMPARE(items.at(0).text, QStringLiteral("a.txt"));
        QCOMPARE(items.at(0).data, QByteArray("file:///a.txt"));
        QCOMPARE(items.at(0).pixmapRect, QRect(1, 2, 3, 4));
        QCOMPARE(items.at(1).textRect, QRect(9, 9, 9, 9));
    }

    void malformedIconList_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not an icon list at all");
        QTest::newRow("huge count") << QByteArray::fromHex("4f49434cffffffff");
        QTest::newRow("truncated") << QByteArray::fromHex("4f49434c00000002000000");
    }

    void malformedIconList()
    {
        QFETCH(QByteArray, payload);
        // Damaged input gives an empty list, not the items read before the damage, and a count
        // larger than the data must not be believed.
        QVERIFY(AttachmentIconDrag::decodeIconList(payload).isEmpty());
    }
};

QTEST_MAIN(TestAttachmentDrag)
#include "tst_attachmentdrag.moc"
