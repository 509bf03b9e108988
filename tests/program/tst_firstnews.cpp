// A new user's first news session in the whole program against a real INN on 127.0.0.1:
// the identity wizard on the empty configuration (the mail-account offers declined), then
// File > New Account for a news account, whose question fetches the newsgroup list; the
// subscription window subscribes "test.sorvelle"; a transfer brings its three articles and
// one is read in the pane; a followup from the pane is typed and posted, is on the server
// (read back by Message-ID over a connection of the test's own) and comes back with the
// next transfer. The user keeps the group's tab and quits from the File menu; the built
// executable, started again on the same home, shows the group with the followup.
//
// With SORVELLE_SCREENSHOT_DIR set (under Xvfb), the whole screen is saved after each step
// as firstnews-<step>.png, the restarted program's as firstnews-8-restarted.png.
#include "program/registration.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accountwindows/accountwizard_p.h"
#include "app/mainwindow.h"
#include "app/orvane.h"
#include "compose/identitywizard.h"
#include "compose/sendwindow.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelist.h"
#include "folders/subswindow_p.h"
#include "message/message.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indexrecord.h"
#include "toolkit/hqtabwidget.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/lifecycle.h"
#include "transfer/fetcher.h"
#include "transfer/fetchererrorlist.h"
#include "viewer/messageviewer.h"

#include "innserver.h"
#include "testenvironment.h"
#include "userhands.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

TestEnvironment *environment = nullptr;

// The server outlives the in-process run: the restarted program finds it where its account
// says.
std::unique_ptr<InnServer> inn;

// What the in-process run leaves for the restart: the platform it ran on, the followup and
// where its group's index lies, the saved tabs' setting, and whether the program ended by
// its own quit.
QString platform;
int followupNumber = 0;
QString groupIndexPath;
QByteArray savedTabsSetting;
bool programEnded = false;

// The line of the settings file for key, as the program wrote it.
QByteArray settingsLine(const QString &configDir, const QByteArray &key)
{
    QFile config(configDir + QStringLiteral("/Config"));
    if (!config.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : config.readAll().split('\n')) {
        if (line.startsWith(key + '='))
            return line;
    }
    return {};
}

void screenshot(const QString &step)
{
    saveScreenshot(QStringLiteral("firstnews"), step);
}

QString headerOf(const QByteArray &raw, const QByteArray &name)
{
    for (const QByteArray &line : raw.left(raw.indexOf("\n\n")).split('\n')) {
        if (line.startsWith(name + ": "))
            return QString::fromLatin1(line.mid(name.size() + 2)).trimmed();
    }
    return {};
}

// One article by Message-ID over a plain reader connection of the test; empty when the
// server does not have it.
QByteArray fetchArticle(quint16 port, const QString &messageId)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(10000))
        return {};
    QByteArray received;
    auto readUntil = [&](const QByteArray &end) {
        while (!received.contains(end) && socket.waitForReadyRead(10000))
            received += socket.readAll();
        return received.contains(end);
    };
    if (!readUntil("\r\n"))
        return {};
    received.clear();
    socket.write("ARTICLE " + messageId.toLatin1() + "\r\n");
    if (!readUntil("\r\n") || !received.startsWith("220"))
        return {};
    readUntil("\r\n.\r\n");
    socket.write("QUIT\r\n");
    socket.waitForBytesWritten(2000);
    return received;
}

Account *newsAccount()
{
    for (Account *account : accountStore().accounts()) {
        if (account->type() == AccountType::News)
            return account;
    }
    return nullptr;
}

Group *groupNamed(const QString &name)
{
    for (Group *group : groupStore().groups()) {
        if (group->rawName == name)
            return group;
    }
    return nullptr;
}

QList<QByteArray> subjectsIn(Group *group)
{
    QList<QByteArray> subjects;
    for (int number : indexNumbers(group))
        subjects << headerOf(group->messageData(number, true), "Subject").toUtf8();
    return subjects;
}

const QString newsgroup = QStringLiteral("test.sorvelle");

// The entry of a subscription list for a whole group name, at whatever depth.
QTreeWidgetItem *entryNamed(QTreeWidget *list, const QString &name)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it) {
        auto *entry = static_cast<SubsWindowItem *>(*it);
        if (entry->listed && entry->fullName == name)
            return entry;
    }
    return nullptr;
}

} // namespace

class TestFirstNews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void newNewsAccountFetchesTheGroupList();
    void subscribingAndTransferBringTheArticles();
    void followupFromThePaneReachesTheServer();
    void tabKeptAndQuitFromTheFileMenu();

private:
    std::unique_ptr<AnsweringPrompts> prompts;
    std::unique_ptr<ModalHands> hands;
    Group *group = nullptr;
    bool started = false;
};

void TestFirstNews::initTestCase()
{
    const QString material = QStringLiteral(SORVELLE_TLS_MATERIAL);
    if (!QFile::exists(material + QStringLiteral("/complete"))) {
        QProcess script;
        script.start(QStringLiteral("sh"), {QStringLiteral(SORVELLE_TLS_SCRIPT), material});
        QVERIFY(script.waitForFinished(60000) && script.exitCode() == 0);
    }
    inn = std::make_unique<InnServer>();
    inn->setTlsFiles(material + "/good.pem", material + "/good.key");
    inn->addGroup(newsgroup, QStringLiteral("Sorvelle tests"));
    inn->addGroup(QStringLiteral("test.other"), QStringLiteral("Not for us"));
    QVERIFY2(inn->start(), qPrintable(inn->log()));
    QList<QByteArray> articles;
    for (int n = 1; n <= 3; ++n)
        articles << InnServer::makeArticle(newsgroup, QStringLiteral("<%1.news@example.org>").arg(n),
                                           QStringLiteral("news %1").arg(n),
                                           "Article " + QByteArray::number(n) + "\nof three\n");
    QVERIFY2(inn->feedArticles(articles), qPrintable(inn->log()));

    prompts = std::make_unique<AnsweringPrompts>();
    prompts->rules = {{"You have not set up any incoming mail accounts", 2},
                      {"You have not set up any outgoing mail accounts", 2},
                      {"Do you want to make it your default?", 2},
                      {"Would you like to fetch a list of newsgroups", 1}};
    hands = std::make_unique<ModalHands>();
    hands->add(identityWizardHand(QStringLiteral("News Reader"), QStringLiteral("reader@example.net")));

    registerSubsystems(lifecycle());
    auto *app = static_cast<Orvane *>(QCoreApplication::instance());
    QVERIFY(app->startUp(Orvane::ownMessage({})));
    started = true;
    QVERIFY(mainWindows().main());
    QCOMPARE(hands->waiting(), 0);
    QVERIFY(QTest::qWaitForWindowExposed(mainWindows().main()));
    screenshot(QStringLiteral("1-started"));
}

void TestFirstNews::cleanupTestCase()
{
    if (started && !programEnded)
        QCoreApplication::instance()->exit(0);
    hands.reset();
}

void TestFirstNews::newNewsAccountFetchesTheGroupList()
{
    hands->add([](QWidget *window) {
        auto *wizard = qobject_cast<AccountWizard *>(window);
        if (!wizard)
            return false;
        clickNext(wizard);
        wizard->newsButton()->click();
        clickNext(wizard);
        QTest::keyClicks(wizard->hostField(), QStringLiteral("127.0.0.1:%1").arg(inn->port()));
        wizard->sslBox()->click();
        clickNext(wizard);
        wizard->needLoginBox()->click();
        QTest::keyClicks(wizard->userField(), InnServer::user());
        QTest::keyClicks(wizard->passwordField(), InnServer::password());
        QTest::keyClicks(wizard->confirmField(), InnServer::password());
        while (wizard->currentId() != AccountWizard::FinishPage && clickNext(wizard)) {
        }
        screenshot(QStringLiteral("2-wizard-finish"));
        wizard->button(QWizard::FinishButton)->click();
        return true;
    });
    mainWindows().main()->action(QStringLiteral("CreateAccount"))->trigger();
    QCOMPARE(hands->waiting(), 0);
    Account *news = newsAccount();
    QVERIFY(news);
    QCOMPARE(news->port(), int(inn->port()));
    QVERIFY(news->hasFlag(AccountFlag::UseTLS));
    QVERIFY(prompts->askedTexts().join('\n').contains("Would you like to fetch a list of newsgroups"));
    QVERIFY2(prompts->unexpected.isEmpty(), qPrintable(prompts->unexpected.join('\n')));

    // The subscription window lists what the server carries once the list has come.
    mainWindows().main()->action(QStringLiteral("NewsgroupSubscription"))->trigger();
    SubsWindow *subs = SubsWindow::newsWindow();
    QVERIFY(subs);
    QVERIFY(QTest::qWaitForWindowExposed(subs));
    const bool listed = waitFor([subs] { return transfersIdle() && subs->allEntries().size() >= 2; }, 20000);
    QStringList errors;
    for (const FetcherError &error : news->errors)
        errors << error.text;
    QVERIFY2(listed, qPrintable(subs->allEntries().join('|') + errors.join('\n')));
    QVERIFY2(entryNamed(subs->allView(), newsgroup), qPrintable(subs->allEntries().join('|')));
    QVERIFY(entryNamed(subs->allView(), QStringLiteral("test.other")));
    screenshot(QStringLiteral("3-subscriptions"));
}

void TestFirstNews::subscribingAndTransferBringTheArticles()
{
    SubsWindow *subs = SubsWindow::newsWindow();
    QVERIFY(subs);
    QTreeWidgetItem *row = entryNamed(subs->allView(), newsgroup);
    QVERIFY(row);
    // The hierarchy node opened as by its arrow, then the entry clicked.
    for (QTreeWidgetItem *node = row->parent(); node; node = node->parent())
        subs->allView()->expandItem(node);
    subs->allView()->scrollToItem(row);
    QTest::mouseClick(subs->allView()->viewport(), Qt::LeftButton, {},
                      subs->allView()->visualItemRect(row).center());
    QVERIFY(row->isSelected());
    QPushButton *subscribe = nullptr;
    for (QPushButton *button : subs->findChildren<QPushButton *>()) {
        if (button->text() == QStringLiteral("&Subscribe"))
            subscribe = button;
    }
    QVERIFY(subscribe);
    QTest::mouseClick(subscribe, Qt::LeftButton);
    group = groupNamed(newsgroup);
    QVERIFY(group);
    QVERIFY(!groupNamed(QStringLiteral("test.other")));
    screenshot(QStringLiteral("4-subscribed"));
    QTest::keyClick(subs, Qt::Key_Escape);
    QVERIFY(waitFor([] { return !SubsWindow::newsWindow() || !SubsWindow::newsWindow()->isVisible(); }, 10000));

    mainWindows().main()->action(QStringLiteral("TransferAll"))->trigger();
    QVERIFY2(waitFor([this] { return indexNumbers(group).size() == 3 && transfersIdle(); }),
             qPrintable(prompts->askedTexts().join('\n')));
    QList<QByteArray> subjects = subjectsIn(group);
    std::sort(subjects.begin(), subjects.end());
    QCOMPARE(subjects, QList<QByteArray>({"news 1", "news 2", "news 3"}));

    auto *list = qobject_cast<MessageList *>(
        mainWindows().main()->showGroup(group, ListDisplayMode::EveryMessage));
    QVERIFY(list);
    int second = 0;
    for (int number : indexNumbers(group))
        if (headerOf(group->messageData(number, true), "Subject") == QLatin1String("news 2"))
            second = number;
    GroupViewerItem *line = list->findRow(group, second);
    QVERIFY(line);
    list->listView()->scrollToItem(line);
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {},
                      list->listView()->visualItemRect(line).center());
    QVERIFY(waitFor([] { return mainWindows().main()->messageViewer()->hasMessage(); }, 10000));
    QCOMPARE(mainWindows().main()->messageViewer()->group(), group);
    QCOMPARE(mainWindows().main()->messageViewer()->messageNumber(), second);
    screenshot(QStringLiteral("5-article-read"));
    QVERIFY2(prompts->unexpected.isEmpty(), qPrintable(prompts->unexpected.join('\n')));
}

// The user answers the shown article with Followup from the pane, types a line above the
// quote and posts it.
void TestFirstNews::followupFromThePaneReachesTheServer()
{
    QVERIFY(group);
    Account *news = newsAccount();
    QVERIFY(news);
    auto *pane = dynamic_cast<MessageViewer *>(mainWindows().main()->messageViewer());
    QVERIFY(pane && pane->hasMessage());
    pane->setFocus();
    const qsizetype windowsBefore = SendWindow::openWindows().size();
    mainWindows().main()->action(QStringLiteral("Followup"))->trigger();
    QCOMPARE(SendWindow::openWindows().size(), windowsBefore + 1);
    SendWindow *compose = SendWindow::openWindows().last();
    QVERIFY(QTest::qWaitForWindowExposed(compose));
    QCOMPARE(compose->recipients().newsgroups, newsgroup);
    QCOMPARE(compose->headers().subject, QStringLiteral("Re: news 2"));
    compose->bodyEditor()->setFocus();
    compose->bodyEditor()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(compose->bodyEditor(), QStringLiteral("A followup from the pane."));
    QTest::keyClick(compose->bodyEditor(), Qt::Key_Return);
    screenshot(QStringLiteral("6-followup-typed"));
    QVERIFY(compose->action(QStringLiteral("PostNews")));
    compose->action(QStringLiteral("PostNews"))->trigger();

    // The queued article's Message-ID, before the transfer takes it.
    QString id;
    for (int number : indexNumbers(groupStore().outbox()))
        id = headerOf(groupStore().outbox()->messageData(number, true), "Message-ID");
    if (!indexNumbers(groupStore().outbox()).isEmpty())
        mainWindows().main()->action(QStringLiteral("TransferAll"))->trigger();
    QVERIFY2(waitFor([] { return indexNumbers(groupStore().outbox()).isEmpty() && transfersIdle(); }),
             qPrintable(prompts->askedTexts().join('\n')));
    QVERIFY(news->errors.isEmpty());

    // The next transfer brings it back into the group.
    mainWindows().main()->action(QStringLiteral("TransferAll"))->trigger();
    QVERIFY2(waitFor([this] { return indexNumbers(group).size() == 4 && transfersIdle(); }),
             qPrintable(prompts->askedTexts().join('\n')));
    QByteArray back;
    for (int number : indexNumbers(group)) {
        const QByteArray raw = group->messageData(number, true);
        if (headerOf(raw, "Subject") == QLatin1String("Re: news 2")) {
            back = raw;
            followupNumber = number;
        }
    }
    QVERIFY(!back.isEmpty());
    QVERIFY(back.contains("A followup from the pane."));
    QCOMPARE(headerOf(back, "References"), QStringLiteral("<2.news@example.org>"));
    if (id.isEmpty())
        id = headerOf(back, "Message-ID");
    QCOMPARE(headerOf(back, "Message-ID"), id);

    // A copy in "Sent news".
    QVERIFY(groupStore().sentNews());
    QVERIFY(subjectsIn(groupStore().sentNews()).contains("Re: news 2"));

    const QByteArray served = fetchArticle(inn->port(), id);
    QVERIFY2(!served.isEmpty(), qPrintable(inn->log()));
    QVERIFY(served.contains("\r\nNewsgroups: test.sorvelle\r\n"));
    QVERIFY(served.contains("\r\nSubject: Re: news 2\r\n"));
    QVERIFY(served.contains("A followup from the pane.\r\n"));
    QVERIFY(served.contains("> Article 2"));

    auto *list = qobject_cast<MessageList *>(
        mainWindows().main()->showGroup(group, ListDisplayMode::EveryMessage));
    QVERIFY(list);
    screenshot(QStringLiteral("7-followup-back"));
    QVERIFY2(prompts->unexpected.isEmpty(), qPrintable(prompts->unexpected.join('\n')));
}

// The user keeps the group's tab for the next start ("&Save Tabs" of the tab's own menu)
// and quits with File > Exit: the program's own quit, whose savers write what the next
// start reads.
void TestFirstNews::tabKeptAndQuitFromTheFileMenu()
{
    QVERIFY(group && followupNumber > 0);
    hQTabWidget *tabs = mainWindows().main()->tabWidget();
    QVERIFY(tabs);
    const int index = tabs->indexOf(mainWindows().main()->findGroupTab(group));
    QVERIFY(index >= 0);
    prompts->realMenus = true;
    chooseInNextPopup(QStringLiteral("&Save Tabs"));
    QTest::mouseClick(tabs->tabBar(), Qt::RightButton, {}, tabs->tabBar()->tabRect(index).center());
    prompts->realMenus = false;
    QCOMPARE(Config::getIntList(ConfigKey::GroupTabs), QLinkedList<int>{group->id});

    QVERIFY(waitFor(transfersSettled));
    const std::optional<int> code = quitFromTheFileMenu(mainWindows().main());
    QVERIFY2(code, qPrintable(QStringLiteral("File > Exit did not end the program; asked: ")
                              + prompts->askedTexts().join(QStringLiteral(" | "))));
    QCOMPARE(*code, 0);
    QVERIFY(!mainWindows().main() || !mainWindows().main()->isVisible());
    QVERIFY2(prompts->unexpected.isEmpty(), qPrintable(prompts->unexpected.join('\n')));
    groupIndexPath = group->filePath(QStringLiteral("Index"));
    const std::optional<IndexRecord> record = storedIndexRecord(groupIndexPath, followupNumber);
    QVERIFY(record);
    savedTabsSetting = settingsLine(configDirectory(), "GroupTabs");
    QCOMPARE(savedTabsSetting, "GroupTabs=" + QByteArray::number(group->id));
    programEnded = true;
}

// The user starts the built program again once the first has ended.
class TestRestart : public QObject
{
    Q_OBJECT

private slots:
    void builtProgramShowsTheFollowup();
};

void TestRestart::builtProgramShowsTheFollowup()
{
    const QString wrong = restartAndLook(QStringLiteral(SORVELLE_EXECUTABLE), *environment, platform,
                                         QStringLiteral("firstnews"), QStringLiteral("8-restarted"));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // What it showed: the saved tab, the group, whose followup is still there once the
    // restarted program has saved in its turn.
    QCOMPARE(settingsLine(environment->defaultConfigDirectory(), "GroupTabs"), savedTabsSetting);
    const std::optional<IndexRecord> record = storedIndexRecord(groupIndexPath, followupNumber);
    QVERIFY(record);
    QVERIFY(!record->has(IndexFlag::Removed));
}

int main(int argc, char *argv[])
{
    environment = new TestEnvironment;
    // Read by the application object: the test server's CA is trusted, nothing else added.
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(QStringLiteral(SORVELLE_TLS_MATERIAL "/ca.pem")));
    int result = runThenRestart<TestFirstNews, TestRestart>(argc, argv, platform, programEnded);
    inn.reset();
    return result;
}

#include "tst_firstnews.moc"
