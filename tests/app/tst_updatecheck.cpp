/*
 * Checks the update check at two levels: parseVersionAnswer on raw bytes, and checkForUpdates end
 * to end against a local HTTPS server. Certificates and trust are set up once for the whole run,
 * while configuration, shell launcher and server are put back around each test. A network test
 * starts the server, points SORVELLE_UPDATE_URL at it, sets the reply and only then starts a
 * check. The outcome is read from the scripted prompts, the pages given to the launcher, the
 * stored LastKnownVersion and the server's list of requested paths.
 */
#include "httpsfixture.h"
#include "scriptedprompts.h"
#include "testenvironment.h"

#include "app/updateanswer_p.h"
#include "app/updatecheck_p.h"
#include "toolkit/platform/extratrust.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/appinfo.h"

#include <QSignalSpy>
#include <QTest>
#include <QUrl>

// The update check against a scripted HTTPS server on 127.0.0.1 that a throw-away CA vouches
// for; the program trusts that CA through its extra-CA hook only.
class TestUpdateCheck : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void answerLines_data();
    void answerLines();
    void check_data();
    void check();
    void offlineSendsNothing_data();
    void offlineSendsNothing();
    void pagesAreHttps();

private:
    // Both objects live from initTestCase to cleanupTestCase, so one set of certificates serves
    // every row.
    TestEnvironment *environment = nullptr;
    HttpsFixture *https = nullptr;
    // The pages the launcher hands to the desktop.
    QStringList launchedPages;
};

void TestUpdateCheck::initTestCase()
{
    environment = new TestEnvironment;
    https = new HttpsFixture;
    QVERIFY2(https->makeCertificates(), qPrintable(https->why()));
    // The order matters: makeCertificates has to produce the CA file before its path is exported,
    // and the variable has to be set before the install call reads the environment.
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(https->caFile()));
    QVERIFY(installExtraTrustFromEnvironment());
}

void TestUpdateCheck::cleanupTestCase()
{
    // Taken down in the reverse order of creation, so the fixture never outlives the environment
    // it was made in.
    delete https;
    delete environment;
    qunsetenv("SORVELLE_EXTRA_CA_FILE");
}

void TestUpdateCheck::init()
{
    // The reset comes first because it would wipe the settings made below it. The last known
    // version starts at 0.00, which is lower than any version the rows offer.
    Config::resetStateForTesting();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Config::setString(ConfigKey::LastKnownVersion, QStringLiteral("0.00"));
    launchedPages.clear();
    // Nothing reaches a real browser: the arguments are collected and success is reported. Every
    // argument is appended, so a test expecting one page also proves that the launcher was given
    // exactly one argument.
    setShellLauncherForTesting([this](const QString &, const QStringList &arguments) {
        launchedPages << arguments;
        return true;
    });
}

void TestUpdateCheck::cleanup()
{
    // Runs after every data row, so each row of check() starts its own server. The launcher is
    // replaced by an empty one because the lambda from init() holds a pointer to this object.
    https->stop();
    setShellLauncherForTesting(ShellLauncher());
    qunsetenv("SORVELLE_UPDATE_URL");
}

// A line counts when its first two fields are 2 and 2 and at least four non-empty fields remain;
// the third is then the version number and the fourth its display text. In rows with found set to
// false the version and text are only fillers, because answerLines() does not compare them.
void TestUpdateCheck::answerLines_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("found");
    QTest::addColumn<double>("version");
    QTest::addColumn<QString>("text");
    QTest::newRow("one line") << QByteArray("2,2,2.61,2.61\n") << true << 2.61 << "2.61";
    QTest::newRow("no final LF") << QByteArray("2,2,2.61,2.61") << true << 2.61 << "2.61";
    QTest::newRow("CR LF loses its CR") << QByteArray("2,2,2.61,2.61\r\n") << true << 2.61 << "2.61";
    // Only the CR directly before the LF is removed, so of two CRs the first stays at the end of
    // the text.
    QTest::newRow("only one CR goes") << QByteArray("2,2,2.61,2.61\r\r\n") << true << 2.61 << "2.61\r";
    QTest::newRow("wrong kind skipped") << QByteArray("1,2,9.0,9.0\n2,2,2.61,2.61\n") << true << 2.61 << "2.61";
    QTest::newRow("first valid decides") << QByteArray("2,2,2.61,2.61\n2,2,3.0,3.0\n") << true << 2.61 << "2.61";
    // Dropping the empty fields turns ",2,,2,2.61,,2.61," into 2, 2, 2.61, 2.61, so positions are
    // counted after the empty ones are gone.
    QTest::newRow("empty fields dropped") << QByteArray(",2,,2,2.61,,2.61,\n") << true << 2.61 << "2.61";
    QTest::newRow("empty lines") << QByteArray("\n\n\r\n2,2,3,3.0\n") << true << 3.0 << "3.0";
    QTest::newRow("three fields") << QByteArray("2,2,2.61\n") << false << 0.0 << "";
    QTest::newRow("extra fields kept out") << QByteArray("2,2,2.61,2.61,beta\n") << true << 2.61 << "2.61";
    // An unreadable version does not reject the line: it is still found, with version 0 and the
    // text kept.
    QTest::newRow("not a number reads 0") << QByteArray("2,2,soon,soon\n") << true << 0.0 << "soon";
    QTest::newRow("field 1 not a number") << QByteArray("x,2,9.0,9.0\n") << false << 0.0 << "";
    // The second field has to be a whole number: "2.0" does not pass for 2, although the two are
    // equal in value.
    QTest::newRow("field 2 is 2.0") << QByteArray("2,2.0,9.0,9.0\n") << false << 0.0 << "";
    // The literal is split because "\0" followed directly by a 2 would be read as the octal escape
    // \02. The explicit length is needed because QByteArray would otherwise stop at the NUL
    // itself, and the row would no longer show that the parser stops there.
    QTest::newRow("NUL ends the text") << QByteArray("1,1,1,1\n\0" "2,2,2.61,2.61\n", 24) << false << 0.0 << "";
    // 19 bytes: 14 for the line with its LF, one NUL and four for "junk". A NUL after a valid line
    // does no harm.
    QTest::newRow("NUL after the line") << QByteArray("2,2,2.61,2.61\n\0junk", 19) << true << 2.61 << "2.61";
    QTest::newRow("error page") << QByteArray("<html><body>Not Found</body></html>\n") << false << 0.0 << "";
    // Each byte becomes one character, so 0xE9 turns into U+00E9. Read as UTF-8 these bytes would
    // be malformed and the text would differ.
    QTest::newRow("Latin-1 text") << QByteArray("2,2,3.0,3.0 \xe9t\xe9\n") << true << 3.0 << QStringLiteral("3.0 \u00e9t\u00e9");
    QTest::newRow("empty") << QByteArray() << false << 0.0 << "";
}

void TestUpdateCheck::answerLines()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, found);
    QFETCH(double, version);
    QFETCH(QString, text);
    const VersionOffer offer = parseVersionAnswer(body);
    QCOMPARE(offer.found, found);
    if (found) {
        QCOMPARE(offer.version, version);
        QCOMPARE(offer.text, text);
    }
}

namespace {

// Which server a row of check() talks to. The rows store it as an int, which matches the column
// type and spares the enum a metatype declaration.
enum Server { Good, WrongHost, SelfSigned, Down };

} // namespace

// Each scenario in the loop is run as a manual and as an automatic check, with the same
// expectations except for the reports: a manual check tells the user about a failure or the lack
// of an update, an automatic one stays silent. An offer is shown in both cases, and showing it
// stores 2.61 whichever button is pressed, even when the box is just closed.
void TestUpdateCheck::check_data()
{
    QTest::addColumn<int>("server");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QString>("lastKnown");
    QTest::addColumn<int>("button");        // answer to the offer; -1: no offer expected
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("lastKnownAfter");

    const QByteArray offer = "2,2,2.61,2.61\n";
    const QString failed = QStringLiteral("The update check has failed");
    const QString none = QStringLiteral("There are no new updates available at this time");
    const QString download = QStringLiteral("https://www.sorvelle.invalid/download/orvane");
    const QString changes = QStringLiteral("https://www.sorvelle.invalid/update/changelog.php?product=orvane&version=2.61");

    for (bool manual : {true, false}) {
        const QString kind = manual ? QStringLiteral("manual, ") : QStringLiteral("automatic, ");
        const QStringList fail = manual ? QStringList{failed} : QStringList{};
        const QStringList nothing = manual ? QStringList{none} : QStringList{};
        // The return type is spelled out because a deduced one would drop the reference, and
        // QTestData cannot be copied. The prefix in kind keeps the row names of the two passes
        // apart.
        auto row = [&](const QString &name) -> QTestData & { return QTest::newRow(qPrintable(kind + name)); };
        row("server down") << int(Down) << 200 << offer << manual << "0.00" << -1 << fail << "" << "0.00";
        row("untrusted certificate") << int(SelfSigned) << 200 << offer << manual << "0.00" << -1 << fail << "" << "0.00";
        row("wrong host") << int(WrongHost) << 200 << offer << manual << "0.00" << -1 << fail << "" << "0.00";
        // The body holds a valid offer on purpose: the status has to be judged before the body is
        // looked at, otherwise this row would show an offer.
        row("HTTP 404 with an offer in its page") << int(Good) << 404 << offer << manual << "0.00" << -1 << fail << "" << "0.00";
        row("HTTP 500") << int(Good) << 500 << offer << manual << "0.00" << -1 << fail << "" << "0.00";
        // A 200 answer without a valid line is not a failure; it reads as "no new updates". The
        // same goes for an empty body.
        row("garbage") << int(Good) << 200 << QByteArray("\x89PNG\r\n\x1a\n...") << manual << "0.00" << -1 << nothing << "" << "0.00";
        row("empty answer") << int(Good) << 200 << QByteArray() << manual << "0.00" << -1 << nothing << "" << "0.00";
        row("offer, Download") << int(Good) << 200 << offer << manual << "0.00" << 1 << QStringList() << download << "2.61";
        row("offer, View Changes") << int(Good) << 200 << offer << manual << "0.00" << 2 << QStringList() << changes << "2.61";
        row("offer, No") << int(Good) << 200 << offer << manual << "0.00" << 3 << QStringList() << "" << "2.61";
        row("offer, box closed") << int(Good) << 200 << offer << manual << "0.00" << 0 << QStringList() << "" << "2.61";
        // Both this version and the 2.5 below are higher than the remembered 0.00 and still lead
        // to no offer, so the remembered version alone does not decide. As nothing is announced,
        // the stored value stays at 0.00.
        row("equal version") << int(Good) << 200 << QByteArray("2,2,2.60001,2.60.1\n") << manual << "0.00" << -1 << nothing << "" << "0.00";
        row("older version") << int(Good) << 200 << QByteArray("2,2,2.5,2.50\n") << manual << "0.00" << -1 << nothing << "" << "0.00";
        // The first line is skipped for its kind, the second is taken and the third is never
        // considered, so the offer is 2.61 and not 9.0 or 3.0.
        row("skipped and extra lines") << int(Good) << 200 << QByteArray("1,2,9.0,9.0\n2,2,2.61,2.61\n2,2,3.0,3.0\n") << manual << "0.00" << 2 << QStringList() << changes << "2.61";
        row("empty fields") << int(Good) << 200 << QByteArray(",,2,2,,2.61,2.61,\n") << manual << "0.00" << 3 << QStringList() << "" << "2.61";
        row("CR LF") << int(Good) << 200 << QByteArray("2,2,2.61,2.61\r\n") << manual << "0.00" << 2 << QStringList() << changes << "2.61";
        // The NUL plus the 14 bytes of the line make 15. Text ends at the NUL, so nothing is left
        // to parse and the answer counts as no update.
        row("NUL before the line") << int(Good) << 200 << QByteArray("\0" "2,2,2.61,2.61\n", 15) << manual << "0.00" << -1 << nothing << "" << "0.00";
    }
    // Only the automatic check remembers what it has announced.
    QTest::newRow("automatic, already announced") << int(Good) << 200 << offer << false << "2.61" << -1 << QStringList() << "" << "2.61";
    // A manual check offers 2.61 again although it is already the remembered version.
    QTest::newRow("manual, already announced") << int(Good) << 200 << offer << true << "2.61" << 3 << QStringList() << "" << "2.61";
    // Remembering 2.60.5 does not silence 2.61; once shown, the newer version replaces it.
    QTest::newRow("automatic, an older one announced") << int(Good) << 200 << offer << false << "2.60.5" << 3 << QStringList() << "" << "2.61";
}

void TestUpdateCheck::check()
{
    QFETCH(int, server);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, manual);
    QFETCH(QString, lastKnown);
    QFETCH(int, button);
    QFETCH(QStringList, reports);
    QFETCH(QString, opened);
    QFETCH(QString, lastKnownAfter);

    QString base;
    // Down has no case of its own and lands in the default branch, which takes an address from the
    // fixture without starting a server.
    switch (server) {
    case Good: base = https->start(HttpsFixture::GoodLeaf); break;
    case WrongHost: base = https->start(HttpsFixture::WrongHostLeaf); break;
    case SelfSigned: base = https->start(HttpsFixture::SelfSignedLeaf); break;
    default: base = https->deadUrl(); break;
    }
    QVERIFY2(!base.isEmpty(), qPrintable(https->why()));
    // Has to be set before checkForUpdates runs, because this is how the check is led to the local
    // server.
    qputenv("SORVELLE_UPDATE_URL", base.toUtf8());
    https->setReply(status, body);
    Config::setString(ConfigKey::LastKnownVersion, lastKnown);

    ScriptedPrompts prompts;
    // With -1 nothing is scripted, so an unexpected box shows up in the unscripted count and in
    // the list of requests below.
    if (button >= 0)
        prompts.button(button);
    Update *update = checkForUpdates(manual);
    QVERIFY(update);
    // The spy is attached before wait() runs the event loop, so the signal is not missed. The
    // update object is not touched again once it has finished.
    QSignalSpy finished(update, &Update::finished);
    QVERIFY(finished.wait(20000));

    QCOMPARE(prompts.messages(), reports);
    const QList<PromptRequest> offers = prompts.requests(PromptKind::MsgBox);
    if (button < 0) {
        QVERIFY(offers.isEmpty());
    } else {
        QCOMPARE(offers.size(), 1);
        QCOMPARE(offers.first().text, QStringLiteral("There is a newer version of Sorvelle available, V2.61\n"
                                                     "Would you like to download it?"));
        // Buttons are numbered from 1 in this order, so the row values mean 1 Download, 2 View
        // Changes and 3 No, with 0 for a closed box.
        QCOMPARE(offers.first().buttons, (QStringList{"&Download", "&View Changes", "&No"}));
        QCOMPARE(offers.first().defaultButton, 1);
    }
    QCOMPARE(prompts.unscripted(), 0);
    // An empty expected page means an empty list. Wrapping it without the test would expect one
    // launch of an empty string.
    QCOMPARE(launchedPages, opened.isEmpty() ? QStringList() : QStringList{opened});
    QCOMPARE(Config::getString(ConfigKey::LastKnownVersion), lastKnownAfter);
    // One path in the list also proves that a check sends a single request. With the other servers
    // the check fails on the connection or the certificate, so there is no path to compare.
    if (server == Good)
        QCOMPARE(https->requestedPaths(), QStringList{"/update/versions.phtml?product=orvane"});
}

void TestUpdateCheck::offlineSendsNothing_data()
{
    QTest::addColumn<bool>("manual");
    QTest::newRow("manual") << true;
    QTest::newRow("automatic") << false;
}

void TestUpdateCheck::offlineSendsNothing()
{
    QFETCH(bool, manual);
    const QString base = https->start(HttpsFixture::GoodLeaf);
    QVERIFY(!base.isEmpty());
    qputenv("SORVELLE_UPDATE_URL", base.toUtf8());
    // An offer of 9.0 would bring up a box if the offline check went out after all, and nothing is
    // scripted to answer it.
    https->setReply(200, "2,2,9.0,9.0\n");
    Config::setBool(ConfigKey::Online, false);

    ScriptedPrompts prompts;
    // Offline, no Update object is created at all: the result is null for manual and automatic
    // checks alike.
    QVERIFY(!checkForUpdates(manual));
    // A real check of the same server finishes, so had the offline one sent anything it
    // would be in the server's log by then.
    Config::setBool(ConfigKey::Online, true);
    // The probe is built directly and gets a 404 in place of the offer, so it ends without a
    // prompt. The request count must then be exactly 1, the probe's own, and the list of prompts
    // must still be empty.
    https->setReply(404, QByteArray());
    Update *probe = new Update(versionNumber(), false);
    QSignalSpy finished(probe, &Update::finished);
    QVERIFY(finished.wait(20000));
    QCOMPARE(https->requestedPaths().size(), 1);
    QVERIFY(prompts.requests().isEmpty());
}

// In the escaped version text "&" becomes %26, "=" %3D, the space %20 and "#" %23. Left as they
// are, the "&" would start a second parameter and the "#" would cut the rest off as a fragment.
void TestUpdateCheck::pagesAreHttps()
{
    QVERIFY(downloadPageUrl().startsWith(QLatin1String("https://")));
    // A version text from the server stays one query value.
    QCOMPARE(changeLogPageUrl(QStringLiteral("2.61&x=1 #")),
             QStringLiteral("https://www.sorvelle.invalid/update/changelog.php?product=orvane&version=2.61%26x%3D1%20%23"));
    // Without the override, updateServerUrl falls back to its built-in address, which is the one
    // to be checked.
    qunsetenv("SORVELLE_UPDATE_URL");
    QVERIFY(updateServerUrl().startsWith(QLatin1String("https://")));
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
