/*
 * Tests the PGP wrapping of outgoing messages against a real gpg, in a key home made for the run.
 * The set-up generates four keys once, and each test then gets a new SendWindow and a reseeded
 * random generator, so that MIME boundaries are known in advance. A test builds a text part, turns
 * it into a MIME body and passes that to wrapPgp(), then takes the result apart and lets gpg
 * verify or decrypt it. Passphrases come from answers queued in ScriptedPrompts before the
 * wrapping starts.
 */
#include "../message/pgpidentityfakes.h"

#include "compose/sendattachment_p.h"
#include "compose/sendwindow.h"
#include "message/gpgstatus.h"
#include "message/message.h"
#include "message/pgp.h"
#include "toolkit/settings/config.h"

#include "../message/gpghomefixture.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "testfiles.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cstdlib>

namespace {

// glibc's draws after srand(1), three to a boundary.
const QByteArray B1 = "1804289383--846930886--1681692777";
// Draws four to six, so this is the second boundary made in a test. A message with an attachment
// spends B1 on its multipart/mixed, and the PGP layer around it then gets B2.
const QByteArray B2 = "1714636915--1957747793--424238335";
const QString AlicePass = QStringLiteral("alice-pw");

// Expects bare line feeds, since a CR LF in the input would become CR CR LF. The parameter is a
// copy, so the caller's bytes stay as they were.
QByteArray crlf(QByteArray text)
{
    return text.replace("\n", "\r\n");
}

// The content of the n-th part (from 1) of a multipart entity: the bytes between its
// delimiter line and the line end before the next delimiter.
QByteArray partBetween(const QByteArray &entity, const QByteArray &boundary, int n)
{
    // The leading line feed keeps the boundary named in the header from matching. With boundary B
    // and "\n--B\nabc\n--B", the delimiter is found at 0, the content starts at 5 and the next
    // delimiter is at 8, which gives the three bytes "abc". A missing part or closing delimiter
    // gives a null array.
    const QByteArray delimiter = "\n--" + boundary;
    qsizetype at = entity.indexOf(delimiter);
    for (int i = 1; i < n && at >= 0; ++i)
        at = entity.indexOf(delimiter, at + 1);
    if (at < 0)
        return {};
    const qsizetype start = entity.indexOf('\n', at + 1) + 1;
    const qsizetype end = entity.indexOf(delimiter, start - 1);
    return end < 0 ? QByteArray() : entity.mid(start, end - start);
}

QList<QByteArray> parsedParts(const QByteArray &entity, QStringList *types = nullptr)
{
    // The entity begins with its own Content-Type header, so putting two header lines in front is
    // enough to make a whole message that Message can parse.
    Message message("From: alice@example.org\nMIME-Version: 1.0\n" + entity);
    message.parseMIME(false, false);
    QList<QByteArray> parts;
    for (int n = 1; n <= message.partCount(); ++n) {
        parts << message.partData(n);
        if (types)
            *types << message.partContentType(n);
    }
    return parts;
}

void answerPassphrase(ScriptedPrompts &prompts, const QString &text)
{
    PromptAnswer answer;
    answer.accepted = true;
    answer.text = text;
    prompts.script(PromptKind::Password, answer);
}

} // namespace

// QTest calls init() and cleanup() around each test and data row, so the window is replaced each
// time, while the key home and the PGP object serve the whole run.
class TestSendWindowPgp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        environment = std::make_unique<TestEnvironment>();
        Config::resetToDefaults();
        QVERIFY(home.isValid());
        // Has to come before the keys are generated and before createPGP(), so that both work in
        // the temporary home.
        home.use();
        // Alice, the sender, is the one key with a passphrase, so a test that signs has to answer
        // a prompt while encrypting to the others does not.
        QVERIFY(home.generateKey(QStringLiteral("Alice <alice@example.org>"), AlicePass));
        for (const char *user : {"Bob <bob@example.org>", "Carol <carol@example.org>", "Dave <dave@example.org>"})
            QVERIFY(home.generateKey(QString::fromLatin1(user), QString()));
        QVERIFY(home.gpg({"--batch", "--check-trustdb"}));
        QByteArray listing;
        QVERIFY(home.gpg({"--batch", "--with-colons", "--list-keys"}, &listing));
        QString user;
        // Encryption subkeys by the address of their key.
        for (const QByteArray &line : listing.split('\n')) {
            const QList<QByteArray> fields = line.split(':');
            if (fields.value(0) == "uid")
                user = QString::fromUtf8(fields.value(9));
            if (fields.value(0) == "sub" && !user.isEmpty())
                encryptionKeys[QRegularExpression(QStringLiteral("<(.*)>")).match(user).captured(1)]
                    << QString::fromLatin1(fields.value(4));
        }
        // One entry for each generated key, so none of them lacks a subkey.
        QCOMPARE(encryptionKeys.size(), 4);
        createPGP();
    }

    void cleanupTestCase()
    {
        delete pgp();
        home.stopAgent();
    }

    void init()
    {
        Config::resetToDefaults();
        // No passphrase is carried over from one test to the next, so each has to supply its own.
        Config::setInt(ConfigKey::RememberPassphrases, 0);
        window = new SendWindow(ComposeMode::NewMail, nullptr, nullptr, 0, QString(), false, nullptr, QString(), QString());
        window->recipients().from = QStringLiteral("Alice <alice@example.org>");
        window->recipients().to = QStringLiteral("bob@example.org");
        // Seeded last, so that random numbers drawn while the window is built cannot shift the
        // boundaries away from B1 and B2.
        std::srand(1);
    }

    // Runs even when a check fails and leaves the test early, which is why the window is deleted
    // here and not in the tests.
    void cleanup() { delete window; }

    void signedMime_data()
    {
        QTest::addColumn<bool>("withAttachment");
        QTest::newRow("text only") << false;
        QTest::newRow("with an attachment") << true;
    }

    // The first part is the entity exactly as built, and gpg verifies the second part over
    // it in CR LF form with the hash the micalg names.
    void signedMime()
    {
        QFETCH(bool, withAttachment);
        window->options().sign = true;
        // The length is given because the data starts with a zero byte, at which a plain C string
        // would end.
        if (withAttachment)
            attach(QStringLiteral("data.bin"), QStringLiteral("application/octet-stream"), QByteArray("\x00\xff\r\n", 4));
        const QByteArray text = window->buildTextPart("Hello Bob,\nFrom here\n-- \nAlice\n", QByteArray(), true,
                                                      QStringLiteral("us-ascii"), false);
        const QByteArray entity = window->buildMimeBody(text, QStringLiteral("us-ascii"));
        QCOMPARE(entity.startsWith("Content-Type: multipart/mixed;"), withAttachment);
        ScriptedPrompts prompts;
        answerPassphrase(prompts, AlicePass);
        const QByteArray wrapped = window->wrapPgp(entity, window->recipients().to);
        QVERIFY(prompts.messages().isEmpty());
        const QByteArray boundary = withAttachment ? B2 : B1;
        const QString micalg = pgp()->lastMicalg();
        QVERIFY(micalg.startsWith(QLatin1String("pgp-sha")));
        // The signature cannot be predicted, so it is taken from the output and put back into the
        // expected text, which then fixes every other byte of the wrapper.
        const QByteArray signature = partBetween(wrapped, boundary, 2).mid(
            qstrlen("Content-Type: application/pgp-signature\n\n"));
        QVERIFY(signature.startsWith("-----BEGIN PGP SIGNATURE-----"));
        QCOMPARE(wrapped, "Content-Type: multipart/signed; boundary=\"" + boundary + "\"; micalg=" + micalg.toLatin1()
                              + "; protocol=\"application/pgp-signature\"\n\n\n--" + boundary + "\n" + entity + "\n--"
                              + boundary + "\nContent-Type: application/pgp-signature\n\n" + signature + "\n--"
                              + boundary + "--\n");
        QCOMPARE(partBetween(wrapped, boundary, 1), entity);

        // A MIME signature covers the text with CR LF line ends, while the entity is built with
        // bare line feeds. Verifying it without the conversion would fail.
        putFile(home.filePath(QStringLiteral("part.txt")), crlf(entity));
        putFile(home.filePath(QStringLiteral("part.sig")), signature);
        QVERIFY(home.gpg({"--batch", "--verify", home.filePath(QStringLiteral("part.sig")),
                          home.filePath(QStringLiteral("part.txt"))}));
        QByteArray packets;
        home.gpg({"--batch", "--list-packets", home.filePath(QStringLiteral("part.sig"))}, &packets);
        // The header has to name the hash that the signature really uses, so the number is read
        // from the signature packet itself. For example, 8 is SHA-256 in OpenPGP, which micalg
        // calls pgp-sha256.
        const QRegularExpressionMatch digest =
            QRegularExpression(QStringLiteral("digest algo (\\d+)")).match(QString::fromLatin1(packets));
        QVERIFY(digest.hasMatch());
        QCOMPARE(micalg, micalgForHash(digest.captured(1).toInt()));

        QStringList types;
        const QList<QByteArray> parts = parsedParts(wrapped, &types);
        QCOMPARE(types, QStringList({withAttachment ? QStringLiteral("multipart/mixed") : QStringLiteral("text/plain"),
                                     QStringLiteral("application/pgp-signature")}));
        // The signed part read on its own is the message's text and attachment.
        const QList<QByteArray> inner = parsedParts(partBetween(wrapped, boundary, 1));
        QCOMPARE(inner.first(), QByteArray("Hello Bob,\nFrom here\n-- \nAlice\n"));
        if (withAttachment)
            QCOMPARE(inner, QList<QByteArray>({"Hello Bob,\nFrom here\n-- \nAlice\n", QByteArray("\x00\xff\r\n", 4)}));
    }

    // One multipart/encrypted whose decrypted text is the entity, signature inside.
    void encryptedAndSigned()
    {
        window->options().sign = true;
        window->options().encrypt = true;
        // The attachment makes the entity a multipart/mixed that uses up B1, hence B2 in the
        // wrapper below.
        attach(QStringLiteral("note.txt"), QStringLiteral("text/plain"), "a\nb");
        const QByteArray text = window->buildTextPart("Secret\n", QByteArray(), true, QStringLiteral("us-ascii"), false);
        const QByteArray entity = window->buildMimeBody(text, QStringLiteral("us-ascii"));
        ScriptedPrompts prompts;
        answerPassphrase(prompts, AlicePass);
        const QByteArray wrapped = window->wrapPgp(entity, window->recipients().to);
        QVERIFY(prompts.messages().isEmpty());
        const QByteArray armoured = partBetween(wrapped, B2, 2).mid(qstrlen("Content-Type: application/octet-stream\n\n"));
        QCOMPARE(wrapped, "Content-Type: multipart/encrypted; boundary=\"" + B2
                              + "\"; protocol=\"application/pgp-encrypted\"\n\n\n--" + B2
                              + "\nContent-Type: application/pgp-encrypted\n\nVersion: 1\n\n--" + B2
                              + "\nContent-Type: application/octet-stream\n\n" + armoured + "\n--" + B2 + "--\n");
        QVERIFY(!wrapped.contains("Secret"));

        QByteArray plain;
        QByteArray status;
        QVERIFY(decrypt(armoured, plain, status));
        // The wrapper shows no sign of a signature, so gpg's status output during decryption is
        // what proves there is a good one inside.
        QVERIFY(status.contains("[GNUPG:] GOODSIG"));
        plain.replace("\r\n", "\n");
        QCOMPARE(plain, entity);
        const QList<QByteArray> parts = parsedParts(plain);
        QCOMPARE(parts, QList<QByteArray>({"Secret\n", "a\nb"}));
    }

    void inlineClearSigned()
    {
        window->options().sign = true;
        window->options().useMime = false;
        // A line that begins with a dash is escaped in a clear-signed text, so it checks that such
        // a line still verifies. Without MIME the text part is the bare text, with no headers.
        const QByteArray text = window->buildTextPart("Hello\n- dash\n", QByteArray(), false, QStringLiteral("us-ascii"), false);
        QCOMPARE(text, QByteArray("Hello\n- dash\n"));
        ScriptedPrompts prompts;
        answerPassphrase(prompts, AlicePass);
        const QByteArray wrapped = window->wrapPgp(window->buildMimeBody(text, QStringLiteral("us-ascii")), window->recipients().to);
        QVERIFY(wrapped.startsWith("\n-----BEGIN PGP SIGNED MESSAGE-----\n"));
        QVERIFY(!wrapped.contains('\r'));
        // The wrapped text opens with a line feed ahead of the armour, which is cut off before gpg
        // reads it.
        putFile(home.filePath(QStringLiteral("clear.txt")), wrapped.mid(1));
        QVERIFY(home.gpg({"--batch", "--verify", home.filePath(QStringLiteral("clear.txt"))}));
    }

    void inlineArmoured()
    {
        // Encryption alone needs no secret key, so no passphrase prompt is scripted in this test.
        window->options().encrypt = true;
        window->options().useMime = false;
        const QByteArray text = window->buildTextPart("Hello\n", QByteArray(), false, QStringLiteral("us-ascii"), false);
        const QByteArray wrapped = window->wrapPgp(window->buildMimeBody(text, QStringLiteral("us-ascii")), window->recipients().to);
        QVERIFY(wrapped.startsWith("\n-----BEGIN PGP MESSAGE-----\n"));
        QVERIFY(!wrapped.contains("Content-Type"));
        QByteArray plain;
        QByteArray status;
        QVERIFY(decrypt(wrapped.mid(1), plain, status));
        QCOMPARE(plain.replace("\r\n", "\n"), QByteArray("Hello\n"));
    }

    void wrongPassphrase_data()
    {
        QTest::addColumn<bool>("encrypting");
        QTest::newRow("signing") << false;
        QTest::newRow("encrypting and signing") << true;
    }

    void wrongPassphrase()
    {
        QFETCH(bool, encrypting);
        window->options().sign = true;
        window->options().encrypt = encrypting;
        ScriptedPrompts prompts;
        // One wrong answer is queued and one message expected, so the failure ends the wrapping
        // instead of asking again. The null result is how the caller learns of it, and the wording
        // depends on whether encryption was asked for too.
        answerPassphrase(prompts, QStringLiteral("not the passphrase"));
        const QByteArray wrapped = window->wrapPgp("Content-Type: text/plain; charset=us-ascii\n\nHello\n", window->recipients().to);
        QVERIFY(wrapped.isNull());
        QCOMPARE(prompts.messages(),
                 QStringList((encrypting ? QStringLiteral("Unable to encrypt message - ")
                                         : QStringLiteral("Unable to sign message - "))
                             + QStringLiteral("The passphrase you have entered is incorrect")));
    }

    // Sent as the sending step groups them (To and Cc together, each Bcc address alone),
    // no copy names a Bcc reader's key beside another reader's; a list that does mix them
    // names no keys at all.
    void bccKeys()
    {
        window->options().encrypt = true;
        window->recipients().bcc = QStringLiteral("Carol <carol@example.org>, dave@example.org");
        const QByteArray entity = "Content-Type: text/plain; charset=us-ascii\n\nHello\n";
        const QSet<QString> bcc = keysOf("carol@example.org") + keysOf("dave@example.org");
        const QStringList copies = {QStringLiteral("bob@example.org"), QStringLiteral("carol@example.org"),
                                    QStringLiteral("dave@example.org")};
        for (const QString &copy : copies) {
            const QSet<QString> named = namedKeys(window->wrapPgp(entity, copy));
            // Each copy is encrypted to its reader and to the sender as well, so Alice's key
            // belongs in the expected set every time.
            QSet<QString> expected = keysOf("alice@example.org") + keysOf(copy);
            QCOMPARE(named, expected);
            if (copy == QLatin1String("bob@example.org"))
                QVERIFY(!named.intersects(bcc));
        }
        const QSet<QString> mixed = namedKeys(window->wrapPgp(entity, QStringLiteral("bob@example.org,carol@example.org")));
        // A set folds equal ids together, so a single element means that all the packets carry the
        // same blank id.
        QCOMPARE(mixed, QSet<QString>({QStringLiteral("0000000000000000")}));
    }

private:
    FakePGPIdentities identities;

    void attach(const QString &name, const QString &type, const QByteArray &data)
    {
        // Places the item in the window's own attachment view, which is where buildMimeBody()
        // picks it up.
        new SendAttachmentItem(window->attachments().ensureView(), new SendAttachment(name, type, QString(), &data), nullptr);
    }

    bool decrypt(const QByteArray &armoured, QByteArray &plain, QByteArray &status)
    {
        putFile(home.filePath(QStringLiteral("in.asc")), armoured);
        // In batch mode gpg refuses to overwrite a file, and an old result must not be mistaken
        // for the new one.
        QFile::remove(home.filePath(QStringLiteral("out.txt")));
        // Loopback mode lets gpg take the passphrase from the command line instead of a dialog.
        // The status lines go to standard output and are collected in status, so the decrypted
        // text is sent to a file to keep the two apart.
        const bool ok = home.gpg({"--batch", "--pinentry-mode", "loopback", "--passphrase", AlicePass, "--status-fd",
                                  "1", "--output", home.filePath(QStringLiteral("out.txt")), "--decrypt",
                                  home.filePath(QStringLiteral("in.asc"))},
                                 &status);
        plain = fileBytes(home.filePath(QStringLiteral("out.txt")));
        return ok;
    }

    // An address without a key gives an empty set.
    QSet<QString> keysOf(const QString &address) const
    {
        const QStringList keys = encryptionKeys.value(address);
        return QSet<QString>(keys.begin(), keys.end());
    }

    // The key ids the public-key packets of an encrypted entity name.
    QSet<QString> namedKeys(const QByteArray &wrapped)
    {
        const QByteArray armoured = partBetween(wrapped, lastBoundary(wrapped), 2)
                                        .mid(qstrlen("Content-Type: application/octet-stream\n\n"));
        putFile(home.filePath(QStringLiteral("keys.asc")), armoured);
        QByteArray packets;
        // With --list-only gpg lists the packets without trying to decrypt, so no secret key or
        // passphrase is needed.
        home.gpg({"--batch", "--list-only", "--list-packets", home.filePath(QStringLiteral("keys.asc"))}, &packets);
        QSet<QString> keys;
        const QRegularExpression keyid(QStringLiteral(":pubkey enc packet:.*keyid ([0-9A-F]{16})"));
        for (auto match = keyid.globalMatch(QString::fromLatin1(packets)); match.hasNext();)
            keys.insert(match.next().captured(1));
        return keys;
    }

    static QByteArray lastBoundary(const QByteArray &wrapped)
    {
        // The 10 is the length of boundary=" with its quote. For boundary="abc" at offset 0 the
        // value starts at 10, the closing quote is at 13 and three bytes are taken. The search
        // finds the first match, which is the outermost header.
        const qsizetype start = wrapped.indexOf("boundary=\"") + 10;
        return wrapped.mid(start, wrapped.indexOf('"', start) - start);
    }

    std::unique_ptr<TestEnvironment> environment;
    GpgHome home;
    // Maps an address to the key ids of its subkeys, filled once in initTestCase() and only read
    // afterwards.
    QMap<QString, QStringList> encryptionKeys;
    // Owned by the test object and valid from init() to cleanup().
    SendWindow *window = nullptr;
};

QTEST_MAIN(TestSendWindowPgp)
#include "tst_sendwindowpgp.moc"
