// The subscription windows on the real store and real accounts in a temporary configuration
// directory; the accounts' fetched lists are written per test.
#include "../message/messageportfakes.h"
#include "../accounts/storeaccountanswers.h"
#include "../accounts/accountportfakes.h"
#include "../store/keptconnectionfixture.h"
#include "folderportfakes.h"
#include "scriptedprompts.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsregistration.h"
#include "accounts/accounttypes.h"
#include "folders/folderregistration.h"
#include "folders/subswindow_p.h"

#include "message/messageports.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/onlinestate.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <optional>

using namespace keptfixture;

namespace {

// Handed to startTest as the store's clock. Because it never moves, refetchDisablesUntilListed can
// compare lastGroupList with it for equality instead of allowing a range.
constexpr qint64 testNow = 1797336000;

// A file that cannot be opened yields the text <missing>, so a comparison tells an absent cache
// from an empty one.
QByteArray cacheBytes(const char *name)
{
    QFile file(configDirectory() + QLatin1Char('/') + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writeCache(const char *name, const QByteArray &bytes)
{
    QFile file(configDirectory() + QLatin1Char('/') + QLatin1String(name));
    // QVERIFY returns from this helper only. The failure is recorded, but the calling test goes on
    // with its next line.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Reads top-level rows only, in their present order. Rows show one part of a dotted name, so
// comp.lang.c alone gives "comp" here.
QStringList topNames(QTreeWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        names << list->topLevelItem(i)->text(0);
    return names;
}

// Walks every level of the tree and compares fullName, because the visible text holds only the
// last part of a name. The cast requires that each row in the list is a SubsWindowItem. Returns
// null when no row matches, so callers have to check before using the result.
SubsWindowItem *entryNamed(QTreeWidget *list, const QString &fullName)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        auto *entry = static_cast<SubsWindowItem *>(*it);
        if (entry->fullName == fullName)
            return entry;
    }
    return nullptr;
}

// Ends each line with a newline and replaces what the file held. An empty list still creates the
// file, with no bytes in it.
void writeLines(const QString &path, const QStringList &lines)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const QString &line : lines)
        file.write(line.toLocal8Bit() + '\n');
}

// The caller gets a plain pointer. The accounts go in cleanup through deleteAllAccounts, or
// earlier in noNewsAccount, which deletes the news accounts itself. Only the IMAP account passes a
// delimiter.
Account *makeAccount(const QString &name, AccountType type, const QString &delimiter = QString())
{
    return new Account(name, type, QStringLiteral("127.0.0.1"), 0, QString(), QString(), 0, 0, 0,
                       0, 0, 0, 0, 0, 0, QString(), delimiter, 0, 0, 0, 0);
}

// Leaves exactly the named rows selected. The list is made the current tab first, since
// slotSubscribe and slotUnsubscribe, called next, take no list as an argument. A name without a
// row fails the test and ends the helper with the earlier names still selected.
void selectOnly(SubsWindow &window, QTreeWidget *list, const QStringList &names)
{
    window.tabWidget()->setCurrentWidget(list);
    list->clearSelection();
    for (const QString &name : names) {
        SubsWindowItem *entry = entryNamed(list, name);
        QVERIFY2(entry, qPrintable(name));
        entry->setSelected(true);
    }
}

} // namespace

// Each test starts with two news accounts and one IMAP account, whose fetched lists lie in files.
// Constructing a SubsWindow merges the news lists into the cache files Newsgroups and
// NewNewsgroups, or reads those caches when they are newer than the lists. Lists and file dates
// must therefore be in place before the window is made. The tests then look at the cache bytes,
// the window's three views, the store's groups and the recorded prompts.
class TestSubsWindow : public QObject, private KeptConnectionTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cacheMerge();
    void descriptionSeparators_data();
    void descriptionSeparators();
    void oneLinePerName_data();
    void oneLinePerName();
    void staleCacheRebuilt_data();
    void staleCacheRebuilt();
    void cacheFailures_data();
    void cacheFailures();
    void hierarchyWithUnlistedParents();
    void filterInAnyCase();
    void subscribeKeepsModerated();
    void unsubscribeStopsAtFilterReference_data();
    void unsubscribeStopsAtFilterReference();
    void tickedNoKeepsAskingThisRun();
    void doubleClickToggles();
    void catchUpEmptiesNewGroups();
    void refetchDisablesUntilListed();
    void folderWindowInboxFirst();
    void noNewsAccount();
    void screenshot();

private:
    // The subsystems above the folders, answering as a program without them would.
    FakeFolderPorts ports;
    void addNewsAccounts();
    // What each news account fetched, in the accounts' order: its "Newsgroups" and
    // "NewNewsgroups" lists.
    void setLists(const QList<QStringList> &full, const QList<QStringList> &fresh);
    // Whether the accounts' lists are newer than the window's caches.
    void setListsChanged(bool changed);

    // The position in this list decides which entry of setLists an account receives. The pointers
    // dangle once the accounts are deleted, so whoever deletes them also empties the list.
    QList<Account *> newsAccounts;
    Account *imapAccount = nullptr;
    // Remembered because setLists rewrites the files, which gives them the present time, and then
    // has to restore the age chosen before.
    bool listsChanged = false;
    // The accounts' questions, answered as without the transfers and windows above them.
    std::optional<FakeAccountPorts> accountPorts;
};

void TestSubsWindow::initTestCase()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    startProcess();
}

void TestSubsWindow::init()
{
    startTest([] { return testNow; }, true);
    installMessagePortFakes();
    installAccountsForStore();
    accountKinds().install(accountKindsForMessages());
    accountPorts.emplace();
    groupStore().setLoaded(true);
    setOnline(true);
    registerFolders();
    listRows().install(messageListsForStore());
    // A cache left by an earlier test would count as fresh, since the lists are dated about 1000
    // days back by default, and the window would show that test's groups.
    QFile::remove(configDirectory() + "/Newsgroups");
    QFile::remove(configDirectory() + "/NewNewsgroups");
    // Has to be reset before addNewsAccounts, which dates its files by this flag through setLists.
    listsChanged = false;
    addNewsAccounts();
    imapAccount = makeAccount(QStringLiteral("Work mail"), AccountType::OnlineIMAP, QStringLiteral("/"));
    // The names are out of order on purpose of the check in folderWindowInboxFirst: the window has
    // to sort them and bring INBOX to the front.
    writeLines(imapAccount->foldersPath(), {"Lists", "INBOX", "Archive", "Lists/Qt"});
}

void TestSubsWindow::cleanup()
{
    // Windows opened by showSubscriptions are still alive here and go before the accounts they
    // show. The loop walks a copy, so a window leaving the open list as it is destroyed cannot
    // disturb it.
    qDeleteAll(QList<SubsWindow *>(SubsWindow::openWindows()));
    deleteAllAccounts();
    newsAccounts.clear();
    imapAccount = nullptr;
    accountPorts.reset();
    endTest();
}

void TestSubsWindow::addNewsAccounts()
{
    newsAccounts = {makeAccount(QStringLiteral("News one"), AccountType::News),
                    makeAccount(QStringLiteral("News two"), AccountType::News)};
    // alt.test is bare in the first account and described in the second, and alt.new stands only
    // in the first account's new list. Merged, they give three groups, with alt.new also among all
    // groups.
    setLists({{"comp.lang.c The C language", "alt.test"}, {"alt.test Testing only"}}, {{"alt.new"}, {}});
}

void TestSubsWindow::setLists(const QList<QStringList> &full, const QList<QStringList> &fresh)
{
    // value() gives an empty list past the end, so a test may pass lists for the first account
    // only. The second account then gets empty files rather than keeping its old ones.
    for (qsizetype i = 0; i < newsAccounts.size(); ++i) {
        writeLines(newsAccounts.at(i)->newsgroupsPath(), full.value(i));
        writeLines(newsAccounts.at(i)->newNewsgroupsPath(), fresh.value(i));
    }
    setListsChanged(listsChanged);
}

void TestSubsWindow::setListsChanged(bool changed)
{
    listsChanged = changed;
    // Far from now either way, so that a cache written during the test is always older or
    // always newer.
    const QDateTime when = QDateTime::currentDateTime().addDays(changed ? 1 : -1000);
    for (Account *account : std::as_const(newsAccounts)) {
        for (const QString &path : {account->newsgroupsPath(), account->newNewsgroupsPath()}) {
            QFile file(path);
            // setFileTime needs an open file, and ReadWrite opens it without emptying it as
            // WriteOnly would.
            if (file.open(QIODevice::ReadWrite))
                QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
        }
    }
}

// The constructor writes both caches, so they can be compared at once, without running the event
// loop. The entries in memory must match the bytes on disk.
void TestSubsWindow::cacheMerge()
{
    SubsWindow window(nullptr);
    // The description line wins over the bare name; no line end after the last line.
    QCOMPARE(cacheBytes("Newsgroups"), QByteArray("alt.new\nalt.test Testing only\ncomp.lang.c The C language"));
    QCOMPARE(cacheBytes("NewNewsgroups"), QByteArray("alt.new"));
    QCOMPARE(window.allEntries(), (QStringList{"alt.new", "alt.test Testing only", "comp.lang.c The C language"}));
    QCOMPARE(window.newEntries(), QStringList{"alt.new"});
}

// Servers separate a group's name from its description by tabs (LIST NEWSGROUPS as INN
// sends it) or spaces; either way the described line replaces the bare name.
void TestSubsWindow::descriptionSeparators_data()
{
    QTest::addColumn<QString>("described");
    QTest::addColumn<QString>("description");
    QTest::newRow("one space") << "comp.lang.c The C language" << "The C language";
    QTest::newRow("one tab") << "comp.lang.c\tThe C language" << "The C language";
    QTest::newRow("aligned with tabs") << "comp.lang.c\t\t\tThe C language" << "The C language";
    QTest::newRow("tab then spaces") << "comp.lang.c\t  The C language" << "The C language";
    // A separator with nothing after it still makes this the described line: it replaces the bare
    // name and keeps its tab in allEntries, while the description column stays empty.
    QTest::newRow("blank without text") << "comp.lang.c\t" << "";
}

void TestSubsWindow::descriptionSeparators()
{
    QFETCH(QString, described);
    QFETCH(QString, description);
    // comp.lang.c is a prefix of comp.lang.c++, so matching lines by their beginning alone would
    // merge two groups. Tab and blank both sort below '+', which puts the lines of comp.lang.c
    // before those of comp.lang.c++ in the expected result.
    setLists({{"comp.lang.c", "comp.lang.c++", described, "comp.lang.c++\tThe C++ language"}}, {{}});
    SubsWindow window(nullptr);
    QCOMPARE(window.allEntries(), (QStringList{described, "comp.lang.c++\tThe C++ language"}));
    SubsWindowItem *entry = entryNamed(window.allView(), "comp.lang.c");
    QVERIFY(entry);
    QCOMPARE(entry->text(1), description);
    QVERIFY(entryNamed(window.allView(), "comp.lang.c++"));
    // The two groups share one top row. A separator taken for part of a name would not be noticed
    // here, but a description turned into its own row would.
    QCOMPARE(topNames(window.allView()), QStringList{"comp"});
}

// Lines of one name are not always neighbours once sorted: a character below the blank
// puts another name between them.
void TestSubsWindow::oneLinePerName_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QByteArray>("cache");
    // Sorted by bytes the lines are a, a\001, a x, because 1 is below the blank's 32. The bare a
    // is dropped although its described line comes two places later.
    QTest::newRow("control character between the two lines of a")
        << QStringList{"a x", "a\001", "a"} << QByteArray("a\001\na x");
    // Sorted, this gives b, b\002, b\002 two, b one. Each of the two names has a bare and a
    // described line, and the lines of b enclose both of the other name. Only the described ones
    // remain, in sorted order.
    QTest::newRow("three lines of one name around another")
        << QStringList{"b", "b\002", "b one", "b\002 two"} << QByteArray("b\002 two\nb one");
}

void TestSubsWindow::oneLinePerName()
{
    QFETCH(QStringList, listed);
    QFETCH(QByteArray, cache);
    setLists({listed}, {{}});
    SubsWindow window(nullptr);
    QCOMPARE(cacheBytes("Newsgroups"), cache);
    QCOMPARE(window.allEntries().join('\n').toLatin1(), cache);
}

void TestSubsWindow::staleCacheRebuilt_data()
{
    QTest::addColumn<bool>("listChanged");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("fresh cache read as it is") << false << QByteArray("misc.kept Old line\nz.last");
    QTest::newRow("older than a list: rebuilt")
        << true << QByteArray("alt.new\nalt.test Testing only\ncomp.lang.c The C language");
}

void TestSubsWindow::staleCacheRebuilt()
{
    QFETCH(bool, listChanged);
    QFETCH(QByteArray, after);
    // None of these names is in an account's list, so they show whether the entries came from the
    // cache. The empty line and the final newline must not become entries.
    writeCache("Newsgroups", "misc.kept Old line\n\nz.last\n");
    writeCache("NewNewsgroups", "alt.new");
    // The caches have just been written with the present time, so this call alone decides which
    // side is newer: lists a day ahead force a rebuild, lists 1000 days back do not.
    setListsChanged(listChanged);
    SubsWindow window(nullptr);
    // A rebuild shows in the file. A fresh cache is only read, so there the entries in memory are
    // compared, from which the empty line is gone.
    if (listChanged)
        QCOMPARE(cacheBytes("Newsgroups"), after);
    else
        QCOMPARE(window.allEntries().join('\n').toLatin1(), after);
}

// listChanged picks the operation that fails: with older lists the window reads its cache, with
// newer ones it has to write it.
void TestSubsWindow::cacheFailures_data()
{
    QTest::addColumn<QString>("blocked");
    QTest::addColumn<bool>("listChanged");
    QTest::addColumn<QString>("message");
    QTest::newRow("new groups read") << "NewNewsgroups" << false << "Unable to read new newsgroups file";
    QTest::newRow("new groups write") << "NewNewsgroups" << true << "Unable to write new newsgroups file";
    QTest::newRow("groups read") << "Newsgroups" << false << "Unable to open newsgroups file";
    QTest::newRow("groups write") << "Newsgroups" << true << "Unable to write newsgroups file";
}

void TestSubsWindow::cacheFailures()
{
    QFETCH(QString, blocked);
    QFETCH(bool, listChanged);
    QFETCH(QString, message);
    // Both caches exist first, so the one that is not blocked works and the expected message stays
    // the only one.
    writeCache("NewNewsgroups", "alt.new");
    writeCache("Newsgroups", "alt.new");
    // A directory where the cache file belongs: it can be neither read nor replaced.
    const QString path = configDirectory() + QLatin1Char('/') + blocked;
    // The file has to go first, because mkpath cannot create a directory where a file stands.
    QFile::remove(path);
    QVERIFY(QDir().mkpath(path + "/inside"));
    setListsChanged(listChanged);
    ScriptedPrompts prompts;
    {
        SubsWindow window(nullptr);
    }
    // Done before the comparison, which returns from the test when it fails. The QFile::remove in
    // init could not take away a directory, and later tests would run into it.
    QDir(path).removeRecursively();
    QCOMPARE(prompts.messages(), QStringList{message});
}

// "comp" is in no list and exists only to hold its children, so it is unlisted and has no icon.
// "comp.lang" is a group and a parent at once: it has an icon as well as two children.
void TestSubsWindow::hierarchyWithUnlistedParents()
{
    setLists({{"comp.lang", "comp.lang.x", "comp.lang.y"}}, {{}});
    SubsWindow window(nullptr);
    QTreeWidget *all = window.allView();
    QCOMPARE(topNames(all), QStringList{"comp"});
    auto *comp = static_cast<SubsWindowItem *>(all->topLevelItem(0));
    QVERIFY(!comp->listed);
    QVERIFY(comp->data(0, Qt::DecorationRole).isNull());
    QCOMPARE(comp->childCount(), 1);
    auto *lang = static_cast<SubsWindowItem *>(comp->child(0));
    QVERIFY(lang->listed);
    QCOMPARE(lang->text(0), QStringLiteral("lang"));
    QVERIFY(!lang->data(0, Qt::DecorationRole).isNull());
    QCOMPARE(lang->childCount(), 2);
    QCOMPARE(lang->child(0)->text(0), QStringLiteral("x"));
    QCOMPARE(lang->child(1)->text(0), QStringLiteral("y"));
}

void TestSubsWindow::filterInAnyCase()
{
    // Two names match by themselves, alt.fan only through its description, and rec.music not at
    // all.
    setLists({{"comp.lang.c", "alt.fan Lang lovers", "rec.music", "alt.LANGUAGE"}}, {{}});
    SubsWindow window(nullptr);
    window.filterField()->setText("lAnG");
    QTest::keyClick(window.filterField(), Qt::Key_Return);
    QStringList kept;
    // The rows made just to hold children, such as "alt" and "comp", are unlisted and left out of
    // the result.
    for (QTreeWidgetItemIterator it(window.allView()); *it; ++it)
        if (static_cast<SubsWindowItem *>(*it)->listed)
            kept << static_cast<SubsWindowItem *>(*it)->fullName;
    // QString sorts by code unit, capitals before small letters, hence alt.LANGUAGE ahead of
    // alt.fan.
    kept.sort();
    QCOMPARE(kept, (QStringList{"alt.LANGUAGE", "alt.fan", "comp.lang.c"}));
}

void TestSubsWindow::subscribeKeepsModerated()
{
    // This group is already subscribed and its status known. Subscribing it again together with a
    // new one must not reset its flags.
    auto *moderated = new Group("alt.test", GroupType::Newsgroup);
    moderated->setFlag(GroupFlag::Moderated | GroupFlag::StatusKnown, true);
    SubsWindow &window = *SubsWindow::showSubscriptions(nullptr, nullptr);
    selectOnly(window, window.allView(), {"alt.test", "comp.lang.c"});
    window.slotSubscribe();
    QVERIFY(moderated->hasFlag(GroupFlag::Moderated));
    QVERIFY(moderated->hasFlag(GroupFlag::StatusKnown));
    Group *made = findGroup("comp.lang.c", GroupType::Newsgroup);
    QVERIFY(made);
    // Nothing is known of the new group's status.
    QVERIFY(!made->hasFlag(GroupFlag::StatusKnown));
    QVERIFY(!made->hasFlag(GroupFlag::Moderated));
    // The new group reaches the Subscribed list of the newsgroup window.
    QTRY_COMPARE(topNames(window.subscribedView()), (QStringList{"alt.test", "comp.lang.c"}));
}

// Groups are handled one after the other here. With alt.test referenced the run ends before any
// question, so both stay. With comp.lang.c referenced, alt.test is asked about and removed first,
// and then the run ends with the message.
void TestSubsWindow::unsubscribeStopsAtFilterReference_data()
{
    QTest::addColumn<QString>("referenced");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("asked");
    QTest::newRow("first referenced") << "alt.test" << QStringList{"alt.test", "comp.lang.c"} << 0;
    QTest::newRow("second referenced") << "comp.lang.c" << QStringList{"comp.lang.c"} << 1;
}

void TestSubsWindow::unsubscribeStopsAtFilterReference()
{
    QFETCH(QString, referenced);
    QFETCH(QStringList, left);
    QFETCH(int, asked);
    new Group("alt.test", GroupType::Newsgroup);
    new Group("comp.lang.c", GroupType::Newsgroup);
    ports.filters.insert(referenced, QStringLiteral("Keep C"));
    SubsWindow window(nullptr);
    selectOnly(window, window.subscribedView(), {"alt.test", "comp.lang.c"});
    ScriptedPrompts prompts;
    prompts.button(1);
    window.slotUnsubscribe();
    QCOMPARE(int(prompts.requests(PromptKind::MsgBox).size()), asked);
    QCOMPARE(prompts.messages(),
             QStringList{QStringLiteral("Group '%1' is referenced by filter 'Keep C' and cannot be unsubscribed")
                             .arg(referenced)});
    QStringList still;
    for (Group *g : groupIterator(true))
        if (g->isNewsgroup())
            still << g->rawName;
    QCOMPARE(still, left);
    // ports lives as long as the test object, not just for one test, so the reference would
    // otherwise hold back groups in later tests.
    ports.filters.clear();
}

void TestSubsWindow::tickedNoKeepsAskingThisRun()
{
    for (const char *name : {"alt.a", "alt.b", "alt.c"})
        new Group(name, GroupType::Newsgroup);
    SubsWindow window(nullptr);
    selectOnly(window, window.subscribedView(), {"alt.a", "alt.b", "alt.c"});
    ScriptedPrompts prompts;
    // The answers fall to alt.a, alt.b and alt.c in turn: a ticked no, a yes, a plain no. If the
    // tick took effect at once, only one question would be asked.
    prompts.button(3, true);
    prompts.button(1);
    prompts.button(3);
    window.slotUnsubscribe();
    QCOMPARE(int(prompts.requests(PromptKind::MsgBox).size()), 3);
    QVERIFY(findGroup("alt.a", GroupType::Newsgroup));
    QVERIFY(!findGroup("alt.b", GroupType::Newsgroup));
    QVERIFY(findGroup("alt.c", GroupType::Newsgroup));
    // Later runs are silenced.
    QVERIFY(Config::getInt(ConfigKey::DisabledConfirmations) & 0x10);
    // The same group that was kept above is now removed without a question: the number of requests
    // stays at 3.
    selectOnly(window, window.subscribedView(), {"alt.a"});
    window.slotUnsubscribe();
    QVERIFY(!findGroup("alt.a", GroupType::Newsgroup));
    QCOMPARE(int(prompts.requests(PromptKind::MsgBox).size()), 3);
}

void TestSubsWindow::doubleClickToggles()
{
    SubsWindow window(nullptr);
    SubsWindowItem *entry = entryNamed(window.allView(), "comp.lang.c");
    ScriptedPrompts prompts;
    // Subscribing needs no confirmation, so no answer is scripted yet. The same row is toggled
    // again below and must have survived the change.
    window.slotToggleSubscribe(entry);
    QVERIFY(findGroup("comp.lang.c", GroupType::Newsgroup));
    QVERIFY(entry->isSubscribed());
    QVERIFY(prompts.requests(PromptKind::MsgBox).isEmpty());
    prompts.button(1);
    window.slotToggleSubscribe(entry);
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 1);
    QVERIFY(prompts.requests(PromptKind::MsgBox).first().text.startsWith(
        "Please confirm that you wish to unsubscribe\nfrom newsgroup 'comp.lang.c'."));
    QVERIFY(!findGroup("comp.lang.c", GroupType::Newsgroup));
    QVERIFY(!entryNamed(window.subscribedView(), "comp.lang.c"));
}

void TestSubsWindow::catchUpEmptiesNewGroups()
{
    {
        SubsWindow window(nullptr);
        QCOMPARE(window.newView()->topLevelItemCount(), 1);
        window.slotCatchup();
        QCOMPARE(window.newView()->topLevelItemCount(), 0);
        QVERIFY(!QFile::exists(configDirectory() + "/NewNewsgroups"));
    }
    // A second window reads its lists afresh. The groups caught up with must not come back from
    // the accounts' files or from a cache.
    SubsWindow again(nullptr);
    QCOMPARE(again.newView()->topLevelItemCount(), 0);
}

void TestSubsWindow::refetchDisablesUntilListed()
{
    SubsWindow *window = SubsWindow::showSubscriptions(nullptr, nullptr);
    QVERIFY(window);
    QVERIFY(window->refetchButton()->isEnabled());
    window->slotReset();
    // Every news account starts a full listing now; the IMAP account is left alone.
    for (Account *account : std::as_const(newsAccounts))
        QCOMPARE(account->lastGroupList, testNow);
    QCOMPARE(imapAccount->lastGroupList, qint64(0));
    QVERIFY(!window->isEnabled());
    QCOMPARE(window->allView()->topLevelItemCount(), 0);
    setLists({{"misc.fresh"}}, {{}});
    // The first opening left a cache behind. Only lists dated after it make the window rebuild;
    // otherwise it would show the old groups again.
    setListsChanged(true);
    // Takes the place of a finished transfer. It makes the disabled window read the lists and
    // accept input again.
    SubsWindow::listFetched(nullptr);
    QVERIFY(window->isEnabled());
    QCOMPARE(topNames(window->allView()), QStringList{"misc"});
}

void TestSubsWindow::folderWindowInboxFirst()
{
    SubsWindow window(imapAccount);
    QCOMPARE(window.windowTitle(), QStringLiteral("IMAP Folders on 'Work mail'"));
    // INBOX is shown as "Inbox" and put first; the others follow by name. Lists/Qt is split at the
    // account's delimiter "/", so it appears below Lists, the row at index 2.
    QCOMPARE(topNames(window.allView()), (QStringList{"Inbox", "Archive", "Lists"}));
    QCOMPARE(window.allView()->topLevelItem(2)->child(0)->text(0), QStringLiteral("Qt"));
    // Subscribing a folder makes the account's IMAP folder.
    selectOnly(window, window.allView(), {"Lists/Qt"});
    window.slotSubscribe();
    Group *g = findGroup("Lists/Qt", GroupType::IMAPFolder);
    QVERIFY(g);
    QCOMPARE(g->accountId, imapAccount->id());
}

void TestSubsWindow::noNewsAccount()
{
    // exchange empties the member before the accounts are deleted, so neither addNewsAccounts nor
    // cleanup meets a dead pointer. The IMAP account stays, which shows that only news accounts
    // count.
    qDeleteAll(std::exchange(newsAccounts, {}));
    ScriptedPrompts prompts;
    QVERIFY(!SubsWindow::showSubscriptions(nullptr, nullptr));
    QCOMPARE(prompts.messages(), QStringList{"You have not set up any news accounts yet"});
    addNewsAccounts();
    SubsWindow *first = SubsWindow::showSubscriptions(nullptr, nullptr);
    QVERIFY(first);
    // A second call returns the window already open instead of making another.
    QCOMPARE(SubsWindow::showSubscriptions(nullptr, nullptr), first);
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb) the newsgroup window
// over 150,000 generated lines, filtered by "comp.l", is saved there as subscriptions.png.
void TestSubsWindow::screenshot()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    const char *const tops[] = {"alt", "comp", "misc", "news", "rec", "sci", "soc", "talk"};
    QStringList lines;
    // For i = 12345 this gives "comp.group123.sub45 Discussion number 12345", as 12345 % 8 is 1.
    // No generated name contains "comp.l", so the filter leaves just the two comp.lang groups
    // added below.
    for (int i = 0; i < 150000; ++i)
        lines << QStringLiteral("%1.group%2.sub%3 Discussion number %4")
                     .arg(QLatin1String(tops[i % 8])).arg(i / 100).arg(i % 100).arg(i);
    lines << "comp.lang.c The C language" << "comp.lang.c++ The C++ language";
    setLists({lines}, {{}});
    new Group("comp.lang.c", GroupType::Newsgroup);
    SubsWindow *window = SubsWindow::showSubscriptions(nullptr, nullptr);
    window->resize(900, 640);
    window->filterField()->setText("comp.l");
    window->slotShowClicked();
    window->allView()->expandAll();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QTest::qWait(300);
    QVERIFY(window->grab().save(directory + QStringLiteral("/subscriptions.png")));
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(TestSubsWindow)
#include "tst_subswindow.moc"
