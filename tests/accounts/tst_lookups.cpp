/*
 * Checks which account is chosen to send or post with, what the account and log menus list, and
 * how wanted message IDs reach a news account. The tests create accounts and then call the
 * lookups, which find them in the shared account store without being handed them. Order and flags
 * of the accounts therefore decide the results, and cleanup has to empty the store between tests.
 * Identities are bare pointers known to the fake ports by their id, and a test runner answers in
 * place of the fetch dialog.
 */
#include "accountportfakes.h"
#include "accountsfixture.h"
#include "scriptedprompts.h"

#include "accounts/accountfetchiddialog.h"
#include "accounts/accountlookups.h"
#include "toolkit/accountedit.h"

#include <QLineEdit>
#include <QMenu>
#include <QTest>

#include <memory>
#include <optional>

using namespace accountsfixture;

namespace {

// Identities are opaque to the accounts: any distinct pointer with an id will do.
Identity *identity(int id)
{
    // The address of a byte serves as the identity, so the same id gives the same pointer each
    // time. Ids run from 0 to 3; a larger one needs a larger array. The pointer may be compared
    // but never dereferenced.
    static char storage[4];
    return reinterpret_cast<Identity *>(&storage[id]);
}

// Fills the long constructor with neutral values and leaves open what the lookups go by.
// Constructing the account is enough to make it known to the store, so several tests ignore the
// result.
Account *withIdentity(const QString &name, AccountType type, qint32 id, qint32 identityId,
                      quint32 flags = 0)
{
    return new Account(name, type, QStringLiteral("h"), 0, QString(), QString(), flags, 0, 0, 0,
                       0, 0, 0, identityId, 0, QString(), QString(), 0, 0, 0, id);
}

// Joins an action's text and data, so that "Alpha=3" checks both the label and the account id
// behind it, and the list as a whole checks the order.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text() + QLatin1Char('=') + action->data().toString();
    return texts;
}

} // namespace

class TestLookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sendingAccount();
    void postingAccount_data();
    void postingAccount();
    void accountMenu_data();
    void accountMenu();
    void logMenu();
    void fetchDialogStartsOnLastNewsAccount();
    void requestMessageFetches_data();
    void requestMessageFetches();

private:
    void listGroups(Account *account, const QByteArray &lines)
    {
        QVERIFY(writeBytes(account->newsgroupsPath(), lines));
    }

    std::unique_ptr<TestEnvironment> environment;
    std::unique_ptr<MessageRecorder> messages;
    std::optional<FakeAccountPorts> ports;
};

void TestLookups::initTestCase()
{
    environment = std::make_unique<TestEnvironment>();
    messages = std::make_unique<MessageRecorder>();
    Config::resetToDefaults();
    QVERIFY(createConfigDirectories());
}

void TestLookups::init()
{
    resetAccounts();
    messages->clear();
    ports.emplace();
    // Makes ids 1 to 3 known to the ports, the range that identity() has room for besides 0. An
    // identityId of 0 is used for accounts without an identity.
    for (qint32 id = 1; id < 4; ++id)
        ports->identities.insert(id, identity(id));
}

void TestLookups::cleanup()
{
    // The files are deleted while the store still lists the accounts; after the reset there would
    // be no account left to ask for its paths.
    for (Account *account : accountStore().accounts())
        account->deleteFiles(false);
    resetAccounts();
    ports.reset();
    // The installed runner would otherwise go on answering for the dialog in later tests.
    setFetchIdRunnerForTesting({});
}

void TestLookups::sendingAccount()
{
    Account *disabledDefault =
        withIdentity(QStringLiteral("Default"), AccountType::SMTP, 1, 0,
                     AccountFlag::Default | AccountFlag::Disabled);
    // A disabled account still counts as the default here, yet sendingAccount passes it over and
    // returns null. The leading :: is needed because the test method of the same name hides the
    // free function.
    QCOMPARE(defaultSendAccount(), disabledDefault);
    QCOMPARE(::sendingAccount(nullptr), static_cast<Account *>(nullptr));
    Account *own = withIdentity(QStringLiteral("Own"), AccountType::SMTP, 2, 1);
    QCOMPARE(::sendingAccount(identity(1)), own);
    // No account belongs to identity 2, and the default that would step in is disabled, so the
    // result is null.
    QCOMPARE(::sendingAccount(identity(2)), static_cast<Account *>(nullptr));
    own->setFlag(AccountFlag::Disabled, true);
    QCOMPARE(accountForIdentity(AccountType::SMTP, identity(1)), static_cast<Account *>(nullptr));
}

void TestLookups::postingAccount_data()
{
    QTest::addColumn<bool>("strict");
    QTest::addColumn<bool>("ownDisabled");
    QTest::addColumn<int>("identityId");
    QTest::addColumn<QString>("newsgroups");
    QTest::addColumn<QString>("chosen");

    // Own lists only alt.z and is still chosen for alt.a: in the loose mode the identity's account
    // wins without a look at its group list.
    QTest::newRow("own account of the identity") << false << false << 1 << "alt.a" << "Own";
    QTest::newRow("own disabled falls to the default") << false << true << 1 << "alt.a" << "Default";
    // Default lists alt.a alone, so strict choice passes it over for the account that has both
    // groups.
    QTest::newRow("strict: the one listing both")
        << true << false << 0 << "alt.a,alt.b" << "Both";
    // alt.a is listed by Default and Both, alt.z only by Own. No single account has the two, and
    // strict choice gives null rather than a partial match.
    QTest::newRow("strict: none lists all") << true << false << 0 << "alt.a,alt.z" << "";
    // Only Own lists alt.z, but without an identity the loose mode takes the default and does not
    // search the lists.
    QTest::newRow("loose: default") << false << false << 0 << "alt.z" << "Default";
}

void TestLookups::postingAccount()
{
    QFETCH(bool, strict);
    QFETCH(bool, ownDisabled);
    QFETCH(int, identityId);
    QFETCH(QString, newsgroups);
    QFETCH(QString, chosen);

    Account *def = withIdentity(QStringLiteral("Default"), AccountType::News, 1, 0,
                                AccountFlag::Default);
    Account *both = withIdentity(QStringLiteral("Both"), AccountType::News, 2, 0);
    Account *own = withIdentity(QStringLiteral("Own"), AccountType::News, 3, 1,
                                ownDisabled ? quint32(AccountFlag::Disabled) : 0u);
    listGroups(def, "alt.a\n");
    // The text after the blank is a description; the strict match has to compare only the name
    // before it.
    listGroups(both, "alt.a Group A\nalt.b\n");
    listGroups(own, "alt.z\n");
    // Id 0 in the table stands for no identity and is passed as null. A null result is compared as
    // an empty name.
    Account *result = ::postingAccount(newsgroups, identityId ? identity(identityId) : nullptr, strict);
    QCOMPARE(result ? result->name() : QString(), chosen);
}

void TestLookups::accountMenu_data()
{
    QTest::addColumn<bool>("includeDisabled");
    QTest::addColumn<QStringList>("items");
    // Entries are sorted by name, not by id, after the None entry with data 0. The POP3 account is
    // missing because the menu was asked for SMTP.
    QTest::newRow("enabled only") << false << QStringList{"None=0", "Alpha=3", "Zulu=1"};
    QTest::newRow("disabled too") << true << QStringList{"None=0", "Alpha=3", "Off=4", "Zulu=1"};
}

void TestLookups::accountMenu()
{
    QFETCH(bool, includeDisabled);
    QFETCH(QStringList, items);
    withIdentity(QStringLiteral("Zulu"), AccountType::SMTP, 1, 0);
    withIdentity(QStringLiteral("Mail"), AccountType::POP3, 2, 0);
    withIdentity(QStringLiteral("Alpha"), AccountType::SMTP, 3, 0);
    withIdentity(QStringLiteral("Off"), AccountType::SMTP, 4, 0, AccountFlag::Disabled);
    std::unique_ptr<QMenu> menu(
        buildAccountMenu(nullptr, AccountType::SMTP, true, nullptr, includeDisabled));
    QCOMPARE(menuTexts(menu.get()), items);
    // Refills the existing menu: type None takes accounts of every type, and the None entry is
    // left out. Zulu, Mail and Alpha make three; Off is disabled. Entries of the first filling
    // would push the count higher.
    buildAccountMenu(menu.get(), AccountType::None, false, nullptr, false);
    QCOMPARE(menu->actions().size(), 3);
}

void TestLookups::logMenu()
{
    std::unique_ptr<QMenu> menu(buildLogMenu(nullptr, nullptr));
    // With no account that logs, a placeholder with data 0 keeps the menu from being empty. The
    // refill below must remove it.
    QCOMPARE(menuTexts(menu.get()), QStringList{"No logs available=0"});
    withIdentity(QStringLiteral("Quiet"), AccountType::POP3, 1, 0);
    withIdentity(QStringLiteral("Logged"), AccountType::SMTP, 2, 0, AccountFlag::Logging);
    buildLogMenu(menu.get(), nullptr);
    QCOMPARE(menuTexts(menu.get()), QStringList{"Logged=2"});
}

void TestLookups::fetchDialogStartsOnLastNewsAccount()
{
    withIdentity(QStringLiteral("First"), AccountType::News, 1, 0);
    withIdentity(QStringLiteral("Mail"), AccountType::POP3, 2, 0);
    Account *later = withIdentity(QStringLiteral("Later"), AccountType::News, 3, 0);
    withIdentity(QStringLiteral("Mail 2"), AccountType::POP3, 4, 0);
    const QStringList ids = {"<a@x>", "<b@x>", "<c@x>"};
    AccountFetchIDDialog dialog(ids, nullptr);
    QCOMPARE(dialog.idField()->text(), QStringLiteral("<a@x>, <b@x>, <c@x>"));
    // Accounts 1 and 3 are news accounts; the later one is preselected, although a POP3 account
    // follows it in the store.
    QCOMPARE(dialog.accountChooser()->account(), later);
    dialog.slotGoogle();
    // One archive page is opened for each ID, in the order given.
    QCOMPARE(ports->archivePages, ids);
}

void TestLookups::requestMessageFetches_data()
{
    QTest::addColumn<bool>("newsAccount");
    QTest::addColumn<bool>("fetch");
    QTest::addColumn<QStringList>("reports");
    QTest::addColumn<QByteArray>("fetchIds");

    // The runner would accept here, so the report shows that the missing account alone ends the
    // request.
    QTest::newRow("no news account")
        << false << true
        << QStringList{"There are no news accounts set up to retrieve messages"} << QByteArray();
    QTest::newRow("cancelled") << true << false << QStringList{} << QByteArray();
    QTest::newRow("fetched")
        << true << true
        << QStringList{"The message(s) will be retrieved on the account's next fetch"}
        << QByteArray("<a@x>\n<b@x>\n");
}

void TestLookups::requestMessageFetches()
{
    QFETCH(bool, newsAccount);
    QFETCH(bool, fetch);
    QFETCH(QStringList, reports);
    QFETCH(QByteArray, fetchIds);

    Account *news = newsAccount ? withIdentity(QStringLiteral("News"), AccountType::News, 1, 0)
                                : nullptr;
    // Answers as the user would by closing the dialog, so the test never waits for input. The
    // dialog keeps its own choice of account.
    setFetchIdRunnerForTesting([fetch](AccountFetchIDDialog &) {
        return fetch ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    ::requestMessageFetches({}, nullptr);
    // An empty ID list ends without a word, even in the row with no news account, where a real
    // request is reported.
    QVERIFY(messages->texts().isEmpty());
    ::requestMessageFetches({"<a@x>", "<b@x>"}, nullptr);
    QCOMPARE(messages->texts(), reports);
    // In the cancelled row the expected bytes are empty: nothing may be queued unless the dialog
    // was accepted.
    if (news)
        QCOMPARE(readBytes(news->fetchIdsPath()), fetchIds);
}

QTEST_MAIN(TestLookups)
#include "tst_lookups.moc"
