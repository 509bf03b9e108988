/*
 * Starts the program twice over one configuration and checks what the second start shows and does.
 * main() writes an identity and settings, then initTestCase() makes a signing key and two mail
 * servers and runs this same binary with "--prepare", where prepare() builds folders, accounts and
 * tabs through the real start-up and saves them on closing. The test process then starts up over
 * those files. The test functions share the one main window, the stores and the servers, and
 * several rely on what an earlier one left, so their order matters. cleanupTestCase() takes things
 * down from the windows to the servers and the keyring.
 */
#include "../message/gpghomefixture.h"
#include "dovecotserver.h"
#include "scriptedprompts.h"
#include "testenvironment.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsfile.h"
#include "accounts/accounttypes.h"
#include "app/createmainwindow.h"
#include "app/mainwindow.h"
#include "app/orvane.h"
#include "folders/foldertree.h"
#include "folders/grouplistview.h"
#include "folders/grouppicker.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagecolumns.h"
#include "folders/messagelist.h"
#include "folders/subswindow_p.h"
#include "message/message.h"
#include "message/messagedrag.h"
#include "program/registration.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "store/storeports.h"
#include "toolkit/accountedit.h"
#include "toolkit/colouredit.h"
#include "toolkit/fontedit.h"
#include "toolkit/hqaction.h"
#include "toolkit/hqtabwidget.h"
#include "toolkit/options/configdialog.h"
#include "toolkit/options/optionsevents.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/lifecycle.h"
#include "transfer/fetcher.h"
#include "viewer/messageviewer.h"
#include "viewer/msgviewheader_p.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTabBar>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <QUrl>

#include <memory>

namespace {

// The user id the key is generated with. Its address is repeated as a literal in signedMessage()
// and in the --local-user argument of initTestCase(), so a change here has to be made there too.
const QString Signer = QStringLiteral("Alice <alice@example.org>");
const QString SignerPass = QStringLiteral("alice-pw");

// The exact bytes the signature covers, the part's own header included. initTestCase() signs them
// and signedMessage() embeds them; both must use this one constant, or the signature no longer
// fits the message.
const QByteArray signedPart = "Content-Type: text/plain; charset=us-ascii\n"
                              "\n"
                              "The minutes are attached.\n";

// Wraps signedPart and an armoured detached signature in a multipart/signed message. The newline
// before a boundary line belongs to the boundary, so the extra "\n" before "--sig" leaves the
// final newline of signedPart inside the signed part. The micalg value has to agree with the
// digest algorithm given to gpg in initTestCase().
QByteArray signedMessage(const QByteArray &signature)
{
    return "From: Alice <alice@example.org>\nTo: Bob <bob@example.org>\nSubject: signed minutes\n"
           "Date: Tue, 3 Jun 2025 10:00:00 +0000\nMessage-ID: <signed@example.org>\n"
           "MIME-Version: 1.0\n"
           "Content-Type: multipart/signed; micalg=pgp-sha256;\n"
           " protocol=\"application/pgp-signature\"; boundary=\"sig\"\n\n--sig\n"
        + signedPart + "\n--sig\nContent-Type: application/pgp-signature\n\n" + signature
        + "\n--sig--\n";
}

// The one message prepare() stores in "Projects". dragCarriesTheMessage() compares against it byte
// for byte and listColumns() teaches it to the junk filter as the good example.
const QByteArray plainMessage = "From: Carol <carol@example.org>\nTo: Bob <bob@example.org>\n"
                                "Subject: agenda\nDate: Wed, 4 Jun 2025 09:00:00 +0000\n"
                                "Message-ID: <agenda@example.org>\n\nItems for Friday.\n";

// The servers' folders as another client made them: Maildir++ keeps every level in one
// directory name, whatever separator the namespace shows.
void makeServerFolder(const DovecotServer &server, const QString &diskName)
{
    // For the user's maildir M, "Projects.2025" becomes M/.Projects.2025, a sibling of M/.Projects
    // and not a directory inside it.
    const QString base = server.maildirOf(QStringLiteral("tester")) + QStringLiteral("/.") + diskName;
    // The three subdirectories make the directory a Maildir; mkpath() creates the folder's own
    // directory along with the first of them.
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(base + QLatin1Char('/') + QLatin1String(sub));
}

// Answers every question with its window closed and keeps the texts: the first start of the
// preparing run has nobody to answer it.
class ClosingPrompts : public PromptService
{
public:
    // A menu chooses the entry named in menuChoice, when it has one.
    PromptAnswer answer(const PromptRequest &request) override
    {
        // A default-made answer carries no choice and so stands for the closed window. It is
        // returned unchanged for every request that is not a menu with a matching entry.
        PromptAnswer answer;
        // The entry's text is compared as it stands in the menu, mnemonic ampersand included,
        // which is why prepare() asks for "&Save Tabs" and not "Save Tabs".
        if (request.kind == PromptKind::Menu && request.menu)
            for (QAction *action : request.menu->actions())
                if (action->text() == menuChoice)
                    answer.action = action;
        return answer;
    }
    QString menuChoice;
};

// Makes an account on a local server with the login that startServer() creates there; the two must
// stay the same. Callers may drop the pointer: the second run finds the account again by name
// through accountNamed().
Account *onlineAccount(const QString &name, quint16 port)
{
    auto *account = new Account(name, AccountType::OnlineIMAP, QStringLiteral("127.0.0.1"), port,
                                QStringLiteral("tester"), QStringLiteral("secret"),
                                AccountFlag::NoStartTLS, 0, 0, 0, 0, 0, 0, 0, 0, QString(),
                                QString(), 0, 0, 0, 0);
    // Marks the account list as changed, so that the save on closing has a reason to write the new
    // account.
    accountStore().setDirty(true);
    return account;
}

// A first run as the user makes it: start-up on an empty configuration, a folder, mail in
// the Inbox, two online IMAP accounts, two locked tabs, and the window closed, which saves.
int prepare(int argc, char **argv)
{
    // Runs in the child process, with argv[2] and argv[3] the IMAP ports of the two servers and
    // argv[4] the path of the signature file. The application object comes first, and the prompts
    // are in place before start-up can ask anything.
    Orvane app(argc, argv);
    ClosingPrompts prompts;
    setPromptService(&prompts);
    registerSubsystems(lifecycle());
    // Each failing stage has its own exit code, which the parent's comparison with 0 prints: 2 for
    // start-up, a missing window or a missing inbox, 3 for an unreadable signature file, 4 for a
    // message that could not be stored.
    if (!app.startUp(QString()) || !mainWindows().main() || !groupStore().inbox())
        return 2;
    QFile signatureFile(QString::fromLocal8Bit(argv[4]));
    if (!signatureFile.open(QIODevice::ReadOnly))
        return 3;
    Message signedMail(signedMessage(signatureFile.readAll()));
    Message agenda(plainMessage);
    auto *projects = new Group(QStringLiteral("Projects"), GroupType::Folder);
    if (!groupStore().inbox()->storeMessage(signedMail, 0) || !projects->storeMessage(agenda, 0))
        return 4;
    // The account names are keys for the rest of the test: "Dotted" belongs to the server with
    // separator "." and "Slashed" to the one with "/", and the tests pick server and expected tree
    // by them.
    onlineAccount(QStringLiteral("Dotted"), quint16(QByteArray(argv[2]).toInt()));
    onlineAccount(QStringLiteral("Slashed"), quint16(QByteArray(argv[3]).toInt()));

    // The tab menu's "Save Tabs" keeps the tabs for the next start.
    mainWindows().main()->showGroup(projects, ListDisplayMode::GroupDefault);
    // The first row of groupsComeBack() expects the tabs "Projects", "Inbox" in this order with
    // "Projects" current, so these two calls and that row change together.
    mainWindows().main()->openGroupTab(groupStore().inbox(), ListDisplayMode::GroupDefault, true);
    // Has to be set before the click below, whose context menu asks the prompt service for a
    // choice.
    prompts.menuChoice = QStringLiteral("&Save Tabs");
    QTabBar *bar = mainWindows().main()->tabWidget()->tabBar();
    // tabRect() is in the tab bar's own coordinates, as mouseClick() expects, so the click lands
    // in the middle of the last tab.
    QTest::mouseClick(bar, Qt::RightButton, {}, bar->tabRect(bar->count() - 1).center());
    // The close is queued, because it must happen inside the event loop: closing the last window
    // before exec() would leave nothing to end the loop. The loop's result is the exit code the
    // parent checks.
    QTimer::singleShot(0, mainWindows().main(), [] { mainWindows().main()->close(); });
    return app.exec();
}

// Flattens a row and its descendants, depth first, into lines indented by two spaces a level, so
// that a whole hierarchy compares as one string list. "Work" at depth 1 with a child "Reports"
// gives "  Work", "    Reports".
QStringList outline(QTreeWidgetItem *row, int depth = 0)
{
    QStringList lines{QString(depth * 2, QLatin1Char(' ')) + row->text(0)};
    for (int i = 0; i < row->childCount(); ++i)
        lines << outline(row->child(i), depth + 1);
    return lines;
}

// A missing row gives an empty list and not a crash, so a retried comparison can wait for the row
// and a failed one prints both lists.
QStringList accountOutline(FolderTree *tree, Account *account)
{
    QTreeWidgetItem *root = tree->rowOf(account);
    return root ? outline(root) : QStringList();
}

// The window has no account row on top, so its folders begin at depth 0, one level less than in
// accountOutline().
QStringList subscriptionOutline(SubsWindow *window)
{
    QStringList lines;
    for (int i = 0; i < window->allView()->topLevelItemCount(); ++i)
        lines << outline(window->allView()->topLevelItem(i));
    return lines;
}

// Looks the account up at each call and returns null when no name matches, which callers check
// with QVERIFY. Pointers made in prepare() belonged to another process.
Account *accountNamed(const QString &name)
{
    for (Account *account : accountStore().accounts())
        if (account->name() == name)
            return account;
    return nullptr;
}

// The comparison is exact and case-sensitive; the first match wins, and an unknown name gives
// null.
Group *groupNamed(const QString &name)
{
    for (Group *group : groupStore().groups())
        if (group->name(false, false) == name)
            return group;
    return nullptr;
}

// Asked for afresh and not kept, since groupsComeBack() remakes the main window and with it the
// tree. Null without a window, or when the widget is not a FolderTree.
FolderTree *mainTree()
{
    return mainWindows().main() ? qobject_cast<FolderTree *>(mainWindows().main()->folderTree()) : nullptr;
}

// The null check sits in the loop condition, so without a main window the result is an empty list,
// and the comparison in groupsComeBack() fails with readable output.
QStringList tabTexts()
{
    QStringList texts;
    hQTabWidget *tabs = mainWindows().main() ? mainWindows().main()->tabWidget() : nullptr;
    for (int i = 0; tabs && i < tabs->count(); ++i)
        texts << tabs->tabText(i);
    return texts;
}

} // namespace

// The program as a user starts it a second time: the real registration and start-up over
// the configuration a first run left, a throwaway GNUPGHOME and two dovecot servers on
// 127.0.0.1, one showing its folders with ".", the other with "/".
class TestStartUp : public QObject
{
    Q_OBJECT

public:
    // Keeps a reference only: the application object must outlive the test, which main() ensures
    // by declaring it first.
    explicit TestStartUp(Orvane &app) : app(app) {}

private slots:
    // Qt Test runs these slots in the order of declaration, and that order is used. The tabs are
    // checked before anything else opens one, onlineFoldersNest() needs accounts with no folder
    // subscribed yet, and dragCarriesTheMessage() takes the first message of "Projects" before
    // listColumns() stores more there.
    void initTestCase();
    void cleanupTestCase();
    void groupsComeBack_data();
    void groupsComeBack();
    void signedMessageShowsVerified();
    void onlineFoldersNest_data();
    void onlineFoldersNest();
    void folderMadeOnServerAppearsAfterRefresh_data();
    void folderMadeOnServerAppearsAfterRefresh();
    void synchroniseStartsTheAccountsTransfer();
    void accountFieldOffersTheAccounts_data();
    void accountFieldOffersTheAccounts();
    void applyRepaintsOpenWindows();
    void dragCarriesTheMessage();
    void listColumns_data();
    void listColumns();
    void screenReaderNames();
    void screenshots();

private:
    std::unique_ptr<DovecotServer> startServer(const QString &separator);

    Orvane &app;
    // Held by pointers so that cleanupTestCase() can release them one by one in a chosen order,
    // and not in the reverse order of declaration.
    std::unique_ptr<GpgHome> home;
    std::unique_ptr<DovecotServer> dotted;
    std::unique_ptr<DovecotServer> slashed;
    std::unique_ptr<ScriptedPrompts> prompts;
};

// Starts a server whose inbox namespace uses the given separator. Returns null when the
// certificate script or the server fails; the caller checks this, because QVERIFY cannot be used
// in a function that returns a value.
std::unique_ptr<DovecotServer> TestStartUp::startServer(const QString &separator)
{
    // Made by the CTest fixture; made here when the test runs on its own.
    const QString material = QStringLiteral(SORVELLE_TLS_MATERIAL);
    // The marker "complete" decides, not the certificate itself, so a directory filled halfway by
    // an interrupted script is not taken as finished.
    if (!QFile::exists(material + QStringLiteral("/complete"))) {
        QProcess script;
        script.start(QStringLiteral("sh"), {QStringLiteral(SORVELLE_TLS_SCRIPT), material});
        // A script that cannot be started also ends here, since waitForFinished() then returns
        // false.
        if (!script.waitForFinished(60000) || script.exitCode() != 0)
            return nullptr;
    }
    auto server = std::make_unique<DovecotServer>(material + QStringLiteral("/good.pem"),
                                                  material + QStringLiteral("/good.key"));
    // User and namespace are set before start(). With "/" the namespace gets the line "separator =
    // /"; the folders on disk keep their dots.
    server->addUser(QStringLiteral("tester"), QStringLiteral("secret"));
    server->addConfigLine(
        QStringLiteral("namespace inbox {\n  inbox = yes\n  separator = %1\n}").arg(separator));
    if (!server->start()) {
        // The caller sees nothing but a null pointer, so the server's log is printed here while
        // the object still exists.
        qWarning("%s", qPrintable(server->log()));
        return nullptr;
    }
    return server;
}

// Builds the world in the order its parts need each other: key, signature, servers, server
// folders, the first run, then this process's own start-up. A failed check here makes Qt Test skip
// the test functions, so they can take the main window as given.
void TestStartUp::initTestCase()
{
    home = std::make_unique<GpgHome>();
    QVERIFY(home->isValid());
    QVERIFY(home->generateKey(Signer, SignerPass));
    QVERIFY(home->gpg({QStringLiteral("--batch"), QStringLiteral("--check-trustdb")}));
    const QString part = home->filePath(QStringLiteral("part.txt"));
    QFile partFile(part);
    QVERIFY(partFile.open(QIODevice::WriteOnly));
    // replace() changes the array in place, so it works on a copy. The signature of a
    // multipart/signed part is computed over CRLF line ends, while the message is written with
    // bare LF: each "\n" of signedPart becomes "\r\n" for gpg only.
    QByteArray canonical = signedPart;
    partFile.write(canonical.replace("\n", "\r\n"));
    // Closing flushes the file before gpg, a separate process, reads it.
    partFile.close();
    const QString signature = home->filePath(QStringLiteral("part.asc"));
    // Loopback mode takes the passphrase from the command line, so no pinentry window waits for
    // somebody to type it.
    QVERIFY(home->gpg({QStringLiteral("--batch"), QStringLiteral("--pinentry-mode"),
                       QStringLiteral("loopback"), QStringLiteral("--passphrase"), SignerPass,
                       QStringLiteral("--digest-algo"), QStringLiteral("SHA256"),
                       QStringLiteral("--armor"), QStringLiteral("--local-user"),
                       QStringLiteral("alice@example.org"), QStringLiteral("--output"), signature,
                       QStringLiteral("--detach-sign"), part}));
    // Comes before both start-ups, the child's and this process's own; a child process takes over
    // the environment as it is when it starts.
    home->use();

    dotted = startServer(QStringLiteral("."));
    QVERIFY(dotted);
    slashed = startServer(QStringLiteral("/"));
    QVERIFY(slashed);
    // Both servers get disk names with dots. "Work.Reports" is therefore expected as "Reports"
    // under "Work" although that server shows "/" as its separator.
    for (const char *folder : {"Projects", "Projects.2025", "Archive"})
        makeServerFolder(*dotted, QLatin1String(folder));
    for (const char *folder : {"Work", "Work.Reports"})
        makeServerFolder(*slashed, QLatin1String(folder));

    // The first run is a process of its own, so that nothing but the files it saved can reach the
    // second. Its output is forwarded into the test's, where its messages explain a failed exit
    // code.
    QProcess first;
    first.setProcessChannelMode(QProcess::ForwardedChannels);
    first.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--prepare"), QString::number(dotted->imapPort),
                 QString::number(slashed->imapPort), signature});
    // The first run must have ended, and so have saved, before start-up below reads the same
    // configuration.
    QVERIFY(first.waitForFinished(60000));
    QCOMPARE(first.exitCode(), 0);

    // Created before start-up, which may already ask something.
    prompts = std::make_unique<ScriptedPrompts>();
    registerSubsystems(lifecycle());
    QVERIFY(app.startUp(QString()));
    QVERIFY(mainWindows().main());
}

void TestStartUp::cleanupTestCase()
{
    // The windows go before the servers and the GNUPGHOME they talk to.
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        windows << window;
    // Deleting one window can take another with it, as when a dialog is the child of the main
    // window. The QPointer is null by then, and deleting null does nothing.
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    // A connection kept open for reuse would otherwise outlive its server. The pointer is cleared
    // so that the account is not left with a dangling one.
    for (Account *account : accountStore().accounts()) {
        delete account->keptConnection;
        account->keptConnection = nullptr;
    }
    // Objects given to deleteLater() wait for an event loop that no longer runs. They are
    // destroyed here, while the servers and the keyring still exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    prompts.reset();
    dotted.reset();
    slashed.reset();
    // Qt Test calls this function after a failed initTestCase() too, so members may be null;
    // reset() accepts that, a method call does not. The agent is stopped before its home goes.
    if (home)
        home->stopAgent();
    home.reset();
}

void TestStartUp::groupsComeBack_data()
{
    QTest::addColumn<bool>("restart");
    QTest::addColumn<QString>("tabs");        // groups of "GroupTabs" by name; "-": none
    QTest::addColumn<QString>("autoOpen");    // the group of "AutoOpenGroup"; empty: none
    QTest::addColumn<QStringList>("shown");   // the tabs' texts
    QTest::addColumn<QString>("current");
    // Has to stay the first row: it looks at the window start-up made, and the rows after it clear
    // the saved tabs and replace that window.
    QTest::newRow("locked tabs of the last run") << false << QString() << QString()
                                                 << QStringList{"Projects", "Inbox"} << "Projects";
    QTest::newRow("no tabs: the inbox") << true << "-" << QString() << QStringList{"Inbox"} << "Inbox";
    QTest::newRow("no tabs: the group to open") << true << "-" << "Projects"
                                                << QStringList{"Projects"} << "Projects";
}

// The first row is the real start-up; the others remake the window as the options dialog
// does after a change of layout, through the program's own hook.
void TestStartUp::groupsComeBack()
{
    QFETCH(bool, restart);
    QFETCH(QString, tabs);
    QFETCH(QString, autoOpen);
    QFETCH(QStringList, shown);
    QFETCH(QString, current);
    if (restart) {
        if (tabs == QLatin1String("-"))
            Config::setIntList(ConfigKey::GroupTabs, {});
        // Settings are written before createMainWindow(), which makes the new window from them.
        // With autoOpen empty the stored id is 0 and the inbox is expected; with "Projects" its id
        // is stored, and that group alone is expected even though AutoDisplayInbox is on.
        Group *open = autoOpen.isEmpty() ? nullptr : groupNamed(autoOpen);
        Config::setInt(ConfigKey::AutoOpenGroup, open ? open->id : 0);
        createMainWindow();
        QVERIFY(mainWindows().main());
    }
    // Read through mainWindows() again, as the window may be a new one. Both the set of tabs in
    // order and the current one are compared.
    QCOMPARE(tabTexts(), shown);
    hQTabWidget *tabs_ = mainWindows().main()->tabWidget();
    QCOMPARE(tabs_->tabText(tabs_->currentIndex()), current);
}

// VerifySigs is on: the message shown is checked at once, with the driver start-up made.
void TestStartUp::signedMessageShowsVerified()
{
    auto *viewer = qobject_cast<MessageViewer *>(mainWindows().main()->messageViewer());
    QVERIFY(viewer);
    QVERIFY(groupStore().inbox());
    // The inbox holds the signed message prepare() stored; its number is asked for and not
    // assumed.
    const QList<int> numbers = groupStore().inbox()->messageNumbers(nullptr);
    QVERIFY(!numbers.isEmpty());
    QVERIFY(
        viewer->openMessage(groupStore().inbox(), numbers.first(), false, nullptr, false, true, true));
    // The result arrives after openMessage() has returned, so the state is polled while events are
    // handled. screenshots() waits for the same value.
    QTRY_COMPARE(viewer->header->pgpState, 2);
}

// The expected trees in the format of outline(), account row first. Inbox leads and the others are
// sorted: "Archive" stands before "Projects" although initTestCase() made it last.
void TestStartUp::onlineFoldersNest_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QStringList>("tree");
    QTest::newRow("separator .") << "Dotted"
                                 << QStringList{"Folders on Dotted", "  Inbox", "  Archive",
                                                "  Projects", "    2025"};
    QTest::newRow("separator /") << "Slashed"
                                 << QStringList{"Folders on Slashed", "  Inbox", "  Work",
                                                "    Reports"};
}

// The user lists the account's folders in its subscription window and subscribes to all:
// the window, the tree and a group picker show them in the server's hierarchy.
void TestStartUp::onlineFoldersNest()
{
    QFETCH(QString, account);
    QFETCH(QStringList, tree);
    Account *online = accountNamed(account);
    QVERIFY(online);
    FolderTree *folders = mainTree();
    QVERIFY(folders);
    // Before subscribing, the account shows its own row and nothing below it. This holds only
    // while no earlier test has subscribed to a folder.
    QCOMPARE(accountOutline(folders, online), QStringList{tree.first()});

    SubsWindow *window = SubsWindow::showSubscriptions(online, mainWindows().main());
    QVERIFY(window);
    window->refetchButton()->click();
    // The list comes from the server over the network, hence the long wait. More than one
    // top-level row is expected for both: Inbox and Work on one server, Inbox, Archive and
    // Projects on the other.
    QTRY_VERIFY_WITH_TIMEOUT(window->allView()->topLevelItemCount() > 1, 20000);
    QCOMPARE(online->hierarchyDelimiter(), account == QLatin1String("Dotted") ? "." : "/");
    // The iterator visits nested rows as well as top-level ones, so "2025" and "Reports" are
    // selected and subscribed along with their parents.
    for (QTreeWidgetItemIterator it(window->allView()); *it; ++it)
        (*it)->setSelected(true);
    window->slotSubscribe();

    QTRY_COMPARE(accountOutline(folders, online), tree);
    // Made after the main tree has reached its final state, so the picker's tree can be compared
    // at once, without retrying.
    GroupPicker picker({}, {}, mainWindows().main());
    QCOMPARE(accountOutline(picker.tree(), online), tree);
    // Turns the expected tree into what the window shows: the account row is dropped and one level
    // of indent removed, so "    Reports" becomes "  Reports".
    QStringList listed = tree.mid(1);
    for (QString &line : listed)
        line.remove(0, 2);
    QCOMPARE(subscriptionOutline(window), listed);
    window->close();
}

void TestStartUp::folderMadeOnServerAppearsAfterRefresh_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("diskName");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("separator .") << "Dotted" << "Projects.2026" << "Projects" << "2026";
    QTest::newRow("separator /") << "Slashed" << "Work.Plans" << "Work" << "Plans";
}

void TestStartUp::folderMadeOnServerAppearsAfterRefresh()
{
    QFETCH(QString, account);
    QFETCH(QString, diskName);
    QFETCH(QString, parent);
    QFETCH(QString, shown);
    Account *online = accountNamed(account);
    QVERIFY(online);
    // The folder is made on disk while the server runs and after the earlier listing, so only a
    // new listing can bring it into the window.
    makeServerFolder(account == QLatin1String("Dotted") ? *dotted : *slashed, diskName);
    SubsWindow *window = SubsWindow::showSubscriptions(online, mainWindows().main());
    QVERIFY(window);
    window->refetchButton()->click();
    SubsWindowItem *entry = nullptr;
    // The lambda is called anew at each retry and leaves its find in entry. The parent's text is
    // compared too, so a folder of the right name at the wrong level does not pass.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (QTreeWidgetItemIterator it(window->allView()); *it; ++it)
                if ((*it)->text(0) == shown && (*it)->parent() && (*it)->parent()->text(0) == parent)
                    entry = static_cast<SubsWindowItem *>(*it);
            return entry != nullptr;
        }(),
        20000);
    // Narrows the selection to the new folder, since slotSubscribe() acts on what is selected.
    window->allView()->clearSelection();
    entry->setSelected(true);
    window->slotSubscribe();
    window->close();
    // For "Slashed" the tree becomes root, Inbox, Work, Plans, Reports: "    Plans" is found at 3
    // and, searching upwards from there, "  Work" at 2. Index 0 is the account row, so both must
    // be above 0. A missing folder gives -1 and ends the test before lastIndexOf(), which would
    // read -1 as the end of the list.
    QTRY_VERIFY([&] {
        const QStringList lines = accountOutline(mainTree(), online);
        const qsizetype at = lines.indexOf(QStringLiteral("    ") + shown);
        return at > 0 && lines.lastIndexOf(QStringLiteral("  ") + parent, at) > 0;
    }());
}

// The tree's "Synchronise" on an account's root starts the account's transfer.
void TestStartUp::synchroniseStartsTheAccountsTransfer()
{
    Account *online = accountNamed(QStringLiteral("Dotted"));
    QVERIFY(online);
    FolderTree *tree = mainTree();
    QTreeWidgetItem *root = tree->rowOf(online);
    QVERIFY(root);
    root->treeWidget()->clearSelection();
    root->setSelected(true);
    // Cleared first, so that the time of an earlier transfer cannot satisfy the wait below.
    online->lastTransfer = 0;
    tree->synchroniseSelected();
    QTRY_VERIFY(online->lastTransfer != 0);
}

// AccountType::None as the field's type stands for no restriction. The first run made no SMTP
// account, so that row is left with the entry "None" alone.
void TestStartUp::accountFieldOffersTheAccounts_data()
{
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<QStringList>("offered");
    QTest::addColumn<QString>("chosen");
    QTest::newRow("all accounts") << AccountType::None << QStringList{"None", "Dotted", "Slashed"}
                                  << "Slashed";
    QTest::newRow("online IMAP") << AccountType::OnlineIMAP << QStringList{"None", "Dotted", "Slashed"}
                                 << "Dotted";
    QTest::newRow("no account of the type") << AccountType::SMTP << QStringList{"None"} << "None";
}

// The account field's menu lists the accounts; the choice shows by name.
void TestStartUp::accountFieldOffersTheAccounts()
{
    QFETCH(AccountType, type);
    QFETCH(QStringList, offered);
    QFETCH(QString, chosen);
    AccountEdit field(type, true, nullptr);
    // The choice is scripted before the press, because the menu is answered inside
    // slotButtonPressed(). The clear() after it drops requests recorded by earlier tests, so that
    // the count of 1 below covers this press alone.
    prompts->menu(chosen);
    prompts->clear();
    field.slotButtonPressed();
    const QList<PromptRequest> menus = prompts->requests(PromptKind::Menu);
    QCOMPARE(menus.size(), 1);
    QStringList texts = menus.first().menuTexts;
    // Menu texts can carry mnemonic ampersands; they are removed so that the comparison is about
    // the names.
    for (QString &text : texts)
        text.remove(QLatin1Char('&'));
    QCOMPARE(texts, offered);
    // A field without an account returns null, which the data row writes as "None".
    QCOMPARE(field.account() ? field.account()->name() : QStringLiteral("None"), chosen);
}

// The options dialog's Apply reaches the viewer, the message list and the tree already open.
void TestStartUp::applyRepaintsOpenWindows()
{
    auto *viewer = qobject_cast<MessageViewer *>(mainWindows().main()->messageViewer());
    // Relies on the current tab being a message list, as groupsComeBack() leaves it.
    auto *list = qobject_cast<MessageList *>(mainWindows().main()->currentTab());
    FolderTree *tree = mainTree();
    QVERIFY(viewer && list && tree);
    QVERIFY(viewer->openMessage(groupStore().inbox(),
                                groupStore().inbox()->messageNumbers(nullptr).first(), false, nullptr,
                                false, true, false));

    // The values are kept because the dialog writes the real settings, which the later tests
    // share.
    const QString readFont = Config::getString(ConfigKey::ReadFont);
    const int treeColour = Config::getInt(ConfigKey::GListColourBG);
    const int listColour = Config::getInt(ConfigKey::GViewColourBG);
    ConfigDialog::showDialog(mainWindows().main());
    ConfigDialog *dialog = ConfigDialog::openDialog();
    QVERIFY(dialog);
    // Each field set and its change told, as the user's choice in it does.
    auto *readFontField = dialog->findChild<FontEdit *>(QStringLiteral("ReadFont"));
    readFontField->setSelectedFont(QFont(QStringLiteral("Courier"), 17));
    emit readFontField->fontChanged();
    // The fields are found by object name, which equals the name of the setting. The colours are
    // packed as 0xRRGGBB: 0x102030 must come out below as red 0x10, green 0x20, blue 0x30, three
    // different values so that swapped channels would show.
    for (const auto &[name, rgb] : {std::pair{"GListColourBG", 0x102030}, std::pair{"GViewColourBG", 0x405060}}) {
        auto *field = dialog->findChild<ColourEdit *>(QLatin1String(name));
        field->setColour(rgb);
        emit field->colourChanged();
    }
    dialog->slotApplyButtonPressed();
    dialog->close();

    QCOMPARE(viewer->browser->font().pointSize(), 17);
    // The colour is read from the viewport, the widget that paints the rows, and not from the view
    // around it.
    QCOMPARE(tree->findChild<QTreeWidget *>()->viewport()->palette().color(QPalette::Base),
             QColor(0x10, 0x20, 0x30));
    QCOMPARE(list->listView()->viewport()->palette().color(QPalette::Base), QColor(0x40, 0x50, 0x60));

    // Back to the defaults for the rows that follow.
    Config::setString(ConfigKey::ReadFont, readFont);
    Config::setInt(ConfigKey::GListColourBG, treeColour);
    Config::setInt(ConfigKey::GViewColourBG, listColour);
    // Writing to Config directly tells no window, so the signals are sent by hand to bring the
    // open ones back as well.
    emit optionsEvents().viewerSettingsChanged();
    emit optionsEvents().folderTreeColoursChanged();
    emit optionsEvents().messageListColoursChanged();
}

// Another program takes the message text and a file it can open.
void TestStartUp::dragCarriesTheMessage()
{
    Group *projects = groupNamed(QStringLiteral("Projects"));
    QVERIFY(projects);
    // The first message of "Projects" is the one prepare() stored, which is why plainMessage is
    // the expected text.
    const int number = projects->messageNumbers(nullptr).first();
    MessageDrag drag({{projects, number}});
    // Stored with LF, the message is expected with CRLF in both forms, the data and the file.
    QByteArray expected = plainMessage;
    expected.replace("\n", "\r\n");
    QCOMPARE(drag.data(QStringLiteral("message/rfc822")), expected);
    const QList<QUrl> urls = drag.urls();
    QCOMPARE(urls.size(), 1);
    QVERIFY(urls.first().isLocalFile());
    QFile file(urls.first().toLocalFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

// The first message has no Date header and must leave the sent column empty, not show some
// substitute date. The second repeats words of the junk example listColumns() teaches, so its
// score should lean towards junk.
void TestStartUp::listColumns_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown"); // "junk": the classifier's percentage, over 50
    QTest::newRow("undated: no sent date")
        << QByteArray("From: Dan <dan@example.org>\nSubject: no date\nMessage-ID: <undated@x>\n\nHi.\n")
        << int(MessageColumnKind::Sent) << QString();
    QTest::newRow("junk probability")
        << QByteArray("From: Win <win@spam.example>\nSubject: cheap pills now\n"
                      "Date: Wed, 4 Jun 2025 09:00:00 +0000\nMessage-ID: <pills2@x>\n\n"
                      "Cheap pills now, cheap pills today.\n")
        << int(MessageColumnKind::Junk) << QStringLiteral("junk");
}

// What a message list shows of a stored message, with the store's and the junk filter's
// answers reached through the program's hooks.
void TestStartUp::listColumns()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, kind);
    QFETCH(QString, shown);
    // Checked before the dereference in the next line, which needs an installed filter.
    QVERIFY(junkLearning().isInstalled());
    JunkLearning &filter = *junkLearning();
    Message junk("From: Win <win@spam.example>\nSubject: cheap pills\nMessage-ID: <pills1@x>\n\n"
                 "Cheap pills now, cheap pills today.\n");
    Message good(plainMessage);
    // One example of each kind gives the filter something to tell apart. This runs once per data
    // row, so by the second row both have been taught twice.
    filter.learn(junk, true);
    filter.learn(good, false);

    Group *projects = groupNamed(QStringLiteral("Projects"));
    QVERIFY(projects);
    Message message(raw);
    const int number = projects->storeMessage(message, 0);
    QVERIFY(number > 0);
    // EveryMessage keeps the list's default selection of messages from hiding the new one.
    auto *list = qobject_cast<MessageList *>(
        mainWindows().main()->showGroup(projects, ListDisplayMode::EveryMessage));
    QVERIFY(list);
    // The columns are set here so that the test does not depend on the user's default layout;
    // columnOfKind() then finds where a kind ended up.
    list->setColumns(QStringLiteral("SDFJ"));
    GroupViewerItem *row = nullptr;
    // The list may fill after showGroup() returns, so the row is looked for until it appears. The
    // assignment inside the macro keeps the last result for use below.
    QTRY_VERIFY((row = list->findRow(projects, number)) != nullptr);
    const QString text = row->text(list->columnOfKind(kind));
    if (shown == QLatin1String("junk")) {
        // Two checks: the column shows the same number the group reports, and that number is above
        // the middle, which an untaught or indifferent filter would not show.
        QCOMPARE(text, QString::number(projects->junkProbability(number)));
        QVERIFY2(text.toInt() > 50, qPrintable(text));
    } else {
        QCOMPARE(text, shown);
    }
}

// With SORVELLE_SCREENSHOT_DIR set (under Xvfb) the main window after start-up: the inbox
// with its signed message verified, the online accounts' folders in the tree; and a picker.
// What a screen reader finds in the windows the program opens: the main panes by name, a name
// on every button, and the calendar's grid as a tree of days.
void TestStartUp::screenReaderNames()
{
    // Names are gathered from the whole window into a set, so the check does not depend on which
    // widget inside a pane carries the name.
    QSet<QString> named;
    for (QWidget *widget : mainWindows().main()->findChildren<QWidget *>())
        if (!widget->accessibleName().isEmpty())
            named.insert(widget->accessibleName());
    for (const char *pane : {"Message body", "Message list", "Folder tree"})
        QVERIFY2(named.contains(QLatin1String(pane)), pane);
    mainWindows().main()->action(QStringLiteral("Calendar"))->trigger();
    QWidget *calendar = nullptr;
    // The window is recognised by its class name, which needs no header of that class. It is
    // looked for directly after trigger(), so the action has to open it at once.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->inherits("CalendarWindow") && window->isVisible())
            calendar = window;
    QVERIFY(calendar);
    for (QWidget *window : {static_cast<QWidget *>(mainWindows().main()), calendar}) {
        for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(button);
            // A name of blanks counts as none. Class, window and tooltip go into the failure text,
            // since an unnamed button is otherwise hard to find.
            QVERIFY2(face && !face->text(QAccessible::Name).trimmed().isEmpty(),
                     qPrintable(QStringLiteral("%1 in %2, tooltip '%3'")
                                    .arg(QLatin1String(button->metaObject()->className()),
                                         QLatin1String(window->metaObject()->className()), button->toolTip())));
        }
    }
    QWidget *grid = nullptr;
    for (QWidget *widget : calendar->findChildren<QWidget *>())
        if (widget->inherits("CalendarGrid") && widget->isVisible())
            grid = widget;
    QVERIFY(grid);
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(grid);
    QCOMPARE(face->role(), QAccessible::Tree);
    // Checked before child(0) is asked for, as an empty grid has no first child to give a role.
    QVERIFY(face->childCount() > 0);
    QCOMPARE(face->child(0)->role(), QAccessible::TreeItem);
    // Closed so that the calendar does not stay open for the tests that follow.
    calendar->close();
}

void TestStartUp::screenshots()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken under Xvfb with SORVELLE_SCREENSHOT_DIR set");
    QVERIFY(QDir().mkpath(directory));
    mainWindows().main()->resize(1200, 800);
    mainWindows().main()->show();
    auto *list = qobject_cast<MessageList *>(
        mainWindows().main()->showGroup(groupStore().inbox(), ListDisplayMode::EveryMessage));
    QVERIFY(list);
    auto *viewer = qobject_cast<MessageViewer *>(mainWindows().main()->messageViewer());
    QVERIFY(viewer->openMessage(groupStore().inbox(),
                                groupStore().inbox()->messageNumbers(nullptr).first(), false, list,
                                false, true, true));
    // The picture is to show the verified state, so the check has to finish first; the pause after
    // it gives pending layout and painting time to settle.
    QTRY_COMPARE(viewer->header->pgpState, 2);
    QTest::qWait(300);
    QVERIFY(mainWindows().main()->grab().save(directory + QStringLiteral("/startup-main.png")));
    GroupPicker picker({}, {}, mainWindows().main());
    picker.resize(400, 500);
    picker.show();
    QTest::qWait(300);
    QVERIFY(picker.grab().save(directory + QStringLiteral("/startup-picker.png")));
}

int main(int argc, char *argv[])
{
    // Decided before TestEnvironment is made: the child has to work on the parent's configuration
    // and not set up one of its own. The count of 5 is the program, the flag, two ports and the
    // signature path; other command lines go on to Qt Test.
    if (argc == 5 && qstrcmp(argv[1], "--prepare") == 0)
        return prepare(argc, argv);
    // Made before the application object, so that it starts in the test's environment and not the
    // user's.
    TestEnvironment environment;
    Orvane app(argc, argv);
    // An identity was made once, so that neither run meets the new-identity wizard.
    const QString identities = environment.defaultConfigDirectory() + QStringLiteral("/Identities");
    QDir().mkpath(identities);
    QFile index(identities + QStringLiteral("/Index"));
    if (!index.open(QIODevice::WriteOnly) || index.write("1\nend\n") < 0)
        return 1;
    // Closed, and so flushed, before the child process reads it.
    index.close();
    // Settings as the user chose them: online by the setting, signatures checked on display,
    // registered as default client already.
    if (!createConfigDirectories())
        return 1;
    // The reset comes first, as it would wipe the values set below.
    Config::resetToDefaults();
    Config::setBool(ConfigKey::IgnoreOnlineStatus, true);
    Config::setBool(ConfigKey::Online, true);
    Config::setBool(ConfigKey::AskDefaultMailClient, false);
    Config::setBool(ConfigKey::AskDefaultNewsClient, false);
    Config::setBool(ConfigKey::VerifySigs, true);
    Config::setBool(ConfigKey::DownloadKeys, false);
    Config::setBool(ConfigKey::AutoDisplayInbox, true);
    // Written to disk because the first run is another process and can see these settings only
    // through the file.
    if (!Config::write(true))
        return 1;
    TestStartUp test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
