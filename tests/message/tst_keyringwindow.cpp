/*
 * Drives the keyring window against real gpg rings in temporary homes, while scripted answers
 * stand in for the file dialogs and message boxes. The first setup creates one ring with two
 * different users and one with two keys under a shared user ID; tests that change a ring work on a
 * fresh one. Most outcomes are checked twice, in the rows of the window and in gpg's own listing,
 * so a window that merely looks right still fails. The ring in use, PATH and the configuration are
 * process-wide, so they are set afresh around each test.
 */
#include "message/keyringwindow.h"

#include "gpghomefixture.h"
#include "scriptedprompts.h"
#include "testenvironment.h"
#include "testfiles.h"
#include "toolkit/images.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/privatetemp.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

namespace {

// gpg's own word on which primary keys a ring holds, by fingerprint.
QStringList fingerprintsIn(const GpgHome &home)
{
    QByteArray listing;
    // A failed gpg call gives an empty list, which then fails the caller's comparison with the
    // expected fingerprints.
    if (!home.gpg({"--with-colons", "--list-keys"}, &listing))
        return {};
    QStringList fingerprints;
    // Set by a "pub" record and cleared by the next "fpr". Subkeys have "fpr" records too, and
    // without the flag their fingerprints would be counted as further keys.
    bool wantFingerprint = false;
    for (const QByteArray &line : listing.split('\n')) {
        const QList<QByteArray> fields = line.split(':');
        if (fields.at(0) == "pub")
            wantFingerprint = true;
        else if (fields.at(0) == "fpr" && wantFingerprint && fields.size() > 9) {
            // In gpg's colon format the fingerprint is the tenth field, hence index 9 and the size
            // check above.
            fingerprints << QString::fromLatin1(fields.at(9));
            wantFingerprint = false;
        }
    }
    return fingerprints;
}

// User IDs in the order shown, so comparisons also check the order of the rows. Two keys with one
// user ID give two equal strings.
QStringList rowUserIds(PGPManager &manager)
{
    QStringList ids;
    for (int i = 0; i < manager.keyList()->topLevelItemCount(); ++i)
        ids << manager.keyList()->topLevelItem(i)->text(0);
    return ids;
}

// The index must name an existing row: the callers use the result without a null check. The cast
// is unchecked and relies on the top-level rows being PGPListViewItem objects.
PGPListViewItem *row(PGPManager &manager, int i)
{
    return static_cast<PGPListViewItem *>(manager.keyList()->topLevelItem(i));
}

// Hidden entries are counted as well, since a leftover file whose name starts with a dot would
// otherwise go unnoticed.
bool privateDirectoryEmpty()
{
    return QDir(privateTempDirectory()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

} // namespace

// The homes and the exported files live as long as the test object because generating keys is
// slow; what a single test needs goes into "rings".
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
    const GpgHome *fillSharedRing();
    const GpgHome *newRing();

    // Created in initTestCase() and deleted in cleanupTestCase().
    TestEnvironment *environment = nullptr;
    // Holds Alice and Bob. The tests only read it, which lets them share it.
    GpgHome mainHome;
    GpgHome carolHome;
    // Receives carol.asc during setup and bob.txt from the export test, so its contents depend on
    // which tests ran before.
    QTemporaryDir files;
    QStringList carolFingerprints;
    QByteArray originalPath;
    // Rings of a single test, removed with their agents by cleanup().
    std::vector<std::unique_ptr<GpgHome>> rings;
};

void TestKeyringWindow::initTestCase()
{
    environment = new TestEnvironment;
    QVERIFY(initImages());
    originalPath = qgetenv("PATH");
    QVERIFY(mainHome.isValid() && carolHome.isValid() && files.isValid());
    for (const char *user : {"Alice <alice@example.org>", "Bob <bob@example.org>"})
        QVERIFY(mainHome.generateKey(QString::fromLatin1(user), QStringLiteral("pw")));
    // Two keys under one user ID.
    for (int i = 0; i < 2; ++i)
        QVERIFY(carolHome.generateKey(QStringLiteral("Carol <carol@example.org>"), QStringLiteral("pw")));
    carolFingerprints = fingerprintsIn(carolHome);
    QCOMPARE(carolFingerprints.size(), 2);
    // "--export" writes public keys only, so rings filled from this file hold no secret keys.
    QVERIFY(carolHome.gpg({"--batch", "--armor", "--output", files.filePath(QStringLiteral("carol.asc")), "--export"}));
}

// Runs before each test. The configuration is reset first because the removal test changes the
// disabled confirmations, and the main ring is selected before createPGP() is called.
void TestKeyringWindow::init()
{
    Config::resetStateForTesting();
    qputenv("PATH", originalPath);
    mainHome.use();
    createPGP();
}

// Runs after each test, failed ones included, so PATH is restored here and not at the end of the
// test that changed it. Deleting the window first means it cannot outlive its ring. The last check
// fails a test that leaves temporary files behind.
void TestKeyringWindow::cleanup()
{
    delete pgpManager();
    qputenv("PATH", originalPath);
    rings.clear();
    QVERIFY(privateDirectoryEmpty());
}

void TestKeyringWindow::cleanupTestCase()
{
    delete environment;
}

// Returns a pointer still owned by "rings", valid until cleanup(). Holding the homes through
// unique_ptr keeps earlier pointers good when the vector grows. Null means the home could not be
// set up. The caller still has to call use() on it.
const GpgHome *TestKeyringWindow::newRing()
{
    rings.push_back(std::make_unique<GpgHome>());
    return rings.back()->isValid() ? rings.back().get() : nullptr;
}

// A fresh ring holding public copies of the two Carol keys (a ring with the secret keys
// refuses to delete the public ones in batch mode); the driver works on it from now on.
const GpgHome *TestKeyringWindow::fillSharedRing()
{
    const GpgHome *ring = newRing();
    // The import goes straight to this home, so the ring is already filled when it becomes the
    // current one.
    if (!ring || !ring->gpg({"--batch", "--import", files.filePath(QStringLiteral("carol.asc"))}))
        return nullptr;
    ring->use();
    return ring;
}

void TestKeyringWindow::listsUserIds()
{
    // Declared before the window here and in the other tests, so that prompts raised while the
    // window is built are caught, and so that the script outlives the window.
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    QCOMPARE(manager.windowTitle(), QStringLiteral("Keyring"));
    QCOMPARE(manager.keyList()->headerItem()->text(0), QStringLiteral("Key"));
    QCOMPARE(rowUserIds(manager), QStringList({"Alice <alice@example.org>", "Bob <bob@example.org>"}));
    QCOMPARE(row(manager, 0)->fingerprint(), fingerprintsIn(mainHome).at(0));
    // The key ID is the tail of the fingerprint, so this ties the two values of a row together.
    QVERIFY(row(manager, 0)->fingerprint().endsWith(row(manager, 0)->keyId()));
    QVERIFY(!row(manager, 0)->icon(0).isNull());
    QCOMPARE(manager.keyList()->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(prompts.requests().size(), 0);
}

void TestKeyringWindow::oneWindow()
{
    ScriptedPrompts prompts;
    showPGPManager(nullptr);
    // A QPointer turns null if the window is destroyed, so the checks below would notice accept()
    // deleting it instead of hiding it.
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

// The export must return before it opens a dialog: nothing is scripted, and both the recorded
// requests and the unanswered ones have to be zero.
void TestKeyringWindow::exportWithoutSelectionAsksNothing()
{
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    manager.slotExportKey();
    QCOMPARE(prompts.requests().size(), 0);
    QCOMPARE(prompts.unscripted(), 0);
}

// Takes one key through the full path: Bob is exported from the main ring, the window is switched
// to an empty ring, and the file is imported there. The fingerprint at the end shows that it is
// the same key.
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
    QCOMPARE(saves.at(0).filter, QStringLiteral("Text Files (*.txt);;All Files (*)"));
    QVERIFY(fileBytes(exported).startsWith("-----BEGIN PGP PUBLIC KEY BLOCK-----"));

    const GpgHome *empty = newRing();
    QVERIFY(empty);
    empty->use();
    // Changing the ring does not refresh the open window, so the list is refilled by hand. It must
    // be empty, or the import below would prove nothing.
    manager.fillKeyList();
    QCOMPARE(rowUserIds(manager), QStringList());

    prompts.file(PromptKind::OpenFile, exported);
    manager.slotImportKey();
    const QList<PromptRequest> opens = prompts.requests(PromptKind::OpenFile);
    QCOMPARE(opens.size(), 1);
    QCOMPARE(opens.at(0).caption, QStringLiteral("Import Keys From File"));
    QCOMPARE(opens.at(0).filter, QStringLiteral("Text Files (*.txt);;All Files (*)"));
    QCOMPARE(rowUserIds(manager), QStringList("Bob <bob@example.org>"));
    QCOMPARE(fingerprintsIn(*empty), QStringList(fingerprintsIn(mainHome).at(1)));

    // The directories chosen are where the next dialogs start.
    row(manager, 0)->setSelected(true);
    // An empty file name stands for a cancelled dialog. The request is still recorded, which is
    // all that is needed to read its start path.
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
    // Compared with a listing taken now and not with a fixed one, as bob.txt may or may not exist
    // yet.
    const QStringList before = QDir(files.path()).entryList(QDir::Files);
    prompts.file(PromptKind::SaveFile, QString());
    manager.slotExportKey();
    prompts.file(PromptKind::OpenFile, QString());
    manager.slotImportKey();
    QCOMPARE(rowUserIds(manager), QStringList({"Alice <alice@example.org>", "Bob <bob@example.org>"}));
    QCOMPARE(QDir(files.path()).entryList(QDir::Files), before);
    QCOMPARE(prompts.unscripted(), 0);
}

// A removal that named the key by its user ID could hit either Carol. Selecting the second row and
// finding the first fingerprint left shows that the fingerprint decides.
void TestKeyringWindow::removesTheSelectedKeyOfTwoSharingAUserId()
{
    // The ring is switched before the window is built, so its first listing already shows the two
    // Carol keys.
    const GpgHome *ring = fillSharedRing();
    QVERIFY(ring);
    QCOMPARE(fingerprintsIn(*ring), carolFingerprints);
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    QCOMPARE(rowUserIds(manager), QStringList({"Carol <carol@example.org>", "Carol <carol@example.org>"}));
    row(manager, 1)->setSelected(true);
    QCOMPARE(row(manager, 1)->fingerprint(), carolFingerprints.at(1));

    // Button 1 is "&Remove", the first of the two buttons; the answer has to be queued before the
    // slot runs.
    prompts.button(1);
    manager.slotRemoveKey();
    QCOMPARE(fingerprintsIn(*ring), QStringList(carolFingerprints.at(0)));
    QCOMPARE(rowUserIds(manager), QStringList("Carol <carol@example.org>"));
    QCOMPARE(row(manager, 0)->fingerprint(), carolFingerprints.at(0));
}

// Answers 1 and 2 are the buttons in order and 0 is a box closed without a choice, which must
// count as a refusal. The ring starts with two keys, so keysLeft is 1 after a removal and 2
// otherwise.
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
    // The tick is stored even when the answer is no, so the next removal goes ahead unasked.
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

    const GpgHome *ring = fillSharedRing();
    QVERIFY(ring);
    QCOMPARE(fingerprintsIn(*ring), carolFingerprints);
    // The two values differ only in 0x800, the bit that silences this question. The bits of 0x4001
    // are set in both cases so that a careless overwrite of the whole value shows up below.
    Config::setInt(ConfigKey::DisabledConfirmations, silenced ? 0x4801 : 0x4001);
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    row(manager, 0)->setSelected(true);
    if (answer >= 0)
        prompts.button(answer, tick);
    manager.slotRemoveKey();

    QCOMPARE(fingerprintsIn(*ring).size(), keysLeft);
    QCOMPARE(manager.keyList()->topLevelItemCount(), keysLeft);
    QCOMPARE(bool(Config::getInt(ConfigKey::DisabledConfirmations) & 0x800), silencedAfter);
    // Storing the tick must add its bit and leave the others as they were.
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
        // The default is button 2, "&Don't Remove", so pressing Enter by habit does not delete a
        // key.
        QCOMPARE(asked.at(0).defaultButton, 2);

        // A ticked box silences the next question.
        if (tick && keysLeft == 2) {
            // Only the row "ticked, don't remove" gets here. The key is still selected, the second
            // call removes it without asking, and the count of boxes stays at 1.
            manager.slotRemoveKey();
            QCOMPARE(fingerprintsIn(*ring).size(), 1);
            QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
        }
    }
}

void TestKeyringWindow::gpgMissing()
{
    // With PATH pointing to an empty directory, gpg cannot be found. cleanup() restores the old
    // value even if a check fails here.
    QTemporaryDir emptyBin;
    qputenv("PATH", QFile::encodeName(emptyBin.path()));
    ScriptedPrompts prompts;
    PGPManager manager(nullptr);
    QCOMPARE(manager.keyList()->topLevelItemCount(), 0);
    // The message comes from building the window, which lists the keys at once; the list stays
    // empty.
    QCOMPARE(prompts.messages(), QStringList("Unable to start GnuPG"));

    // Import and removal fail silently here.
    prompts.clear();
    prompts.file(PromptKind::OpenFile, files.filePath(QStringLiteral("carol.asc")));
    manager.slotImportKey();
    // The record was cleared above, so this single message belongs to the import.
    QCOMPARE(prompts.messages(), QStringList("Unable to start GnuPG"));
    QCOMPARE(prompts.unscripted(), 0);
}

// The window under test is a widget, so this main creates a full QApplication, unlike a guiless
// one.
QTEST_MAIN(TestKeyringWindow)
#include "tst_keyringwindow.moc"
