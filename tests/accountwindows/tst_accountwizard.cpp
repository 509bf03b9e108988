// The account wizard driven as a user does: the pages it visits, its Next rules, the account
// its answers make and the offer to fetch the new account's folder or newsgroup list.
#include "accountwindowsfixture.h"

#include "accountwindows/accountwizard_p.h"
#include "compose/identitywizard.h"
#include "toolkit/identityedit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace accountwindowstest;

// Drives AccountWizard through its real buttons and fields and compares the account it makes, or
// the lack of one, with what was entered. Most tests give runWizard a drive function; it runs
// while AccountWizard::createAccount blocks in the modal wizard, pressing buttons through a Hand
// that also records pages. answerAll is the drive for table rows and copies the summary texts
// before finishing. The account, the account store and, in places, the Accounts/Index file are
// checked after runWizard returns. Tests share static state, so init and cleanup reset it around
// each one. The declaration here lets page lists travel as table columns.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// The user's hand on the wizard: every page it reaches and what it saw there.
struct Hand
{
    // Set only while runWizard is inside createAccount, and null before and after. Read widgets in
    // the drive function and carry results out in visited, seen or captured locals.
    AccountWizard *wizard = nullptr;
    // Starts with the page the wizard opened on, then gains one id per accepted Next and per Back,
    // so a page passed twice appears twice.
    QList<int> visited;
    // Filled by answerAll alone: the four summary rows (type, host or file, user, identity), then
    // the caption of the host row.
    QStringList seen;

    // Visibility counts as well as enabled state, so a page that hides Next is treated as one that
    // cannot be left forwards.
    bool nextEnabled() const
    {
        QAbstractButton *next = wizard->button(QWizard::NextButton);
        return next->isVisible() && next->isEnabled();
    }
    // click() works synchronously, so currentId() already names the new page when it is recorded.
    // A refused Next records nothing and returns false.
    bool next()
    {
        if (!nextEnabled())
            return false;
        wizard->button(QWizard::NextButton)->click();
        visited << wizard->currentId();
        return true;
    }
    // Next until the page is reached; false when Next stops before it.
    bool nextTo(int page)
    {
        // The check comes before the press, so asking for the current page succeeds without
        // moving. It only goes forwards: a page already behind is not found, and the walk ends
        // where Next does.
        while (wizard->currentId() != page) {
            if (!next())
                return false;
        }
        return true;
    }
    // Unlike next(), this does not test the button first. Pressing a disabled Back would record
    // the current page a second time, so call it only where there is a page to return to.
    void back()
    {
        wizard->button(QWizard::BackButton)->click();
        visited << wizard->currentId();
    }
    void finish()
    {
        // If Finish cannot be pressed the wizard stays open; runWizard then rejects it and the
        // test sees a null account instead of a hang.
        QAbstractButton *done = wizard->button(QWizard::FinishButton);
        if (done->isVisible() && done->isEnabled())
            done->click();
    }
};

// What a row of the account table types into the wizard.
struct Typed
{
    // Tests build this struct by position, so the order of its fields matters to every brace list
    // below. answerAll treats a kind other than the first two as news.
    QString kind;        // "receiving", "sending" or "news"
    AccountType incoming = AccountType::None; // the incoming kind's type
    QString host;        // host field, or file field for a batch file
    bool ssl = false;
    QString user;
    QString password;
    // Has an effect only together with a user name or password, because answerAll leaves the login
    // page alone when both are empty.
    bool askLogin = false;
};

// Answers whichever pages the wizard shows. Each block tests the current page first, since the
// route depends on earlier answers: a batch file meets the file page and skips server and login,
// while SMTP and news skip the incoming kinds.
void answerAll(Hand &hand, const Typed &typed)
{
    AccountWizard *w = hand.wizard;
    hand.next(); // Introduction
    if (typed.kind == "receiving")
        w->receivingButton()->click();
    else if (typed.kind == "sending")
        w->sendingButton()->click();
    else
        w->newsButton()->click();
    hand.next();
    if (w->currentId() == AccountWizard::IncomingTypePage) {
        // A type without a button, such as None in the "receiving chosen, no kind" row, leaves
        // this page unanswered.
        if (QRadioButton *kind = w->incomingButton(typed.incoming))
            kind->click();
        hand.next();
    }
    if (w->currentId() == AccountWizard::FileNamePage) {
        w->fileField()->setText(typed.host);
        hand.next();
    }
    if (w->currentId() == AccountWizard::ServerNamePage) {
        QTest::keyClicks(w->hostField(), typed.host);
        w->sslBox()->setChecked(typed.ssl);
        hand.next();
    }
    if (w->currentId() == AccountWizard::LoginDetailsPage) {
        if (!typed.user.isEmpty() || !typed.password.isEmpty()) {
            // The box has to be ticked before typing, because the login fields are disabled until
            // then. The password is typed twice because Next stays disabled while the two differ.
            w->needLoginBox()->click();
            QTest::keyClicks(w->userField(), typed.user);
            QTest::keyClicks(w->passwordField(), typed.password);
            QTest::keyClicks(w->confirmField(), typed.password);
            w->askLoginBox()->setChecked(typed.askLogin);
        }
        hand.next();
    }
    // Passes the remaining pages with their preset answers: the identity page, and for online IMAP
    // the folder location page before it.
    hand.nextTo(AccountWizard::FinishPage);
    // Read before finish(), while the wizard and its labels are still there.
    for (int row = 0; row < 4; ++row)
        hand.seen << w->summaryLabel(row)->text();
    hand.seen << w->hostCaptionLabel()->text();
    hand.finish();
}

// Runs the wizard, the hand answering it; a hand that did not end it cancels it.
Account *runWizard(AccountType startType, Hand &hand, const std::function<void(Hand &)> &drive)
{
    // Registered before createAccount because that call does not return until the wizard has
    // ended. hand can be captured by reference for the same reason: it outlives the modal run.
    whenModal<AccountWizard>([&hand, drive](AccountWizard *w) {
        hand.wizard = w;
        hand.visited << w->currentId();
        drive(hand);
        // A drive function that stops halfway leaves the wizard open. Rejecting it lets
        // createAccount return, with null, so tests can end their drive on any page.
        if (w->isVisible())
            w->reject();
    });
    Account *made = AccountWizard::createAccount(startType, nullptr);
    hand.wizard = nullptr;
    return made;
}

} // namespace

// Qt Test runs the private slots as tests, taking rows from the slot of the same name ending in
// _data. initTestCase runs once; init and cleanup run around each test and each of its rows.
class TestAccountWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void accountFromTheAnswers_data();
    void accountFromTheAnswers();
    void groupListOffer_data();
    void groupListOffer();
    void pagesVisited_data();
    void pagesVisited();
    void batchThenSmtp();
    void nextFollowsTheFields();
    void loginBoxGovernsItsFields();
    void askForLoginDetailsEveryFetch();
    void newIdentityIsChosen();
    void fileButtonRemembersTheDirectory();
    void cancelOnEveryPageMakesNothing_data();
    void cancelOnEveryPageMakesNothing();
    void passwordsAreHidden();
    void screenshots();

private:
    // Replaced for every row, so queued answers and recorded requests do not carry over from one
    // row to the next.
    std::unique_ptr<ScriptedPrompts> prompts;
};

void TestAccountWizard::initTestCase()
{
    // A failure here makes Qt Test skip all the tests, so none of them runs without the prepared
    // process.
    QVERIFY(startTestProcess());
}

void TestAccountWizard::init()
{
    // State is cleared before the prompts are installed, and again in cleanup, so a row starts
    // clean even when the one before it failed midway.
    cleanSlate();
    prompts = std::make_unique<ScriptedPrompts>();
}

void TestAccountWizard::cleanup()
{
    // These two checks hold for every test: an answer queued with button() or file() must have
    // been used, and no question may have come up without one. Tests that queue nothing thereby
    // also check that nothing was asked.
    QCOMPARE(prompts->pending(), 0);
    QCOMPARE(prompts->unscripted(), 0);
    prompts.reset();
    // The hook is static and would outlast newIdentityIsChosen, which installs it, so it is
    // removed after every test.
    IdentityWizard::setExecHookForTesting({});
    cleanSlate();
}

// The first five columns are what is entered, the last five what the account must hold. In the
// flags, 0x0100 is present in exactly the rows with SSL/TLS ticked, and 0x0800 joins it only when
// the port is also the one for that protocol.
void TestAccountWizard::accountFromTheAnswers_data()
{
    QTest::addColumn<AccountType>("startType");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<AccountType>("incoming");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("ssl");
    QTest::addColumn<AccountType>("type");
    QTest::addColumn<QString>("storedHost");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("autoSeconds");
    const AccountType pop = AccountType::POP3, smtp = AccountType::SMTP;
    // The typed text is split at the colon: "mail.example.com:1110" gives the host
    // mail.example.com, which is also the account's name, and port 1110. That port is not 995, so
    // the flags stay at 0x0101.
    QTest::newRow("POP3, port after the host, SSL/TLS")
        << pop << "receiving" << pop << "mail.example.com:1110" << true << pop
        << "mail.example.com" << 1110 << 0x0101 << 0;
    // Without a typed port POP3 gets 110. Ticking SSL/TLS changes this default to 995 in the next
    // row; the other protocols below keep theirs.
    QTest::newRow("POP3 plain") << pop << "receiving" << pop << "mail.example.com" << false << pop
                                << "mail.example.com" << 110 << 0x0001 << 0;
    // 995 is the port of TLS from the first byte, whether typed or the default.
    QTest::newRow("POP3 SSL/TLS without port") << pop << "receiving" << pop << "mail.example.com"
                                               << true << pop << "mail.example.com" << 995
                                               << 0x0901 << 0;
    QTest::newRow("POP3 port 995 SSL/TLS") << pop << "receiving" << pop << "mail.example.com:995"
                                           << true << pop << "mail.example.com" << 995 << 0x0901
                                           << 0;
    QTest::newRow("offline IMAP port 993 SSL/TLS")
        << pop << "receiving" << AccountType::OfflineIMAP << "imap.example.org:993" << true
        << AccountType::OfflineIMAP << "imap.example.org" << 993 << 0x0901 << 0;
    // Differs from the offline row above in two results: the flags gain 0x0002, making 0x0903, and
    // the automatic transfer interval is 60 seconds instead of 0.
    QTest::newRow("online IMAP port 993 SSL/TLS")
        << pop << "receiving" << AccountType::OnlineIMAP << "imap.example.org:993" << true
        << AccountType::OnlineIMAP << "imap.example.org" << 993 << 0x0903 << 60;
    // The port alone does not turn encryption on: with the box clear, 993 still gives 0x0001. The
    // SMTP row for 465 without SSL/TLS checks the same.
    QTest::newRow("offline IMAP port 993 without SSL/TLS")
        << pop << "receiving" << AccountType::OfflineIMAP << "imap.example.org:993" << false
        << AccountType::OfflineIMAP << "imap.example.org" << 993 << 0x0001 << 0;
    QTest::newRow("offline IMAP port 143 SSL/TLS")
        << pop << "receiving" << AccountType::OfflineIMAP << "imap.example.org:143" << true
        << AccountType::OfflineIMAP << "imap.example.org" << 143 << 0x0101 << 0;
    QTest::newRow("news port 563 SSL/TLS")
        << pop << "news" << AccountType::None << "news.example.com:563" << true << AccountType::News
        << "news.example.com" << 563 << 0x0901 << 0;
    // The port is judged per protocol. 993 counts for IMAP but not for news, so this row expects
    // 0x0101 where 563 gave 0x0901.
    QTest::newRow("news port 993 SSL/TLS")
        << pop << "news" << AccountType::None << "news.example.com:993" << true << AccountType::News
        << "news.example.com" << 993 << 0x0101 << 0;
    // IMAP stays on 143 when SSL/TLS is ticked without a port, so 0x0800 is absent. News on 119
    // and SMTP on 25 behave alike.
    QTest::newRow("offline IMAP SSL/TLS without port")
        << pop << "receiving" << AccountType::OfflineIMAP << "imap.example.com" << true
        << AccountType::OfflineIMAP << "imap.example.com" << 143 << 0x0101 << 0;
    QTest::newRow("online IMAP") << pop << "receiving" << AccountType::OnlineIMAP
                                 << "imap.example.com" << false << AccountType::OnlineIMAP
                                 << "imap.example.com" << 143 << 0x0003 << 60;
    QTest::newRow("news SSL/TLS without port")
        << pop << "news" << AccountType::None << "news.example.com" << true << AccountType::News
        << "news.example.com" << 119 << 0x0101 << 0;
    QTest::newRow("SMTP port 465 SSL/TLS")
        << smtp << "sending" << AccountType::None << "smtp.example.com:465" << true << smtp
        << "smtp.example.com" << 465 << 0x0901 << 0;
    QTest::newRow("SMTP port 587 SSL/TLS")
        << smtp << "sending" << AccountType::None << "smtp.example.com:587" << true << smtp
        << "smtp.example.com" << 587 << 0x0101 << 0;
    QTest::newRow("SMTP SSL/TLS without port")
        << smtp << "sending" << AccountType::None << "smtp.example.com" << true << smtp
        << "smtp.example.com" << 25 << 0x0101 << 0;
    QTest::newRow("SMTP port 465 without SSL/TLS")
        << smtp << "sending" << AccountType::None << "smtp.example.com:465" << false << smtp
        << "smtp.example.com" << 465 << 0x0001 << 0;
    // The text after the colon is cut off even when it is not a number. The port becomes 0, not
    // the POP3 default of 110.
    QTest::newRow("port that is no number") << pop << "receiving" << pop << "mail.example.com:pop"
                                            << false << pop << "mail.example.com" << 0 << 0x0001
                                            << 0;
    // With no incoming kind picked, the type the wizard was started with stands, so the result is
    // an SMTP account on port 25 although "receiving" was chosen.
    QTest::newRow("receiving chosen, no kind, started as SMTP")
        << smtp << "receiving" << AccountType::None << "smtp.example.com" << false << smtp
        << "smtp.example.com" << 25 << 0x0001 << 0;
    // The path is stored whole as both name and host, and the port is 0.
    QTest::newRow("batch file") << pop << "receiving" << AccountType::Batch << "/var/mail/batch"
                                << false << AccountType::Batch << "/var/mail/batch" << 0 << 0x0001
                                << 0;
}

void TestAccountWizard::accountFromTheAnswers()
{
    QFETCH(AccountType, startType);
    QFETCH(QString, kind);
    QFETCH(AccountType, incoming);
    QFETCH(QString, host);
    QFETCH(bool, ssl);
    QFETCH(AccountType, type);
    QFETCH(QString, storedHost);
    QFETCH(int, port);
    QFETCH(int, flags);
    QFETCH(int, autoSeconds);
    const bool batch = type == AccountType::Batch;
    // A batch file never reaches the login page, so its expected user and password are empty.
    // Keeping them in typed lets the comparisons below serve both cases.
    Typed typed{kind, incoming, host, ssl, batch ? QString() : "ann", batch ? QString() : "pw"};
    Hand hand;
    Account *account = runWizard(startType, hand, [&typed](Hand &h) { answerAll(h, typed); });
    QVERIFY(account);
    // The store must hold the very object createAccount returned, and nothing else.
    QCOMPARE(accountStore().accounts(), AccountPtrList{account});
    QCOMPARE(account->type(), type);
    QCOMPARE(account->name(), storedHost);
    QCOMPARE(account->host(), storedHost);
    QCOMPARE(account->port(), port);
    QCOMPARE(int(account->flags()), flags);
    QCOMPARE(account->autoTransferSeconds(), autoSeconds);
    QCOMPARE(account->user(), typed.user);
    QCOMPARE(account->password(), typed.password);
    QCOMPARE(account->connections(), 1);
    QCOMPARE(account->newGroupDays(), 1);
    QCOMPARE(account->identityId(), 0);
    QCOMPARE(account->defaultGroupId(), 0);
    QCOMPARE(account->triggerId(), 0);
    QCOMPARE(account->refetchCount(), 0);
    QVERIFY(account->loggedIn);
    // The Finish page: type, host or file, user name (never the password), no identity.
    QCOMPARE(hand.seen, QStringList({accountTypeName(type), storedHost,
                                     batch ? "Not applicable" : "ann", "",
                                     batch ? "File name:" : "Host name:"}));
    // Written at once, with its encryption already in the file.
    QString index = "Accounts/Index";
    // index goes in as a relative name and is opened below as the path configPath made of it.
    QVERIFY(configPath(index, false));
    QFile file(index);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The flags are written in decimal after an F: 0x0901 appears as F2305. The tabs on both sides
    // keep a short value such as F1 from matching the start of a longer one.
    QVERIFY(file.readAll().contains("\tF" + QByteArray::number(flags) + "\t"));
    // Offline: no question about group lists.
    QVERIFY(prompts->requests(PromptKind::MsgBox).isEmpty());
}

// answer is the button to press, counted from 1: 1 is Yes, 2 is No. 0 means that no question may
// appear, as when offline or for POP3, which is not asked even when online.
void TestAccountWizard::groupListOffer_data()
{
    QTest::addColumn<AccountType>("incoming"); // None: news
    QTest::addColumn<bool>("online");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("fetched");
    const QString folders = "Would you like to fetch a list of folders from the account you have just added?";
    const QString groups = "Would you like to fetch a list of newsgroups from the account you have just added?";
    QTest::newRow("news offline") << AccountType::None << false << 0 << "" << false;
    QTest::newRow("news online, yes") << AccountType::None << true << 1 << groups << true;
    QTest::newRow("news online, no") << AccountType::None << true << 2 << groups << false;
    QTest::newRow("online IMAP offline") << AccountType::OnlineIMAP << false << 0 << "" << false;
    QTest::newRow("online IMAP online, yes") << AccountType::OnlineIMAP << true << 1 << folders
                                             << true;
    QTest::newRow("online IMAP online, no") << AccountType::OnlineIMAP << true << 2 << folders
                                            << false;
    QTest::newRow("POP3 online") << AccountType::POP3 << true << 0 << "" << false;
}

void TestAccountWizard::groupListOffer()
{
    QFETCH(AccountType, incoming);
    QFETCH(bool, online);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, fetched);
    // Both the online setting and the scripted answer must be in place before the wizard runs,
    // because the question comes up inside createAccount.
    Config::setBool(ConfigKey::Online, online);
    if (answer)
        prompts->button(answer);
    // Empty user and password make answerAll leave the login box unticked, which is enough to
    // reach the Finish page.
    Typed typed{incoming != AccountType::None ? "receiving" : "news",
                incoming,
                "server.example",
                false,
                QString(),
                QString()};
    Hand hand;
    Account *account = runWizard(AccountType::POP3, hand, [&typed](Hand &h) { answerAll(h, typed); });
    QVERIFY(account);
    const QList<PromptRequest> asked = prompts->requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), answer ? 1 : 0);
    if (answer) {
        QCOMPARE(asked.first().text, question);
        QCOMPARE(asked.first().buttons, QStringList({"&Yes", "&No"}));
        QCOMPARE(asked.first().defaultButton, 1);
        QVERIFY(!asked.first().parent);
    }
    // A fetch shows as a nonzero lastGroupList; answering No, or not being asked, leaves it at 0.
    // No hold may remain on the account in any row, including those that fetched.
    QCOMPARE(account->lastGroupList != 0, fetched);
    QCOMPARE(account->holdCount, 0);
}

// Each list is the full route in order, from the page shown at opening to the Finish page, so an
// extra, missing or swapped page fails the row.
void TestAccountWizard::pagesVisited_data()
{
    QTest::addColumn<AccountType>("startType");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<AccountType>("incoming");
    QTest::addColumn<QList<int>>("pages");
    using W = AccountWizard;
    QTest::newRow("POP3") << AccountType::POP3 << "receiving" << AccountType::POP3
                          << QList<int>{W::IntroductionPage, W::AccountTypePage, W::IncomingTypePage,
                                        W::ServerNamePage, W::LoginDetailsPage,
                                        W::DefaultIdentityPage, W::FinishPage};
    // Same route as POP3 with the folder location page added between login and identity.
    QTest::newRow("online IMAP") << AccountType::POP3 << "receiving" << AccountType::OnlineIMAP
                                 << QList<int>{W::IntroductionPage, W::AccountTypePage,
                                               W::IncomingTypePage, W::ServerNamePage,
                                               W::LoginDetailsPage, W::FolderLocationPage,
                                               W::DefaultIdentityPage, W::FinishPage};
    // The file page takes the place of both the server and the login page.
    QTest::newRow("batch file") << AccountType::POP3 << "receiving" << AccountType::Batch
                                << QList<int>{W::IntroductionPage, W::AccountTypePage,
                                              W::IncomingTypePage, W::FileNamePage,
                                              W::DefaultIdentityPage, W::FinishPage};
    QTest::newRow("SMTP") << AccountType::SMTP << "sending" << AccountType::None
                          << QList<int>{W::IntroductionPage, W::AccountTypePage, W::ServerNamePage,
                                        W::LoginDetailsPage, W::DefaultIdentityPage,
                                        W::FinishPage};
    QTest::newRow("news") << AccountType::POP3 << "news" << AccountType::None
                          << QList<int>{W::IntroductionPage, W::AccountTypePage, W::ServerNamePage,
                                        W::LoginDetailsPage, W::DefaultIdentityPage,
                                        W::FinishPage};
}

void TestAccountWizard::pagesVisited()
{
    QFETCH(AccountType, startType);
    QFETCH(QString, kind);
    QFETCH(AccountType, incoming);
    QFETCH(QList<int>, pages);
    // answerAll puts the same field into the file page or the server page, so it has to hold a
    // path for a batch file and a host name otherwise.
    Typed typed{kind, incoming, incoming == AccountType::Batch ? "/tmp/batch" : "server.example", false,
                QString(), QString()};
    Hand hand;
    QVERIFY(runWizard(startType, hand, [&typed](Hand &h) { answerAll(h, typed); }));
    QCOMPARE(hand.visited, pages);
}

// Changes the answer after going back: a batch file is picked first, then sending mail. The
// abandoned choice must affect neither the route nor the type of the account.
void TestAccountWizard::batchThenSmtp()
{
    Hand hand;
    Account *account = runWizard(AccountType::POP3, hand, [](Hand &h) {
        h.nextTo(AccountWizard::IncomingTypePage);
        h.wizard->incomingButton(AccountType::Batch)->click();
        h.next();
        // Two steps back lead from the file page over the incoming kinds to the account type page.
        // Back works although the file field is still empty.
        h.back();
        h.back();
        h.wizard->sendingButton()->click();
        h.next();
        QTest::keyClicks(h.wizard->hostField(), "smtp.example.com");
        h.nextTo(AccountWizard::FinishPage);
        h.finish();
    });
    QVERIFY(account);
    QCOMPARE(account->type(), AccountType::SMTP);
    using W = AccountWizard;
    // After the change the route goes straight from the account type to the server page, and the
    // revisited pages show up a second time.
    QCOMPARE(hand.visited, QList<int>({W::IntroductionPage, W::AccountTypePage,
                                       W::IncomingTypePage, W::FileNamePage, W::IncomingTypePage,
                                       W::AccountTypePage, W::ServerNamePage, W::LoginDetailsPage,
                                       W::DefaultIdentityPage, W::FinishPage}));
}

void TestAccountWizard::nextFollowsTheFields()
{
    QList<bool> states;
    Hand hand;
    // The drive function never finishes, so runWizard rejects the wizard and returns null; only
    // the recorded states matter.
    QVERIFY(!runWizard(AccountType::POP3, hand, [&states](Hand &h) {
        h.nextTo(AccountWizard::ServerNamePage);
        states << h.nextEnabled();
        QTest::keyClicks(h.wizard->hostField(), "h");
        states << h.nextEnabled();
        h.wizard->hostField()->clear();
        states << h.nextEnabled();
        h.wizard->hostField()->setText("h");
        h.next();
        states << h.nextEnabled(); // two empty passwords are equal
        h.wizard->needLoginBox()->click();
        QTest::keyClicks(h.wizard->passwordField(), "pw");
        // The password is "pw" and the confirmation still empty, so Next is off. It stays off at
        // "p" and comes back once the second key completes "pw".
        states << h.nextEnabled();
        QTest::keyClicks(h.wizard->confirmField(), "p");
        states << h.nextEnabled();
        QTest::keyClicks(h.wizard->confirmField(), "w");
        states << h.nextEnabled();
        // Back to the start, on to a batch file.
        h.back();
        // This second step back lands on the incoming kinds, having left the login page and then
        // the server page.
        h.back();
        h.wizard->incomingButton(AccountType::Batch)->click();
        h.next();
        states << h.nextEnabled();
        h.wizard->fileField()->setText("/tmp/batch");
        states << h.nextEnabled();
    }));
    // In order: empty host, "h", cleared host, untouched login page, three stages of the
    // confirmation, empty file field, filled file field.
    QCOMPARE(states, QList<bool>({false, true, false, true, false, false, true, false, true}));
    QVERIFY(accountStore().accounts().isEmpty());
}

void TestAccountWizard::loginBoxGovernsItsFields()
{
    QList<bool> enabled;
    QStringList texts;
    Hand hand;
    runWizard(AccountType::POP3, hand, [&](Hand &h) {
        AccountWizard *w = h.wizard;
        h.nextTo(AccountWizard::ServerNamePage);
        w->hostField()->setText("h");
        h.next();
        // The order fixes the layout of enabled: four entries with the box clear, four with it
        // ticked, then whether the ask box is still checked.
        QList<QWidget *> fields = {w->userField(), w->passwordField(), w->confirmField(),
                                   w->askLoginBox()};
        for (QWidget *field : fields)
            enabled << field->isEnabled();
        w->needLoginBox()->click();
        for (QWidget *field : fields)
            enabled << field->isEnabled();
        w->userField()->setText("u");
        w->passwordField()->setText("p");
        w->confirmField()->setText("p");
        w->askLoginBox()->setChecked(true);
        // Clearing the box again must empty the three texts and uncheck the ask box, not merely
        // disable them. Otherwise hidden values could still end up in the account.
        w->needLoginBox()->click();
        texts << w->userField()->text() << w->passwordField()->text() << w->confirmField()->text();
        enabled << w->askLoginBox()->isChecked();
        h.nextTo(AccountWizard::FinishPage);
        // Row 2 is the user name, so the summary must show it empty as well.
        texts << w->summaryLabel(2)->text();
        h.finish();
    });
    QCOMPARE(enabled, QList<bool>({false, false, false, false, true, true, true, true, false}));
    QCOMPARE(texts, QStringList({"", "", "", ""}));
    QCOMPARE(accountStore().accounts().size(), 1);
    QVERIFY(accountStore().accounts().first()->user().isEmpty());
    QVERIFY(accountStore().accounts().first()->password().isEmpty());
}

void TestAccountWizard::askForLoginDetailsEveryFetch()
{
    Typed typed{"receiving", AccountType::POP3, "mail.example.com", false, "ann", "secret", true};
    Hand hand;
    Account *account = runWizard(AccountType::POP3, hand, [&typed](Hand &h) { answerAll(h, typed); });
    QVERIFY(account);
    QVERIFY(account->hasFlag(AccountFlag::ForgetLogin));
    // This run uses what was typed; the file keeps neither user name nor password.
    QVERIFY(account->loggedIn);
    QCOMPARE(account->password(), QStringLiteral("secret"));
    QString index = "Accounts/Index";
    QVERIFY(configPath(index, false));
    QFile file(index);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The account is on the second line of the file, with tabs between its fields; fields 2 and 3,
    // counted from 0, are the user name and the password.
    const QList<QByteArray> line = file.readAll().split('\n').value(1).split('\t');
    QCOMPARE(line.value(2), QByteArray());
    QCOMPARE(line.value(3), QByteArray());
}

void TestAccountWizard::newIdentityIsChosen()
{
    // Stands in for running the identity wizard: it fills in the fields and reports acceptance at
    // once, so no second modal dialog needs to be driven.
    IdentityWizard::setExecHookForTesting([](IdentityWizard *w) {
        w->nameField()->setText("Ann Example");
        w->emailField()->setText("ann@example.org");
        return int(QDialog::Accepted);
    });
    QString chooserStart, finishIdentity;
    Hand hand;
    Account *account = runWizard(AccountType::POP3, hand, [&](Hand &h) {
        h.nextTo(AccountWizard::ServerNamePage);
        h.wizard->hostField()->setText("mail.example.com");
        h.nextTo(AccountWizard::DefaultIdentityPage);
        // Read before the button is pressed, to show that the chooser starts on "None". The test
        // never touches the chooser afterwards, so the new identity must become selected by
        // itself.
        chooserStart = h.wizard->identityChooser()->currentText();
        h.wizard->createIdentityButton()->click();
        h.nextTo(AccountWizard::FinishPage);
        finishIdentity = h.wizard->summaryLabel(3)->text();
        h.finish();
    });
    QVERIFY(account);
    QCOMPARE(identities().list.size(), 1);
    QCOMPARE(chooserStart, QStringLiteral("None"));
    QCOMPARE(finishIdentity, identities().list.first()->fromHeader());
    QCOMPARE(account->identityId(), identities().list.first()->id());
}

void TestAccountWizard::fileButtonRemembersTheDirectory()
{
    // Answers are used in this order: the first dialog returns a file, the second an empty name,
    // as if it had been cancelled.
    prompts->file(PromptKind::OpenFile, "/some/where/batch");
    prompts->file(PromptKind::OpenFile, QString());
    QString field;
    bool nextAfterChoice = false;
    Hand hand;
    runWizard(AccountType::POP3, hand, [&](Hand &h) {
        h.nextTo(AccountWizard::IncomingTypePage);
        h.wizard->incomingButton(AccountType::Batch)->click();
        h.next();
        h.wizard->fileChangeButton()->click();
        field = h.wizard->fileField()->text();
        nextAfterChoice = h.nextEnabled();
        // Opened again only to record where the second dialog starts. It must be /some/where, the
        // directory of the file chosen first.
        h.wizard->fileChangeButton()->click();
    });
    QCOMPARE(field, QStringLiteral("/some/where/batch"));
    QVERIFY(nextAfterChoice);
    const QList<PromptRequest> dialogs = prompts->requests(PromptKind::OpenFile);
    QCOMPARE(dialogs.size(), 2);
    QCOMPARE(dialogs.first().caption, QStringLiteral("Select File"));
    QCOMPARE(dialogs.first().filter, QStringLiteral("Text Files (*.txt);;All Files (*)"));
    QCOMPARE(dialogs.last().startPath, QStringLiteral("/some/where"));
    QVERIFY(accountStore().accounts().isEmpty());
}

void TestAccountWizard::cancelOnEveryPageMakesNothing_data()
{
    QTest::addColumn<AccountType>("incoming");
    QTest::addColumn<int>("page");
    // The online IMAP route covers eight pages. The file page is not on it, so the batch route
    // supplies that one, giving nine rows.
    const QList<QPair<AccountType, QList<int>>> paths = {
        {AccountType::OnlineIMAP, {AccountWizard::IntroductionPage, AccountWizard::AccountTypePage,
                             AccountWizard::IncomingTypePage, AccountWizard::ServerNamePage,
                             AccountWizard::LoginDetailsPage, AccountWizard::FolderLocationPage,
                             AccountWizard::DefaultIdentityPage, AccountWizard::FinishPage}},
        {AccountType::Batch, {AccountWizard::FileNamePage}}};
    for (const auto &[incoming, pages] : paths) {
        for (int page : pages)
            QTest::addRow("%s, page %d", qPrintable(accountTypeName(incoming)), page)
                << incoming << page;
    }
}

void TestAccountWizard::cancelOnEveryPageMakesNothing()
{
    QFETCH(AccountType, incoming);
    QFETCH(int, page);
    bool reached = false;
    Hand hand;
    Account *made = runWizard(AccountType::POP3, hand, [&](Hand &h) {
        AccountWizard *w = h.wizard;
        // All answers are filled in before the first Next, so no empty field stops the walk to the
        // wanted page. The account type page needs no click, since a wizard started as POP3
        // already leads on to the incoming kinds.
        w->incomingButton(incoming)->setChecked(true);
        w->hostField()->setText("h");
        w->fileField()->setText("/tmp/batch");
        reached = h.nextTo(page);
        // Presses the wizard's own Cancel button, so the reject() in runWizard is not what ends
        // this run.
        w->button(QWizard::CancelButton)->click();
    });
    QVERIFY(reached);
    QVERIFY(!made);
    QVERIFY(accountStore().accounts().isEmpty());
    // An abandoned wizard must not use up an account id either.
    QCOMPARE(accountStore().lastId(), 0);
}

void TestAccountWizard::passwordsAreHidden()
{
    AccountWizard wizard(AccountType::POP3, nullptr);
    // Goes through every line edit in the wizard, so it fails both when a password shows in plain
    // text and when some other field is masked.
    for (QLineEdit *field : wizard.findChildren<QLineEdit *>()) {
        const bool secret = field == wizard.passwordField() || field == wizard.confirmField();
        QCOMPARE(field->echoMode() == QLineEdit::Password, secret);
    }
}

// With SORVELLE_SCREENSHOT_DIR set (scripts/screenshots.sh, under Xvfb): every page.
void TestAccountWizard::screenshots()
{
    const QString directory = qEnvironmentVariable("SORVELLE_SCREENSHOT_DIR");
    if (directory.isEmpty())
        QSKIP("screenshots are taken by scripts/screenshots.sh");
    // Gives the identity page an entry to show besides "None".
    makeIdentity("Ann Example", "ann@example.org");
    QStringList saved;
    // Waits briefly so that the page can paint before it is grabbed. Files are named after the
    // page id, and only successful saves are counted, so a failed one shows in the final check.
    auto shoot = [&](AccountWizard *w) {
        QTest::qWait(150);
        const QString name = QStringLiteral("/accountwizard-%1.png").arg(w->currentId() + 1);
        if (w->grab().save(directory + name))
            saved << name;
    };
    Hand hand;
    runWizard(AccountType::POP3, hand, [&](Hand &h) {
        AccountWizard *w = h.wizard;
        (void)QTest::qWaitForWindowExposed(w);
        shoot(w);
        h.next();
        shoot(w);
        w->incomingButton(AccountType::OnlineIMAP)->click();
        h.next();
        shoot(w);
        h.next();
        w->hostField()->setText("imap.example.com");
        w->sslBox()->setChecked(true);
        shoot(w);
        h.next();
        w->needLoginBox()->click();
        w->userField()->setText("ann");
        w->passwordField()->setText("secret");
        w->confirmField()->setText("secret");
        shoot(w);
        h.next();
        w->prefixField()->setText("INBOX");
        shoot(w);
        h.next();
        shoot(w);
        h.next();
        shoot(w);
        // The file page of a batch account.
        h.back();
        // Five steps back in all, from Finish over identity, folder location, login and server to
        // the incoming kinds, where the batch kind can be picked.
        h.back();
        h.back();
        h.back();
        h.back();
        w->incomingButton(AccountType::Batch)->click();
        h.next();
        w->fileField()->setText("/home/ann/batches/incoming");
        shoot(w);
    });
    // Eight pages of the online IMAP route plus the file page.
    QCOMPARE(saved.size(), 9);
}

// Supplies main() with an application object, which the widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestAccountWizard)
#include "tst_accountwizard.moc"
