// Contacts from messages: the sender (From or Reply-To), the addresses of one header, a link's
// address and a vCard attachment, each through prefilled editors.
#include "contactsfixture.h"
#include "scriptedprompts.h"

#include "compose/identity.h"
#include "contacts/contacteditor.h"
#include "contacts/contactsfrommessages_p.h"
#include "message/message.h"

#include <QLineEdit>
#include <QTest>

using namespace contactsfixture;

namespace {

// What each open editor holds: "first|surname|address|organisation", new ones with "+".
QStringList editors(QWidget *parent)
{
    QStringList out;
    for (ContactEditor *e : parent->findChildren<ContactEditor *>()) {
        // A null contact() marks an editor for a new contact and gives the "+". Since + binds
        // tighter than <<, each editor adds one string, and blank fields keep their bars, so an
        // empty new editor reads "+|||".
        out << (e->contact() ? QString() : QStringLiteral("+")) + e->firstNameField->text()
                + QLatin1Char('|') + e->surnameField->text() + QLatin1Char('|') + e->emailField->text()
                + QLatin1Char('|') + e->organisationField->text();
    }
    return out;
}

Message message(const QByteArray &headers)
{
    // The Subject line is joined straight on, so headers must end in a newline. The empty line
    // after it ends the header block.
    return Message(headers + "Subject: hello\n\nbody\n");
}

} // namespace

// Each test hands a fresh parent widget to the function under test and reads the editors back from
// that widget's children, so an editor opened under another parent would be missed.
class TestContactsFromMessages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(false); }
    // Qt Test calls init and cleanup around every data row, not just around each function, so the
    // rows of one table don't build on each other.
    void init() { cleanSlate(); }
    void cleanup() { forgetContacts(); }

    void sender_data();
    void sender();
    void oneHeader_data();
    void oneHeader();
    void linkAddress();
    void vCardAttachment();
};

void TestContactsFromMessages::sender_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QStringList>("known");
    // One button number for each box expected, in order. An empty list means that no box may
    // appear.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("asked");
    const QString question = QStringLiteral(
        "This message specifies a from address of 'ann@home.example'\nand a reply address of "
        "'ann@work.example'\nWhich do you want to add to your address book?");
    const QByteArray both = "From: Ann Smith <ann@home.example>\nReply-To: ann@work.example\n"
                            "Organization: Acme\n";
    QTest::newRow("From new, Reply-To known: From, no question")
        << QByteArray("From: Ann Smith <ann@home.example>\nReply-To: known@x\n") << QStringList{"known@x"}
        << QList<int>() << QStringList{"+Ann|Smith|ann@home.example|"} << "";
    // The two addresses count as one, so there is nothing to ask. The editor takes the Reply-To
    // spelling, ann@x, and the single word of the name goes into the surname.
    QTest::newRow("addresses differing in case: Reply-To, no question")
        << QByteArray("From: Ann <ANN@x>\nReply-To: Ann <ann@x>\n") << QStringList()
        << QList<int>() << QStringList{"+|Ann|ann@x|"} << "";
    QTest::newRow("both new, From chosen") << both << QStringList() << QList<int>{1}
                                           << QStringList{"+Ann|Smith|ann@home.example|Acme"} << question;
    QTest::newRow("both new, Reply-To chosen") << both << QStringList() << QList<int>{2}
                                               << QStringList{"+Ann|Smith|ann@work.example|Acme"} << question;
    // Answer 0 stands for closing the box, which gives the same editor as answer 2.
    QTest::newRow("both new, box closed: Reply-To") << both << QStringList() << QList<int>{0}
                                                    << QStringList{"+Ann|Smith|ann@work.example|Acme"}
                                                    << question;
    QTest::newRow("From without a name") << QByteArray("From: bare@x\n") << QStringList()
                                         << QList<int>() << QStringList{"+||bare@x|"} << "";
    QTest::newRow("name from Reply-To when From has none")
        << QByteArray("Reply-To: Bob Jones <f@x>\n") << QStringList() << QList<int>()
        << QStringList{"+Bob|Jones|f@x|"} << "";
    QTest::newRow("X-Organization when Organization is absent")
        << QByteArray("From: Cat <cat@x>\nX-Organization: Cats Ltd\n") << QStringList() << QList<int>()
        << QStringList{"+|Cat|cat@x|Cats Ltd"} << "";
    // Both addresses are known, so nothing new can be made. The result has no "+" because the
    // editor holds the stored contact, and Reply-To wins over From.
    QTest::newRow("known: Show Me opens the Reply-To contact")
        << QByteArray("From: a@x\nReply-To: b@x\n") << QStringList{"a@x", "b@x"} << QList<int>{1}
        << QStringList{"b|Known|b@x|"} << "This contact is already in your address book";
    QTest::newRow("known: OK opens nothing")
        << QByteArray("From: a@x\n") << QStringList{"a@x"} << QList<int>{2} << QStringList()
        << "This contact is already in your address book";
    // With no address there is no stored contact to show, yet the same box comes up and answer 1
    // leads to a blank new editor.
    QTest::newRow("no address at all: Show Me opens a new, empty contact")
        << QByteArray("Subject: x\n") << QStringList() << QList<int>{1} << QStringList{"+|||"}
        << "This contact is already in your address book";
}

void TestContactsFromMessages::sender()
{
    QFETCH(QByteArray, headers);
    QFETCH(QStringList, known);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, opened);
    QFETCH(QString, asked);
    // The contacts must exist before deriveContact runs. The first letter of the address becomes
    // the first name, so "b@x" is stored as "b", "Known".
    for (const QString &address : known)
        person(address.left(1), QStringLiteral("Known"), address);
    QWidget parent;
    ScriptedPrompts prompts;
    // Answers are queued first because the boxes come up inside deriveContact, before it returns.
    for (int answer : answers)
        prompts.button(answer);
    deriveContact(message(headers), &parent);
    // Nothing pending means every scripted answer was used. The count below then rules out boxes
    // beyond those the row expects.
    QCOMPARE(prompts.pending(), 0);
    QCOMPARE(prompts.requests(PromptKind::MsgBox).size(), answers.size());
    // Rows without a question have no box whose text could be read, so last() is left alone there.
    if (!asked.isEmpty())
        QCOMPARE(prompts.last().text, asked);
    QCOMPARE(editors(&parent), opened);
}

void TestContactsFromMessages::oneHeader_data()
{
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QStringList>("messages");
    // x@x in From must open nothing, as only the header asked for counts. The quoted comma doesn't
    // split the third entry, whose name is cut at its space into "Smith," and "Cat".
    QTest::newRow("three new addresses")
        << QByteArray("From: x@x\nCC: Ann <ann@x>, bob@x, \"Smith, Cat\" <cat@x>\n") << "CC"
        << QStringList{"+|Ann|ann@x|", "+||bob@x|", "+Smith,|Cat|cat@x|"} << QStringList();
    // KNOWN@x matches the stored known@x whatever its case, and me@x is dropped as an identity's
    // address. With all addresses dropped, one message says so; a missing header, in the next row,
    // gives none.
    QTest::newRow("known and own addresses only")
        << QByteArray("From: x@x\nTo: Known <KNOWN@x>, Me <me@x>\n") << "To" << QStringList()
        << QStringList{"The selected addresses are already in your address book"};
    QTest::newRow("header missing") << QByteArray("From: x@x\n") << "Reply-To" << QStringList()
                                    << QStringList();
}

void TestContactsFromMessages::oneHeader()
{
    QFETCH(QByteArray, headers);
    QFETCH(QString, header);
    QFETCH(QStringList, opened);
    QFETCH(QStringList, messages);
    person(QStringLiteral("Known"), QString(), QStringLiteral("known@x"));
    // The identity isn't passed to deriveContactsFromHeader, which has to find it by itself, so it
    // must exist before the call and stay alive until after it.
    auto *me = new Identity(QStringLiteral("Me"), QStringLiteral("me@x"), QString(), QString(),
                            QString(), 0, 0, 0, QString(), QString(), 9);
    QWidget parent;
    ScriptedPrompts prompts;
    deriveContactsFromHeader(message(headers), header, &parent);
    QCOMPARE(editors(&parent), opened);
    QCOMPARE(prompts.messages(), messages);
    delete me;
}

void TestContactsFromMessages::linkAddress()
{
    QWidget parent;
    newContactForAddress(QStringLiteral("link@x"), &parent);
    QCOMPARE(editors(&parent), QStringList{"+||link@x|"});
}

// Every card of an attachment gets its own editor: merged into one, people would be lost.
void TestContactsFromMessages::vCardAttachment()
{
    QWidget parent;
    // In N the surname comes first, so "One;Ann" must land as Ann, One. The second card has no
    // EMAIL and still gets an editor, with a blank address.
    QVERIFY(openVCard(QStringLiteral("BEGIN:VCARD\r\nN:One;Ann\r\nEMAIL;INTERNET:one@x\r\nEND:VCARD\r\n"
                                     "BEGIN:VCARD\r\nN:Two;Bob\r\nEND:VCARD\r\n"),
                      &parent));
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    QCOMPARE(editors(&parent), (QStringList{"+Ann|One|one@x|", "+Bob|Two||"}));
    QWidget other;
    // Text without a card must return false and leave no empty editor behind.
    QVERIFY(!openVCard(QStringLiteral("no card here\n"), &other));
    QCOMPARE(editors(&other), QStringList());
}

QTEST_MAIN(TestContactsFromMessages)
#include "tst_contactsfrommessages.moc"
