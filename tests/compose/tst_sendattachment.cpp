/*
 * Checks how SendAttachment settles a name and type, and that its five encoders give back the
 * original content when decoded. The same bytes go in once from memory and once from a file, and
 * both must encode alike. Further tests cover the copying of in-memory content and a file that
 * cannot be read, where an encoder returns a null array and one message is reported. A scripted
 * prompt object collects those messages.
 */
#include "compose/sendattachment_p.h"
#include "message/transferencoding.h"
#include "toolkit/settings/config.h"

#include "../support/scriptedprompts.h"
#include "../support/testenvironment.h"
#include "../support/testfiles.h"

#include <QTemporaryDir>
#include <QTest>

class TestSendAttachment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        environment = std::make_unique<TestEnvironment>();
        Config::resetToDefaults();
    }

    void names_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sentType");
        QTest::newRow("empty name, text type") << "" << "text/plain" << "Untitled.txt" << "text/plain";
        QTest::newRow("short extension kept") << "report.pdf" << "text/plain" << "report.pdf" << "text/plain";
        QTest::newRow("two-character extension") << "a.c" << "text/plain" << "a.c" << "text/plain";
        // Two- and three-letter extensions count as present, even where they do not fit the type.
        // The eight letters of "markdown" do not, so the name gets ".txt" added.
        QTest::newRow("long extension gets one") << "notes.markdown" << "text/plain" << "notes.markdown.txt"
                                                 << "text/plain";
        // Without a type the attachment is sent as application/octet-stream and a bare name gains
        // no extension.
        QTest::newRow("no type, no extension") << "blob" << "" << "blob" << "application/octet-stream";
        QTest::newRow("no type, kept name") << "x.bin" << "" << "x.bin" << "application/octet-stream";
    }

    void names()
    {
        QFETCH(QString, given);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QFETCH(QString, sentType);
        const SendAttachment attachment(given, type, QString(), nullptr);
        QCOMPARE(attachment.name(), name);
        QCOMPARE(attachment.mimeType(), sentType);
    }

    void encoders_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("8-bit text with CR LF") << QByteArray("Subject: caf\xe9\r\n\r\nline\r\nlast\n");
        // The length is given because the data begins with a NUL byte; measured as a C string it
        // would be empty.
        QTest::newRow("binary") << QByteArray("\x00\x01\xff\r\n\xfe=\n", 8);
        // Only CR directly before LF is a line ending. In 8-bit form this becomes "a\rb\n\r\nc\r":
        // of the pair of CRs before the second LF one goes and one stays.
        QTest::newRow("lone CRs kept") << QByteArray("a\rb\r\n\r\r\nc\r");
        QTest::newRow("empty") << QByteArray("");
    }

    // The same bytes encode alike from memory and from a file; each decodes back.
    void encoders()
    {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("part one.dat"));
        putFile(path, content);
        // The last argument supplies content from memory with an empty path; the next line does
        // the reverse.
        const SendAttachment inMemory(QStringLiteral("part one.dat"), QString(), QString(), &content);
        const SendAttachment inFile(QStringLiteral("part one.dat"), QString(), path, nullptr);
        ScriptedPrompts prompts;

        QByteArray lf = content;
        lf.replace("\r\n", "\n");
        for (const SendAttachment *attachment : {&inMemory, &inFile}) {
            const QByteArray eight = attachment->encode8bit(nullptr);
            // Null means failure while empty is a valid result, so the empty row must pass this
            // check too.
            QVERIFY(!eight.isNull());
            QCOMPARE(eight, lf);
            const QByteArray base64 = attachment->encodeBase64(nullptr);
            QVERIFY(!base64.isNull());
            // Base64 must restore the bytes exactly, CR LF included, whereas the 8-bit form has
            // turned them into LF.
            QCOMPARE(decodeBase64(base64), content);
            const QByteArray qp = attachment->encodeQuotedPrintable(nullptr);
            QVERIFY(!qp.isNull());
            QCOMPARE(decodeQuotedPrintable(qp, false), content);
            // The decoded text above still has its CRs, so they must travel in escaped form and
            // not as raw bytes.
            QVERIFY(!qp.contains('\r'));
            const QByteArray uu = attachment->encodeUU(nullptr);
            QVERIFY(uu.startsWith("begin 644 "));
            QCOMPARE(uudecode(uu), content);
            const QByteArray y = attachment->encodeYEnc(nullptr);
            QVERIFY(y.startsWith("=ybegin line=128 size=" + QByteArray::number(content.size()) + " name="));
            QString yName;
            QCOMPARE(ydecode(y, yName), content);
        }
        QCOMPARE(inMemory.encodeBase64(nullptr), inFile.encodeBase64(nullptr));
        QCOMPARE(inMemory.encodeQuotedPrintable(nullptr), inFile.encodeQuotedPrintable(nullptr));
        QVERIFY(prompts.messages().isEmpty());
    }

    void contentIsCopied()
    {
        QByteArray bytes("first");
        const SendAttachment attachment(QStringLiteral("a.txt"), QStringLiteral("text/plain"), QString(), &bytes);
        // An attachment that had kept the pointer would now encode "second".
        bytes = "second";
        QCOMPARE(attachment.encode8bit(nullptr), QByteArray("first"));
    }

    void unreadableFile_data()
    {
        QTest::addColumn<int>("encoder");
        QTest::newRow("8bit") << 0;
        QTest::newRow("base64") << 1;
        QTest::newRow("quoted-printable") << 2;
        QTest::newRow("uuencode") << 3;
        QTest::newRow("yEnc") << 4;
    }

    void unreadableFile()
    {
        QFETCH(int, encoder);
        QTemporaryDir dir;
        // The path lies in a fresh directory and is never created, so opening it fails for each
        // encoder.
        const QString path = dir.filePath(QStringLiteral("gone.bin"));
        const SendAttachment attachment(QStringLiteral("gone.bin"), QString(), path, nullptr);
        ScriptedPrompts prompts;
        QByteArray result;
        switch (encoder) {
        case 0: result = attachment.encode8bit(nullptr); break;
        case 1: result = attachment.encodeBase64(nullptr); break;
        case 2: result = attachment.encodeQuotedPrintable(nullptr); break;
        case 3: result = attachment.encodeUU(nullptr); break;
        default: result = attachment.encodeYEnc(nullptr); break;
        }
        QVERIFY(result.isNull());
        // One failed attempt must report once, with the full path in the text.
        QCOMPARE(prompts.messages().size(), 1);
        QVERIFY(prompts.messages().first().contains(QStringLiteral("Unable to attach file '%1'").arg(path)));
    }

private:
    // Held as a member so that the environment set up in initTestCase lasts through the tests.
    std::unique_ptr<TestEnvironment> environment;
};

QTEST_MAIN(TestSendAttachment)
#include "tst_sendattachment.moc"
