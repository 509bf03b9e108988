// A new user's first start of the whole program against a real dovecot and a real SMTP
// server on 127.0.0.1: the identity wizard, then the first-use offer runs the account wizard
// for incoming and for outgoing mail; the new POP3 account fetches at once; an account with
// a wrong password ends in "Transfer Errors", whose double click opens the editor where the
// password is corrected; the SMTP account delivers the outbox; an online IMAP account shows
// its folders in the tree. The user quits from the File menu; nothing the session wrote
// holds a password in any form. Then the built executable is started again on the same home
// and shows the inbox with the replied message.
//
// With SORVELLE_SCREENSHOT_DIR set (under Xvfb), the whole screen is saved after each step
// as firstuse-<step>.png, the restarted program's as firstuse-6-restarted.png.
//
// The executable's own registration (registerSubsystems), so that this run wires exactly
// what the program does.
#include "program/registration.h"

#include "app/orvane.h"
#include "compose/identity.h"
#include "compose/identitywizard.h"
#include "store/grouplist.h"
#include "toolkit/util/lifecycle.h"

#include "dovecotserver.h"
#include "smtpserver.h"
#include "testenvironment.h"
#include "userhands.h"

#include "accountwindows/accounteditor_p.h"
#include "accountwindows/accountlistitem_p.h"
#include "accountwindows/accountmanager_p.h"
#include "accountwindows/accountwizard_p.h"
#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/accountsfile.h"
#include "app/mainwindow.h"
#include "compose/sendwindow.h"
#include "folders/foldertree.h"
#include "folders/grouplistview.h"
#include "folders/groupvieweritem_p.h"
#include "folders/messagelist.h"
#include "message/message.h"
#include "viewer/messageviewer.h"
#include "store/fetchedmessage.h"
#include "store/storing.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/indexrecord.h"
#include "toolkit/hqaction.h"
#include "toolkit/orvanelistview.h"
#include "toolkit/promptservice.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/globallog.h"
#include "transfer/fetcher.h"
#include "transfer/fetchererrorlist.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

TestEnvironment *environment = nullptr;
// Everything the process writes to its standard error, for the secrets check.
QString stderrCopy;
int savedStderr = -1;

const QString user = QStringLiteral("tester");
const QString password = QStringLiteral("Corr3ct-horse!");
const QString wrongPassword = QStringLiteral("wr0ng-Battery?");
const QString smtpUser = QStringLiteral("sender");
const QString smtpPassword = QStringLiteral("Smtp-Staple#9");

// The peers outlive the in-process run: the restarted program finds them where its
// accounts say.
std::unique_ptr<DovecotServer> dovecot;
std::unique_ptr<SmtpServer> smtp;

// What the in-process run leaves for the restart: the platform it ran on, the replied
// message and where its group's index lies, and whether the program ended by its own quit.
QString platform;
int repliedNumber = 0;
QString inboxIndexPath;
bool programEnded = false;

void screenshot(const QString &step)
{
    saveScreenshot(QStringLiteral("firstuse"), step);
}

// The account wizard as a new user fills it in: the kind of account, then the host with its
// port, SSL/TLS, the login, and Finish.
std::function<bool(QWidget *)> accountWizardHand(const QString &kind, AccountType incoming,
                                                 const QString &host, const QString &login,
                                                 const QString &secret)
{
    return [=](QWidget *window) {
        auto *wizard = qobject_cast<AccountWizard *>(window);
        if (!wizard)
            return false;
        clickNext(wizard);
        if (kind == "sending")
            wizard->sendingButton()->click();
        else
            wizard->receivingButton()->click();
        clickNext(wizard);
        if (wizard->currentId() == AccountWizard::IncomingTypePage) {
            wizard->incomingButton(incoming)->click();
            clickNext(wizard);
        }
        QTest::keyClicks(wizard->hostField(), host);
        wizard->sslBox()->click();
        clickNext(wizard);
        wizard->needLoginBox()->click();
        QTest::keyClicks(wizard->userField(), login);
        QTest::keyClicks(wizard->passwordField(), secret);
        QTest::keyClicks(wizard->confirmField(), secret);
        while (wizard->currentId() != AccountWizard::FinishPage && clickNext(wizard)) {
        }
        screenshot(QStringLiteral("wizard-") + kind + QLatin1Char('-')
                   + QString::number(accountTypeNumber(incoming)));
        wizard->button(QWizard::FinishButton)->click();
        return true;
    };
}

QByteArray sample(int n)
{
    return "From: Friend <friend@example.org>\nTo: tester@example.net\nSubject: welcome "
        + QByteArray::number(n) + "\nMessage-ID: <" + QByteArray::number(n)
        + ".first@example.org>\n\n.a line with a leading dot\ncaf\xc3\xa9 8-bit\nthe end\n";
}

QByteArray crlf(QByteArray lf)
{
    return lf.replace("\n", "\r\n");
}

// What went wrong, for a failure message: the reports shown and the accounts' errors.
QByteArray diagnosis(const QList<PromptRequest> &asked)
{
    QStringList lines;
    for (const PromptRequest &request : asked)
        lines << QStringLiteral("prompt: ") + request.text;
    for (Account *account : accountStore().accounts()) {
        for (const FetcherError &error : account->errors)
            lines << QStringLiteral("error of %1: %2").arg(account->name(), error.text);
    }
    return lines.join('\n').toUtf8();
}

QMap<QByteArray, QByteArray> storedBy(Account *account)
{
    QMap<QByteArray, QByteArray> stored;
    for (int number : groupStore().inbox()->messageNumbers(account)) {
        const QByteArray raw = groupStore().inbox()->messageData(number, true);
        stored.insert(raw.mid(raw.indexOf("Subject: ") + 9).split('\n').first(), raw);
    }
    return stored;
}

Account *accountOfType(AccountType type, const QString &withPassword = QString())
{
    for (Account *account : accountStore().accounts()) {
        if (account->type() == type && (withPassword.isEmpty() || account->password() == withPassword))
            return account;
    }
    return nullptr;
}

} // namespace

class TestFirstUse : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstStartSetsUpIdentityAndAccounts();
    void newPop3AccountFetchesAtOnce();
    void wrongPasswordIsCorrectedFromTransferErrors();
    void smtpAccountDeliversTheOutbox();
    void replyFromTheToolbarReachesTheServer();
    void onlineImapAccountShowsItsFolders();
    void quittingFromTheFileMenuSavesAndEnds();
    void noPasswordInAnythingWritten();

private:
    std::unique_ptr<AnsweringPrompts> prompts;
    std::unique_ptr<ModalHands> hands;
    bool started = false;
};

void TestFirstUse::initTestCase()
{
    const QString material = QStringLiteral(SORVELLE_TLS_MATERIAL);
    if (!QFile::exists(material + QStringLiteral("/complete"))) {
        QProcess script;
        script.start(QStringLiteral("sh"), {QStringLiteral(SORVELLE_TLS_SCRIPT), material});
        QVERIFY(script.waitForFinished(60000) && script.exitCode() == 0);
    }
    dovecot = std::make_unique<DovecotServer>(material + "/good.pem", material + "/good.key");
    dovecot->addUser(user, password);
    QVERIFY2(dovecot->start(), qPrintable(dovecot->log()));
    for (int n = 1; n <= 3; ++n)
        dovecot->deliver(user, crlf(sample(n)));
    smtp = std::make_unique<SmtpServer>(material);
    QVERIFY2(smtp->start(smtpUser, smtpPassword), qPrintable(smtp->log()));

    prompts = std::make_unique<AnsweringPrompts>();
    prompts->rules = {{"You have not set up any incoming mail accounts", 1},
                      {"You have not set up any outgoing mail accounts", 1},
                      {"Do you want to make it your default?", 2},
                      {"Would you like to fetch a list of folders", 1}};
    hands = std::make_unique<ModalHands>();
    hands->add(identityWizardHand(QStringLiteral("New User"), QStringLiteral("new.user@example.net"),
                                  [] { screenshot(QStringLiteral("1-identity")); }));
    hands->add(accountWizardHand("receiving", AccountType::POP3,
                                 QStringLiteral("127.0.0.1:%1").arg(dovecot->pop3sPort), user,
                                 password));
    hands->add(accountWizardHand("sending", AccountType::None,
                                 QStringLiteral("127.0.0.1:%1").arg(smtp->startTlsPort), smtpUser,
                                 smtpPassword));

    registerSubsystems(lifecycle());
    auto *app = static_cast<Orvane *>(QCoreApplication::instance());
    QVERIFY(app->startUp(Orvane::ownMessage({})));
    started = true;
    QVERIFY(mainWindows().main());
    QCOMPARE(hands->waiting(), 0);
    // What the secrets check reads: every transfer written to the global log too.
    Config::setBool(ConfigKey::EnableLogging, true);
    Config::setBool(ConfigKey::GlobalLogIncludesFetchers, true);
}

void TestFirstUse::cleanupTestCase()
{
    if (started && !programEnded)
        QCoreApplication::instance()->exit(0);
    hands.reset();
}

void TestFirstUse::firstStartSetsUpIdentityAndAccounts()
{
    QCOMPARE(identities().list.size(), 1);
    QCOMPARE(identities().list.first()->email, QStringLiteral("new.user@example.net"));
    QCOMPARE(accountStore().accounts().size(), 2);
    Account *pop = accountOfType(AccountType::POP3);
    QVERIFY(pop);
    QCOMPARE(pop->host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(pop->port(), int(dovecot->pop3sPort));
    QCOMPARE(pop->flags(), quint32(AccountFlag::DeleteFromServer | AccountFlag::UseTLS));
    Account *send = accountOfType(AccountType::SMTP);
    QVERIFY(send);
    QCOMPARE(send->port(), int(smtp->startTlsPort));
    QCOMPARE(send->flags(), quint32(AccountFlag::DeleteFromServer | AccountFlag::UseTLS));
    // Asked in this order, the identity wizard having run before them.
    QStringList questions;
    for (const PromptRequest &request : std::as_const(prompts->asked)) {
        if (request.kind == PromptKind::MsgBox)
            questions << request.text.section('\n', 0, 0);
    }
    QCOMPARE(questions.mid(0, 2),
             QStringList({"You have not set up any incoming mail accounts.",
                          "You have not set up any outgoing mail accounts."}));
    QVERIFY2(prompts->unexpected.isEmpty(), qPrintable(prompts->unexpected.join('\n')));
}

void TestFirstUse::newPop3AccountFetchesAtOnce()
{
    Account *pop = accountOfType(AccountType::POP3);
    QVERIFY(pop);
    mainWindows().main()->action(QStringLiteral("TransferAll"))->trigger();
    QVERIFY2(waitFor([pop] {
                 return groupStore().inbox()->messageNumbers(pop).size() == 3 && transfersIdle();
             }),
             diagnosis(prompts->asked).constData());
    const QMap<QByteArray, QByteArray> stored = storedBy(pop);
    for (int n = 1; n <= 3; ++n)
        QCOMPARE(stored.value("welcome " + QByteArray::number(n)), sample(n));
    // Flag 0x0001: taken off the server.
    QVERIFY(dovecot->inbox(user).isEmpty());
    QVERIFY(pop->errors.isEmpty());
}

void TestFirstUse::wrongPasswordIsCorrectedFromTransferErrors()
{
    dovecot->deliver(user, crlf(sample(4)));
    hands->add(accountWizardHand("receiving", AccountType::POP3,
                                 QStringLiteral("127.0.0.1:%1").arg(dovecot->pop3sPort), user,
                                 wrongPassword));
    mainWindows().main()->action(QStringLiteral("CreateAccount"))->trigger();
    QCOMPARE(hands->waiting(), 0);
    Account *wrong = accountOfType(AccountType::POP3, wrongPassword);
    QVERIFY(wrong);

    // Its protocol lines logged, as a user chasing a failure would ask for.
    mainWindows().main()->action(QStringLiteral("Accounts"))->trigger();
    AccountManager *manager = AccountManager::instance();
    QVERIFY(manager);
    manager->incomingList()->clearSelection();
    QVERIFY(manager->findItem(wrong));
    manager->findItem(wrong)->setSelected(true);
    QCOMPARE(manager->incomingList()->selectedCount(), 1);
    manager->propertiesButton()->click();
    AccountEditor *setup = manager->findChild<AccountEditor *>();
    QVERIFY(setup);
    QCOMPARE(setup->account(), wrong);
    setup->loggingBox()->setChecked(true);
    setup->buttonBox()->button(QDialogButtonBox::Ok)->click();
    QVERIFY(wrong->hasFlag(AccountFlag::Logging));
    manager->close();

    mainWindows().main()->slotTransferAccountSelected(wrong->id());
    QVERIFY2(waitFor([wrong] { return !wrong->errors.isEmpty() && transfersIdle(); }),
             diagnosis(prompts->asked).constData());
    QCOMPARE(dovecot->inbox(user).size(), 1);

    FetcherErrorList::open(mainWindows().main());
    FetcherErrorList *errors = FetcherErrorList::instance();
    QVERIFY(errors);
    QTreeWidgetItem *row = nullptr;
    for (int i = 0; i < errors->view()->topLevelItemCount(); ++i) {
        auto *item = static_cast<FetcherErrorListItem *>(errors->view()->topLevelItem(i));
        if (item->error().account == wrong)
            row = item;
    }
    QVERIFY(row);
    QVERIFY(QTest::qWaitForWindowExposed(errors));
    errors->view()->scrollToItem(row);
    // A double click as the view receives it: press, release, then the double click.
    const QPoint where = errors->view()->visualItemRect(row).center();
    QTest::mouseClick(errors->view()->viewport(), Qt::LeftButton, {}, where);
    QTest::mouseDClick(errors->view()->viewport(), Qt::LeftButton, {}, where);
    AccountEditor *editor = errors->findChild<AccountEditor *>();
    QVERIFY(editor);
    QCOMPARE(editor->account(), wrong);
    editor->passwordField()->clear();
    editor->confirmField()->clear();
    QTest::keyClicks(editor->passwordField(), password);
    QTest::keyClicks(editor->confirmField(), password);
    editor->buttonBox()->button(QDialogButtonBox::Apply)->click();
    QCOMPARE(wrong->password(), password);
    editor->close();
    errors->close();

    mainWindows().main()->slotTransferAccountSelected(wrong->id());
    QVERIFY2(waitFor([wrong] {
                 return groupStore().inbox()->messageNumbers(wrong).size() == 1 && transfersIdle();
             }),
             diagnosis(prompts->asked).constData());
    QCOMPARE(storedBy(wrong).value("welcome 4"), sample(4));
    QVERIFY(dovecot->inbox(user).isEmpty());
    QVERIFY2(prompts->unexpected.isEmpty(), qPrintable(prompts->unexpected.join('\n')));
}

void TestFirstUse::smtpAccountDeliversTheOutbox()
{
    Account *send = accountOfType(AccountType::SMTP);
    QVERIFY(send);
    FetchedMessage queued;
    queued.target = groupStore().outbox();
    queued.account = send;
    queued.raw = "X-ORVANE-RCPT-TO: <friend@example.org>\nFrom: New User <new.user@example.net>\n"
                 "To: friend@example.org\nSubject: hello from the wizard\n"
                 "Message-ID: <sent.1@example.net>\n\nIt works.\n";
    QVERIFY(storeFetchedMessage(queued));
    mainWindows().main()->action(QStringLiteral("SendAll"))->trigger();
    QVERIFY2(waitFor([] { return !smtp->received().isEmpty() && transfersIdle(); }),
             diagnosis(prompts->asked).constData());
    const SmtpServer::Received got = smtp->received().first();
    QVERIFY(got.tls);
    QCOMPARE(got.authUser, smtpUser);
    QCOMPARE(got.rcptTos, QStringList{"friend@example.org"});
    QVERIFY(got.data.contains("Subject: hello from the wizard\r\n"));
    QVERIFY(groupStore().outbox()->messageNumbers(send).isEmpty());
}

// The user opens the inbox, reads a message in the pane, answers it from the toolbar's
// reply button, types a line above the quote and sends it.
void TestFirstUse::replyFromTheToolbarReachesTheServer()
{
    Account *send = accountOfType(AccountType::SMTP);
    Account *pop = accountOfType(AccountType::POP3);
    QVERIFY(send && pop);
    const qsizetype before = smtp->received().size();
    int original = 0;
    for (int number : groupStore().inbox()->messageNumbers(pop))
        if (Message(groupStore().inbox()->messageData(number)).subject() == QLatin1String("welcome 1"))
            original = number;
    QVERIFY(original > 0);

    auto *list = qobject_cast<MessageList *>(
        mainWindows().main()->showGroup(groupStore().inbox(), ListDisplayMode::EveryMessage));
    QVERIFY(list);
    GroupViewerItem *row = list->findRow(groupStore().inbox(), original);
    QVERIFY(row);
    list->listView()->scrollToItem(row);
    QTest::mouseClick(list->listView()->viewport(), Qt::LeftButton, {},
                      list->listView()->visualItemRect(row).center());
    QVERIFY(waitFor([] { return mainWindows().main()->messageViewer()->hasMessage(); }, 10000));
    QCOMPARE(mainWindows().main()->messageViewer()->messageNumber(), original);
    screenshot(QStringLiteral("2-inbox-read"));

    QToolButton *reply = mainWindows().main()->replyToolButton();
    QVERIFY(reply);
    const qsizetype windowsBefore = SendWindow::openWindows().size();
    reply->click();
    QCOMPARE(SendWindow::openWindows().size(), windowsBefore + 1);
    SendWindow *compose = SendWindow::openWindows().last();
    QVERIFY(QTest::qWaitForWindowExposed(compose));
    QCOMPARE(compose->headers().subject, QStringLiteral("Re: welcome 1"));
    // The quote: the original's short lines joined into one quoted paragraph.
    QVERIFY2(compose->bodyEditor()->toPlainText().contains(QStringLiteral("> .a line with a leading dot")),
             qPrintable(compose->bodyEditor()->toPlainText()));
    compose->bodyEditor()->setFocus();
    compose->bodyEditor()->moveCursor(QTextCursor::Start);
    QTest::keyClicks(compose->bodyEditor(), QStringLiteral("Thanks, it arrived."));
    QTest::keyClick(compose->bodyEditor(), Qt::Key_Return);
    screenshot(QStringLiteral("3-reply-typed"));
    compose->action(QStringLiteral("SendMail"))->trigger();

    // Sent at once or queued: Send All drains whatever waits.
    if (!groupStore().outbox()->messageNumbers(send).isEmpty())
        mainWindows().main()->action(QStringLiteral("SendAll"))->trigger();
    QVERIFY2(waitFor([before] { return smtp->received().size() > before && transfersIdle(); }),
             diagnosis(prompts->asked).constData());
    const SmtpServer::Received got = smtp->received().last();
    QCOMPARE(got.rcptTos, QStringList{"friend@example.org"});
    QVERIFY2(got.data.contains("In-Reply-To: <1.first@example.org>\r\n"), got.data.constData());
    QVERIFY(got.data.contains("Subject: Re: welcome 1\r\n"));
    QVERIFY(got.data.contains("Thanks, it arrived."));
    QVERIFY(got.data.contains("> .a line with a leading dot"));
    QVERIFY(groupStore().outbox()->messageNumbers(send).isEmpty());
    bool copied = false;
    for (int number : indexNumbers(groupStore().sentMail()))
        copied = copied
                 || Message(groupStore().sentMail()->messageData(number)).subject()
                        == QLatin1String("Re: welcome 1");
    QVERIFY(copied);
    // The original now carries the replied mark.
    QVERIFY(indexIsReplied(groupStore().inbox(), original));
    repliedNumber = original;
    inboxIndexPath = groupStore().inbox()->filePath(QStringLiteral("Index"));
    screenshot(QStringLiteral("4-replied"));
    QVERIFY2(prompts->unexpected.isEmpty(), qPrintable(prompts->unexpected.join('\n')));
}

void TestFirstUse::onlineImapAccountShowsItsFolders()
{
    hands->add(accountWizardHand("receiving", AccountType::OnlineIMAP,
                                 QStringLiteral("127.0.0.1:%1").arg(dovecot->imapPort), user,
                                 password));
    mainWindows().main()->action(QStringLiteral("CreateAccount"))->trigger();
    QCOMPARE(hands->waiting(), 0);
    Account *imap = accountOfType(AccountType::OnlineIMAP);
    QVERIFY(imap);
    QCOMPARE(imap->flags(), quint32(0x0103));
    auto *tree = qobject_cast<FolderTree *>(mainWindows().main()->folderTree());
    QVERIFY(tree);
    const bool shown = waitFor([tree, imap] {
        GroupListItem *root = tree->rowOf(imap);
        return root && root->childCount() > 0 && transfersIdle();
    });
    if (!shown) {
        QStringList groups;
        for (Group *group : groupStore().groups())
            groups << QStringLiteral("%1 type %2 account %3").arg(group->rawName).arg(groupTypeNumber(group->type)).arg(group->accountId);
        QFile folders(imap->foldersPath());
        folders.open(QIODevice::ReadOnly);
        qWarning("root %p, groups: %s\nFolders: %s\n%s", static_cast<void *>(tree->rowOf(imap)),
                 qPrintable(groups.join(", ")), folders.readAll().constData(),
                 diagnosis(prompts->asked).constData());
    }
    QVERIFY(shown);
    screenshot(QStringLiteral("5-imap-folders"));
    GroupListItem *root = tree->rowOf(imap);
    QVERIFY(root->text(0).contains(imap->name()));
    QStringList children;
    for (int i = 0; i < root->childCount(); ++i)
        children << root->child(i)->text(0);
    QVERIFY2(children.join(',').contains("Inbox", Qt::CaseInsensitive), qPrintable(children.join(',')));
}

// The user quits with File > Exit: the program's own quit, whose savers write what the
// next start reads.
void TestFirstUse::quittingFromTheFileMenuSavesAndEnds()
{
    QVERIFY(repliedNumber > 0);
    QVERIFY(waitFor(transfersSettled));
    const std::optional<int> code = quitFromTheFileMenu(mainWindows().main());
    QVERIFY2(code, qPrintable(QStringLiteral("File > Exit did not end the program; asked: ")
                              + prompts->askedTexts().join(QStringLiteral(" | "))));
    QCOMPARE(*code, 0);
    QVERIFY(!mainWindows().main() || !mainWindows().main()->isVisible());
    QVERIFY2(prompts->unexpected.isEmpty(), qPrintable(prompts->unexpected.join('\n')));
    const std::optional<IndexRecord> record = storedIndexRecord(inboxIndexPath, repliedNumber);
    QVERIFY(record);
    QVERIFY(record->has(IndexFlag::Replied));
    programEnded = true;
}

void TestFirstUse::noPasswordInAnythingWritten()
{
    // Whatever is still buffered goes to the files first.
    QVERIFY(writeAccounts());
    for (Account *account : accountStore().accounts())
        account->closeLog();
    closeGlobalLog();
    Config::setBool(ConfigKey::EnableLogging, false);
    fflush(stderr);
    // The global log took the transfers' lines too.
    QFile global(configDirectory() + QStringLiteral("/Log"));
    QVERIFY(global.open(QIODevice::ReadOnly));
    QVERIFY(global.readAll().contains(">>>> PASS *"));
    QByteArray everything;
    QDirIterator files(configDirectory(), QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    QStringList scanned;
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) {
            everything += file.readAll();
            scanned << file.fileName();
        }
    }
    QVERIFY(scanned.join(' ').contains("/Log"));
    QFile captured(environment->root() + QStringLiteral("/stderr"));
    QVERIFY(captured.open(QIODevice::ReadOnly));
    everything += captured.readAll();
    // The failed login and the one after the correction were logged, masked.
    QVERIFY(everything.contains("-ERR [AUTH] Authentication failed."));
    QVERIFY(everything.contains(">>>> PASS *"));
    for (const QString &secret : {password, wrongPassword, smtpPassword}) {
        const QByteArray s = secret.toUtf8();
        for (const QString &name : {user, smtpUser}) {
            const QByteArray u = name.toUtf8();
            const QList<QByteArray> forms = {s, s.toBase64(), (u + '\0' + u + '\0' + s).toBase64(),
                                             (QByteArray(1, '\0') + u + '\0' + s).toBase64()};
            for (const QByteArray &form : forms)
                QVERIFY2(!everything.contains(form), form.constData());
        }
    }
}

// The user starts the built program again once the first has ended.
class TestRestart : public QObject
{
    Q_OBJECT

private slots:
    void builtProgramShowsTheRepliedMessage();
};

void TestRestart::builtProgramShowsTheRepliedMessage()
{
    QByteArray output;
    const QString wrong = restartAndLook(QStringLiteral(SORVELLE_EXECUTABLE), *environment, platform,
                                         QStringLiteral("firstuse"), QStringLiteral("6-restarted"), &output);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // What it showed: the inbox (no saved tabs, the inbox shown at start), whose original
    // is still marked replied once the restarted program has saved in its turn.
    QFile config(environment->defaultConfigDirectory() + QStringLiteral("/Config"));
    QVERIFY(config.open(QIODevice::ReadOnly));
    const QList<QByteArray> settings = config.readAll().split('\n');
    QVERIFY(settings.contains("AutoDisplayInbox=true"));
    QVERIFY(settings.contains("GroupTabs="));
    const std::optional<IndexRecord> record = storedIndexRecord(inboxIndexPath, repliedNumber);
    QVERIFY(record);
    QVERIFY(record->has(IndexFlag::Replied));
    QVERIFY(!record->has(IndexFlag::Removed));
    for (const QString &secret : {password, wrongPassword, smtpPassword})
        QVERIFY(!output.contains(secret.toUtf8()));
}

int main(int argc, char *argv[])
{
    environment = new TestEnvironment;
    // Read by the application object: the test servers' CA is trusted, nothing else added.
    qputenv("SORVELLE_EXTRA_CA_FILE",
            QFile::encodeName(QStringLiteral(SORVELLE_TLS_MATERIAL "/ca.pem")));
    // The process's standard error goes to a file the last test searches.
    const QByteArray capture = QFile::encodeName(environment->root() + QStringLiteral("/stderr"));
    savedStderr = dup(2);
    if (FILE *file = std::freopen(capture.constData(), "w", stderr))
        setvbuf(file, nullptr, _IONBF, 0);
    int result = runThenRestart<TestFirstUse, TestRestart>(argc, argv, platform, programEnded);
    smtp.reset();
    dovecot.reset();
    // Show what was captured, so a failure can be read.
    QFile captured(QString::fromLocal8Bit(capture));
    if (savedStderr >= 0 && captured.open(QIODevice::ReadOnly)) {
        const QByteArray text = captured.readAll();
        if (::write(savedStderr, text.constData(), size_t(text.size())) < 0)
            result = result ? result : 1;
    }
    return result;
}

#include "tst_firstuse.moc"
