/*
 * Checks the state of the header strip's signature icon against signatures made by a real gpg.
 * initTestCase() creates a key in a separate gpg home and signs once in two ways: a detached
 * signature for multipart/signed mails and a clear-signed text that serves as one part among
 * others. The tests wrap these in messages, store them, open them in a viewer and compare the
 * icon's state, where 1 is amber, 2 green and 3 red. verify() asks for the check itself, while
 * iconFollowsShownPart() has it made as the message opens. The key and both signatures are shared
 * by all rows; the store, the folder and the settings are renewed for each.
 */
#include "../message/gpghomefixture.h"
#include "../store/groupfixture.h"
#include "messagerecorder.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "viewertestrun.h"

#include "message/pgp.h"
#include "store/group.h"
#include "store/grouptypes.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "viewer/messageviewer.h"
#include "viewer/msgviewheader_p.h"

#include <QFile>
#include <QTest>

#include <ctime>
#include <memory>

namespace {

// Serves as the key's user ID, and its address matches the From line of the messages that are
// expected to verify.
const QString Signer = QStringLiteral("Alice <alice@example.org>");
const QString SignerPass = QStringLiteral("alice-pw");

// The signed entity as it stands in the message; the signature covers it with CR LF ends.
const QByteArray signedPart = "Content-Type: text/plain; charset=us-ascii\n"
                              "\n"
                              "The minutes are attached.\n"
                              "-- \n"
                              "Alice";

// In MIME the line break before a boundary belongs to the boundary and not to the part. The part
// therefore has to end just where the signed bytes end, as signedPart does with "Alice" and no
// final line break; one more would break the signature.
QByteArray pgpMimeMessage(const QByteArray &part, const QByteArray &signature,
                          const QByteArray &from = "Alice <alice@example.org>")
{
    // micalg names the digest used for the signature and has to agree with the --digest-algo given
    // to gpg in initTestCase().
    return "From: " + from + "\nTo: Bob <bob@example.org>\nSubject: signed\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/signed; micalg=pgp-sha256;\n"
           " protocol=\"application/pgp-signature\"; boundary=\"sig\"\n\n--sig\n"
        + part + "\n--sig\nContent-Type: application/pgp-signature\n\n" + signature
        + "\n--sig--\n";
}

} // namespace

class TestViewerSignature : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> recorder;
    std::unique_ptr<GpgHome> home;
    // The armoured detached signature over signedPart. Rows with a changed part use it too, which
    // is what makes them fail the check.
    QByteArray signature;
    QByteArray clearSigned; // "The minutes are attached." clear-signed by Alice
    Group *folder = nullptr;

private slots:
    void initTestCase()
    {
        startViewerTestRun(environment, recorder);
        createPGP();
        home = std::make_unique<GpgHome>();
        QVERIFY(home->isValid());
        QVERIFY(home->generateKey(Signer, SignerPass));
        // Brings the trust database up to date now, so that a later gpg run need not do it in the
        // middle of a check.
        QVERIFY(home->gpg({QStringLiteral("--batch"), QStringLiteral("--check-trustdb")}));
        // Signed by the real gpg, outside the program, as a correspondent's client would.
        const QString input = home->filePath(QStringLiteral("part.txt"));
        QFile file(input);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The conversion works on a copy: signedPart keeps its plain line feeds for building the
        // messages, and gpg signs the bytes with CR LF.
        QByteArray canonical = signedPart;
        file.write(canonical.replace("\n", "\r\n"));
        // Closing writes out the buffered bytes; gpg opens the file by name in the next step and
        // would otherwise find it incomplete.
        file.close();
        const QString output = home->filePath(QStringLiteral("part.asc"));
        // Loopback mode takes the passphrase from the command line, so no pinentry window can halt
        // the run.
        QVERIFY(home->gpg({QStringLiteral("--batch"), QStringLiteral("--pinentry-mode"),
                           QStringLiteral("loopback"), QStringLiteral("--passphrase"), SignerPass,
                           QStringLiteral("--digest-algo"), QStringLiteral("SHA256"),
                           QStringLiteral("--armor"), QStringLiteral("--local-user"),
                           QStringLiteral("alice@example.org"), QStringLiteral("--output"), output,
                           QStringLiteral("--detach-sign"), input}));
        QFile armour(output);
        QVERIFY(armour.open(QIODevice::ReadOnly));
        // Trimmed because pgpMimeMessage() puts its own line breaks around the signature.
        signature = armour.readAll().replace("\r\n", "\n").trimmed();
        QVERIFY(signature.startsWith("-----BEGIN PGP SIGNATURE-----"));
        const QString text = home->filePath(QStringLiteral("text.txt"));
        QFile plain(text);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("The minutes are attached.\n");
        plain.close();
        const QString clear = home->filePath(QStringLiteral("text.asc"));
        QVERIFY(home->gpg({QStringLiteral("--batch"), QStringLiteral("--pinentry-mode"),
                           QStringLiteral("loopback"), QStringLiteral("--passphrase"), SignerPass,
                           QStringLiteral("--local-user"), QStringLiteral("alice@example.org"),
                           QStringLiteral("--output"), clear, QStringLiteral("--clearsign"), text}));
        QFile clearFile(clear);
        QVERIFY(clearFile.open(QIODevice::ReadOnly));
        // Not trimmed, unlike the detached signature; iconFollowsShownPart() merely adds a further
        // line break before the boundary.
        clearSigned = clearFile.readAll().replace("\r\n", "\n");
        home->use();
    }

    void cleanupTestCase()
    {
        // Runs even if initTestCase() failed, possibly before the home existed. The agent is
        // stopped through the object, so this has to come before the reset.
        if (home)
            home->stopAgent();
        home.reset();
    }

    void init()
    {
        groupfixture::resetStore();
        Config::resetToDefaults();
        // With automatic checking off, verify() can observe the icon before and after the check.
        // iconFollowsShownPart() turns it on for itself, and the next init() takes that back.
        Config::setBool(ConfigKey::VerifySigs, false);
        Config::setBool(ConfigKey::DownloadKeys, false);
        folder = new Group(QStringLiteral("Folder"), GroupType::Folder);
    }

    void cleanup() { groupfixture::resetStore(); }

    void verify_data()
    {
        QTest::addColumn<QByteArray>("part");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<int>("state"); // of the strip's icon after the check
        const QByteArray alice("Alice <alice@example.org>");
        QTest::newRow("intact") << signedPart << alice << 2;
        QByteArray tampered = signedPart;
        // The new word has the same length as the old one, so the message differs in its content
        // alone and not in its size or structure.
        tampered.replace("attached", "enclosed");
        QTest::newRow("tampered") << tampered << alice << 3;
        // Alice's signature replayed by Mallory, her address only in the quoted name.
        QTest::newRow("signer's address only in a quoted name")
            << signedPart << QByteArray("\"Alice <alice@example.org>\" <mallory@evil.example>") << 3;
    }

    void iconFollowsShownPart_data();
    void iconFollowsShownPart();

    // The icon is amber until the user asks; the check turns it green or red.
    void verify()
    {
        QFETCH(QByteArray, part);
        QFETCH(QByteArray, from);
        QFETCH(int, state);
        ScriptedPrompts prompts;
        Message message(pgpMimeMessage(part, signature, from));
        const int number = folder->storeMessage(message, 0);
        MessageViewer viewer(nullptr, true, nullptr);
        QVERIFY(viewer.openMessage(folder, number, false, nullptr, false, true, false));
        // Without this check before the request, a signature verified too early would go
        // unnoticed.
        QCOMPARE(viewer.header->pgpState, 1);
        viewer.verifySignature();
        QCOMPARE(viewer.header->pgpState, state);
        // The expected bytes are built afresh from the same inputs: checking a signature must
        // leave the stored message exactly as it was.
        QCOMPARE(folder->messageData(number, true), pgpMimeMessage(part, signature, from));
    }
};

// The strip's icon follows the part on screen, and a good signature beside parts it does
// not cover (an unsigned form of an alternative, an attachment) is partial: the icon is
// amber and names the part the signature vouches for.
void TestViewerSignature::iconFollowsShownPart_data()
{
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("otherPart");
    QTest::addColumn<int>("first"); // the icon as the message opens
    // Both rows expect amber from the start: the signature is good, but the HTML part beside it is
    // not covered, so neither green nor red would be right.
    QTest::newRow("HTML alternative")
        << QByteArray("multipart/alternative") << QByteArray("Content-Type: text/html\n\n<p>Pay Eve</p>")
        << 1;
    QTest::newRow("HTML attachment")
        << QByteArray("multipart/mixed")
        << QByteArray("Content-Type: text/html; name=\"pay.html\"\n\n<p>Pay Eve</p>") << 1;
}

void TestViewerSignature::iconFollowsShownPart()
{
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, otherPart);
    QFETCH(int, first);
    ScriptedPrompts prompts;
    // Has to be set before the message is opened, because this test does not call
    // verifySignature() and relies on the check made while opening.
    Config::setBool(ConfigKey::VerifySigs, true);
    // Part 1 is the clear-signed text and part 2 the unsigned one from the data row; the numbers
    // below refer to this order.
    Message message("From: Alice <alice@example.org>\nTo: Bob <bob@example.org>\nSubject: minutes\n"
                    "MIME-Version: 1.0\nContent-Type: " + type + "; boundary=\"b\"\n\n--b\n"
                    "Content-Type: text/plain\n\n" + clearSigned + "\n--b\n" + otherPart + "\n--b--\n");
    const int number = folder->storeMessage(message, 0);
    MessageViewer viewer(nullptr, true, nullptr);
    QVERIFY(viewer.openMessage(folder, number, false, nullptr, false, true, false));
    QCOMPARE(viewer.shownPart, 1);
    // The pane shows the signed text alone, without the armour lines that gpg put around it.
    QCOMPARE(viewer.browser->toPlainText().trimmed(), QStringLiteral("The minutes are attached."));
    QCOMPARE(viewer.header->pgpState, first);
    QVERIFY2(viewer.header->pgpLabel->toolTip().contains(QStringLiteral("part 1 (text/plain)")),
             qPrintable(viewer.header->pgpLabel->toolTip()));
    // Moves to the unsigned part. The good signature on part 1 must not turn the icon green here,
    // so it is expected to stay amber.
    viewer.displayBody(2, false);
    QCOMPARE(viewer.header->pgpState, 1);
}

QTEST_MAIN(TestViewerSignature)
#include "tst_viewersignature.moc"
