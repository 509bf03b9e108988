// The account editor: the controls each type shows, the default ports, the checks of OK and
// Apply, the question about fetched-message records, and what is written back in which
// order with which side effects.
#include "accountwindowsfixture.h"

#include "accountwindows/accounteditor_p.h"
#include "folders/foldertree.h"
#include "folders/groupedit.h"
#include "store/group.h"
#include "store/grouptypes.h"
#include "toolkit/accountedit.h"
#include "toolkit/identityedit.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/logfile.h"
#include "toolkit/util/showmessage.h"
#include "transfer/fetchererrorlist.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>

using namespace accountwindowstest;

namespace {

// Every type the editor has a button for; AccountType::None, used below for an account with no
// type chosen, is left out. Two tests loop over this list, so a new type has to be added here as
// well as to the tables of the data slots.
const QList<AccountType> everyType = {AccountType::OfflineIMAP, AccountType::POP3, AccountType::News,
                                       AccountType::OnlineIMAP, AccountType::SMTP,  AccountType::Batch};

// Shown once its tab is: no widget between it and its tab page is hidden.
bool shownOnItsTab(const QWidget *widget, const AccountEditor *editor)
{
    // Climbs from the widget to its tab page. isVisible() would not do: a QTabWidget hides the
    // pages that are not current, so controls on the other tabs would all count as missing.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The page has to be recognised before isHidden() is asked, because the page of a tab in
        // the background is itself hidden. The const_cast is there only because indexOf() takes a
        // non-const pointer.
        if (editor->tabs()->indexOf(const_cast<QWidget *>(w)) >= 0)
            return true;
        if (w->isHidden())
            return false;
    }
    // No tab page among the ancestors: a widget outside the tabs counts as not shown.
    return false;
}

// Short names for the controls that come and go with the type, the same names that
// controlsFollowTheType_data() lists. A group box stands for all it contains. A control missing
// here goes unchecked, since shownControls() looks at nothing else.
QMap<QString, QWidget *> typeControls(AccountEditor *editor)
{
    return {
        {"server", editor->serverGroup()},
        {"starttls", editor->startTlsBox()},
        {"login", editor->loginGroup()},
        {"securelogin", editor->secureLoginBox()},
        {"file", editor->fileGroup()},
        {"leave", editor->leaveOnServerBox()},
        {"headers", editor->headersOnlyBox()},
        {"defaultsend", editor->defaultSendBox()},
        {"logging", editor->loggingBox()},
        {"junk", editor->junkBox()},
        {"connections", editor->connectionsSpin()},
        {"newgroups", editor->newGroupDaysSpin()},
        {"hierarchy", editor->prefixField()},
        {"group", editor->groupChooser()},
        {"refetch", editor->refetchSpin()},
    };
}

// The names come out in ascending order because QMap iterates by key. Expected lists must be
// sorted the same way before they are compared.
QStringList shownControls(AccountEditor *editor)
{
    QStringList shown;
    const QMap<QString, QWidget *> controls = typeControls(editor);
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        if (shownOnItsTab(it.value(), editor))
            shown << it.key();
    }
    return shown;
}

// Callers keep a plain pointer and do not delete the editor. Top-level dialogs still open at the
// end of a test are deleted by cleanSlate(), which cleanup() runs.
AccountEditor *editorOn(Account *account)
{
    return AccountEditor::open(account, nullptr);
}

// Finds hidden windows too, since topLevelWidgets() does not ask for visibility. An editor that is
// closed but still waiting for its deferred deletion is therefore in the list until those events
// are sent.
QList<AccountEditor *> openEditors()
{
    QList<AccountEditor *> editors;
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (auto *editor = qobject_cast<AccountEditor *>(window))
            editors << editor;
    }
    return editors;
}

// The click runs the whole of OK or Apply before it returns, questions included, so the answers
// must be queued with prompts beforehand. After OK the editor may be on its way to deletion.
void press(AccountEditor *editor, QDialogButtonBox::StandardButton which)
{
    editor->buttonBox()->button(which)->click();
}

// Everything the editor can write, for telling which field an update changed.
struct Snapshot
{
    // Keyed by the words that writesBackInOrder() expects. Being a map, it lists several changes
    // found at once alphabetically, not in the order they were made.
    QMap<QString, QString> values;
    // Copies the values out of the account, so that a snapshot stays as it was while the account
    // goes on changing.
    explicit Snapshot(const Account *a)
    {
        values = {{"name", a->name()},
                  {"type", QString::number(accountTypeNumber(a->type()))},
                  {"user", a->user()},
                  {"password", a->password()},
                  {"identity", QString::number(a->identityId())},
                  {"trigger", QString::number(a->triggerId())},
                  {"group", QString::number(a->defaultGroupId())},
                  {"host", a->host()},
                  {"port", QString::number(a->port())},
                  {"auto", QString::number(a->autoTransferSeconds())},
                  {"connections", QString::number(a->connections())},
                  {"newgroups", QString::number(a->newGroupDays())},
                  {"refetch", QString::number(a->refetchCount())},
                  {"prefixes", a->folderPrefixes()}};
        // One entry per flag bit, from 1 up to and including 0x1000, thirteen in all, named in
        // hexadecimal: bit 64 becomes "flag40" and bit 4096 "flag1000". A flag above 0x1000 would
        // change unseen unless this limit is raised.
        for (quint32 bit = 1; bit <= 0x1000; bit <<= 1)
            values.insert(QStringLiteral("flag%1").arg(bit, 0, 16), a->hasFlag(bit) ? "1" : "0");
    }
    // Both snapshots come from the same constructor and have the same keys, so walking one side
    // finds every difference. A null and an empty QString compare equal, so a change from one to
    // the other is not reported.
    QStringList changedFrom(const Snapshot &before) const
    {
        QStringList changed;
        for (auto it = values.begin(); it != values.end(); ++it) {
            if (before.values.value(it.key()) != it.value())
                changed << it.key();
        }
        return changed;
    }
};

} // namespace

// Runs the account editor against real accounts, identities and groups, with scripted answers in
// place of dialogs. QTest calls initTestCase() once, then init() and cleanup() around each test
// and each of its data rows; a slot ending in _data supplies the rows for the slot named before
// the suffix. The tests share the global stores and the scripted prompts, so each starts from
// cleanSlate() and a fresh script. A typical test makes an account, opens the editor on it,
// changes controls, queues the answers and presses OK or Apply, then reads the account.
class TestAccountEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void controlsFollowTheType_data();
    void controlsFollowTheType();
    void opensWithTheAccountsValues();
    void defaultPorts_data();
    void defaultPorts();
    void implicitTlsPorts_data();
    void implicitTlsPorts();
    void storedImplicitTlsPortOpensWithoutStartTls();
    void refusedInputWritesNothingAndKeepsTheWindow_data();
    void refusedInputWritesNothingAndKeepsTheWindow();
    void fetchedMessageRecords_data();
    void fetchedMessageRecords();
    void writesBackInOrder();
    void defaultSendAccountMoves();
    void disablingStopsARunningTransfer();
    void loggingOffClosesTheLog();
    void automaticTransfer_data();
    void automaticTransfer();
    void emptyNameTakesHostOrFile_data();
    void emptyNameTakesHostOrFile();
    void accountWithoutLogin();
    void leaveOnServerComesBackWhenRecordsGo();
    void goneObjectsAreNeitherReadNorWritten();
    void fileButtonRemembersTheDirectory();
    void openedFromTransferErrorsAndFolderTree();
    void passwordsAreHidden();
    void screenshots();

private:
    // Lives from init() to cleanup(), one script per test or data row, so an answer left over
    // cannot reach the next one.
    std::unique_ptr<ScriptedPrompts> prompts;
};

void TestAccountEditor::initTestCase()
{
    // A failure here makes QTest skip all the tests, which could not run without the
    // configuration, the images and the registered ports.
    QVERIFY(startTestProcess());
}

void TestAccountEditor::init()
{
    // Needed although cleanup() does the same: a failed comparison leaves cleanup() before it gets
    // that far, and the first test has no cleanup() before it. It also sets the online settings
    // that the tests run with.
    cleanSlate();
    prompts = std::make_unique<ScriptedPrompts>();
}

void TestAccountEditor::cleanup()
{
    // Both counts must be zero: an answer queued for a question that never came fails the test
    // here, and so does a question that no answer was queued for. Tests may therefore queue only
    // what they expect to be asked.
    QCOMPARE(prompts->pending(), 0);
    QCOMPARE(prompts->unscripted(), 0);
    prompts.reset();
    cleanSlate();
}

void TestAccountEditor::controlsFollowTheType_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<bool>("byClick");
    QTest::addColumn<QStringList>("shown");
    // Lists all the controls of typeControls() that a type shows. The test compares whole lists,
    // so what is not named here must be hidden. Only Batch has no server group, POP3 alone offers
    // the encrypted login, and the box for STARTTLS is missing for POP3 and Batch.
    const QList<QPair<AccountType, QStringList>> table = {
        {AccountType::POP3, {"server", "login", "securelogin", "leave", "headers", "logging", "junk",
                       "group"}},
        {AccountType::OfflineIMAP, {"server", "starttls", "login", "leave", "headers", "logging",
                              "junk", "group"}},
        {AccountType::OnlineIMAP, {"server", "starttls", "login", "headers", "logging", "newgroups",
                             "hierarchy"}},
        {AccountType::News, {"server", "starttls", "login", "headers", "defaultsend", "logging",
                       "connections", "newgroups", "refetch"}},
        {AccountType::SMTP, {"server", "starttls", "login", "defaultsend", "logging"}},
        {AccountType::Batch, {"file", "junk"}},
    };
    for (const auto &[type, shown] : table) {
        // The table is written in reading order, while shownControls() returns ascending names.
        QStringList sorted = shown;
        sorted.sort();
        // Two rows per type, twelve in all: one opens the editor on an account of the type, the
        // other gets there by a click. Both must end with the same controls.
        QTest::addRow("%s opened", qPrintable(accountTypeName(type))) << type << false << sorted;
        QTest::addRow("%s clicked", qPrintable(accountTypeName(type))) << type << true << sorted;
    }
}

void TestAccountEditor::controlsFollowTheType()
{
    QFETCH(AccountType, type);
    QFETCH(bool, byClick);
    QFETCH(QStringList, shown);
    // Opened on an account of another type, the click alone changes what is shown.
    const AccountType openType = byClick ? (type == AccountType::Batch ? AccountType::POP3
                                                                       : AccountType::Batch)
                                         : type;
    // In the "clicked" rows the account starts as Batch, or as POP3 when Batch itself is under
    // test. The News row, for example, opens with "file" and "junk" shown, and the click has to
    // hide both and bring up the nine controls for news.
    AccountEditor *editor = editorOn(makeAccount("a", openType, "h"));
    if (byClick)
        editor->typeButton(type)->click();
    // One comparison catches a control wrongly shown as well as one wrongly hidden.
    QCOMPARE(shownControls(editor), shown);
    // Always there, whatever the type.
    for (QWidget *always : {static_cast<QWidget *>(editor->nameField()),
                            static_cast<QWidget *>(editor->identityChooser()),
                            static_cast<QWidget *>(editor->autoTransferBox()),
                            static_cast<QWidget *>(editor->disabledBox()),
                            static_cast<QWidget *>(editor->triggerChooser()),
                            static_cast<QWidget *>(editor->viewLogButton())})
        QVERIFY(shownOnItsTab(always, editor));
    // The buttons of the other types must stay within reach, or a type once chosen could not be
    // changed.
    for (AccountType t : everyType)
        QVERIFY(shownOnItsTab(editor->typeButton(t), editor));
}

void TestAccountEditor::opensWithTheAccountsValues()
{
    // The identity and the trigger account are made first because the account below stores their
    // ids, not pointers.
    Identity *identity = makeIdentity("Ann", "ann@example.org");
    Account *trigger = makeAccount("other", AccountType::SMTP, "smtp");
    // Calls the constructor directly, since makeAccount() leaves most of these fields at zero. The
    // values differ from the defaults where it matters: port 1995 rather than POP3's 995 shows
    // that the editor took the stored port and did not work one out.
    Account *a = new Account("Mine", AccountType::POP3, "pop.example", 1995, "ann", "pw",
                             AccountFlag::UseTLS | AccountFlag::NoStartTLS | AccountFlag::SecureLogin
                                 | AccountFlag::Logging | AccountFlag::HeadersOnly,
                             120, 0, 0, 0, 0, 3, identity->id(), 0, "INBOX", QString(), trigger->id(),
                             groupStore().inbox()->id, 9, 0);
    AccountEditor *editor = editorOn(a);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Account Properties"));
    QCOMPARE(editor->nameField()->text(), QStringLiteral("Mine"));
    QVERIFY(editor->typeButton(AccountType::POP3)->isChecked());
    // The account holds only the id; the chooser has to find the Identity object again from it.
    QCOMPARE(editor->identityChooser()->identity(), identity);
    QCOMPARE(editor->hostField()->text(), QStringLiteral("pop.example"));
    QCOMPARE(editor->portField()->text(), QStringLiteral("1995"));
    QVERIFY(editor->sslBox()->isChecked());
    // The flag is the negative of the box: NoStartTLS set means the box is clear. The box is
    // hidden for POP3 but is filled in all the same.
    QVERIFY(!editor->startTlsBox()->isChecked());
    QVERIFY(editor->needLoginBox()->isChecked());
    QCOMPARE(editor->userField()->text(), QStringLiteral("ann"));
    QCOMPARE(editor->passwordField()->text(), QStringLiteral("pw"));
    QCOMPARE(editor->confirmField()->text(), QStringLiteral("pw"));
    QVERIFY(editor->secureLoginBox()->isChecked());
    QVERIFY(editor->autoTransferBox()->isChecked());
    QCOMPARE(editor->autoTransferSpin()->value(), 120);
    // This box and the junk box below are checked although no flag passed above speaks of them:
    // checked is how they look on an account that has nothing stored against it.
    QVERIFY(editor->leaveOnServerBox()->isChecked());
    QVERIFY(editor->headersOnlyBox()->isChecked());
    QVERIFY(editor->loggingBox()->isChecked());
    QVERIFY(editor->junkBox()->isChecked());
    // No connection count is given to the account above, and the field still shows 1.
    QCOMPARE(editor->connectionsSpin()->value(), 1);
    QCOMPARE(editor->newGroupDaysSpin()->value(), 3);
    QCOMPARE(editor->prefixField()->text(), QStringLiteral("INBOX"));
    QCOMPARE(editor->triggerChooser()->account(), trigger);
    QCOMPARE(editor->groupChooser()->groups(), QList<Group *>{groupStore().inbox()});
    QCOMPARE(editor->refetchSpin()->value(), 9);
    // A batch account keeps its file name in host(). For a server type that text goes to the host
    // field alone, and the file field stays empty.
    QCOMPARE(editor->fileField()->text(), QString());
    // Only what the OK and Apply buttons say they do: nothing was written by opening.
    QCOMPARE(a->name(), QStringLiteral("Mine"));
}

void TestAccountEditor::defaultPorts_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<bool>("startTls");
    QTest::addColumn<QString>("port");
    // The columns are the port without SSL/TLS, with SSL/TLS by STARTTLS, and with SSL/TLS from
    // the start. STARTTLS keeps the plain port, except for POP3, which has no such box on show and
    // gets 995 either way. Batch has no server and so an empty port.
    const QList<std::tuple<AccountType, QString, QString, QString>> table = {
        {AccountType::POP3, "110", "995", "995"},
        {AccountType::OfflineIMAP, "143", "143", "993"},
        {AccountType::OnlineIMAP, "143", "143", "993"},
        {AccountType::News, "119", "119", "563"},
        {AccountType::SMTP, "25", "25", "465"},
        {AccountType::Batch, "", "", ""},
    };
    for (const auto &[type, plain, negotiated, immediate] : table) {
        const QByteArray name = accountTypeName(type).toUtf8();
        QTest::addRow("%s plain", name.constData()) << type << false << true << plain;
        // Without SSL/TLS the state of the STARTTLS box must make no difference, hence the same
        // port as in the row before.
        QTest::addRow("%s plain, no STARTTLS", name.constData()) << type << false << false << plain;
        QTest::addRow("%s SSL/TLS with STARTTLS", name.constData()) << type << true << true
                                                                    << negotiated;
        QTest::addRow("%s SSL/TLS only", name.constData()) << type << true << false << immediate;
    }
}

void TestAccountEditor::defaultPorts()
{
    QFETCH(AccountType, type);
    QFETCH(bool, ssl);
    QFETCH(bool, startTls);
    QFETCH(QString, port);
    // Opening must leave a stored port alone: 7777 is no type's default and still has to be shown.
    AccountEditor *editor = editorOn(makeAccount("a", AccountType::POP3, "h", 0, 7777));
    QCOMPARE(editor->portField()->text(), QStringLiteral("7777"));
    // A type click replaces a hand-typed port...
    editor->portField()->setText("1234");
    // setChecked() emits toggled() but not clicked(), so the boxes take the row's state without
    // counting as a click by the user.
    editor->sslBox()->setChecked(ssl);
    editor->startTlsBox()->setChecked(startTls);
    // In the POP3 rows this button is already checked; click() emits clicked() even then. With
    // News, SSL/TLS on and STARTTLS off, 1234 becomes 563.
    editor->typeButton(type)->click();
    QCOMPARE(editor->portField()->text(), port);
    // ...and so does a click on either encryption box (undone here by a second click).
    editor->portField()->setText("1234");
    // Two clicks bring the box back to the row's state, and the port has to follow both. For SMTP
    // with SSL/TLS only, the first click turns encryption off, which means port 25, and the second
    // brings back 465.
    editor->sslBox()->click();
    editor->sslBox()->click();
    QCOMPARE(editor->portField()->text(), port);
    editor->portField()->setText("1234");
    const bool startTlsEnabled = editor->startTlsBox()->isEnabled();
    // STARTTLS can be chosen only while SSL/TLS is on, whatever the type.
    QCOMPARE(startTlsEnabled, ssl);
    // click() does nothing on a disabled button, so in the rows without SSL/TLS the two clicks
    // below would be lost and 1234 would stay in the field.
    editor->startTlsBox()->setEnabled(true);
    editor->startTlsBox()->click();
    editor->startTlsBox()->click();
    QCOMPARE(editor->portField()->text(), port);
}

void TestAccountEditor::implicitTlsPorts_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("startTls"); // the box once the port is typed
    QTest::addColumn<int>("flags");     // the encryption bits written
    // The two ways an encrypted connection is stored: UseTLS alone means STARTTLS, and NoStartTLS
    // added to it means TLS from the start.
    const int tls = AccountFlag::UseTLS, fromStart = AccountFlag::UseTLS | AccountFlag::NoStartTLS;
    QTest::newRow("offline IMAP 993") << AccountType::OfflineIMAP << true << "993" << false << fromStart;
    QTest::newRow("online IMAP 993") << AccountType::OnlineIMAP << true << "993" << false << fromStart;
    QTest::newRow("POP3 995") << AccountType::POP3 << true << "995" << false << fromStart;
    QTest::newRow("news 563") << AccountType::News << true << "563" << false << fromStart;
    QTest::newRow("SMTP 465") << AccountType::SMTP << true << "465" << false << fromStart;
    // IMAP's plain port and SMTP's 587 leave the STARTTLS box as it was; only the type's own port
    // for TLS from the start clears it.
    QTest::newRow("offline IMAP 143") << AccountType::OfflineIMAP << true << "143" << true << tls;
    QTest::newRow("SMTP 587") << AccountType::SMTP << true << "587" << true << tls;
    // The port is judged together with the type: 993 belongs to IMAP, so on a news account it is
    // just another number and STARTTLS stays.
    QTest::newRow("news 993") << AccountType::News << true << "993" << true << tls;
    // With SSL/TLS off the number 993 means nothing special. The STARTTLS box stays checked, and
    // neither encryption bit is written.
    QTest::newRow("offline IMAP 993 without SSL/TLS") << AccountType::OfflineIMAP << false << "993"
                                                      << true << 0;
}

// A port of TLS from the first byte, typed with the SSL/TLS box checked, means TLS from the
// start: STARTTLS would wait for a greeting such a server never sends.
void TestAccountEditor::implicitTlsPorts()
{
    QFETCH(AccountType, type);
    QFETCH(bool, ssl);
    QFETCH(QString, port);
    QFETCH(bool, startTls);
    QFETCH(int, flags);
    Account *a = makeAccount("a", type, "h");
    AccountEditor *editor = editorOn(a);
    if (ssl)
        editor->sslBox()->click();
    // Checked from the start because the account has no NoStartTLS flag. Without this the rows
    // expecting a cleared box would prove nothing.
    QVERIFY(editor->startTlsBox()->isChecked());
    // Selecting the text first makes the typing replace the default port instead of adding to it.
    // Key clicks are used because they emit textEdited(), which setText() does not.
    editor->portField()->selectAll();
    QTest::keyClicks(editor->portField(), port);
    // The digits arrive one at a time, "9", "99", "993", so the box must come out right for the
    // last of them, whatever was in the field on the way.
    QCOMPARE(editor->startTlsBox()->isChecked(), startTls);
    press(editor, QDialogButtonBox::Ok);
    QCOMPARE(a->port(), port.toInt());
    // Other flags are masked out, since OK may write those too.
    QCOMPARE(int(a->flags() & (AccountFlag::UseTLS | AccountFlag::NoStartTLS)), flags);
}

// An account made before, STARTTLS on IMAP's port of TLS from the start: the editor shows and
// writes what the connection has to be; asking for STARTTLS again gives its port back.
void TestAccountEditor::storedImplicitTlsPortOpensWithoutStartTls()
{
    // UseTLS without NoStartTLS on port 993: STARTTLS asked for on a port where TLS starts at
    // once. The editor must show the box cleared although the stored flags say otherwise.
    Account *a = makeAccount("a", AccountType::OfflineIMAP, "h", AccountFlag::UseTLS, 993);
    AccountEditor *editor = editorOn(a);
    QVERIFY(editor->sslBox()->isChecked());
    QVERIFY(!editor->startTlsBox()->isChecked());
    // Nothing was touched by hand. Apply alone writes the corrected flags, and the window stays
    // open for the second half of the test.
    press(editor, QDialogButtonBox::Apply);
    QCOMPARE(a->flags() & (AccountFlag::UseTLS | AccountFlag::NoStartTLS),
             quint32(AccountFlag::UseTLS | AccountFlag::NoStartTLS));
    // Checking STARTTLS again moves the port to 143. If 993 stayed, the pair would contradict
    // itself once more.
    editor->startTlsBox()->click();
    QCOMPARE(editor->portField()->text(), QStringLiteral("143"));
    press(editor, QDialogButtonBox::Ok);
    QCOMPARE(a->port(), 143);
    QCOMPARE(a->flags() & (AccountFlag::UseTLS | AccountFlag::NoStartTLS),
             quint32(AccountFlag::UseTLS));
}

void TestAccountEditor::refusedInputWritesNothingAndKeepsTheWindow_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("message");
    // The first text names the row and tells the test what to spoil; the second is the message
    // expected for it. With OK and Apply this gives eight rows.
    const QList<QPair<QString, QString>> faults = {
        {"no type", "You have not selected an account type"},
        {"passwords differ", "The passwords you have entered do not match"},
        {"no host", "You have not entered a host name"},
        {"no file", "You have not entered a file name"}};
    for (const auto &[fault, message] : faults) {
        QTest::addRow("%s, OK", qPrintable(fault)) << fault << true << message;
        QTest::addRow("%s, Apply", qPrintable(fault)) << fault << false << message;
    }
}

void TestAccountEditor::refusedInputWritesNothingAndKeepsTheWindow()
{
    QFETCH(QString, fault);
    QFETCH(bool, ok);
    QFETCH(QString, message);
    // Each fault gets an account that is in order otherwise, so that only the one message can
    // appear. A type of None leaves no type button chosen.
    const AccountType type = fault == "no type" ? AccountType::None
                   : fault == "no file" ? AccountType::Batch
                                        : AccountType::POP3;
    // For Batch the host is the file name, so an empty one is the missing file. The other faults
    // start from a complete account and are made in the editor.
    Account *account = makeAccount("before", type, fault == "no file" ? "" : "h", 0, 110, "u", "p");
    // A QPointer, because an editor that wrongly closed would be deleted, and the checks below
    // could then not tell with a plain pointer.
    QPointer<AccountEditor> editor = editorOn(account);
    int updates = 0;
    connect(account, &Account::accountUpdated, [&updates] { ++updates; });
    // A valid change next to the faulty one. If the editor wrote the name before it had checked
    // the rest, both the update count and the account's name would show it.
    editor->nameField()->setText("typed name");
    // The stored password "p" fills both fields, so "other" in the confirmation is enough for a
    // mismatch.
    if (fault == "passwords differ")
        editor->confirmField()->setText("other");
    if (fault == "no host")
        editor->hostField()->clear();
    press(editor, ok ? QDialogButtonBox::Ok : QDialogButtonBox::Apply);
    // Carries out a deletion that closing the window would have posted, so that the check for a
    // living editor means something.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Compares the whole list, so a second message for the same fault fails as well.
    QCOMPARE(prompts->messages(), QStringList{message});
    QCOMPARE(prompts->requests(PromptKind::Message).first().parent, editor.data());
    QCOMPARE(prompts->requests(PromptKind::Message).first().level, int(MessageInformation));
    QCOMPARE(updates, 0);
    QCOMPARE(account->name(), QStringLiteral("before"));
    QVERIFY(editor);
    QVERIFY(editor->isVisible());
    // What tells a refused OK or Apply from one that went through; fetchedMessageRecords() checks
    // the opposite case.
    QVERIFY(editor->applyRefused());
    QCOMPARE(editor->nameField()->text(), QStringLiteral("typed name"));
}

void TestAccountEditor::fetchedMessageRecords_data()
{
    QTest::addColumn<AccountType>("oldType");
    QTest::addColumn<QString>("change"); // "name", "host" or a type number
    QTest::addColumn<int>("answer");     // 0: no question expected
    QTest::addColumn<bool>("recordsKept");
    QTest::addColumn<bool>("groupsKept");
    // The old type decides: POP3, news and online IMAP accounts lead to the question when the host
    // or type changes, offline IMAP and SMTP accounts do not. A new name alone asks nothing.
    // Answer 1 is Yes and removes the records, 2 is No and keeps them.
    QTest::newRow("POP3 name only") << AccountType::POP3 << "name" << 0 << true << true;
    QTest::newRow("POP3 host, yes") << AccountType::POP3 << "host" << 1 << false << true;
    QTest::newRow("POP3 host, no") << AccountType::POP3 << "host" << 2 << true << true;
    // A number in the second column is the type to click: 1 is offline IMAP, 2 POP3, 3 news and 5
    // SMTP.
    QTest::newRow("POP3 to news, yes") << AccountType::POP3 << "3" << 1 << false << true;
    QTest::newRow("news host, no") << AccountType::News << "host" << 2 << true << true;
    QTest::newRow("news to SMTP, yes") << AccountType::News << "5" << 1 << false << true;
    QTest::newRow("offline IMAP host") << AccountType::OfflineIMAP << "host" << 0 << true << true;
    QTest::newRow("offline IMAP to POP3") << AccountType::OfflineIMAP << "2" << 0 << true << true;
    QTest::newRow("online IMAP host, yes") << AccountType::OnlineIMAP << "host" << 1 << false
                                           << true;
    // The folders go with the change away from online IMAP, whatever is answered: No saves the
    // records but not the folders.
    QTest::newRow("online IMAP to offline, no") << AccountType::OnlineIMAP << "1" << 2 << true
                                                << false;
    QTest::newRow("online IMAP to offline, yes") << AccountType::OnlineIMAP << "1" << 1 << false
                                                 << false;
    QTest::newRow("SMTP host") << AccountType::SMTP << "host" << 0 << true << true;
}

void TestAccountEditor::fetchedMessageRecords()
{
    QFETCH(AccountType, oldType);
    QFETCH(QString, change);
    QFETCH(int, answer);
    QFETCH(bool, recordsKept);
    QFETCH(bool, groupsKept);
    Account *account = makeAccount("a", oldType, "old.example", 0, 110, "u", "p");
    // Any content will do, as the test only looks at whether the file still exists afterwards.
    QFile records(account->uidlsPath());
    QVERIFY(records.open(QIODevice::WriteOnly));
    records.write("1 uidl-one\n");
    records.close();
    // Made for each old type, not just for online IMAP, so that the rows for POP3 and news show
    // their groups being left alone. The QPointer turns null when the group is deleted.
    QPointer<Group> folder = findOrCreateGroup("Sent", GroupType::IMAPFolder, account, true);
    QVERIFY(folder);

    AccountEditor *editor = editorOn(account);
    if (change == "name")
        editor->nameField()->setText("renamed");
    else if (change == "host")
        editor->hostField()->setText("new.example");
    else
        editor->typeButton(accountTypeFromNumber(change.toInt()))->click();
    // Queued only when a question is due, since cleanup() fails on an answer that was not used.
    if (answer)
        prompts->button(answer);
    press(editor, QDialogButtonBox::Apply);

    // Only questions with buttons are counted here; a plain message has a kind of its own,
    // PromptKind::Message.
    const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(asked.first().text,
                 QStringLiteral("You have changed the host name and/or account type.  The "
                                "information\n%1 has stored regarding which messages have been "
                                "fetched may now\nbe inapplicable.  Would you like to remove "
                                "this information?")
                     .arg(appName()));
        QCOMPARE(asked.first().buttons, QStringList({"&Yes", "&No"}));
        // Buttons count from 1, so the default is "&Yes", the same numbering as in the answer
        // column.
        QCOMPARE(asked.first().defaultButton, 1);
    }
    QCOMPARE(QFile::exists(account->uidlsPath()), recordsKept);
    QCOMPARE(bool(folder), groupsKept);
    // Answering No is not a refusal: the new host or type is written all the same.
    QVERIFY(!editor->applyRefused());
}

void TestAccountEditor::writesBackInOrder()
{
    Identity *identity = makeIdentity("Ann", "ann@example.org");
    // Only has to exist, so that the trigger menu below has an entry of that name to choose.
    makeAccount("Trigger", AccountType::SMTP, "smtp");
    Account *account = makeAccount("old", AccountType::POP3, "old.example", 0, 110, "u1", "p1");
    AccountEditor *editor = editorOn(account);

    // Each control from here on gets a value the account does not have yet. A field set to its
    // present value would cause no difference and be missing from the order below.
    editor->nameField()->setText("new");
    // The type comes before the port, because a click on it replaces the port with the type's
    // default and would wipe out the 1119 typed further down.
    editor->typeButton(AccountType::News)->click();
    editor->userField()->setText("u2");
    editor->passwordField()->setText("p2");
    editor->confirmField()->setText("p2");
    editor->forgetLoginBox()->setChecked(true);
    editor->identityChooser()->setIdentity(identity);
    // The chooser takes its account from a menu, so the entry must be queued before the slot that
    // opens it is called.
    prompts->menu("Trigger");
    editor->triggerChooser()->slotButtonPressed();
    editor->groupChooser()->setGroup(groupStore().inbox());
    editor->hostField()->setText("new.example");
    editor->portField()->setText("1119");
    editor->autoTransferBox()->click();
    editor->autoTransferSpin()->setValue(600);
    editor->connectionsSpin()->setValue(3);
    editor->defaultSendBox()->setChecked(true);
    // This control, the group, the prefix, the junk box and the encrypted login are hidden for a
    // news account. They are changed here as well, and the group and the prefixes in the order
    // below show that hidden controls are written too.
    editor->leaveOnServerBox()->setChecked(false);
    editor->headersOnlyBox()->setChecked(true);
    editor->disabledBox()->setChecked(true);
    editor->loggingBox()->setChecked(true);
    editor->newGroupDaysSpin()->setValue(5);
    editor->refetchSpin()->setValue(7);
    editor->prefixField()->setText("INBOX");
    editor->sslBox()->setChecked(true);
    editor->startTlsBox()->setChecked(false);
    editor->junkBox()->setChecked(false);
    editor->secureLoginBox()->setChecked(true);

    QStringList order;
    // Taken before OK, as the state the first update is measured against.
    Snapshot last(account);
    // Each update is compared with the one before it, not with the start, so a field is listed at
    // the moment it changes. An update that changes nothing adds nothing. Two fields changed in
    // one update would appear in alphabetical order.
    connect(account, &Account::accountUpdated, [&](Account *a) {
        Snapshot now(a);
        order << now.changedFrom(last);
        last = now;
    });
    // Host and type both change on a POP3 account, so the question about the fetched-message
    // records comes up; 2 answers No.
    prompts->button(2);
    press(editor, QDialogButtonBox::Ok);
    // Joined, so that a difference reads as the order it is.
    QCOMPARE(order.join(' '), QStringLiteral("name type user password flag40 identity trigger "
                                             "group host port auto connections flag4 flag1 "
                                             "flag2 flag8 flag10 newgroups refetch prefixes "
                                             "flag100 flag800 flag80 flag1000"));
    // The closed editor is still a top-level widget until its deferred deletion has run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(openEditors().isEmpty());
}

void TestAccountEditor::defaultSendAccountMoves()
{
    Account *first = makeAccount("first", AccountType::SMTP, "h", AccountFlag::Default);
    Account *second = makeAccount("second", AccountType::SMTP, "h");
    // Makes sure the flag really makes the first account the default; otherwise the move below
    // would start from nothing.
    QCOMPARE(accountStore().defaultSmtp(), first);
    AccountEditor *editor = editorOn(second);
    editor->defaultSendBox()->setChecked(true);
    // The editor is open on the second account only, yet the first has to change too: if both kept
    // the flag, there would be two default accounts for sending.
    press(editor, QDialogButtonBox::Apply);
    QCOMPARE(accountStore().defaultSmtp(), second);
    QVERIFY(!first->hasFlag(AccountFlag::Default));
    QVERIFY(second->hasFlag(AccountFlag::Default));
}

void TestAccountEditor::disablingStopsARunningTransfer()
{
    Account *account = makeAccount("a", AccountType::POP3, "h");
    // No transfer is running; the counter set by hand makes the account look busy, and the
    // abortFetch signal is counted instead of a transfer being stopped.
    account->runningTransfers = 1;
    int aborts = 0;
    connect(account, &Account::abortFetch, [&aborts] { ++aborts; });
    AccountEditor *editor = editorOn(account);
    editor->disabledBox()->setChecked(true);
    press(editor, QDialogButtonBox::Apply);
    // Exactly one signal, even though Apply writes many fields one after another.
    QCOMPARE(aborts, 1);
    QVERIFY(account->isDisabled());
    // Set back by hand, as there is no real transfer to count it down before cleanup() deletes the
    // account.
    account->runningTransfers = 0;
}

void TestAccountEditor::loggingOffClosesTheLog()
{
    Account *account = makeAccount("a", AccountType::POP3, "h", AccountFlag::Logging);
    // The log file is opened by the first line written, so without this there would be nothing to
    // close.
    account->log("a line");
    QVERIFY(account->logFile() && account->logFile()->isOpen());
    AccountEditor *editor = editorOn(account);
    editor->loggingBox()->setChecked(false);
    press(editor, QDialogButtonBox::Apply);
    // The file object must be gone as soon as Apply is done, not at the next attempt to log.
    QVERIFY(!account->logFile());
    QVERIFY(!account->hasFlag(AccountFlag::Logging));
}

void TestAccountEditor::automaticTransfer_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("click");
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("spinEnabled");
    QTest::addColumn<int>("written");
    // A stored 0 means off. The field then offers 300 seconds but is disabled, and the 300 must
    // not be written.
    QTest::newRow("off stays off") << 0 << false << 300 << false << 0;
    QTest::newRow("switched on") << 0 << true << 300 << true << 300;
    QTest::newRow("on stays on") << 45 << false << 45 << true << 45;
    // The 45 stays in the disabled field while 0 is written: the check box decides, not the
    // number.
    QTest::newRow("switched off") << 45 << true << 45 << false << 0;
}

void TestAccountEditor::automaticTransfer()
{
    QFETCH(int, stored);
    QFETCH(bool, click);
    QFETCH(int, shown);
    QFETCH(bool, spinEnabled);
    QFETCH(int, written);
    Account *account = makeAccount("a", AccountType::POP3, "h");
    // Set separately, because makeAccount() passes 0 for the interval.
    account->setAutoTransferSeconds(stored);
    AccountEditor *editor = editorOn(account);
    QCOMPARE(editor->autoTransferSpin()->value(), shown);
    if (click)
        editor->autoTransferBox()->click();
    QCOMPARE(editor->autoTransferSpin()->isEnabled(), spinEnabled);
    press(editor, QDialogButtonBox::Ok);
    QCOMPARE(account->autoTransferSeconds(), written);
}

void TestAccountEditor::emptyNameTakesHostOrFile_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<QString>("name");
    // An empty name is filled in rather than refused. The text comes from the host field or, for a
    // batch account, from the file field, and both end up in host().
    QTest::newRow("server") << AccountType::POP3 << "pop.example";
    QTest::newRow("batch file") << AccountType::Batch << "/tmp/batch";
}

void TestAccountEditor::emptyNameTakesHostOrFile()
{
    QFETCH(AccountType, type);
    QFETCH(QString, name);
    Account *account = makeAccount("named", type, name);
    AccountEditor *editor = editorOn(account);
    editor->nameField()->clear();
    press(editor, QDialogButtonBox::Ok);
    QCOMPARE(account->name(), name);
    // The host is copied, not moved: it must still be there after the name has taken it.
    QCOMPARE(account->host(), name);
}

void TestAccountEditor::accountWithoutLogin()
{
    // The stored password of an account without a user name does not survive OK.
    Account *account = makeAccount("a", AccountType::POP3, "h", 0, 110, QString(), "stale");
    AccountEditor *editor = editorOn(account);
    // With neither a user name nor the ForgetLogin flag the editor concludes that no login is
    // needed, whatever password is stored.
    QVERIFY(!editor->needLoginBox()->isChecked());
    // The password "stale" must not appear in the fields, where a later click on the login box
    // would bring it back to life.
    for (QLineEdit *field : {editor->userField(), editor->passwordField(), editor->confirmField()}) {
        QVERIFY(field->text().isEmpty());
        QVERIFY(!field->isEnabled());
    }
    QVERIFY(!editor->forgetLoginBox()->isEnabled());
    press(editor, QDialogButtonBox::Ok);
    QVERIFY(account->user().isEmpty());
    QVERIFY(account->password().isEmpty());

    // Switching it off again empties what was typed, "encrypt login details" aside.
    Account *other = makeAccount("b", AccountType::POP3, "h",
                                 AccountFlag::ForgetLogin | AccountFlag::SecureLogin);
    editor = editorOn(other);
    // No user name here either, but ForgetLogin says there is a login that is simply not kept, so
    // the box is checked.
    QVERIFY(editor->needLoginBox()->isChecked());
    editor->userField()->setText("typed");
    // A real click, since this is about what the user's switching off clears: the name and the
    // "forget" box, but not the encrypted login.
    editor->needLoginBox()->click();
    QVERIFY(editor->userField()->text().isEmpty());
    QVERIFY(!editor->forgetLoginBox()->isChecked());
    QVERIFY(editor->secureLoginBox()->isChecked());
}

void TestAccountEditor::leaveOnServerComesBackWhenRecordsGo()
{
    Account *account = makeAccount("a", AccountType::POP3, "h", AccountFlag::NoUidl);
    AccountEditor *editor = editorOn(account);
    // POP3 normally shows this box, as the table in controlsFollowTheType_data() has it; the
    // NoUidl flag takes it away.
    QVERIFY(!shownOnItsTab(editor->leaveOnServerBox(), editor));
    editor->hostField()->setText("other");
    // Yes to removing the records, which the new host brings up. NoUidl has to go along with them.
    prompts->button(1);
    press(editor, QDialogButtonBox::Ok);
    QVERIFY(!account->hasFlag(AccountFlag::NoUidl));
    // A new editor is opened because OK closed the first one; it reads the account's flags afresh.
    editor = editorOn(account);
    QVERIFY(shownOnItsTab(editor->leaveOnServerBox(), editor));
}

void TestAccountEditor::goneObjectsAreNeitherReadNorWritten()
{
    Identity *identity = makeIdentity("Ann", "ann@example.org");
    Account *trigger = makeAccount("Trigger", AccountType::SMTP, "smtp");
    Account *account = makeAccount("a", AccountType::POP3, "h");
    Group *group = findOrCreateGroup("Kept", GroupType::Folder, nullptr, true);
    QVERIFY(group);
    AccountEditor *editor = editorOn(account);
    editor->identityChooser()->setIdentity(identity);
    prompts->menu("Trigger");
    editor->triggerChooser()->slotButtonPressed();
    editor->groupChooser()->setGroup(group);
    // All three choices are made in the editor first and their objects destroyed afterwards,
    // before anything is written. The choosers must notice this, or Apply would read freed memory
    // or store an id that belongs to nothing.
    delete identity;
    trigger->remove();
    delete group;
    press(editor, QDialogButtonBox::Apply);
    // 0 is the id for none, in all three fields.
    QCOMPARE(account->identityId(), 0);
    QCOMPARE(account->triggerId(), 0);
    QCOMPARE(account->defaultGroupId(), 0);

    // An editor whose account goes closes.
    QPointer<AccountEditor> orphan = editorOn(account);
    account->remove();
    // The editor deletes itself through a posted event, which has to be sent before the QPointer
    // can turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!orphan);
}

void TestAccountEditor::fileButtonRemembersTheDirectory()
{
    Account *account = makeAccount("a", AccountType::Batch, "/old/batch");
    AccountEditor *editor = editorOn(account);
    QCOMPARE(editor->fileField()->text(), QStringLiteral("/old/batch"));
    prompts->file(PromptKind::OpenFile, "/some/where/batchfile");
    editor->fileChangeButton()->click();
    QCOMPARE(editor->fileField()->text(), QStringLiteral("/some/where/batchfile"));
    // Kept as a copy, since last() stands for another request once the second dialog has been
    // asked for.
    const PromptRequest first = prompts->last();
    QCOMPARE(first.caption, QStringLiteral("Select File"));
    QCOMPARE(first.filter, QStringLiteral("Text Files (*.txt);;All Files (*)"));
    // An empty file name is what a cancelled file dialog gives back. The second request is made
    // only to see where it starts.
    prompts->file(PromptKind::OpenFile, QString());
    editorOn(account)->fileChangeButton()->click();
    // The directory part of "/some/where/batchfile". It was remembered when the file was picked,
    // before OK or Apply wrote anything.
    QCOMPARE(prompts->last().startPath, QStringLiteral("/some/where"));
    press(editor, QDialogButtonBox::Ok);
    QCOMPARE(account->host(), QStringLiteral("/some/where/batchfile"));
}

void TestAccountEditor::openedFromTransferErrorsAndFolderTree()
{
    Account *account = makeAccount("a", AccountType::OnlineIMAP, "h");
    FetcherErrorList::open(nullptr);
    FetcherErrorList *errors = FetcherErrorList::instance();
    QVERIFY(errors);
    FetcherError error;
    error.account = account;
    error.text = "Login failed";
    errors->addError(error);
    QTreeWidgetItem *row = errors->view()->topLevelItem(0);
    QVERIFY(row);
    // The window has to be on screen first, so that the row has a real position and the mouse
    // events arrive.
    QVERIFY(QTest::qWaitForWindowExposed(errors));
    // A double click as the view receives it: press, release, then the double click.
    const QPoint where = errors->view()->visualItemRect(row).center();
    QTest::mouseClick(errors->view()->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(errors->view()->viewport(), Qt::LeftButton, {}, where);
    // The search under the error window shows that the editor belongs to it. A count of 1 also
    // shows that the single click before the double click opened nothing.
    QList<AccountEditor *> editors = errors->findChildren<AccountEditor *>();
    QCOMPARE(editors.size(), 1);
    QCOMPARE(editors.first()->account(), account);

    // The folder tree: a new online IMAP account gets its row at once; "&Online" switches the
    // account off and on, "&Properties..." opens its editor.
    FolderTree tree(nullptr, nullptr);
    // Made after the tree, so its row can only come from the tree being told of the new account,
    // while the first account's row was there to be found when the tree was built.
    Account *later = makeAccount("later", AccountType::OnlineIMAP, "h");
    QVERIFY(tree.rowOf(account));
    QVERIFY(tree.rowOf(later));
    GroupListItem *root = tree.rowOf(account);
    // The same entry toggles: the account starts enabled, so the first choice disables it and the
    // second enables it again. Each menu needs its own queued answer.
    prompts->menu("&Online");
    tree.slotShowMenu(root, QPoint(5, 5));
    QVERIFY(account->isDisabled());
    prompts->menu("&Online");
    tree.slotShowMenu(root, QPoint(5, 5));
    QVERIFY(!account->isDisabled());
    prompts->menu("&Properties...");
    tree.slotShowMenu(root, QPoint(5, 5));
    // The tree is a local variable, so this editor, being its child, is deleted together with it
    // when the test ends.
    editors = tree.findChildren<AccountEditor *>();
    QCOMPARE(editors.size(), 1);
    QCOMPARE(editors.first()->account(), account);
}

void TestAccountEditor::passwordsAreHidden()
{
    for (AccountType type : everyType) {
        AccountEditor *editor = editorOn(makeAccount("a", type, "h", 0, 0, "u", "secret"));
        // Takes in the fields on hidden groups and other tabs, and also the line edits inside the
        // spin boxes.
        for (QLineEdit *field : editor->findChildren<QLineEdit *>()) {
            const bool secret = field == editor->passwordField() || field == editor->confirmField();
            // Works both ways: the two password fields must be masked, and no other field may be.
            QCOMPARE(field->echoMode() == QLineEdit::Password, secret);
        }
        // The password must not leak out through a tooltip or a label either. The host "h" and the
        // user "u" cannot contain the word and so cannot cause a false hit.
        for (QWidget *widget : editor->findChildren<QWidget *>()) {
            QVERIFY(!widget->toolTip().contains("secret"));
            if (auto *label = qobject_cast<QLabel *>(widget))
                QVERIFY(!label->text().contains("secret"));
        }
    }
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): the editor of a
// POP3, an online IMAP, a news and a batch account, each tab.
void TestAccountEditor::screenshots()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    makeIdentity("Ann Example", "ann@example.org");
    const QList<std::tuple<QString, AccountType, QString>> accounts = {
        {"pop3", AccountType::POP3, "pop.example.com"},
        {"imap", AccountType::OnlineIMAP, "imap.example.com"},
        {"news", AccountType::News, "news.example.com"},
        {"batch", AccountType::Batch, "/home/ann/batches/incoming"}};
    // Between them these four cover the server, news and batch layouts.
    for (const auto &[name, type, host] : accounts) {
        Account *account = makeAccount(name + " account", type, host, AccountFlag::UseTLS,
                                       defaultPort(type, true, true), "ann", "secret");
        AccountEditor *editor = editorOn(account);
        // grab() before the window is up could catch it before its final size and layout.
        QVERIFY(QTest::qWaitForWindowExposed(editor));
        for (int tab = 0; tab < editor->tabs()->count(); ++tab) {
            editor->tabs()->setCurrentIndex(tab);
            // Gives the newly chosen tab time to lay itself out and paint.
            QTest::qWait(150);
            // Tabs are numbered from 1 in the file names, so the first tab of the POP3 editor
            // becomes accounteditor-pop3-1.png. save() does not create the directory; if it is
            // missing, the check fails.
            QVERIFY(editor->grab().save(
                directory + QStringLiteral("/accounteditor-%1-%2.png").arg(name).arg(tab + 1)));
        }
        editor->close();
    }
}

QTEST_MAIN(TestAccountEditor)
#include "tst_accounteditor.moc"
