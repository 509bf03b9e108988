#include "compose/sendwindow.h"
#include "compose/sendwindowassembly.h"
#include "message/message.h"
#include "message/mimeparser.h"
#include "message/mimestructure.h"
#include "store/grouplist.h"
#include "toolkit/settings/config.h"

#include "../store/storefixture.h"
#include "scriptedprompts.h"

#include <QDir>
#include <QPointer>
#include <QTest>

#include <cstdlib>

namespace {

// glibc's first draws after srand(1), three to a boundary.
const QByteArray B1 = "1804289383--846930886--1681692777";

struct ParsedPart
{
    QString type;
    QString name;
    QByteArray data;
    QByteArray headers;
};

// The entity as the project's parser reads it, after a minimal header block.
QList<ParsedPart> parseBack(const QByteArray &entity)
{
    Message message("From: ann@example.org\nMIME-Version: 1.0\n" + entity);
    message.parseMIME(false, false);
    QList<ParsedPart> parts;
    for (int n = 1; n <= message.partCount(); ++n) {
        ParsedPart part;
        part.type = message.partContentType(n);
        part.name = message.partName(n);
        part.data = message.partData(n);
        if (message.mimeStructure() && n <= message.mimeStructure()->parts.size())
            part.headers = MIMEStructure::partHeaders(message.contentBytes(), message.mimeStructure()->parts.at(n - 1));
        parts << part;
    }
    return parts;
}

} // namespace

class TestSendWindowAssembly : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        storefixture::startTestProcess(environment, messages);
        Config::resetToDefaults();
        installMIMEParser();
        QVERIFY(loadGroups());
    }

    void init()
    {
        Config::resetToDefaults();
        window = new SendWindow(1, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        std::srand(1);
    }

    void cleanup()
    {
        delete window;
        setStoreHooks(StoreHooks());
    }

    void textPart_data()
    {
        QTest::addColumn<bool>("eightBit");
        QTest::addColumn<bool>("rich");
        QTest::addColumn<bool>("mime");
        QTest::addColumn<bool>("signing");
        QTest::addColumn<bool>("quotedPrintable");
        QTest::addColumn<bool>("news");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("entity");

        const QByteArray latin = "Gr\xfc\xdf Gott, caf\xe9\n";
        QTest::newRow("ASCII mail") << false << false << true << false << false << false << QByteArray("Hello\n")
                                    << QByteArray("Content-Type: text/plain; charset=us-ascii\n\nHello\n");
        QTest::newRow("Latin-1 mail") << true << false << true << false << true << false << latin
                                      << QByteArray("Content-Type: text/plain; charset=iso-8859-1\n"
                                                    "Content-Transfer-Encoding: quoted-printable\n\n"
                                                    "Gr=FC=DF Gott, caf=E9\n");
        QTest::newRow("Latin-1 news copy") << true << false << true << false << false << true << latin
                                           << "Content-Type: text/plain; charset=iso-8859-1\n\n" + latin;
        QTest::newRow("Latin-1 mail without QP") << true << false << true << false << false << false << latin
                                                 << "Content-Type: text/plain; charset=iso-8859-1\n"
                                                    "Content-Transfer-Encoding: 8bit\n\n" + latin;
        QTest::newRow("forced QP, ASCII") << false << false << true << false << true << false
                                          << QByteArray("a=b \nFrom here\n")
                                          << QByteArray("Content-Type: text/plain; charset=us-ascii\n"
                                                        "Content-Transfer-Encoding: quoted-printable\n\n"
                                                        "a=3Db=20\nFrom=20here\n");
        QTest::newRow("rich text, MIME off") << false << true << false << false << false << false
                                             << QByteArray("<p>Hi</p>\n")
                                             << QByteArray("Content-Type: text/html; charset=us-ascii\n\n<p>Hi</p>\n");
        QTest::newRow("MIME off, signed: bare body") << false << false << false << true << false << false
                                                     << QByteArray("Hello\n") << QByteArray("Hello\n");
        QTest::newRow("MIME off, signed, QP") << true << false << false << true << true << false << latin
                                              << QByteArray("Gr=FC=DF Gott, caf=E9\n");
        QTest::newRow("MIME off, unsigned") << false << false << false << false << false << false
                                            << QByteArray("Hello\n")
                                            << QByteArray("Content-Type: text/plain; charset=us-ascii\n\nHello\n");
    }

    void textPart()
    {
        QFETCH(bool, eightBit);
        QFETCH(bool, rich);
        QFETCH(bool, mime);
        QFETCH(bool, signing);
        QFETCH(bool, quotedPrintable);
        QFETCH(bool, news);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, entity);
        window->hasEightBitText = eightBit;
        window->richText = rich;
        window->useMime = mime;
        window->sign = signing;
        const QByteArray built = window->buildTextPart(body, QByteArray(), quotedPrintable,
                                                       QStringLiteral("iso-8859-1"), news);
        QCOMPARE(built, entity);
        // Without attachments the whole entity is the text part.
        QCOMPARE(window->buildMimeBody(built, QStringLiteral("iso-8859-1")), entity);
        if (entity.startsWith("Content-Type:")) {
            const QList<ParsedPart> parts = parseBack(entity);
            QCOMPARE(parts.size(), 1);
            QCOMPARE(parts.at(0).type, rich ? QStringLiteral("text/html") : QStringLiteral("text/plain"));
            QCOMPARE(parts.at(0).data, body);
        }
    }

    void alternative()
    {
        window->richText = true;
        window->hasEightBitText = true;
        const QByteArray html = "<p>caf\xe9</p>\n";
        const QByteArray plain = "caf\xe9\n";
        const QByteArray built = window->buildTextPart(html, plain, true, QStringLiteral("iso-8859-1"), false);
        QCOMPARE(built, "Content-Type: multipart/alternative; boundary=\"" + B1 + "\"\n\n"
                        "This message is in MIME format.\n\n"
                        "--" + B1 + "\n"
                        "Content-Type: text/plain; charset=iso-8859-1\n"
                        "Content-Transfer-Encoding: quoted-printable\n\n"
                        "caf=E9\n"
                        "\n--" + B1 + "\n"
                        "Content-Type: text/html; charset=iso-8859-1\n"
                        "Content-Transfer-Encoding: quoted-printable\n\n"
                        "<p>caf=E9</p>\n"
                        "\n--" + B1 + "--\n");
        const QList<ParsedPart> parts = parseBack(built);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).type, QStringLiteral("text/plain"));
        QCOMPARE(parts.at(0).data, plain);
        QCOMPARE(parts.at(1).type, QStringLiteral("text/html"));
        QCOMPARE(parts.at(1).data, html);
    }

    // A text holding the first boundary's delimiter line gets the next boundary.
    void alternativeBoundaryClash()
    {
        window->richText = true;
        const QByteArray plain = "before\n--" + B1 + "\nafter\n";
        const QByteArray built = window->buildTextPart("<p>x</p>\n", plain, false, QStringLiteral("us-ascii"), false);
        QVERIFY(!built.contains("boundary=\"" + B1 + "\""));
        QVERIFY(built.startsWith("Content-Type: multipart/alternative; boundary=\"1714636915--1957747793--424238335\""));
        const QList<ParsedPart> parts = parseBack(built);
        QCOMPARE(parts.size(), 2);
        QCOMPARE(parts.at(0).data, plain);
    }

    void nameLines_data()
    {
        QTest::addColumn<bool>("broken");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("plain") << false << "report.pdf"
                               << QByteArray("Content-Type: application/pdf; name=\"report.pdf\"\n"
                                             "Content-Disposition: attachment; filename=\"report.pdf\"");
        QTest::newRow("quote and backslash") << false << "a\"b\\c.pdf"
                                             << QByteArray("Content-Type: application/pdf; name=\"a\\\"b\\\\c.pdf\"\n"
                                                           "Content-Disposition: attachment; filename=\"a\\\"b\\\\c.pdf\"");
        QTest::newRow("RFC 2231") << false << QString::fromUtf8("caf\xc3\xa9 1.pdf")
                                  << QByteArray("Content-Type: application/pdf; name*=iso-8859-1''caf%E9%201.pdf\n"
                                                "Content-Disposition: attachment; filename*=iso-8859-1''caf%E9%201.pdf");
        QTest::newRow("LF goes the RFC 2231 way") << false << "a\nTo: x.pdf"
                                                  << QByteArray("Content-Type: application/pdf; name*=iso-8859-1''a%0ATo%3A%20x.pdf\n"
                                                                "Content-Disposition: attachment; filename*=iso-8859-1''a%0ATo%3A%20x.pdf");
        QTest::newRow("encoded word") << true << QString::fromUtf8("caf\xc3\xa9.pdf")
                                      << QByteArray("Content-Type: application/pdf; name=\"=?iso-8859-1?q?caf=E9.pdf?=\"\n"
                                                    "Content-Disposition: attachment; filename=\"=?iso-8859-1?q?caf=E9.pdf?=\"");
    }

    void nameLines()
    {
        QFETCH(bool, broken);
        QFETCH(QString, name);
        QFETCH(QByteArray, lines);
        Config::setBool(ConfigKey::BrokenAttachmentNames, broken);
        QCOMPARE(attachmentNameLines(QStringLiteral("application/pdf"), name, QStringLiteral("iso-8859-1")), lines);
    }

    void storeOutgoing_data()
    {
        QTest::addColumn<int>("filter"); // 0 none, 1 passes, 2 disposes, 3 fails
        QTest::addColumn<bool>("markRead");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("stored");
        QTest::newRow("no filters") << 0 << true << true << true;
        QTest::newRow("left unread") << 0 << false << true << true;
        QTest::newRow("filter passes") << 1 << true << true << true;
        QTest::newRow("filter disposes") << 2 << true << true << false;
        QTest::newRow("filter fails") << 3 << true << false << false;
    }

    void storeOutgoing()
    {
        QFETCH(int, filter);
        QFETCH(bool, markRead);
        QFETCH(bool, result);
        QFETCH(bool, stored);
        Config::setBool(ConfigKey::MarkReadOnSend, markRead);
        QPointer<Group> outbox = new Group(QStringLiteral("Outbox"), GroupType::Folder);
        QList<bool> seen; // sending, mail, news of each filter call
        Group *filteredTarget = nullptr;
        Account *filteredAccount = nullptr;
        StoreHooks hooks = storefixture::accountHooks();
        if (filter) {
            hooks.filterMessage = [&](Message &message, Group **target, bool sending, bool mail, bool news) {
                seen << sending << mail << news;
                filteredTarget = *target;
                filteredAccount = message.account;
                if (filter == 2)
                    *target = nullptr;
                return filter != 3;
            };
        }
        setStoreHooks(hooks);
        const QByteArray bytes = "From: ann@example.org\nTo: bob@example.net\nSubject: Hi\n"
                                 "Content-Type: text/plain; charset=us-ascii\n\nHello\n";
        QCOMPARE(window->storeOutgoing(bytes, outbox, storefixture::account(2)), result);
        if (filter) {
            QCOMPARE(seen, QList<bool>({true, false, false}));
            QCOMPARE(filteredTarget, outbox.data());
            QCOMPARE(filteredAccount, storefixture::account(2));
        }
        const QList<int> numbers = indexNumbers(outbox);
        QCOMPARE(numbers.size(), stored ? 1 : 0);
        if (stored) {
            const IndexRecord record = storefixture::recordOf(outbox, numbers.first());
            QCOMPARE(storefixture::storedBytes(outbox, numbers.first()), bytes);
            QCOMPARE(bool(record.flags & IndexFlag::NoSentCopy), true);
            QCOMPARE(bool(record.flags & IndexFlag::Read), markRead);
        }
        const QString directory = outbox->directory();
        delete outbox.data();
        QDir(directory).removeRecursively();
    }

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    SendWindow *window = nullptr;
};

QTEST_MAIN(TestSendWindowAssembly)
#include "tst_sendwindowassembly.moc"
