// The LDAP import against a real slapd on 127.0.0.1: binds, searches, every failure the
// user can meet, UTF-8 both ways, and nothing leaked or stored.
#include "contactsfixture.h"
#include "scriptedprompts.h"
#include "slapdserver.h"

#include "contacts/contactsfile.h"
#include "contacts/ldapaddressbook.h"
#include "contacts/ldapsession.h"

#include <QDirIterator>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <QTreeWidget>

using namespace contactsfixture;

namespace {

const QString base = QStringLiteral("dc=example,dc=test");
const QString people = QStringLiteral("ou=people,dc=example,dc=test");
const QString juergen = QStringLiteral("cn=Jürgen Größe,ou=people,dc=example,dc=test");
const QString password = QStringLiteral("pässwörd");

QByteArray seed()
{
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
    for (int i = 1; i <= 6; ++i)
        ldif += QStringLiteral("dn: cn=Person %1,ou=many,dc=example,dc=test\nobjectClass: inetOrgPerson\n"
                               "cn: Person %1\nsn: Person%1\nmail: p%1@example.test\n\n")
                    .arg(i)
                    .toUtf8();
    return ldif;
}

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

class TestLdapImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { server.reset(); }
    void init() { cleanSlate(); }
    void cleanup()
    {
        delete LDAPAddressBook::instance();
        forgetContacts();
    }

    void withoutTheLibrary();
    void dialog();
    void searches_data();
    void searches();
    void entryBecomesARecord();
    void attributeTable_data();
    void attributeTable();
    void secondSearchReplacesTheRows();
    void passwordNeverStored();

private:
    std::unique_ptr<SlapdServer> server;
};

void TestLdapImport::initTestCase()
{
    // The library reads no configuration of the machine or the user.
    qputenv("LDAPNOINIT", "1");
    startTestProcess(false);
    server = std::make_unique<SlapdServer>(base, 5);
    QVERIFY2(server->start(seed()), qPrintable(server->log()));
}

// Runs first: once loaded, the library stays loaded for the run.
void TestLdapImport::withoutTheLibrary()
{
    setLDAPLibraryNamesForTesting({{QStringLiteral("sorvelle-no-such-ldap"), 0}});
    openLDAPImporter(nullptr);
    LDAPAddressBook *dialog = LDAPAddressBook::instance();
    dialog->serverField->setText(QStringLiteral("127.0.0.1"));
    dialog->portField->setText(QString::number(server->port));
    dialog->rootField->setText(people);
    ScriptedPrompts prompts;
    dialog->slotSearch();
    QCOMPARE(prompts.messages(),
             QStringList{"Unable to connect to LDAP server - Unable to locate LDAP library"});
    QVERIFY(!ldapLibraryLoaded());
    // The next search loads it after all.
    setLDAPLibraryNamesForTesting({{QStringLiteral("ldap-2.5"), 0}, {QStringLiteral("ldap"), 2}});
    dialog->slotSearch();
    QVERIFY(ldapLibraryLoaded());
    QCOMPARE(dialog->rows().size(), 2);
}

void TestLdapImport::dialog()
{
    openLDAPImporter(nullptr);
    LDAPAddressBook *first = LDAPAddressBook::instance();
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("Import Contacts"));
    QVERIFY(!first->optionsBox->isHidden());
    QCOMPARE(first->portField->text(), QStringLiteral("389"));
    QCOMPARE(first->serverField->text(), QString());
    QCOMPARE(first->passwordField->echoMode(), QLineEdit::Password);
    openLDAPImporter(nullptr);
    QCOMPARE(LDAPAddressBook::instance(), first);
    first->close();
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
    // Sorted by surname; a known address comes unchecked, an entry without mail not at all.
    const QStringList found = {"Jürgen Karl Größe|jg@example.test, jg2@example.test [x]",
                               "Ann Known|known@example.test [ ]"};
    QTest::newRow("anonymous") << "" << "" << people << "server" << "" << 0 << found;
    QTest::newRow("user with a UTF-8 password") << juergen << password << people << "server" << ""
                                                << 0 << found;
    QTest::newRow("wrong password") << juergen << "wrong" << people << "server"
                                    << "Unable to connect to LDAP server - Invalid credentials" << 2
                                    << QStringList();
    QTest::newRow("user with an empty password")
        << juergen << "" << people << "server"
        << "Unable to connect to LDAP server - Server is unwilling to perform" << 2 << QStringList();
    QTest::newRow("closed port") << "" << "" << people << "closed"
                                 << "Unable to connect to LDAP server - Can't contact LDAP server" << 2
                                 << QStringList();
    QTest::newRow("missing base") << "" << "" << QStringLiteral("ou=nothere,") + base << "server"
                                  << "The LDAP query failed - No such object" << 2 << QStringList();
    QTest::newRow("over the size limit") << "" << "" << QStringLiteral("ou=many,") + base << "server"
                                         << "The LDAP query failed - Size limit exceeded" << 2
                                         << QStringList();
    QTest::newRow("no results") << "" << "" << QStringLiteral("ou=empty,") + base << "server"
                                << "No results were returned" << 1 << QStringList();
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
    person(QStringLiteral("Ann"), QStringLiteral("Known"), QStringLiteral("KNOWN@example.test"));
    openLDAPImporter(nullptr);
    LDAPAddressBook *dialog = LDAPAddressBook::instance();
    dialog->serverField->setText(QStringLiteral("127.0.0.1"));
    dialog->portField->setText(port == QLatin1String("server") ? QString::number(server->port)
                               : port == QLatin1String("closed") ? QString::number(closedPort())
                                                                 : port);
    dialog->userField->setText(user);
    dialog->passwordField->setText(secret);
    dialog->rootField->setText(root);
    ScriptedPrompts prompts;
    dialog->slotSearch();
    QCOMPARE(prompts.messages(), message.isEmpty() ? QStringList() : QStringList{message});
    if (level)
        QCOMPARE(prompts.last().level, level);
    QCOMPARE(listed(dialog), rows);
    QVERIFY2(server->isRunning(), qPrintable(server->log()));
}

void TestLdapImport::entryBecomesARecord()
{
    LDAPSession session;
    session.host = QStringLiteral("127.0.0.1");
    session.port = server->port;
    QVERIFY(session.open());
    LDAPResultMap results;
    QVERIFY(session.search(people, QStringLiteral("(objectClass=organizationalPerson)"), results));
    QCOMPARE(results.keys(),
             (QStringList{"cn=ann known,ou=people,dc=example,dc=test",
                          "cn=jürgen größe,ou=people,dc=example,dc=test",
                          "cn=no mail,ou=people,dc=example,dc=test"}));
    const LDAPAttributes attributes = results.value(juergen.toLower());
    QCOMPARE(attributes.value(QStringLiteral("givenname")), (QStringList{"Jürgen", "Karl"}));
    // slapd names streetAddress by its short name, which the import does not read.
    QVERIFY(attributes.contains(QStringLiteral("street")));
    const ContactRecord r = ldapEntryRecord(attributes);
    QCOMPARE(r.firstName, QStringLiteral("Jürgen Karl"));
    QCOMPARE(r.surname, QStringLiteral("Größe"));
    QCOMPARE(r.organisation, QStringLiteral("Müller GmbH"));
    QCOMPARE(r.jobTitle, QStringLiteral("Geschäftsführer"));
    QCOMPARE(r.work.town, QStringLiteral("München"));
    QCOMPARE(r.work.county, QStringLiteral("Bayern"));
    QCOMPARE(r.work.country, QStringLiteral("Deutschland"));
    QCOMPARE(r.work.postcode, QStringLiteral("80331"));
    QCOMPARE(r.work.mobile, QStringLiteral("+49 170 1"));
    QCOMPARE(r.work.address, QString());
    // Passwords are for binding only; the server never hands them out.
    QVERIFY(!attributes.contains(QStringLiteral("userpassword")));
}

void TestLdapImport::attributeTable_data()
{
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("company") << "company" << QStringList{"A", "B"} << "organisation" << "A, B";
    QTest::newRow("givenname") << "givenname" << QStringList{"A", "B"} << "firstName" << "A B";
    QTest::newRow("sn") << "sn" << QStringList{"A", "B"} << "surname" << "A, B";
    QTest::newRow("title") << "title" << QStringList{"A"} << "jobTitle" << "A";
    QTest::newRow("mail") << "mail" << QStringList{"a@x", "b@x"} << "address" << "a@x, b@x";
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
    const QMap<QString, QString> fields = {
        {"organisation", r.organisation}, {"firstName", r.firstName}, {"surname", r.surname},
        {"jobTitle", r.jobTitle},         {"address", r.address},     {"work.address", r.work.address},
        {"work.county", r.work.county},   {"work.town", r.work.town}, {"work.country", r.work.country},
        {"work.postcode", r.work.postcode}, {"work.mobile", r.work.mobile}};
    QCOMPARE(fields.value(field), value);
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
    dialog->slotImportSelected();
    QCOMPARE(contactList.size(), 2);
    dialog->slotSearch();
    QCOMPARE(listed(dialog).size(), 2);
    // Imported, both now come unchecked.
    for (ABListViewItem *row : dialog->rows())
        QVERIFY(!row->isOn());
    ScriptedPrompts prompts;
    dialog->rootField->setText(QStringLiteral("ou=nothere,") + base);
    dialog->slotSearch();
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
    dialog->slotSearch();
    QCOMPARE(dialog->rows().size(), 2);
    dialog->slotImportSelected();
    QVERIFY(writeContacts());
    QVERIFY(Config::write(true));
    delete dialog;
    QDirIterator files(process().environment->root(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        const QByteArray bytes = fileBytesOrEmpty(path);
        QVERIFY2(!bytes.contains(password.toUtf8()), qPrintable(path));
        QVERIFY2(!bytes.contains(password.toLatin1()), qPrintable(path));
    }
}

QTEST_MAIN(TestLdapImport)
#include "tst_ldapimport.moc"
