// The folder-properties window on the real store in a temporary HOME: what Apply writes for
// one group and for several, the pages' enabling, identities and signatures, columns, disk
// usage and the repair and open commands.
#include "../store/keptconnectionfixture.h"
#include "folderportfakes.h"
#include "scriptedprompts.h"

#include "accounts/account.h"
#include "accounts/accounttypes.h"
#include "folders/columnlist_p.h"
#include "folders/diskusagetexts_p.h"
#include "folders/folderregistration.h"
#include "folders/groupedit.h"
#include "folders/groupeditor.h"

#include "store/grouplist.h"
#include "store/storeports.h"
#include "toolkit/fieldports.h"
#include "toolkit/identityedit.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/settings/config.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>

#include <optional>
#include <QTabWidget>
#include <QTest>

#include <memory>

using namespace keptfixture;

namespace {

// Two made-up identities, known by their From texts.
Identity *fakeIdentity(int n)
{
    // Only the addresses matter: they are distinct, stay the same for the whole run and are never
    // read as identities here. Indexes 1 and 2 are used, hence three bytes; other numbers give
    // null.
    static char storage[3];
    return n <= 0 || n > 2 ? nullptr : reinterpret_cast<Identity *>(&storage[n]);
}

// The inverse of fakeIdentity(). A null or unknown pointer gives 0, the number that groups store
// for no identity.
int fakeIdentityNumber(const Identity *identity)
{
    for (int n = 1; n <= 2; ++n)
        if (fakeIdentity(n) == identity)
            return n;
    return 0;
}

class TwoIdentities : public IdentityChoices
{
public:
    QStringList identityFromTexts() override { return {"Ann <ann@example.org>", "Bob <bob@example.org>"}; }
    Identity *identityByFrom(const QString &from) override
    {
        // indexOf() gives -1 for an unknown text, which becomes 0 and so a null identity; Ann at
        // index 0 becomes identity 1.
        return fakeIdentity(identityFromTexts().indexOf(from) + 1);
    }
    QString identityFromHeader(const Identity *identity) override
    {
        // Without an identity the index is -1, for which value() returns an empty string instead
        // of failing.
        return identityFromTexts().value(fakeIdentityNumber(identity) - 1);
    }
};

// Finds a widget by its exact text, including the & of its keyboard shortcut, so a changed label
// makes the lookup return null. The first match wins.
template<typename T>
T *field(GroupEditor &editor, const QString &text)
{
    for (T *widget : editor.findChildren<T *>())
        if (widget->text() == text)
            return widget;
    return nullptr;
}

// Spin boxes have no label of their own to search by, so their maximum tells them apart: 10000 for
// the tidy days, 100000 for the articles to fetch again.
QSpinBox *spinUpTo(GroupEditor &editor, int maximum)
{
    for (QSpinBox *spin : editor.findChildren<QSpinBox *>())
        if (spin->maximum() == maximum)
            return spin;
    return nullptr;
}

// Most callers use the result unchecked, so the warning names the missing label before a null
// pointer can end the test.
QCheckBox *box(GroupEditor &editor, const char *text)
{
    QCheckBox *found = field<QCheckBox>(editor, QString::fromUtf8(text));
    if (!found)
        qWarning("no box %s", text);
    return found;
}

QRadioButton *radio(GroupEditor &editor, const char *text)
{
    return field<QRadioButton>(editor, QString::fromUtf8(text));
}

// Presses the real Apply button, so the window stays open and a test can change something and
// apply again.
void applyForm(GroupEditor &editor)
{
    editor.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Apply)->click();
}

// The boxes that start partially checked when several groups are edited. The texts must match the
// window's labels exactly, & included.
const char *const triBoxes[] = {
    "Show &both read and unread messages",       "&Hide messages marked for deletion",
    "&Sign messages when posting to this group", "Allow &archiving when posting to this group",
    "Append a &tagline when posting to this group", "&Allow this group to be tidied",
    "&List group even if all messages are read", "Don't list group if it contains &no messages",
    "Total &child groups in message counts",     "Display folder as a &mailbox",
    "Only &download headers from this group by default", "&Stop fetching messages for this group",
    "Tell m&e when new messages arrive in this group",
};

// The two identities as the store knows them; the POP3 account names identity 2.
class StoreIdentityList final : public StoreIdentities
{
public:
    Identity *identityById(int id) override { return fakeIdentity(id); }
    int identityId(const Identity *identity) override { return fakeIdentityNumber(identity); }
    Identity *defaultIdentity(Account *account) override
    {
        // Accounts other than the POP3 one have no default identity, so their groups start without
        // one.
        return storefixture::accountNumber(account) == popAccount ? fakeIdentity(2) : nullptr;
    }
};

} // namespace

// The store fixture is a private base that provides startProcess(), startTest() and endTest().
// Around these, init() and cleanup() install and remove the identity ports, so each test gets
// fresh ones on a fresh store.
class TestGroupEditor : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void tidyAgeZero();
    void severalUntouchedWritesOnlyGrouping();
    void severalMixedKinds();
    void imapGroupKeepsTidy();
    void identityFromAccount();
    void noIdentityDropsSignature();
    void columns_data();
    void columns();
    void diskUsage_data();
    void diskUsage();
    void diskUsageOfStoredGroups();
    void articleReset_data();
    void articleReset();
    void openDirectory_data();
    void openDirectory();
    void repairReportsOnce();
    void groupingPositions_data();
    void groupingPositions();
    void deletedGroupClosesWindow();
    void screenshots();

private:
    // The subsystems above the folders, answering as a program without them would.
    FakeFolderPorts ports;
    TwoIdentities identities;
    StoreIdentityList storeIdentityList;
    // Optional, so that init() can construct the installed ports and cleanup() can destroy them in
    // a chosen order; plain members would last for the whole class.
    std::optional<InstalledPort<StoreIdentities>> identityPort;
    std::optional<InstalledPort<IdentityChoices>> identityChoicesPort;
};

void TestGroupEditor::initTestCase()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    startProcess();
}

void TestGroupEditor::init()
{
    // Installed before the store starts and removed after it ends, so the store can ask for
    // identities at any point of a test.
    identityPort.emplace(storeIdentities(), storeIdentityList);
    startTest([] { return qint64(1797336000); }, true);
    identityChoicesPort.emplace(identityChoices(), identities);
    // Identity 1 signs "Work" or "Home", "Home" by default; the other one only "Short".
    ports.signatures = {{fakeIdentity(1), {"Work", "Home"}}, {fakeIdentity(2), {"Short"}}};
    // Identity 2 has no entry here, so only identity 1 has a default signature.
    ports.defaultSignatures = {{fakeIdentity(1), QStringLiteral("Home")}};
    registerFolders();
    listRows().install(messageListsForStore());
}

void TestGroupEditor::cleanup()
{
    // Takes down in the reverse order of init().
    identityChoicesPort.reset();
    // Drops the launcher that openDirectory() installs, which holds a reference to a local
    // variable of that test and must not be called after it.
    setShellLauncherForTesting({});
    endTest();
    identityPort.reset();
}

void TestGroupEditor::tidyAgeZero()
{
    auto *g = new Group("Projects", GroupType::Folder);
    // Zero days means that tidying is off. The spin box shows 1 instead, so Apply must write 0
    // from the unchecked box and not the 1 on display.
    g->tidyDays = 0;
    GroupEditor editor(g);
    QCOMPARE(editor.windowTitle(), QStringLiteral("'Projects' Properties"));
    QCheckBox *allow = box(editor, "&Allow this group to be tidied");
    auto *days = spinUpTo(editor, 10000);
    QCOMPARE(allow->checkState(), Qt::Unchecked);
    QCOMPARE(days->value(), 1);
    QVERIFY(!days->isEnabled());
    applyForm(editor);
    QCOMPARE(g->tidyDays, 0);
    // click() acts as the user would and emits clicked(), so the day count becomes enabled without
    // calling a slot by hand.
    allow->click();
    QVERIFY(days->isEnabled());
    days->setValue(30);
    applyForm(editor);
    QCOMPARE(g->tidyDays, 30);
}

// With several groups, every setting that was not touched keeps each group's own value. Grouping
// is the exception: the first group's choice is shown and written to all of them.
void TestGroupEditor::severalUntouchedWritesOnlyGrouping()
{
    auto *a = new Group("A", GroupType::Folder);
    auto *b = new Group("B", GroupType::Mailbox);
    a->grouping = "F";
    // The two groups get different flags, so writing one group's values to both would show up in
    // the comparisons below.
    a->setFlag(GroupFlag::Notify | GroupFlag::Sign, true);
    b->setFlag(GroupFlag::Threads | GroupFlag::HideIfEmpty | GroupFlag::NoSignature, true);
    a->tidyDays = 7;
    b->tidyDays = 0;
    b->signatureName = "Work";
    b->identityId = 1;
    b->arrivalSound = "/sounds/b.wav";
    const quint32 flagsA = a->flags;
    // B is threaded, A is grouped by sender. Applying A's grouping gives B the letter F and ends
    // its threading, so that is the one flag expected to change.
    const quint32 flagsB = b->flags & ~quint32(GroupFlag::Threads);
    b->columnString = "S250";
    GroupEditor editor(QList<Group *>{a, b});
    QCOMPARE(editor.windowTitle(), QStringLiteral("'A' 'B' Properties"));
    for (const char *text : triBoxes) {
        QCheckBox *tri = box(editor, text);
        QVERIFY2(tri, text);
        // Partially checked stands for "leave as it is" and is the starting state of every box
        // here, whatever flags the groups have.
        QCOMPARE(tri->checkState(), Qt::PartiallyChecked);
    }
    // Columns cannot be edited for several groups at once, so B's column string has to survive the
    // Apply below.
    QVERIFY(!editor.findChild<ColumnList *>()->isEnabled());
    // No directory row with several groups.
    QVERIFY(!field<QPushButton>(editor, "O&pen..."));
    applyForm(editor);
    QCOMPARE(a->flags, flagsA);
    QCOMPARE(b->flags, flagsB);
    QCOMPARE(b->grouping, QStringLiteral("F"));
    // The mailbox box was left partially checked, so A stays a folder and B a mailbox.
    QCOMPARE(b->type, GroupType::Mailbox);
    QCOMPARE(a->tidyDays, 7);
    QCOMPARE(b->tidyDays, 0);
    QCOMPARE(b->signatureName, QStringLiteral("Work"));
    QCOMPARE(b->identityId, 1);
    QCOMPARE(b->arrivalSound, QStringLiteral("/sounds/b.wav"));
    QCOMPARE(b->columnString, QStringLiteral("S250"));
}

// A change made for several groups reaches only those it applies to: stopping the fetch counts for
// newsgroups, tidying for newsgroups and local folders but not for IMAP folders.
void TestGroupEditor::severalMixedKinds()
{
    auto *news = new Group("comp.lang.c", GroupType::Newsgroup);
    auto *folder = new Group("Archive", GroupType::Folder);
    Group *imap = imapFolder("Lists", imapAccount);
    imap->tidyDays = 0;
    GroupEditor editor(QList<Group *>{news, folder, imap});
    QCheckBox *stop = box(editor, "&Stop fetching messages for this group");
    // One newsgroup among the selected groups is enough to enable this box.
    QVERIFY(stop->isEnabled());
    stop->setCheckState(Qt::Checked);
    QCheckBox *allow = box(editor, "&Allow this group to be tidied");
    allow->setCheckState(Qt::Checked);
    // setCheckState() does not emit clicked(), so the test runs the slot itself.
    editor.slotDoTidyClicked();
    spinUpTo(editor, 10000)->setValue(14);
    applyForm(editor);
    QVERIFY(news->hasFlag(GroupFlag::StopFetching));
    QVERIFY(!folder->hasFlag(GroupFlag::StopFetching));
    QVERIFY(!imap->hasFlag(GroupFlag::StopFetching));
    QCOMPARE(news->tidyDays, 14);
    QCOMPARE(folder->tidyDays, 14);
    // The IMAP folder was part of the same Apply, with 14 days set, and still has its 0.
    QCOMPARE(imap->tidyDays, 0);
}

void TestGroupEditor::imapGroupKeepsTidy()
{
    Group *imap = imapFolder("Lists", imapAccount);
    imap->tidyDays = 0;
    GroupEditor editor(imap);
    QWidget *tidyPage = editor.pages()->widget(2);
    QVERIFY(!tidyPage->isEnabled());
    // A disabled page stops the user but not a call from code. Checking the box here shows that
    // Apply itself leaves an IMAP group's tidy days alone.
    box(editor, "&Allow this group to be tidied")->setChecked(true);
    applyForm(editor);
    QCOMPARE(imap->tidyDays, 0);
}

void TestGroupEditor::identityFromAccount()
{
    auto *g = new Group("Inbox copy", GroupType::Folder);
    g->accountId = popAccount;
    // With no identity of its own the group shows its account's default, here identity 2, Bob.
    // Apply then stores that 2 in the group, so it no longer merely follows the account.
    g->identityId = 0;
    GroupEditor editor(g);
    auto *chooser = editor.findChild<IdentityEdit *>();
    QCOMPARE(chooser->currentText(), QStringLiteral("Bob <bob@example.org>"));
    applyForm(editor);
    QCOMPARE(g->identityId, 2);
}

void TestGroupEditor::noIdentityDropsSignature()
{
    auto *g = new Group("Projects", GroupType::Folder);
    g->identityId = 1;
    g->setFlag(GroupFlag::RandomSignature, true);
    g->signatureName = "Work";
    GroupEditor editor(g);
    QRadioButton *random = radio(editor, "Use a &random signature when posting to this group");
    QVERIFY(random->isChecked());
    auto *chooser = editor.findChild<IdentityEdit *>();
    chooser->setCurrentIndex(chooser->findText("None"));
    // setCurrentIndex() does not emit activated(), the signal of a user's choice, so the test
    // calls identitySelected() itself to bring the signature controls up to date.
    chooser->identitySelected();
    // The random signature needs an identity. Without one the choice falls back to the default
    // signature, and the random button is disabled so that it cannot be chosen again.
    QVERIFY(radio(editor, "&Use my default signature when posting to this group")->isChecked());
    QVERIFY(!random->isEnabled());
    applyForm(editor);
    QVERIFY(!g->hasFlag(GroupFlag::RandomSignature));
    QVERIFY(!g->hasFlag(GroupFlag::NoSignature));
    // The name "Work" is erased as well, not only the flag, so nothing of the old choice is left
    // to come back.
    QCOMPARE(g->signatureName, QString());
    QCOMPARE(g->identityId, 0);
    // An identity again: its signatures fill the list, showing its default.
    chooser->setCurrentIndex(chooser->findText("Ann <ann@example.org>"));
    chooser->identitySelected();
    QRadioButton *following = radio(editor, "Use the &following signature when posting to this group:");
    QVERIFY(following->isEnabled());
    // Choosing an identity again enables this button but does not select it; the click does.
    following->click();
    applyForm(editor);
    // Home is the default of identity 1. The group's earlier "Work" is not restored, since the
    // Apply before this one erased it.
    QCOMPARE(g->signatureName, QStringLiteral("Home"));
    QCOMPARE(g->identityId, 1);
}

void TestGroupEditor::columns_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("storedSort");
    QTest::addColumn<bool>("checkSize");
    QTest::addColumn<QString>("columnsAfter");
    QTest::addColumn<int>("emitted");

    QTest::newRow("untouched keeps widths") << "S250F150D150" << "d" << false << "S250F150D150" << 0;
    // The chooser has no row for the deadline and would lose it from any string it builds. The
    // stored string survives because nothing is written when the columns were not touched.
    QTest::newRow("untouched keeps the deadline column") << "S250E100F150" << "d" << false << "S250E100F150" << 0;
    // Built afresh, the string would carry default widths, S250F150R150; the unchanged SFR shows
    // that Apply did not rewrite it.
    QTest::newRow("untouched bare letters stay") << "SFR" << "d" << false << "SFR" << 0;
    // A real change writes the string once and emits one signal; the new column has no width yet
    // and is added as a bare Z.
    QTest::newRow("checked column appended") << "S250F150" << "d" << true << "S250F150Z" << 1;
}

void TestGroupEditor::columns()
{
    QFETCH(QString, stored);
    QFETCH(QString, storedSort);
    QFETCH(bool, checkSize);
    QFETCH(QString, columnsAfter);
    QFETCH(int, emitted);
    auto *g = new Group("Projects", GroupType::Folder);
    g->columnString = stored;
    g->sortString = storedSort;
    GroupEditor editor(g);
    // Set up before Apply so that it counts each announcement; an untouched chooser must cause
    // none.
    QSignalSpy changed(g, &Group::groupColumnsChanged);
    if (checkSize)
        editor.findChild<ColumnList *>()->rowOf(17)->setCheckState(0, Qt::Checked);
    applyForm(editor);
    QCOMPARE(g->columnString, columnsAfter);
    QCOMPARE(g->sortString, storedSort);
    QCOMPARE(int(changed.size()), emitted);
}

void TestGroupEditor::diskUsage_data()
{
    QTest::addColumn<QList<qint64>>("figures");  // stored, disk, full per group
    QTest::addColumn<QStringList>("shown");

    // Held as a 64-bit value so that the products below do not overflow. The sums pass 4 GB on
    // purpose, to show that the figures are not cut to 32 bits.
    const qint64 gib = 1073741824;
    // The last three texts come from the disk figure: 5 GB on disk less 3 GB stored leaves 2 GB,
    // which is 40 % of 5.
    QTest::newRow("one group over 4 GB")
        << QList<qint64>{3 * gib, 5 * gib, 6 * gib}
        << QStringList{"6.00 GB", "3.00 GB", "50 %", "5.00 GB", "2.00 GB", "40 %"};
    // Figures are added up over the groups before the percentages are taken: disk 3+3 = 6, stored
    // 2+2 = 4, the difference 2 is a third of 6, shown as 33 %.
    QTest::newRow("sums of two past 4 GB")
        << QList<qint64>{2 * gib, 3 * gib, 4 * gib, 2 * gib, 3 * gib, 4 * gib}
        << QStringList{"8.00 GB", "4.00 GB", "50 %", "6.00 GB", "2.00 GB", "33 %"};
    // Less on disk than stored would give -1024; the difference stops at 0 B and 0 %. The first
    // texts show that 4096 bytes appear as KB while 1024 are still written in bytes.
    QTest::newRow("disk below stored") << QList<qint64>{2048, 1024, 4096}
                                       << QStringList{"4 KB", "2 KB", "50 %", "1024 B", "0 B", "0 %"};
    // Zero totals must give 0 % and not a division by zero.
    QTest::newRow("empty") << QList<qint64>{0, 0, 0} << QStringList{"0 B", "0 B", "0 %", "0 B", "0 B", "0 %"};
}

void TestGroupEditor::diskUsage()
{
    QFETCH(QList<qint64>, figures);
    QFETCH(QStringList, shown);
    QList<GroupDiskUsage> groups;
    // Takes three figures per group, so the length of each data row must be a multiple of three.
    for (qsizetype i = 0; i < figures.size(); i += 3)
        groups << GroupDiskUsage{figures.at(i), figures.at(i + 1), figures.at(i + 2)};
    QCOMPARE(diskUsageTexts(groups), shown);
}

// The window shows the store's own figures of the groups it edits: two with no files yet.
void TestGroupEditor::diskUsageOfStoredGroups()
{
    GroupEditor editor({new Group(QStringLiteral("G1"), GroupType::Folder),
                        new Group(QStringLiteral("G2"), GroupType::Folder)});
    QCOMPARE(editor.diskUsageTexts(), (QStringList{"0 B", "0 B", "0 %", "0 B", "0 B", "0 %"}));
}

void TestGroupEditor::articleReset_data()
{
    QTest::addColumn<int>("articles");
    QTest::addColumn<qint32>("record");
    QTest::newRow("none back") << 0 << qint32(-1);
    // The record is the negative of the count, less one: five articles give -5-1 = -6 and none
    // gives -1. So a reset by nothing still differs from 0, the value of a group that was not
    // reset.
    QTest::newRow("five back") << 5 << qint32(-6);
}

void TestGroupEditor::articleReset()
{
    QFETCH(int, articles);
    QFETCH(qint32, record);
    auto *news = new Group("comp.lang.c", GroupType::Newsgroup);
    // A news account of its own, whose record of the group the reset writes.
    const std::unique_ptr<Account> account(
        new Account(QStringLiteral("News"), AccountType::News, QStringLiteral("127.0.0.1"), 119,
                    QString(), QString(), 0, 0, 0, 1, 0, 0, 0, 0, 0, QString(), QString(), 0, 0, 0, 9));
    // A status file left by an earlier run would give the group a record before the test starts,
    // and the 0 expected below would fail.
    QFile::remove(account->newsStatusPath());
    qint32 last = 0;
    GroupEditor editor(news);
    QCheckBox *reset = box(editor, "&Reset the number of articles to fetch for this group");
    QVERIFY(reset->isEnabled());
    QSpinBox *count = spinUpTo(editor, 100000);
    // The count sits in a container that is enabled together with the reset box, so the test looks
    // at the parent and not at the spin box alone.
    QVERIFY(!count->parentWidget()->isEnabled());
    // Applying with the box unchecked must leave the record at 0, so the value read at the end
    // comes from the second Apply.
    applyForm(editor);
    QVERIFY(account->lastArticle(news, &last));
    QCOMPARE(last, qint32(0));
    reset->setChecked(true);
    QVERIFY(count->parentWidget()->isEnabled());
    count->setValue(articles);
    applyForm(editor);
    QVERIFY(account->lastArticle(news, &last));
    QCOMPARE(last, record);
}

void TestGroupEditor::openDirectory_data()
{
    QTest::addColumn<bool>("creatable");
    QTest::newRow("directory there") << true;
    QTest::newRow("cannot be made") << false;
}

void TestGroupEditor::openDirectory()
{
    QFETCH(bool, creatable);
    auto *g = new Group("Projects", GroupType::Folder);
    QStringList opened;
    // Stands in for starting a file manager: it records the arguments and reports success, so no
    // program is launched.
    setShellLauncherForTesting([&opened](const QString &, const QStringList &arguments) {
        opened << arguments;
        return true;
    });
    GroupEditor editor(g);
    const QString directory = g->directory();
    // A directory cannot be created where a file of the same name exists, which makes the failure
    // happen without any change of permissions.
    if (!creatable) {
        // A plain file where the group's directory belongs.
        QDir(directory).removeRecursively();
        QFile file(directory);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Has to exist before the slot runs, since it collects the messages that would otherwise
    // appear as boxes waiting for a click.
    ScriptedPrompts prompts;
    editor.slotOpenGroupDir();
    // The warning comes first, whatever the store reports after it.
    QVERIFY(!prompts.messages().isEmpty());
    QVERIFY(prompts.messages().first().startsWith("WARNING!  Making changes to these files could stop\n"));
    // The launcher runs exactly when the directory can be used; after a failure nothing may be
    // opened.
    QCOMPARE(opened.isEmpty(), !creatable);
    if (creatable)
        QVERIFY(opened.last().endsWith(QDir::toNativeSeparators(directory)));
    // Removes the plain file again, so the path is free for whatever uses it next.
    if (!creatable)
        QFile::remove(directory);
}

void TestGroupEditor::repairReportsOnce()
{
    auto *a = new Group("A", GroupType::Folder);
    auto *b = new Group("B", GroupType::Folder);
    // Only A gets a message, so the repair covers one group with content and one without.
    store(a, "<1@x>");
    GroupEditor editor(QList<Group *>{a, b});
    ScriptedPrompts prompts;
    editor.slotRepair();
    // One message for the whole command, not one per group, and no other prompt on the way.
    QCOMPARE(prompts.messages(), QStringList{"Repair of selected groups completed"});
    QCOMPARE(a->messageCount, 1);
}

void TestGroupEditor::groupingPositions_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<bool>("threads");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<QString>("letterAfter");
    QTest::addColumn<bool>("threadsAfter");

    // Apply also cleans up the contradiction: threading stays on and the letter D is erased,
    // although the position in the list did not change.
    QTest::newRow("threads win over a letter") << "D" << true << 1 << 1 << "" << true;
    QTest::newRow("sender to date") << "F" << false << 3 << 2 << "D" << false;
    // A letter that the list does not know is shown as position 0, no grouping; position 7 writes
    // G.
    QTest::newRow("unknown letter to group") << "Q" << false << 0 << 7 << "G" << false;
    // Leaving threads clears the flag, and no letter takes its place.
    QTest::newRow("threads to none") << "" << true << 1 << 0 << "" << false;
}

void TestGroupEditor::groupingPositions()
{
    QFETCH(QString, letter);
    QFETCH(bool, threads);
    QFETCH(int, position);
    QFETCH(int, chosen);
    QFETCH(QString, letterAfter);
    QFETCH(bool, threadsAfter);
    auto *g = new Group("Projects", GroupType::Folder);
    g->grouping = letter;
    g->setFlag(GroupFlag::Threads, threads);
    GroupEditor editor(g);
    auto *combo = editor.pages()->widget(0)->findChild<QComboBox *>();
    QCOMPARE(combo->currentIndex(), position);
    combo->setCurrentIndex(chosen);
    // Creating the group and setting its flag may already have marked the store as changed.
    // Clearing the mark just before Apply shows that Apply sets it, even where the chosen position
    // equals the shown one.
    groupStore().setDirty(false);
    applyForm(editor);
    QCOMPARE(g->grouping, letterAfter);
    QCOMPARE(g->hasFlag(GroupFlag::Threads), threadsAfter);
    QVERIFY(groupStore().isDirty());
}

void TestGroupEditor::deletedGroupClosesWindow()
{
    auto *a = new Group("A", GroupType::Folder);
    auto *b = new Group("B", GroupType::Folder);
    // Made with new because the window destroys itself once its last group is gone; the guarded
    // pointer shows when that has happened.
    QPointer<GroupEditor> editor = new GroupEditor(QList<Group *>{a, b});
    editor->show();
    QVERIFY(a->deleteGroup(false, true));
    // Deleting one of the groups only takes it out of the edited list. The window stays open and
    // the Apply below works on B alone.
    QCOMPARE(editor->editedGroups(), QList<Group *>{b});
    applyForm(*editor);
    QVERIFY(b->deleteGroup(false, true));
    // The check is repeated while events are processed, because the window may be destroyed only
    // after control returns to the event loop.
    QTRY_VERIFY(!editor);
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb) each page of the
// window on one newsgroup is saved there as properties-<n>.png.
void TestGroupEditor::screenshots()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    auto *news = new Group("comp.lang.c", GroupType::Newsgroup);
    news->tidyDays = 30;
    GroupEditor editor(news);
    editor.resize(640, 620);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    for (int page = 0; page < editor.pages()->count(); ++page) {
        // Each page is brought to the front and given time to paint before it is grabbed; file
        // numbers start at 1, page indexes at 0.
        editor.pages()->setCurrentIndex(page);
        QTest::qWait(200);
        QVERIFY(editor.grab().save(directory + QStringLiteral("/properties-%1.png").arg(page + 1)));
    }
}

QTEST_MAIN(TestGroupEditor)
#include "tst_groupeditor.moc"
