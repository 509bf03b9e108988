#include "message/keyringwindow.h"

#include "scriptedprompts.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/privatetemp.h"

#include <QDir>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

bool runFixtureGpg(const QString &home, const QStringList &arguments, QByteArray *output = nullptr)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GNUPGHOME"), home);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("gpg"), arguments);
    const bool ok = process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    if (output)
        *output = process.readAllStandardOutput();
    return ok;
}

// gpg's own word on which primary keys a ring holds, by fingerprint.
QStringList fingerprintsIn(const QString &home)
{
    QByteArray listing;
    if (!runFixtureGpg(home, {"--with-colons", "--list-keys"}, &listing))
        return {};
    QStringList fingerprints;
    bool wantFingerprint = false;
    for (const QByteArray &line : listing.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.at(0) == "pub")
            wantFingerprint = true;
        else if (fields.at(0) == "fpr" && wantFingerprint && fields.size() > 9) {
            fingerprints << QString::fromLatin1(fields.at(9));
            wantFingerprint = false;
        }
    }
    return fingerprints;
}

void killAgent(const QString &home)
{
    QProcess kill;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("GNUPGHOME"), home);
    kill.setProcessEnvironment(env);
    kill.start(QStringLiteral("gpgconf"), {QStringLiteral("--kill"), QStringLiteral("all")});
    kill.waitForFinished(30000);
}

bool makeHome(QTemporaryDir &home)
{
    if (!home.isValid())
        return false;
    QFile::setPermissions(home.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile conf(home.path() + QStringLiteral("/gpg-agent.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // The agent must never supply a passphrase the driver has forgotten.
    conf.write("default-cache-ttl 0\nmax-cache-ttl 0\n");
    return true;
}

QStringList rowUserIds(PGPManager &manager)
{
    QStringList ids;
    for (int i = 0; i < manager.keyList()->topLevelItemCount(); ++i)
        ids << manager.keyList()->topLevelItem(i)->text(0);
    return ids;
}

PGPListViewItem *row(PGPManager &manager, int i)
{
    return static_cast<PGPListViewItem *>(manager.keyList()->topLevelItem(i));
}

bool privateDirectoryEmpty()
{
    return QDir(privateTempDirectory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

class TestKeyringWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void listsUserIds();
    void oneWindow();
    void exportWithoutSelectionAsksNothing();
    void exportThenImport();
    void cancelledDialogsDoNothing();
    void removesTheSelectedKeyOfTwoSharingAUserId();
    void removalQuestion_data();
    void removalQuestion();
    void gpgMissing();

private:
    void useHome(const QString &home) { qputenv("GNUPGHOME", QFile::encodeName(home)); }
    QString fillSharedRing();
    QString newRing();

    TestEnvironment *environment = nullptr;
    QTemporaryDir mainHome{QStringLiteral("/tmp/sg.XXXXXX")};
    QTemporaryDir carolHome{QStringLiteral("/tmp/sg.XXXXXX")};
    QTemporaryDir files;
    QStringList carolFingerprints;
    QByteArray originalPath;
    // Rings of a single test, removed by cleanup() once their agent is gone: gpg would
    // create a missing home again just to stop its agent.
    std::vector<std::unique_ptr<QTemporaryDir>> rings;
};

void TestKeyringWindow::initTestCase()
{
    environment = new TestEnvironment;
    QVERIFY(initImages());
    originalPath = qgetenv("PATH");
    QVERIFY(makeHome(mainHome) && makeHome(carolHome) && files.isValid());
    for (const char *user : {"Alice <alice@example.org>", "Bob <bob@example.org>"})
        QVERIFY(runFixtureGpg(mainHome.path(), {"--batch", "--pinentry-mode", "loopback", "--passphrase", "pw",
                                                "--quick-gen-key", user, "future-default", "default", "never"}));
    // Two keys under one user ID; the second needs "--yes".
    for (int i = 0; i < 2; ++i)
        QVERIFY(runFixtureGpg(carolHome.path(), {"--batch", "--yes", "--pinentry-mode", "loopback", "--passphrase", "pw",
                                                 "--quick-gen-key", "Carol <carol@example.org>", "future-default",
                                                 "default", "never"}));
    carolFingerprints = fingerprintsIn(carolHome.path());
    QCOMPARE(carolFingerprints.size(), 2);
    QVERIFY(runFixtureGpg(carolHome.path(), {"--batch", "--armor", "--output",
                                             files.filePath(QStringLiteral("carol.asc")), "--export"}));
}

void TestKeyringWindow::init()
{
    Config::resetStateForTesting();
    qputenv("PATH", originalPath);
    useHome(mainHome.path());
    createPGP();
}

void TestKeyringWindow::cleanup()
{
    delete pgpManager();
    qputenv("PATH", originalPath);
    for (const auto &ring : rings)
        killAgent(ring->path());
    rings.clear();
    QVERIFY(privateDirectoryEmpty());
}

void TestKeyringWindow::cleanupTestCase()
{
    killAgent(mainHome.path());
    killAgent(carolHome.path());
    delete environment;
}

QString TestKeyringWindow::newRing()
{
    rings.push_back(std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/sg.XXXXXX")));
    return makeHome(*rings.back()) ? rings.back()->path() : QString();
}

// A fresh ring holding public copies of the two Carol keys (a ring with the secret keys
// refuses to delete the public ones in batch mode); the driver works on it from now on.
QString TestKeyringWindow::fillSharedRing()
{
    const QString ring = newRing();
    if (ring.isEmpty()
        || !runFixtureGpg(ring, {"--batch", "--import", files.filePath(QStringLiteral("carol.asc"))}))
        return QString();
    useHome(ring);
    return ring;
}

void TestKeyringWindow::listsUserIds()
{
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    QCOMPARE(manager.windowTitle(), QStringLiteral("Keyring"));
    QCOMPARE(manager.keyList()->headerItem()->text(0), QStringLiteral("Key"));
    QCOMPARE(rowUserIds(manager), QStringList({"Alice <alice@example.org>", "Bob <bob@example.org>"}));
    QCOMPARE(row(manager, 0)->fingerprint(), fingerprintsIn(mainHome.path()).at(0));
    QVERIFY(row(manager, 0)->fingerprint().endsWith(row(manager, 0)->keyId()));
    QVERIFY(!row(manager, 0)->icon(0).isNull());
    QCOMPARE(manager.keyList()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(prompts.requests().size(), 0);
}

void TestKeyringWindow::oneWindow()
{
    ScriptedPrompts prompts;
    showPGPManager(nullptr);
    QPointer<PGPManager> first = pgpManager();
    QVERIFY(first);
    first->keyList()->topLevelItem(1)->setSelected(true);
    first->accept();
    QVERIFY(!first->isVisible());
    showPGPManager(nullptr);
    QCOMPARE(pgpManager(), first.data());
    QVERIFY(first->isVisible());
    // Shown again unchanged: the same rows, the selection kept.
    QCOMPARE(first->keyList()->selectedItems().size(), 1);
    QCOMPARE(first->keyList()->selectedItems().at(0)->text(0), QStringLiteral("Bob <bob@example.org>"));
}

void TestKeyringWindow::exportWithoutSelectionAsksNothing()
{
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    manager.slotExportKey();
    QCOMPARE(prompts.requests().size(), 0);
    QCOMPARE(prompts.unscripted(), 0);
}

void TestKeyringWindow::exportThenImport()
{
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    row(manager, 1)->setSelected(true);
    const QString exported = files.filePath(QStringLiteral("bob.txt"));
    prompts.file(PromptKind::SaveFile, exported, QStringLiteral("Text Files (*.txt)"));
    manager.slotExportKey();
    const QList<PromptRequest> saves = prompts.requests(PromptKind::SaveFile);
    QCOMPARE(saves.size(), 1);
    QCOMPARE(saves.at(0).caption, QStringLiteral("Export Keys To File"));
    QCOMPARE(saves.at(0).filter, QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    QVERIFY(fileBytes(exported).startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));

    const QString empty = newRing();
    QVERIFY(!empty.isEmpty());
    useHome(empty);
    manager.fillKeyList();
    QCOMPARE(rowUserIds(manager), QStringList());

    prompts.file(PromptKind::OpenFile, exported);
    manager.slotImportKey();
    const QList<PromptRequest> opens = prompts.requests(PromptKind::OpenFile);
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens.at(0).caption, QStringLiteral("Import Keys From File"));
    QCOMPARE(opens.at(0).filter, QStringLiteral("Text Files (*.txt);;All Files (*.*)"));
    QCOMPARE(rowUserIds(manager), QStringList("Bob <bob@example.org>"));
    QCOMPARE(fingerprintsIn(empty), QStringList(fingerprintsIn(mainHome.path()).at(1)));

    // The directories chosen are where the next dialogs start.
    row(manager, 0)->setSelected(true);
    prompts.file(PromptKind::SaveFile, QString());
    manager.slotExportKey();
    QCOMPARE(prompts.requests(PromptKind::SaveFile).last().startPath, files.path());
    prompts.file(PromptKind::OpenFile, QString());
    manager.slotImportKey();
    QCOMPARE(prompts.requests(PromptKind::OpenFile).last().startPath, files.path());
    QCOMPARE(prompts.unscripted(), 0);
}

void TestKeyringWindow::cancelledDialogsDoNothing()
{
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    row(manager, 0)->setSelected(true);
    const QStringList before = QDir(files.path()).entryList(QDir::Files);
    prompts.file(PromptKind::SaveFile, QString());
    manager.slotExportKey();
    prompts.file(PromptKind::OpenFile, QString());
    manager.slotImportKey();
    QCOMPARE(rowUserIds(manager), QStringList({"Alice <alice@example.org>", "Bob <bob@example.org>"}));
    QCOMPARE(QDir(files.path()).entryList(QDir::Files), before);
    QCOMPARE(prompts.unscripted(), 0);
}

void TestKeyringWindow::removesTheSelectedKeyOfTwoSharingAUserId()
{
    const QString ring = fillSharedRing();
    QVERIFY(!ring.isEmpty());
    QCOMPARE(fingerprintsIn(ring), carolFingerprints);
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    QCOMPARE(rowUserIds(manager), QStringList({"Carol <carol@example.org>", "Carol <carol@example.org>"}));
    row(manager, 1)->setSelected(true);
    QCOMPARE(row(manager, 1)->fingerprint(), carolFingerprints.at(1));

    prompts.button(1);
    manager.slotRemoveKey();
    QCOMPARE(fingerprintsIn(ring), QStringList(carolFingerprints.at(0)));
    QCOMPARE(rowUserIds(manager), QStringList("Carol <carol@example.org>"));
    QCOMPARE(row(manager, 0)->fingerprint(), carolFingerprints.at(0));
}

void TestKeyringWindow::removalQuestion_data()
{
    QTest::addColumn<bool>("silenced");
    QTest::addColumn<int>("answer");      // -1: no question expected
    QTest::addColumn<bool>("tick");
    QTest::addColumn<int>("keysLeft");
    QTest::addColumn<bool>("silencedAfter");
    QTest::newRow("remove") << false << 1 << false << 1 << false;
    QTest::newRow("don't remove") << false << 2 << false << 2 << false;
    QTest::newRow("box closed") << false << 0 << false << 2 << false;
    QTest::newRow("ticked, don't remove") << false << 2 << true << 2 << true;
    QTest::newRow("ticked, remove") << false << 1 << true << 1 << true;
    QTest::newRow("silenced") << true << -1 << false << 1 << true;
}

void TestKeyringWindow::removalQuestion()
{
    QFETCH(bool, silenced);
    QFETCH(int, answer);
    QFETCH(bool, tick);
    QFETCH(int, keysLeft);
    QFETCH(bool, silencedAfter);

    const QString ring = fillSharedRing();
    QVERIFY(!ring.isEmpty());
    QCOMPARE(fingerprintsIn(ring), carolFingerprints);
    Config::setInt(ConfigKey::DisabledConfirmations, silenced ? 0x4801 : 0x4001);
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    row(manager, 0)->setSelected(true);
    if (answer >= 0)
        prompts.button(answer, tick);
    manager.slotRemoveKey();

    QCOMPARE(fingerprintsIn(ring).size(), keysLeft);
    QCOMPARE(manager.keyList()->topLevelItemCount(), keysLeft);
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x800), silencedAfter);
    QCOMPARE(Config::getInt(ConfigKey::DisabledConfirmations) & 0x4001, 0x4001);
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(prompts.unscripted(), 0);
    const QList<PromptRequest> asked = prompts.requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        QCOMPARE(asked.at(0).text,
                 QStringLiteral("Please confirm that you wish to remove\nthe key 'Carol <carol@example.org>'."));
        QCOMPARE(asked.at(0).buttons, QStringList({"&Remove", "&Don't Remove"}));
        QCOMPARE(asked.at(0).checkText, QStringLiteral("Don't ask me this again"));
        QCOMPARE(asked.at(0).defaultButton, 2);

        // A ticked box silences the next question.
        if (tick && keysLeft == 2) {
            manager.slotRemoveKey();
            QCOMPARE(fingerprintsIn(ring).size(), 1);
            QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
        }
    }
}

void TestKeyringWindow::gpgMissing()
{
    QTemporaryDir emptyBin;
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    QCOMPARE(manager.keyList()->topLevelItemCount(), 0);
    QCOMPARE(prompts.messages(), QStringList("Unable to start GnuPG"));

    // Import and removal fail silently here.
    prompts.clear();
    prompts.file(PromptKind::OpenFile, files.filePath(QStringLiteral("carol.asc")));
    manager.slotImportKey();
    QCOMPARE(prompts.messages(), QStringList("Unable to start GnuPG"));
    QCOMPARE(prompts.unscripted(), 0);
}

QTEST_MAIN(TestKeyringWindow)
#include "tst_keyringwindow.moc"
