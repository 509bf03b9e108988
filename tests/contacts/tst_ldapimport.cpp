// The LDAP import against real slapd servers on 127.0.0.1: binds, searches, every failure the
// user can meet, UTF-8 both ways, and nothing leaked or stored; StartTLS and ldaps with the
// certificate checked, and the question before a password goes out in clear.
#include "contactsfixture.h"
#include "scriptedprompts.h"
#include "slapdserver.h"

#include "contacts/contactsfile_p.h"
#include "contacts/ldapaddressbook_p.h"
#include "contacts/ldapsession_p.h"
#include "toolkit/platform/extratrust.h"

#include <QDirIterator>
#include <QProcess>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <map>

using namespace contactsfixture;

namespace {

// These names tie the tests to the data in seed(): the suffix the servers are built with, the
// branch most searches start from, and the one entry with a password, used to bind.
const QString base = QStringLiteral("dc=example,dc=test");
const QString people = QStringLiteral("ou=people,dc=example,dc=test");
const QString juergen = QStringLiteral("cn=Jürgen Größe,ou=people,dc=example,dc=test");
// The umlauts give the password different bytes in UTF-8 and Latin-1. A bind with the wrong
// encoding would fail, and passwordNeverStored() looks for both forms.
const QString password = QStringLiteral("pässwörd");

// Builds the LDIF text each server starts with. A blank line ends an entry, and a parent has to
// stand before its children, so the base comes first and each branch before the people in it.
QByteArray seed()
{
    // The three people cover different cases: one with repeated givenName and mail values and
    // non-ASCII text, one whose address a test can make known beforehand, and one without mail,
    // which the dialog leaves out.
    QByteArray ldif =
        "dn: dc=example,dc=test\nobjectClass: dcObject\nobjectClass: organization\no: Example\n"
        "dc: example\n\n"
        "dn: ou=people,dc=example,dc=test\nobjectClass: organizationalUnit\nou: people\n\n"
        "dn: cn=Jürgen Größe,ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\n"
        "objectClass: sorvelleCompany\ncn: Jürgen Größe\nsn: Größe\ngivenName: Jürgen\n"
        "givenName: Karl\nmail: jg@example.test\nmail: jg2@example.test\ncompany: Müller GmbH\n"
        "title: Geschäftsführer\nstreet: Hauptstraße 1\nst: Bayern\nl: München\n"
        "co: Deutschland\npostalCode: 80331\nmobile: +49 170 1\nuserPassword: pässwörd\n\n"
        "dn: cn=Ann Known,ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\ncn: Ann Known\n"
        "sn: Known\ngivenName: Ann\nmail: known@example.test\n\n"
        "dn: cn=No Mail,ou=people,dc=example,dc=test\nobjectClass: inetOrgPerson\ncn: No Mail\n"
        "sn: Mail\n\n"
        "dn: ou=empty,dc=example,dc=test\nobjectClass: organizationalUnit\nou: empty\n\n"
        "dn: ou=many,dc=example,dc=test\nobjectClass: organizationalUnit\nou: many\n\n";
    // Six people are one more than the 5 the plain server is built with, which the "over the size
    // limit" row depends on. The branch ou=people holds three and stays below it.
    for (int i = 1; i <= 6; ++i)
        ldif += QStringLiteral("dn: cn=Person %1,ou=many,dc=example,dc=test\nobjectClass: inetOrgPerson\n"
                               "cn: Person %1\nsn: Person%1\nmail: p%1@example.test\n\n")
                    .arg(i)
                    .toUtf8();
    return ldif;
}

QString tlsMaterial()
{
    return QStringLiteral(SORVELLE_TLS_MATERIAL);
}

// Made by the CTest fixture; made here when the test runs on its own.
bool ensureTlsMaterial()
{
    // The marker file decides, not the certificates themselves, so a directory left half filled
    // makes the script run again.
    if (QFile::exists(tlsMaterial() + QStringLiteral("/complete")))
        return true;
    QProcess script;
    script.start(QStringLiteral("sh"), {QStringLiteral(SORVELLE_TLS_SCRIPT), tlsMaterial()});
    // If the shell cannot be started or takes longer than a minute, waitForFinished() returns
    // false and the exit code is not looked at.
    return script.waitForFinished(60000) && script.exitCode() == 0;
}

// What the server logged since `from` characters of its log: its operations, one a line.
QStringList serverLines(const SlapdServer &server, int from)
{
    // The servers live through many rows and their logs keep growing. Taking the log's length
    // before a search and cutting there leaves just the lines that search caused.
    return server.log().mid(from).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

int countOf(const QStringList &lines, const QString &text)
{
    // Counts lines that contain the text, not occurrences, which fits a log that writes one
    // operation a line.
    return int(std::count_if(lines.cbegin(), lines.cend(), [&](const QString &l) { return l.contains(text); }));
}

// Whether every bind of these lines came after TLS was established on its connection.
bool bindsOnlyOverTls(const QStringList &lines)
{
    // Holds the connections seen to have TLS so far. The lines are read in log order, so TLS that
    // starts after a bind does not excuse that bind. Lines without a bind give true, which is why
    // tlsConnections() also counts the binds where none may occur.
    QSet<QString> secured;
    for (const QString &line : lines) {
        // section() counts from 0, so this is the third space-separated field, the connection's
        // name. If it reads conn=1001, TLS on conn=1000 does not cover it.
        const QString connection = line.section(QLatin1Char(' '), 2, 2);
        if (line.contains(QLatin1String(" TLS established ")))
            secured.insert(connection);
        else if (line.contains(QLatin1String(" BIND dn=")) && !secured.contains(connection))
            return false;
    }
    return true;
}

// Port 0 lets the system pick a free port. The listener is destroyed on return, so a connection to
// the number handed back is refused.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

QStringList listed(LDAPAddressBook *dialog)
{
    QStringList out;
    for (ABListViewItem *item : dialog->rows())
        out << item->text(0) + QLatin1Char('|') + item->text(1)
                + (item->isOn() ? QStringLiteral(" [x]") : QStringLiteral(" [ ]"));
    return out;
}

} // namespace

// The servers are started once and shared, while the dialog and the contacts are made anew for
// each row. A test must therefore leave the servers running and may not rely on a dialog from an
// earlier one.
class TestLdapImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { server.reset(); }
    void init() { cleanSlate(); }
    void cleanup()
    {
        // There is one dialog at a time and opening reuses it, so without this a row would find
        // the fields and results of the last one. Tests that already got rid of the dialog leave a
        // null instance, and deleting null does nothing.
        delete LDAPAddressBook::instance();
        forgetContacts();
    }

    // Qt Test runs the slots in the order of their declaration, so this one has to stay above the
    // other tests.
    void withoutTheLibrary();
    void dialog();
    void searches_data();
    void searches();
    void entryBecomesARecord();
    void attributeTable_data();
    void attributeTable();
    void secondSearchReplacesTheRows();
    void passwordNeverStored();
    void tlsConnections_data();
    void tlsConnections();

private:
    // Offers no TLS, so a search with a password against it brings up the clear-text question.
    std::unique_ptr<SlapdServer> server;
    // Serving the same entries with TLS, each with its certificate: "good" (the trusted
    // authority's, for 127.0.0.1), "untrusted" (another authority's) and "wrongname" (for
    // another host).
    std::map<QString, std::unique_ptr<SlapdServer>> tlsServers;
};

// The order matters: the environment variable has to be set before the LDAP library is first
// loaded, and the certificates have to exist before the trust is installed and the TLS servers
// start. If a check fails here, Qt Test runs none of the tests.
void TestLdapImport::initTestCase()
{
    // The library reads no configuration of the machine or the user.
    qputenv("LDAPNOINIT", "1");
    startTestProcess(false);
    // The 5 is what makes a search over the six people of ou=many fail with "Size limit exceeded".
    server = std::make_unique<SlapdServer>(base, 5);
    QVERIFY2(server->start(seed()), qPrintable(server->log()));
    // The program trusts the tests' authority as every connection does.
    QVERIFY2(ensureTlsMaterial(), "the test certificates could not be made");
    // The variable is set first because the next call takes the certificate's path from the
    // environment.
    qputenv("SORVELLE_EXTRA_CA_FILE", QFile::encodeName(tlsMaterial() + QStringLiteral("/ca.pem")));
    QVERIFY(installExtraTrustFromEnvironment());
    for (const QString &leaf : {QStringLiteral("good"), QStringLiteral("untrusted"), QStringLiteral("wrongname")}) {
        // One server per certificate, with the same entries as the plain one, so the same search
        // is expected to give the same two rows when the connection is accepted.
        auto tls = std::make_unique<SlapdServer>(base, 0);
        tls->useTls(tlsMaterial() + QLatin1Char('/') + leaf + QStringLiteral(".pem"),
                    tlsMaterial() + QLatin1Char('/') + leaf + QStringLiteral(".key"));
        QVERIFY2(tls->start(seed()), qPrintable(tls->log()));
        // The map takes ownership only after a successful start; if the check above fails, the
        // local pointer destroys the server on return.
        tlsServers[leaf] = std::move(tls);
    }
}

// Runs first: once loaded, the library stays loaded for the run.
void TestLdapImport::withoutTheLibrary()
{
    // A name that no library has makes the load fail even on a machine where LDAP is installed.
    setLDAPLibraryNamesForTesting({{QStringLiteral("sorvelle-no-such-ldap"), 0}});
    openLDAPImporter(nullptr);
    LDAPAddressBook *dialog = LDAPAddressBook::instance();
    dialog->serverField->setText(QStringLiteral("127.0.0.1"));
    dialog->portField->setText(QString::number(server->port));
    dialog->rootField->setText(people);
    ScriptedPrompts prompts;
    // The failed load must reach the user as an ordinary message and leave the dialog usable.
    dialog->slotSearch();
    QCOMPARE(prompts.messages(),
             QStringList{"Unable to connect to LDAP server - Unable to locate LDAP library"});
    QVERIFY(!ldapLibraryLoaded());
    // The next search loads it after all.
    setLDAPLibraryNamesForTesting({{QStringLiteral("ldap-2.5"), 0}, {QStringLiteral("ldap"), 2}});
    // The same dialog with the same fields now succeeds, so a failed load is not remembered and
    // the new names are tried.
    dialog->slotSearch();
    QVERIFY(ldapLibraryLoaded());
    // ou=people holds three people, but the one without mail gets no row.
    QCOMPARE(dialog->rows().size(), 2);
}

void TestLdapImport::dialog()
{
    openLDAPImporter(nullptr);
    LDAPAddressBook *first = LDAPAddressBook::instance();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Import Contacts"));
    // The plain import list hides this box; the LDAP dialog shows it because it holds the
    // connection settings.
    QVERIFY(!first->optionsBox->isHidden());
    QCOMPARE(first->portField->text(), QStringLiteral("389"));
    QCOMPARE(first->serverField->text(), QString());
    QCOMPARE(first->passwordField->echoMode(), QLineEdit::Password);
    // A second request to open must not create another dialog, which would lose what the user had
    // typed in the first.
    openLDAPImporter(nullptr);
    QCOMPARE(LDAPAddressBook::instance(), first);
    first->close();
    // Closing also destroys the dialog, but not necessarily before close() returns, so the test
    // lets the event loop run until the instance is null.
    QVERIFY(QTest::qWaitFor([] { return LDAPAddressBook::instance() == nullptr; }));
}

void TestLdapImport::searches_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("port"); // "server", "closed" or as typed
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("rows");
    // The server offers no TLS: the question before the password goes, answered 1 (send)
    // or 2 (cancel); 0 when none may come.
    QTest::addColumn<int>("answer");
    // Sorted by surname; a known address comes unchecked, an entry without mail not at all.
    const QStringList found = {"Jürgen Karl Größe|jg@example.test, jg2@example.test [x]",
                               "Ann Known|known@example.test [ ]"};
    // Without a password there is nothing to protect, so no question may come although the
    // connection is unencrypted.
    QTest::newRow("anonymous") << "" << "" << people << "server" << "" << 0 << found << 0;
    QTest::newRow("user with a UTF-8 password") << juergen << password << people << "server" << ""
                                                << 0 << found << 1;
    // Cancelling is the user's choice and not an error: the list stays empty and no message
    // follows.
    QTest::newRow("password kept back") << juergen << password << people << "server" << "" << 0
                                        << QStringList() << 2;
    // The question comes before the bind, so it has to be answered with 1 before the server can
    // reject the password.
    QTest::newRow("wrong password") << juergen << "wrong" << people << "server"
                                    << "Unable to connect to LDAP server - Invalid credentials" << 2
                                    << QStringList() << 1;
    // A bind with a name but no password is refused by the server itself and does not fall back to
    // an anonymous search. No question comes, since no password would be sent.
    QTest::newRow("user with an empty password")
        << juergen << "" << people << "server"
        << "Unable to connect to LDAP server - Server is unwilling to perform" << 2 << QStringList() << 0;
    QTest::newRow("closed port") << "" << "" << people << "closed"
                                 << "Unable to connect to LDAP server - Can't contact LDAP server" << 2
                                 << QStringList() << 0;
    // Even with a password no question is asked, because it has to wait until a server has
    // answered. The user is not troubled over a connection that cannot be made.
    QTest::newRow("closed port with a password") << juergen << password << people << "closed"
                                 << "Unable to connect to LDAP server - Can't contact LDAP server" << 2
                                 << QStringList() << 0;
    // From here on the connection succeeds and the search fails, so the message begins with "The
    // LDAP query failed" and not with "Unable to connect".
    QTest::newRow("missing base") << "" << "" << QStringLiteral("ou=nothere,") + base << "server"
                                  << "The LDAP query failed - No such object" << 2 << QStringList() << 0;
    // A server may send entries before it reports the limit. The list still has to be empty, so a
    // cut-off result is not shown as if it were complete.
    QTest::newRow("over the size limit") << "" << "" << QStringLiteral("ou=many,") + base << "server"
                                         << "The LDAP query failed - Size limit exceeded" << 2
                                         << QStringList() << 0;
    // An empty result is no failure, hence level 1 where the errors have 2.
    QTest::newRow("no results") << "" << "" << QStringLiteral("ou=empty,") + base << "server"
                                << "No results were returned" << 1 << QStringList() << 0;
}

void TestLdapImport::searches()
{
    QFETCH(QString, user);
    QFETCH(QString, secret);
    QFETCH(QString, root);
    QFETCH(QString, port);
    QFETCH(QString, message);
    QFETCH(int, level);
    QFETCH(QStringList, rows);
    QFETCH(int, answer);
    person(QStringLiteral("Ann"), QStringLiteral("Known"), QStringLiteral("KNOWN@example.test"));
    openLDAPImporter(nullptr);
    LDAPAddressBook *dialog = LDAPAddressBook::instance();
    dialog->serverField->setText(QStringLiteral("127.0.0.1"));
    // The data rows use words because the real port numbers are chosen at run time. Any other text
    // would go into the field as typed.
    dialog->portField->setText(port == QLatin1String("server") ? QString::number(server->port)
                               : port == QLatin1String("closed") ? QString::number(closedPort())
                                                                 : port);
    dialog->userField->setText(user);
    dialog->passwordField->setText(secret);
    dialog->rootField->setText(root);
    ScriptedPrompts prompts;
    // With 0 no answer is prepared, and the count of questions further down must then be 0 as
    // well.
    if (answer)
        prompts.button(answer);
    const int logFrom = int(server->log().size());
    dialog->slotSearch();
    QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    // Rows that expect no message have level 0 and skip this, as there would be no last prompt to
    // look at.
    if (level)
        QCOMPARE(prompts.last().level, level);
    QCOMPARE(listed(dialog), rows);
    // No answer may be left over; a prepared one that was not used would mean the question did not
    // come.
    QCOMPARE(prompts.pending(), 0);
    // Counting the questions also catches one that is asked twice.
    const QList<PromptRequest> asked = prompts.requests(PromptKind::MsgBox);
    QCOMPARE(asked.size(), answer ? 1 : 0);
    if (answer)
        QCOMPARE(asked.first().text,
                 QStringLiteral("The LDAP server 127.0.0.1 offers no encrypted connection: the password "
                                "would cross the network as clear text, readable on the way.\n\n"
                                "Send the password unencrypted?"));
    // Kept back, the password never reached the server: no bind was made at all.
    if (answer == 2)
        QCOMPARE(countOf(serverLines(*server, logFrom), QStringLiteral(" BIND dn=")), 0);
    // The rows share this server, so a search that brought it down would make the following ones
    // fail for the wrong reason. The log is printed in that case.
    QVERIFY2(server->isRunning(), qPrintable(server->log()));
}

// Goes around the dialog and uses the session and the mapping directly, so the raw attributes can
// be compared with the record made from them.
void TestLdapImport::entryBecomesARecord()
{
    LDAPSession session;
    session.host = QStringLiteral("127.0.0.1");
    session.port = server->port;
    QVERIFY(session.open());
    LDAPResultMap results;
    // inetOrgPerson is derived from organizationalPerson, so the filter matches the three people
    // but not the organisational unit above them. The entry without mail is still in this result;
    // it is left out at a later step.
    QVERIFY(session.search(people, QStringLiteral("(objectClass=organizationalPerson)"), results));
    // The distinguished names are stored in lower case, umlauts included, which is why the lookup
    // below uses juergen.toLower().
    QCOMPARE(results.keys(),
             (QStringList{"cn=ann known,ou=people,dc=example,dc=test",
                          "cn=jürgen größe,ou=people,dc=example,dc=test",
                          "cn=no mail,ou=people,dc=example,dc=test"}));
    const LDAPAttributes attributes = results.value(juergen.toLower());
    // Attribute names are in lower case too: givenName in the seed data is found as "givenname".
    // The values keep their spelling and order.
    QCOMPARE(attributes.value(QStringLiteral("givenname")), (QStringList{"Jürgen", "Karl"}));
    // slapd names streetAddress by its short name, which the import does not read.
    QVERIFY(attributes.contains(QStringLiteral("street")));
    const ContactRecord r = ldapEntryRecord(attributes);
    // Both given names go into the one field, joined by a space.
    QCOMPARE(r.firstName, QStringLiteral("Jürgen Karl"));
    QCOMPARE(r.surname, QStringLiteral("Größe"));
    QCOMPARE(r.organisation, QStringLiteral("Müller GmbH"));
    QCOMPARE(r.jobTitle, QStringLiteral("Geschäftsführer"));
    QCOMPARE(r.work.town, QStringLiteral("München"));
    QCOMPARE(r.work.county, QStringLiteral("Bayern"));
    QCOMPARE(r.work.country, QStringLiteral("Deutschland"));
    QCOMPARE(r.work.postcode, QStringLiteral("80331"));
    QCOMPARE(r.work.mobile, QStringLiteral("+49 170 1"));
    // Stays empty although the entry has a street, because the mapping knows only "streetaddress".
    QCOMPARE(r.work.address, QString());
    // Passwords are for binding only; the server never hands them out.
    QVERIFY(!attributes.contains(QStringLiteral("userpassword")));
}

// Each row feeds a single attribute to the mapping and names the one record field it may fill.
// Values that occur twice also show the separator used.
void TestLdapImport::attributeTable_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("company") << "company" << QStringList{"A", "B"} << "organisation" << "A, B";
    // Given names are joined by a space so that they read as one name; the other rows with two
    // values expect a comma and a space.
    QTest::newRow("givenname") << "givenname" << QStringList{"A", "B"} << "firstName" << "A B";
    QTest::newRow("sn") << "sn" << QStringList{"A", "B"} << "surname" << "A, B";
    QTest::newRow("title") << "title" << QStringList{"A"} << "jobTitle" << "A";
    QTest::newRow("mail") << "mail" << QStringList{"a@x", "b@x"} << "address" << "a@x, b@x";
    // Both values stay together in the first address field and are not spread over the further
    // address lines.
    QTest::newRow("streetaddress") << "streetaddress" << QStringList{"1 Road", "Flat 2"}
                                   << "work.address" << "1 Road, Flat 2";
    QTest::newRow("street is not read") << "street" << QStringList{"1 Road"} << "work.address" << "";
    QTest::newRow("st") << "st" << QStringList{"S"} << "work.county" << "S";
    QTest::newRow("l") << "l" << QStringList{"L"} << "work.town" << "L";
    QTest::newRow("co") << "co" << QStringList{"C"} << "work.country" << "C";
    QTest::newRow("postalcode") << "postalcode" << QStringList{"P"} << "work.postcode" << "P";
    QTest::newRow("mobile") << "mobile" << QStringList{"M"} << "work.mobile" << "M";
}

void TestLdapImport::attributeTable()
{
    QFETCH(QString, attribute);
    QFETCH(QStringList, values);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const ContactRecord r = ldapEntryRecord({{attribute, values}});
    // A field named in a data row has to be a key here, since value() returns an empty string for
    // an unknown name. A field newly filled by the mapping needs an entry too, or the loop below
    // will not watch it.
    const QMap<QString, QString> fields = {
        {"organisation", r.organisation}, {"firstName", r.firstName}, {"surname", r.surname},
        {"jobTitle", r.jobTitle},         {"address", r.address},     {"work.address", r.work.address},
        {"work.county", r.work.county},   {"work.town", r.work.town}, {"work.country", r.work.country},
        {"work.postcode", r.work.postcode}, {"work.mobile", r.work.mobile}};
    QCOMPARE(fields.value(field), value);
    // The remaining fields must be empty, which shows that one attribute does not spill into a
    // second field.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        if (it.key() != field)
            QCOMPARE(it.value(), QString());
}

void TestLdapImport::secondSearchReplacesTheRows()
{
    openLDAPImporter(nullptr);
    LDAPAddressBook *dialog = LDAPAddressBook::instance();
    dialog->serverField->setText(QStringLiteral("127.0.0.1"));
    dialog->portField->setText(QString::number(server->port));
    dialog->rootField->setText(people);
    dialog->slotSearch();
    QCOMPARE(dialog->rows().size(), 2);
    // No contact exists yet, so both rows come checked and both are imported.
    dialog->slotImportSelected();
    QCOMPARE(contactStore().contacts().size(), 2);
    dialog->slotSearch();
    // Still two rows and not four: a search replaces the earlier results and does not add to them.
    QCOMPARE(listed(dialog).size(), 2);
    // Imported, both now come unchecked.
    for (ABListViewItem *row : dialog->rows())
        QVERIFY(!row->isOn());
    ScriptedPrompts prompts;
    dialog->rootField->setText(QStringLiteral("ou=nothere,") + base);
    dialog->slotSearch();
    // A failed search clears the list as well, so old results do not stand beside the message
    // about the new search.
    QCOMPARE(dialog->rows().size(), 0);
    QCOMPARE(prompts.messages().size(), 1);
}

void TestLdapImport::passwordNeverStored()
{
    openLDAPImporter(nullptr);
    LDAPAddressBook *dialog = LDAPAddressBook::instance();
    dialog->serverField->setText(QStringLiteral("127.0.0.1"));
    dialog->portField->setText(QString::number(server->port));
    dialog->userField->setText(juergen);
    dialog->passwordField->setText(password);
    dialog->rootField->setText(people);
    ScriptedPrompts prompts;
    // Answer 1 sends the password, so it is really used for a bind before the files are scanned.
    prompts.button(1);
    dialog->slotSearch();
    // Two rows confirm that the bind and the search worked; otherwise the scan would prove little.
    QCOMPARE(dialog->rows().size(), 2);
    dialog->slotImportSelected();
    // Contacts and settings are written out now, because the scan can find only what is on disk.
    QVERIFY(writeContacts());
    QVERIFY(Config::write(true));
    // The dialog goes before the scan, so anything written while it is destroyed is searched too.
    delete dialog;
    // Takes in hidden files and subdirectories of the test's own environment, so a file in an
    // unexpected place there is searched as well.
    QDirIterator files(process().environment->root(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QByteArray bytes = fileBytesOrEmpty(path);
        // The eight characters make ten bytes in UTF-8 and eight in Latin-1, and neither form
        // contains the other, so both searches are needed.
        QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(path));
        QVERIFY2(!bytes.contains(password.toLatin1()), qPrintable(path));
    }
}

void TestLdapImport::tlsConnections_data()
{
    QTest::addColumn<QString>("certificate"); // the server's, one of tlsServers
    QTest::addColumn<bool>("ldaps");          // on the server's ldaps port, else StartTLS
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");
    // Beginning of the message for a failed connection; the library's own error text follows, and
    // for a failed encryption the hint in noTls.
    const QString refused = QStringLiteral("Unable to connect to LDAP server - ");
    QTest::newRow("StartTLS with a password") << "good" << false << "127.0.0.1" << juergen << password
                                              << "" << 2;
    QTest::newRow("StartTLS anonymous") << "good" << false << "127.0.0.1" << "" << "" << "" << 2;
    // Encryption succeeded here, so the message must not carry the hint about the certificate.
    QTest::newRow("StartTLS, wrong password") << "good" << false << "127.0.0.1" << juergen << "wrong"
                                              << refused + "Invalid credentials" << 0;
    const QString noTls = QStringLiteral(": no encrypted connection could be made; the server's certificate "
                                         "may not be trusted or not be for 127.0.0.1");
    // The error text differs by method: with StartTLS the server has been reached before
    // encryption fails, giving "Connect error", while with ldaps the connection itself fails,
    // giving "Can't contact LDAP server".
    QTest::newRow("StartTLS, untrusted certificate") << "untrusted" << false << "127.0.0.1" << juergen
                                                     << password << refused + "Connect error" + noTls << 0;
    QTest::newRow("StartTLS, certificate for another host") << "wrongname" << false << "127.0.0.1"
                                                            << juergen << password << refused + "Connect error" + noTls << 0;
    QTest::newRow("ldaps with a password") << "good" << true << "127.0.0.1" << juergen << password << "" << 2;
    QTest::newRow("ldaps, untrusted certificate") << "untrusted" << true << "127.0.0.1" << juergen << password
                                                  << refused + "Can't contact LDAP server" + noTls << 0;
    // This row has neither user nor password: the certificate is checked even when there is
    // nothing secret to send.
    QTest::newRow("ldaps, certificate for another host") << "wrongname" << true << "127.0.0.1" << ""
                                                         << "" << refused + "Can't contact LDAP server" + noTls << 0;
}

void TestLdapImport::tlsConnections()
{
    QFETCH(QString, certificate);
    QFETCH(bool, ldaps);
    QFETCH(QString, host);
    QFETCH(QString, user);
    QFETCH(QString, secret);
    QFETCH(QString, message);
    QFETCH(int, rows);
    // at() throws for a name that is not in the map, where operator[] would add an empty pointer.
    SlapdServer &tls = *tlsServers.at(certificate);
    // The dialog has no switch for ldaps; the port decides. With this server's ldaps port set as
    // the special one, the StartTLS rows use its other port and so take the other path.
    setLDAPSPortForTesting(tls.ldapsPort);
    openLDAPImporter(nullptr);
    LDAPAddressBook *dialog = LDAPAddressBook::instance();
    dialog->serverField->setText(host);
    dialog->portField->setText(QString::number(ldaps ? tls.ldapsPort : tls.port));
    dialog->userField->setText(user);
    dialog->passwordField->setText(secret);
    dialog->rootField->setText(people);
    // No question comes: the connection is encrypted or there is none.
    ScriptedPrompts prompts;
    const int logFrom = int(tls.log().size());
    dialog->slotSearch();
    // Put back to the usual 636 before the first check, because a failing QCOMPARE leaves the
    // function at once and would carry the test port into later rows.
    setLDAPSPortForTesting(636);
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), 0);
    // A prompt for which no answer was prepared would show up here, whatever its kind.
    QCOMPARE(prompts.unscripted(), 0);
    QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(dialog->rows().size(), rows);
    // Whatever the outcome, a bind only ever crossed an encrypted connection.
    QTest::qWait(50);
    // Read only after the short wait above, since the server is a separate process and its last
    // lines may arrive after the search has returned.
    const QStringList lines = serverLines(tls, logFrom);
    QVERIFY2(bindsOnlyOverTls(lines), qPrintable(lines.join('\n')));
    // Also holds for refused certificates: StartTLS is requested once and not tried again on
    // another connection.
    if (!ldaps)
        QCOMPARE(countOf(lines, QStringLiteral(" STARTTLS")), 1);
    // A successful search uses one encrypted connection for both the bind and the query.
    if (rows)
        QCOMPARE(countOf(lines, QStringLiteral(" TLS established ")), 1);
    // When encryption fails no bind is attempted, not even an anonymous one, so there is no
    // fallback to clear text.
    if (message.contains(QLatin1String("no encrypted connection")))
        QCOMPARE(countOf(lines, QStringLiteral(" BIND dn=")), 0);
}

// Creates the widget application that the dialogs need. The .moc file has to be included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestLdapImport)
#include "tst_ldapimport.moc"
