// Every command the main window enables, chosen once through its menu over the program's
// own registration: a store with mail in the inbox, two rows selected, one message shown,
// one held in the outbox and a news account on a real INN with a group holding an article. Each window a command opens is closed, each modal one answered
// with Escape and each question with its window closed; nothing may crash, ask what the
// command does not ask, or open another part's window.
#include "innserver.h"
#include "testenvironment.h"

#include "accounts/account.h"

#include "app/mainwindow.h"
#include "app/orvane.h"
#include "folders/foldertree.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelist.h"
#include "message/batchfile.h"
#include "message/message.h"
#include "program/registration.h"
#include "store/group.h"
#include "store/groupopening.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/hqaction.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/lifecycle.h"
#include "viewer/messageviewer.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>

#include <memory>

namespace {

// Answers every question as its window closed, and keeps what was asked; a file to save
// is named when one is set.
class ClosingPrompts : public PromptService
{
public:
    PromptAnswer answer(const PromptRequest &request) override
    {
        asked << (request.text.isEmpty() ? request.caption : request.text).section(QLatin1Char('\n'), 0, 0);
        PromptAnswer reply;
        if (request.kind == PromptKind::SaveFile)
            reply.path = savePath;
        return reply;
    }
    QStringList asked;
    QString savePath;
};

QByteArray mail(int n)
{
    return QStringLiteral("From: Sender %1 <sender%1@example.org>\r\nTo: me@example.net\r\n"
                          "Subject: message %1\r\nDate: Wed, 4 Jun 2025 09:0%1:00 +0000\r\n"
                          "Message-ID: <walk%1@example.org>\r\n\r\nBody %1.\r\n")
        .arg(n)
        .toLatin1();
}

// A folder opening in slices hands the list its rows from the event loop.
void waitForRows(const MessageList *list)
{
    QElapsedTimer waited;
    waited.start();
    while (list && list->isWaitingForRows() && waited.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Every command of the menu bar in menu order, with its path for the report.
void collect(QMenu *menu, const QString &path, QList<QPair<QString, QPointer<QAction>>> &out)
{
    for (QAction *item : menu->actions()) {
        if (item->isSeparator())
            continue;
        const QString name = path + QLatin1Char('/') + item->text().remove(QLatin1Char('&'));
        if (QMenu *child = item->menu()) {
            // A builder menu fills itself as it shows.
            QMetaObject::invokeMethod(child, "aboutToShow");
            collect(child, name, out);
        } else {
            out.append({name, item});
        }
    }
}

} // namespace

class TestCommandWalk : public QObject
{
    Q_OBJECT

public:
    explicit TestCommandWalk(Orvane &application) : app(application) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exportFromTheTreeReadsBack();
    void folderShownByTheWindowShowsItsFirstScreen();
    void everyEnabledCommandOnce();

private:
    void restoreScene();

    Orvane &app;
    std::unique_ptr<InnServer> inn;
    QPointer<MessageList> list;
    QList<int> numbers;
    ClosingPrompts prompts;
    QStringList launches;
    QStringList modals;
};

void TestCommandWalk::initTestCase()
{
    setPromptService(&prompts);
    // Nothing leaves the machine: the desktop opener records what it was handed.
    setShellLauncherForTesting([this](const QString &program, const QStringList &arguments) {
        launches << program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '));
        return true;
    });
    // The news account's server, so that the transfer commands meet a real one.
    inn = std::make_unique<InnServer>();
    inn->addGroup(QStringLiteral("test.walk"));
    QVERIFY2(inn->start(), qPrintable(inn->log()));
    registerSubsystems(lifecycle());
    QVERIFY(app.startUp(QString()));
    QVERIFY(mainWindows().main());
    QVERIFY(groupStore().inbox() && groupStore().outbox());
    // A news account with one subscribed group holding an article.
    auto *news = new Account(QStringLiteral("News"), AccountType::News, QStringLiteral("127.0.0.1"),
                             inn->port(), QString(), QString(), 0, 0, 0, 1, 0, 0, 0, 0, 0,
                             QString(), QString(), 0, 0, 0, 0);
    auto *newsgroup = new Group(QStringLiteral("test.walk"), GroupType::Newsgroup);
    newsgroup->accountId = news->id();
    Message article(InnServer::makeArticle(QStringLiteral("test.walk"), QStringLiteral("<article@example.org>"),
                                           QStringLiteral("an article"), "Read me.\n"));
    QVERIFY(newsgroup->storeMessage(article, 0) > 0);
    for (int n = 1; n <= 3; ++n) {
        Message message(mail(n));
        numbers << groupStore().inbox()->storeMessage(message, 0);
        QVERIFY(numbers.last() > 0);
    }
    Message queued(mail(4));
    QVERIFY(groupStore().outbox()->storeMessage(queued, 0) > 0);
    prompts.asked.clear();

    mainWindows().main()->show();
    mainWindows().main()->activateWindow();
    list = qobject_cast<MessageList *>(
        mainWindows().main()->showGroup(groupStore().inbox(), ListDisplayMode::GroupDefault));
    QVERIFY(list);
    // In the sliced walk the window's own showing of a folder goes through the sliced open.
    QCOMPARE(list->isWaitingForRows(), qEnvironmentVariableIsSet("SORVELLE_WALK_SLICED_OPENS"));
    QTRY_COMPARE(list->listView()->topLevelItemCount(), 3);
    restoreScene();
    QVERIFY(mainWindows().main()->messageViewer()->hasMessage());
    QCOMPARE(list->selectedCount(), 2);
}

// The inbox in the current tab with its first two rows selected and the list focused, the
// first message in the pane. (Next Unread, say, goes on into the newsgroup.)
void TestCommandWalk::restoreScene()
{
    if (!mainWindows().main())
        return;
    if (mainWindows().main()->currentTab() != list.data())
        list = qobject_cast<MessageList *>(
            mainWindows().main()->showGroup(groupStore().inbox(), ListDisplayMode::GroupDefault));
    if (!list)
        return;
    waitForRows(list);
    // The grouping commands leave header rows over the messages: the rows are found by
    // message.
    if (list->groupingMode() != 0 || list->isThreaded()) {
        list->setThreaded(false);
        list->setGrouping(0);
    }
    GroupListView *rows = list->listView();
    GroupViewerItem *first = list->findRow(groupStore().inbox(), numbers.at(0));
    GroupViewerItem *second = list->findRow(groupStore().inbox(), numbers.at(1));
    // Showing unread messages only hides what the pane has read: every message again.
    if (!first || !second) {
        list->setGroup(groupStore().inbox(), ListDisplayMode::EveryMessage, true);
        waitForRows(list);
        first = list->findRow(groupStore().inbox(), numbers.at(0));
        second = list->findRow(groupStore().inbox(), numbers.at(1));
    }
    MsgViewer *pane = mainWindows().main()->messageViewer();
    if (pane && first && (!pane->hasMessage() || pane->messageNumber() != numbers.at(0)))
        pane->openMessage(groupStore().inbox(), numbers.at(0), false, list, false, true, true);
    if (first && second && list->selectedCount() != 2) {
        rows->clearSelection();
        first->setSelected(true);
        second->setSelected(true);
    }
    // Nothing selected in the tree: a command that selects a folder there leaves no
    // selection for the next.
    if (auto *tree = qobject_cast<FolderTree *>(mainWindows().main()->folderTree()))
        tree->view()->clearSelection();
    QApplication::setActiveWindow(mainWindows().main());
    rows->setFocus();
}

void TestCommandWalk::cleanupTestCase()
{
    setShellLauncherForTesting({});
    // The main window first: its menus go with it.
    delete mainWindows().main();
    QList<QPointer<QWidget>> windows;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (!qobject_cast<QMenu *>(window))
            windows << window;
    for (const QPointer<QWidget> &window : windows)
        delete window.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    setPromptService(nullptr);
    if (inn)
        inn->stop();
}

// Export with the folder tree focused on the inbox, the form answered with rnews in the
// dialog: the batch import reads the same messages back.
void TestCommandWalk::exportFromTheTreeReadsBack()
{
    auto *tree = qobject_cast<FolderTree *>(mainWindows().main()->folderTree());
    QVERIFY(tree);
    GroupListItem *row = tree->rowOf(groupStore().inbox());
    QVERIFY(row);
    tree->view()->clearSelection();
    tree->view()->setCurrentItem(row);
    row->setSelected(true);
    QApplication::setActiveWindow(mainWindows().main());
    tree->view()->setFocus();
    QVERIFY(QTest::qWaitFor([tree] { return tree->hasFocusInside(); }, 5000));

    QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("inbox.txt"));
    prompts.savePath = path;
    prompts.asked.clear();
    QStringList dialogs;
    QTimer hand;
    hand.setInterval(20);
    connect(&hand, &QTimer::timeout, this, [&dialogs] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        dialogs << QString::fromLatin1(modal->metaObject()->className());
        for (QRadioButton *button : modal->findChildren<QRadioButton *>())
            if (button->text().remove(QLatin1Char('&')).contains(QLatin1String("rnews")))
                button->click();
        QPushButton *ok = nullptr;
        for (QPushButton *button : modal->findChildren<QPushButton *>())
            if (button->text().remove(QLatin1Char('&')) == QLatin1String("OK"))
                ok = button;
        if (ok)
            QTest::mouseClick(ok, Qt::LeftButton);
        else if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
    });
    hand.start();
    mainWindows().main()->action(QStringLiteral("ExportBatch"))->trigger();
    hand.stop();
    prompts.savePath.clear();
    QCOMPARE(dialogs, QStringList{QStringLiteral("ExportDialog")});
    QCOMPARE(prompts.asked, QStringList{QStringLiteral("Export Groups")});

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray batch = written.readAll();
    QVERIFY2(batch.startsWith("#! rnews "), batch.left(40).constData());

    Group *back = new Group(QStringLiteral("Read back"), GroupType::Folder);
    QVERIFY(importBatchFile(path, back, false, false, nullptr));
    // Byte for byte, in the inbox's order.
    QList<QByteArray> exported;
    QList<QByteArray> imported;
    for (int number : indexNumbers(groupStore().inbox()))
        exported << groupStore().inbox()->messageData(number, true);
    for (int number : indexNumbers(back))
        imported << back->messageData(number, true);
    QCOMPARE(exported.size(), qsizetype(3));
    QCOMPARE(imported, exported);
    QVERIFY(back->deleteGroup(false, true));
    QVERIFY(prompts.asked.mid(1).isEmpty());
}

// In the sliced walk a folder the window shows has its first screen while its open runs.
void TestCommandWalk::folderShownByTheWindowShowsItsFirstScreen()
{
    auto *folder = new Group(QStringLiteral("First screen"), GroupType::Folder);
    for (int n = 1; n <= 3; ++n) {
        Message message(mail(n));
        QVERIFY(folder->storeMessage(message, 0) > 0);
    }
    QVERIFY(folder->flush(true));
    auto *shown = qobject_cast<MessageList *>(
        mainWindows().main()->showGroup(folder, ListDisplayMode::GroupDefault));
    QVERIFY(shown);
    if (qEnvironmentVariableIsSet("SORVELLE_WALK_SLICED_OPENS")) {
        QVERIFY(shown->isWaitingForRows());
        while (shown->isWaitingForRows() && shown->listView()->topLevelItemCount() == 0)
            QCoreApplication::processEvents();
        QVERIFY(shown->isWaitingForRows());
        QCOMPARE(shown->listView()->topLevelItemCount(), 3);
    }
    waitForRows(shown);
    QCOMPARE(shown->listedCount(), 3);
    restoreScene();
    QVERIFY(folder->deleteGroup(false, true));
}

void TestCommandWalk::everyEnabledCommandOnce()
{
    // Commands that end the session or reach outside the machine are left out: the update
    // check asks a web server.
    const QStringList skipped = {QStringLiteral("Exit"), QStringLiteral("Close"),
                                 QStringLiteral("CheckUpdates")};
    QList<QPair<QString, QPointer<QAction>>> commands;
    for (QAction *top : mainWindows().main()->menuBar()->actions())
        if (QMenu *menu = top->menu()) {
            QMetaObject::invokeMethod(menu, "aboutToShow");
            collect(menu, top->text().remove(QLatin1Char('&')), commands);
        }
    QVERIFY(commands.size() > 0);
    // What takes the shown and selected messages away comes last, so that every other
    // command meets the prepared scene.
    const QStringList lastly = {QStringLiteral("CorrectJunk"), QStringLiteral("MoveMessage"),
                                QStringLiteral("DeleteMessage"),
                                QStringLiteral("PermanentDelete"), QStringLiteral("Expunge"),
                                QStringLiteral("EmptyWaste")};
    std::stable_sort(commands.begin(), commands.end(), [&lastly](const auto &a, const auto &b) {
        const bool aLast = a.second && lastly.contains(a.second->objectName());
        const bool bLast = b.second && lastly.contains(b.second->objectName());
        return !aLast && bLast;
    });

    // Modal windows are answered with Escape as soon as their loop runs.
    QTimer escape;
    escape.setInterval(20);
    connect(&escape, &QTimer::timeout, this, [this] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            modals << QString::fromLatin1(modal->metaObject()->className());
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
            else
                modal->close();
        }
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    escape.start();

    // What each command opens, answered, or asks; a command not named here does its work
    // in place. Responses open one compose window for each of the two selected rows;
    // forwarding them as attachments one for both.
    const QMap<QString, QString> expected = {
        {QStringLiteral("SendMail"), QStringLiteral("opens SendWindow")},
        {QStringLiteral("PostNews"), QStringLiteral("opens SendWindow")},
        {QStringLiteral("CreateFolder"), QStringLiteral("opens GroupPicker")},
        {QStringLiteral("CreateAccount"), QStringLiteral("modal AccountWizard")},
        {QStringLiteral("CreateIdentity"), QStringLiteral("modal IdentityWizard")},
        {QStringLiteral("OpenMessage"), QStringLiteral("asks Open")},
        {QStringLiteral("ImportBatch"), QStringLiteral("asks Import Messages")},
        {QStringLiteral("ExportBatch"), QStringLiteral("asks Export Messages")},
        {QStringLiteral("Print"), QStringLiteral("modal QPrintDialog")},
        {QStringLiteral("PrintPreview"), QStringLiteral("modal QPrintPreviewDialog")},
        {QStringLiteral("CopyMessage"), QStringLiteral("modal GroupPicker")},
        {QStringLiteral("MoveMessage"), QStringLiteral("modal GroupPicker")},
        {QStringLiteral("Search"), QStringLiteral("opens Search")},
        {QStringLiteral("FindText"), QStringLiteral("modal FindReplaceDialog")},
        {QStringLiteral("ReplaceText"), QStringLiteral("modal FindReplaceDialog")},
        {QStringLiteral("LaunchURL"), QStringLiteral("asks URL")},
        {QStringLiteral("CustomizeToolbars"), QStringLiteral("opens hQToolBarDialog")},
        {QStringLiteral("TransferStatus"), QStringLiteral("opens FetcherControl")},
        {QStringLiteral("GlobalLog"), QStringLiteral("opens LogViewer")},
        {QStringLiteral("SelectColumns"), QStringLiteral("opens GroupEditor")},
        {QStringLiteral("SaveColumns"), QStringLiteral("modal GroupPicker")},
        {QStringLiteral("ResetColumns"), QStringLiteral("modal GroupPicker")},
        {QStringLiteral("MessageHistory"), QStringLiteral("opens HistoryViewer")},
        {QStringLiteral("Reply"), QStringLiteral("opens SendWindow,SendWindow")},
        {QStringLiteral("ReplyAll"), QStringLiteral("opens SendWindow,SendWindow")},
        {QStringLiteral("Followup"), QStringLiteral("opens SendWindow,SendWindow")},
        {QStringLiteral("FollowupCC"), QStringLiteral("opens SendWindow,SendWindow")},
        {QStringLiteral("Forward"), QStringLiteral("opens SendWindow,SendWindow")},
        {QStringLiteral("ForwardAttachment"), QStringLiteral("opens SendWindow")},
        {QStringLiteral("ResendMail"), QStringLiteral("opens SendWindow,SendWindow")},
        {QStringLiteral("ResendNews"), QStringLiteral("opens SendWindow,SendWindow")},
        {QStringLiteral("Bounce"), QStringLiteral("opens BounceWindow")},
        {QStringLiteral("Catchup"), QStringLiteral("asks Please confirm that you wish to mark all messages as read")},
        {QStringLiteral("YDecode"), QStringLiteral("asks Save As")},
        {QStringLiteral("DeriveFilter"), QStringLiteral("opens FilterEditor")},
        {QStringLiteral("DeriveList"), QStringLiteral("opens ListEditor")},
        {QStringLiteral("DeriveContact"), QStringLiteral("opens ContactEditor")},
        {QStringLiteral("DeriveSender"), QStringLiteral("asks E-mail Address:")},
        {QStringLiteral("KillSender"), QStringLiteral("opens FilterEditor")},
        {QStringLiteral("KillSubject"), QStringLiteral("opens FilterEditor")},
        {QStringLiteral("KillDescendants"), QStringLiteral("opens FilterEditor")},
        {QStringLiteral("JunkScore"), QStringLiteral("asks This message has a junk probability of 0%")},
        {QStringLiteral("AddressBook"), QStringLiteral("opens ContactManager")},
        {QStringLiteral("Calendar"), QStringLiteral("opens CalendarWindow")},
        {QStringLiteral("Keyring"), QStringLiteral("opens PGPManager")},
        {QStringLiteral("NewsgroupSubscription"), QStringLiteral("opens SubsWindow")},
        {QStringLiteral("ScanLostGroups"), QStringLiteral("asks There are no lost groups in the database")},
        {QStringLiteral("Accounts"), QStringLiteral("opens AccountManager")},
        {QStringLiteral("Filters"), QStringLiteral("opens FilterManager")},
        {QStringLiteral("Identities"), QStringLiteral("opens IdentityManager")},
        {QStringLiteral("JunkFiltering"), QStringLiteral("opens JunkManager")},
        {QStringLiteral("Shortcuts"), QStringLiteral("opens hQShortcutDialog")},
        {QStringLiteral("MailingLists"), QStringLiteral("opens ListManager")},
        {QStringLiteral("Templates"), QStringLiteral("opens TemplateManager")},
        {QStringLiteral("URLs"), QStringLiteral("opens URLManager")},
        {QStringLiteral("Options"), QStringLiteral("opens ConfigDialog")},
        {QStringLiteral("UserManual"), QStringLiteral("asks Unable to open manual")},
        // The walk's program has no outgoing account to send the request with.
        {QStringLiteral("SubscribeOrvaneUsers"),
         QStringLiteral("asks You need to set up an outgoing mail account before you can subscribe to a mailing list")},
        {QStringLiteral("AboutOrvane"), QStringLiteral("modal OrvaneInfo")},
        {QStringLiteral("Expunge"), QStringLiteral("asks There are no messages marked for deletion")},
        {QStringLiteral("EmptyWaste"), QStringLiteral("asks Please confirm that you want to")},
    };
    // The commands that take messages out of the inbox.
    const QStringList changesInbox = {QStringLiteral("CorrectJunk"), QStringLiteral("DeleteMessage"),
                                      QStringLiteral("PermanentDelete"), QStringLiteral("Tidy")};

    QStringList report;
    QStringList walked;
    for (const auto &[path, item] : commands) {
        if (!item || skipped.contains(item->objectName()))
            continue;
        restoreScene();
        mainWindows().main()->updateActions();
        if (!item->isEnabled())
            continue;
        QSet<QWidget *> before;
        for (QWidget *window : QApplication::topLevelWidgets())
            if (window->isVisible())
                before.insert(window);
        modals.clear();
        prompts.asked.clear();
        const int inboxBefore = groupStore().inbox()->messageCount;
        item->trigger();
        QTest::qWait(30);
        QStringList opened;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (!window->isVisible() || before.contains(window) || qobject_cast<QMenu *>(window))
                continue;
            opened << QString::fromLatin1(window->metaObject()->className());
            window->close();
        }
        QStringList effect;
        if (!opened.isEmpty())
            effect << QStringLiteral("opens ") + opened.join(QLatin1Char(','));
        if (!modals.isEmpty())
            effect << QStringLiteral("modal ") + modals.join(QLatin1Char(','));
        if (!prompts.asked.isEmpty())
            effect << QStringLiteral("asks ") + prompts.asked.join(QLatin1Char(','));
        const QString name = item->objectName().isEmpty() ? path : item->objectName();
        const QString seen = effect.join(QStringLiteral(" | "));
        if (seen != expected.value(name))
            report << QStringLiteral("%1: %2 (expected: %3)").arg(name, seen, expected.value(name));
        // A command cancelled, or one that only shows, leaves the inbox as it was.
        if (!changesInbox.contains(name))
            QVERIFY2(groupStore().inbox()->messageCount == inboxBefore, qPrintable(name));
        walked << name;
        QVERIFY(mainWindows().main());
    }
    escape.stop();
    QVERIFY2(report.isEmpty(), qPrintable(report.join(QLatin1Char('\n'))));
    // Every command the scene enables was reached; none that needs a message went missing.
    for (const char *name : {"Reply", "ReplyAll", "Forward", "ForwardAttachment", "Bounce", "MarkRead",
                             "MarkUnread", "FlagMessage", "LockMessage", "DeriveFilter",
                             "Print", "FindText", "ViewSource", "PreviousMessage", "CopyMessage",
                             "MoveMessage", "DeleteMessage", "SelectAll", "Catchup", "UUDecode"})
        QVERIFY2(walked.contains(QLatin1String(name)), name);
}

int main(int argc, char *argv[])
{
    TestEnvironment environment;
    Orvane app(argc, argv);
    // An identity was made once, so the start meets no wizard.
    const QString identities = environment.defaultConfigDirectory() + QStringLiteral("/Identities");
    QDir().mkpath(identities);
    QFile index(identities + QStringLiteral("/Index"));
    if (!index.open(QIODevice::WriteOnly) || index.write("1\nend\n") < 0)
        return 1;
    index.close();
    if (!createConfigDirectories())
        return 1;
    Config::resetToDefaults();
    Config::setBool(ConfigKey::AskDefaultMailClient, false);
    Config::setBool(ConfigKey::AskDefaultNewsClient, false);
    Config::setBool(ConfigKey::AutoDisplayInbox, false);
    // The same walk with every folder opening and sorting in slices, as large ones do.
    if (qEnvironmentVariableIsSet("SORVELLE_WALK_SLICED_OPENS")) {
        GroupOpening::setSlicingForTesting(0, 1);
        MessageList::setFillSortSliceForTesting(1);
    }
    TestCommandWalk test(app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_commandwalk.moc"
