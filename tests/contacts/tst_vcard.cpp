// vCard: the writer's bytes in both versions, folding, and the reader on the texts other
// programs and our own exports produce.
#include "contactsfixture.h"

#include "contacts/contactrecord_p.h"
#include "contacts/vcard_p.h"

#include <QTest>

using namespace contactsfixture;

namespace {

// Source of both golden texts, with values chosen to need escaping: the comma in the organisation,
// the semicolon in the work street, and the line break and semicolon in the notes. The golden
// texts must be changed together with any field here that is written out.
Contact *fullContact()
{
    ContactFields f;
    f.title = QStringLiteral("Dr");
    f.firstName = QStringLiteral("Ann");
    f.surname = QStringLiteral("Smith");
    f.address = QStringLiteral("ann@example.org");
    f.organisation = QStringLiteral("Acme, Inc");
    f.department = QStringLiteral("Sales");
    f.jobTitle = QStringLiteral("Boss");
    f.home.address = QStringLiteral("1 High St");
    f.home.address2 = QStringLiteral("Flat 2");
    f.home.town = QStringLiteral("Bath");
    f.home.county = QStringLiteral("Somerset");
    f.home.postcode = QStringLiteral("BA1 1AA");
    f.home.country = QStringLiteral("UK");
    f.home.phone = QStringLiteral("01225 1");
    f.home.mobile = QStringLiteral("07700 1");
    f.home.url = QStringLiteral("http://ann.example/");
    f.home.email = QStringLiteral("ann@home.example");
    f.work.address = QStringLiteral("Works;Yard");
    f.work.town = QStringLiteral("Bristol");
    f.work.phone = QStringLiteral("0117 1");
    f.work.url = QStringLiteral("http://acme.example/");
    f.notes = QStringLiteral("Line one\nLine; two");
    f.birthday = QDate(1985, 5, 17);
    // Not written: alias, sound, charset, flags, folder.
    f.alias = QStringLiteral("annie");
    f.sample = QStringLiteral("ding.wav");
    f.charset = QStringLiteral("UTF-8");
    f.flags = ContactFlag::Sign | ContactFlag::OverrideSendOptions;
    return new Contact(f);
}

// Hand-written from the format's description.
const char golden30[] =
    "BEGIN:vCard\r\n"
    "VERSION:3.0\r\n"
    "N:Smith;Ann;;Dr;\r\n"
    "FN:Dr Ann Smith\r\n"
    "ADR;TYPE=home:;;1 High St, Flat 2;Bath;Somerset;BA1 1AA;UK\r\n"
    "ADR;TYPE=work:;;Works\\;Yard;Bristol;;;\r\n"
    "TEL;TYPE=home,voice:01225 1\r\n"
    "TEL;TYPE=home,cell:07700 1\r\n"
    "TEL;TYPE=work,voice:0117 1\r\n"
    "EMAIL;TYPE=internet,pref:ann@example.org\r\n"
    "EMAIL;TYPE=internet:ann@home.example\r\n"
    "TITLE:Boss\r\n"
    "ORG:Acme\\, Inc;Sales\r\n"
    "URL:http\\://ann.example/\r\n"
    "NOTE:Line one\\nLine\\; two\r\n"
    "BDAY:1985-05-17\r\n"
    "END:vCard\r\n";

// Differs from golden30 in three places besides the version number: the colon in web addresses is
// not escaped, the work address of the web is written too, under URL;WORK, and the line break in
// the notes has become a blank.
const char golden21[] =
    "BEGIN:vCard\r\n"
    "VERSION:2.1\r\n"
    "N:Smith;Ann;;Dr;\r\n"
    "FN:Dr Ann Smith\r\n"
    "ADR;TYPE=home:;;1 High St, Flat 2;Bath;Somerset;BA1 1AA;UK\r\n"
    "ADR;TYPE=work:;;Works\\;Yard;Bristol;;;\r\n"
    "TEL;TYPE=home,voice:01225 1\r\n"
    "TEL;TYPE=home,cell:07700 1\r\n"
    "TEL;TYPE=work,voice:0117 1\r\n"
    "EMAIL;TYPE=internet,pref:ann@example.org\r\n"
    "EMAIL;TYPE=internet:ann@home.example\r\n"
    "TITLE:Boss\r\n"
    "ORG:Acme\\, Inc;Sales\r\n"
    "URL;HOME:http://ann.example/\r\n"
    "URL;WORK:http://acme.example/\r\n"
    "NOTE:Line one Line\\; two\r\n"
    "BDAY:1985-05-17\r\n"
    "END:vCard\r\n";

// Title and notes are filled beforehand, so a reader that did not reset the record would be
// noticed: a card without a title must give an empty one, not "stale".
ContactRecord read(const QString &text)
{
    ContactRecord record;
    record.title = QStringLiteral("stale");
    record.notes = QStringLiteral("stale");
    readVCard(text, record);
    return record;
}

} // namespace

// Checks the writer against fixed texts, the reader against cards of many kinds, and the two
// against each other in roundTrips(). Tests of single cards go through read(), which wraps
// readVCard(); splittingIntoCards() uses readVCards(), which returns one record per card where
// readVCard() merges them all into one.
class TestVCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }
    void init() { cleanSlate(); }
    void cleanup() { forgetContacts(); }

    void goldenBytes_data();
    void goldenBytes();
    void emptyContact();
    void folding();
    void roundTrips_data();
    void roundTrips();
    void reading_data();
    void reading();
    void longValues();
    void cardsMergeInOneText();
    void splittingIntoCards_data();
    void splittingIntoCards();
};

void TestVCard::goldenBytes_data()
{
    QTest::addColumn<bool>("version21");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3.0") << false << QString::fromLatin1(golden30);
    QTest::newRow("2.1") << true << QString::fromLatin1(golden21);
}

void TestVCard::goldenBytes()
{
    QFETCH(bool, version21);
    QFETCH(QString, expected);
    // The whole text is compared, so the order of the properties, the letter case and the CRLF
    // line ends are fixed as well as the values.
    QCOMPARE(writeVCard(*fullContact(), version21), expected);
}

void TestVCard::emptyContact()
{
    Contact *c = person(QStringLiteral("Bob"), QString(), QString());
    // Both ADR properties are written even when empty, with six semicolons between their seven
    // parts, and N keeps its four. Telephone, e-mail, organisation, notes and birthday leave no
    // trace when they are empty.
    QCOMPARE(writeVCard(*c, false),
             QStringLiteral("BEGIN:vCard\r\nVERSION:3.0\r\nN:;Bob;;;\r\nFN:Bob\r\n"
                            "ADR;TYPE=home:;;;;;;\r\nADR;TYPE=work:;;;;;;\r\nEND:vCard\r\n"));
    // A distribution list's address is its member file's path, never an e-mail address.
    c->setAddress(QStringLiteral("/home/me/team.txt"));
    c->setFlag(ContactFlag::DistributionList, true);
    // The address was set just before, so the missing EMAIL comes from the flag and not from an
    // empty field.
    QVERIFY(!writeVCard(*c, false).contains(QLatin1String("EMAIL")));
}

void TestVCard::folding()
{
    Contact *c = person(QStringLiteral("Ann"), QString(), QString());
    // The cut at 75 falls between the two halves of a character outside the BMP.
    const QString note = QString(68, QLatin1Char('x')) + QStringLiteral("\U0001F600") + QString(150, QLatin1Char('y'));
    c->setNotes(note);
    const QString card = writeVCard(*c, false);
    const QStringList lines = card.split(QStringLiteral("\r\n"));
    bool sawContinuation = false;
    for (const QString &line : lines) {
        const bool continuation = line.startsWith(QLatin1Char(' '));
        sawContinuation = sawContinuation || continuation;
        // A continuation starts with the blank that marks it and so may have 76 characters, 75 of
        // them text. Sizes here are UTF-16 units, not bytes. The card ends in CRLF, so split()
        // also yields an empty last piece, which passes.
        QVERIFY2(line.size() <= (continuation ? 76 : 75), qPrintable(line));
        // Every piece is whole text: no half of a surrogate pair at either end.
        QCOMPARE(QString::fromUtf8(line.toUtf8()), line);
    }
    // The note has 220 units, too long for one line. Without this check a writer that never folded
    // could only be caught by the length test.
    QVERIFY(sawContinuation);
    // The reader must take out each line break together with the one blank after it and nothing
    // more, or the note would not match.
    QCOMPARE(read(card).notes, note);
    // Version 2.1 is never folded.
    const QString card21 = writeVCard(*c, true);
    QVERIFY(card21.contains(QLatin1String("NOTE:") + note + QLatin1String("\r\n")));
}

void TestVCard::roundTrips_data()
{
    QTest::addColumn<bool>("version21");
    QTest::addColumn<QString>("notes");
    QTest::addColumn<QString>("organisation");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("jobTitle");
    QTest::newRow("semicolons") << false << "a;b" << "Org;Ltd" << "Dept;One" << "Boss;Chief";
    // A comma or semicolon that reached the card unescaped could be taken for a separator, above
    // all in ORG, where organisation and department share one value.
    QTest::newRow("commas") << false << "a,b" << "Acme, Inc" << "R, D" << "Head, Sales";
    // The notes hold a backslash followed by the letter n, not a line break. The reader has to
    // undo the doubled backslash first and must not take the n with it. The department is a lone
    // backslash at the very end of ORG.
    QTest::newRow("backslashes") << false << "C:\\dir\\n" << "A\\B" << "\\" << "x\\y";
    // Two line breaks in a row must both survive. There is no such row for 2.1, where a line break
    // is written as a blank.
    QTest::newRow("line breaks") << false << "one\ntwo\n\nfour" << "Org" << "" << "Boss";
    QTest::newRow("colons") << false << "time: 10:00" << "A:B" << "C:" << "Mr: X";
    QTest::newRow("2.1 semicolons and commas") << true << "a;b, c" << "Acme, Inc" << "R;D" << "T;1";
    // The same trap as in 3.0: the folder name begins with n, so a careless reader would turn it
    // into a line break.
    QTest::newRow("2.1 backslash before n") << true << "C:\\new" << "Org" << "" << "";
}

// What the program exports it must import again unchanged.
void TestVCard::roundTrips()
{
    QFETCH(bool, version21);
    QFETCH(QString, notes);
    QFETCH(QString, organisation);
    QFETCH(QString, department);
    QFETCH(QString, jobTitle);
    Contact *c = person(QStringLiteral("Ann"), QStringLiteral("Smith"), QStringLiteral("a@x"));
    c->setNotes(notes);
    c->setOrganisation(organisation);
    c->setDepartment(department);
    c->setJobTitle(jobTitle);
    // Writer and reader are tested as a pair, so an error made alike in both would pass here; the
    // golden texts guard the written form on its own.
    const ContactRecord record = read(writeVCard(*c, version21));
    QCOMPARE(record.notes, notes);
    QCOMPARE(record.organisation, organisation);
    QCOMPARE(record.department, department);
    QCOMPARE(record.jobTitle, jobTitle);
    QCOMPARE(record.firstName, QStringLiteral("Ann"));
    QCOMPARE(record.surname, QStringLiteral("Smith"));
    QCOMPARE(record.address, QStringLiteral("a@x"));
    // The contact has no title, so this holds only if the reader clears the "stale" that read()
    // puts in.
    QCOMPARE(record.title, QString());
}

// Each row names one field to look at, by a key of the table in reading(). Where one card has to
// be checked in two places, it appears in two rows.
void TestVCard::reading_data()
{
    QTest::addColumn<QByteArray>("card");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::newRow("our own 3.0 export: street")
        << QByteArray(golden30) << "home.address" << "1 High St, Flat 2";
    // Written as http\:// in the 3.0 text, so the escape before the colon has to go.
    QTest::newRow("our own 3.0 export: web address unescaped")
        << QByteArray(golden30) << "home.url" << "http://ann.example/";
    QTest::newRow("our own 3.0 export: home e-mail")
        << QByteArray(golden30) << "home.email" << "ann@home.example";
    QTest::newRow("our own 2.1 export: notes") << QByteArray(golden21) << "notes" << "Line one Line; two";
    QTest::newRow("our own 2.1 export: home web address")
        << QByteArray(golden21) << "home.url" << "http://ann.example/";
    QTest::newRow("our own 2.1 export: work web address")
        << QByteArray(golden21) << "work.url" << "http://acme.example/";
    // The head "b day " has a blank inside, one at its end and small letters, and must still be
    // read as BDAY.
    QTest::newRow("head blanks and case ignored")
        << QByteArray("b day : 1990-01-02\n") << "birthday" << "1990-01-02";
    // The value ends in ==. Only quoted-printable uses a final = to continue on the next line;
    // taken that way here, the e-mail address would vanish into the photo.
    QTest::newRow("padded base64, then an address")
        << QByteArray("BEGIN:VCARD\r\nPHOTO;ENCODING=BASE64;TYPE=JPEG:/9j/4AAQ==\r\n"
                      "EMAIL;INTERNET:after@example.org\r\nEND:VCARD\r\n")
        << "address" << "after@example.org";
    // Outlook's 2.1 form: the base64 lines unindented, an empty line after them.
    QTest::newRow("2.1 photo on lines of its own, then an address")
        << QByteArray("BEGIN:VCARD\r\nVERSION:2.1\r\nPHOTO;TYPE=JPEG;ENCODING=BASE64:\r\n"
                      "/9j/4AAQSkZJRgABAQEASABIAAD/2wBDAAMCAgMCAgMDAwMEAwMEBQgFBQQEBQoHBwYIDAoM\r\n"
                      "DAsKCwsNDhIQDQ4RDgsLEBYQERMUFRUVDA8XGBYUGBIUFRT/wAALCAABAAEBAREA/8QAFAAB\r\n"
                      "\r\nEMAIL;PREF;INTERNET:after@example.org\r\nEND:VCARD\r\n")
        << "address" << "after@example.org";
    // The same ending in a value with no encoding at all: the next property must not be swallowed.
    // The row after this one checks that the = itself stays.
    QTest::newRow("URL ending in =, then an address")
        << QByteArray("URL:http://example.org/?q=\r\nEMAIL;TYPE=INTERNET:next@example.org\r\n")
        << "address" << "next@example.org";
    QTest::newRow("URL ending in = keeps it")
        << QByteArray("URL:http://example.org/?q=\r\nEMAIL;TYPE=INTERNET:next@example.org\r\n")
        << "home.url" << "http://example.org/?q=";
    // A = at the end of a line joins it to the next, while =3D is a real equals sign: "Hello wor"
    // + "ld=" + "end".
    QTest::newRow("quoted-printable soft breaks joined, underscores blanks")
        << QByteArray("NOTE;ENCODING=QUOTED-PRINTABLE:Hello_wor=\r\nld=3D=\r\nend\r\nEND:VCARD\r\n")
        << "notes" << "Hello world=end";
    // The encoding is named without ENCODING=. The blank before the final = belongs to the text
    // and separates the two words.
    QTest::newRow("2.1 bare quoted-printable")
        << QByteArray("NOTE;QUOTED-PRINTABLE;CHARSET=UTF-8:caf=C3=A9 =\r\nau lait\r\n")
        << "notes" << "café au lait";
    QTest::newRow("quoted-printable UTF-8")
        << QByteArray("N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n")
        << "name" << "Jürgen Müller";
    // The byte FC is ü in Latin-1, so an unknown charset name costs neither the value nor its
    // umlauts.
    QTest::newRow("quoted-printable in an unknown charset reads as Latin-1")
        << QByteArray("N;CHARSET=X-NOTHING;QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n") << "name"
        << "Jürgen Müller";
    // Base64 yields bytes, and the charset is applied to them afterwards; encoded here from the
    // UTF-8 of this source text.
    QTest::newRow("base64 UTF-8 organisation")
        << QByteArray("ORG;CHARSET=UTF-8;ENCODING=B:") + QByteArray("Größe AG").toBase64() + "\r\n"
        << "organisation" << "Größe AG";
    // The head ends at the first colon outside quotes; a cut at the one in 10:00 would put part of
    // the label into the notes.
    QTest::newRow("a colon inside a quoted parameter value")
        << QByteArray("NOTE;X-LABEL=\"at 10:00\":see you\r\n") << "notes" << "see you";
    // The literal is in two pieces because B and E are hexadecimal digits and would otherwise be
    // read as part of the \xBF escape.
    QTest::newRow("a byte order mark before the card")
        << QByteArray("\xEF\xBB\xBF" "BEGIN:VCARD\r\nN:Bom;Ann\r\nEND:VCARD\r\n") << "name" << "Ann Bom";
    // The third part of N is joined to the second without a blank.
    QTest::newRow("two given names run together")
        << QByteArray("N:Smith;Mary;Ann;;\r\n") << "name" << "MaryAnn Smith";

    // The telephone numbers of the common forms, each in its nearest field.
    QTest::newRow("TEL 3.0 home") << QByteArray("TEL;TYPE=HOME:0111\r\n") << "home.phone" << "0111";
    QTest::newRow("TEL 2.1 cell") << QByteArray("TEL;CELL:0777\r\n") << "home.mobile" << "0777";
    // A number without a place counts as one at home.
    QTest::newRow("TEL 2.1 voice") << QByteArray("TEL;VOICE:0222\r\n") << "home.phone" << "0222";
    QTest::newRow("TEL 2.1 work fax") << QByteArray("TEL;WORK;FAX:0117 2\r\n") << "work.fax" << "0117 2";
    QTest::newRow("TEL 3.0 work fax as two parameters")
        << QByteArray("TEL;TYPE=work;TYPE=fax:0117 3\r\n") << "work.fax" << "0117 3";
    // PREF=1 has a value of its own and must not be taken for a type.
    QTest::newRow("TEL 4.0 preference ignored")
        << QByteArray("TEL;PREF=1;TYPE=work:0333\r\n") << "work.phone" << "0333";
    // One quoted parameter holds two types separated by a comma, and the tel: in front of the
    // number is dropped.
    QTest::newRow("TEL 4.0 quoted types and a tel: URI")
        << QByteArray("TEL;VALUE=uri;TYPE=\"voice,work\":tel:+44-117-1\r\n") << "work.phone" << "+44-117-1";
    QTest::newRow("TEL without a type") << QByteArray("TEL:0444\r\n") << "home.phone" << "0444";
    // The first number takes home.phone. The second must not overwrite it and goes to work.phone,
    // not to home.mobile.
    QTest::newRow("TEL second without a type: the next free field")
        << QByteArray("TEL:1\r\nTEL:2\r\n") << "work.phone" << "2";
    // Three numbers of one kind for a single matching field: the third is neither dropped nor put
    // over another, but ends in home.mobile.
    QTest::newRow("TEL third at home: the first free field")
        << QByteArray("TEL;HOME:1\r\nTEL;HOME:2\r\nTEL;HOME:3\r\n") << "home.mobile" << "3";
    QTest::newRow("TEL of another kind: voice")
        << QByteArray("TEL;TYPE=PAGER:0999\r\n") << "home.phone" << "0999";
    // The group name in front of the dot is not part of the property name.
    QTest::newRow("TEL in a group")
        << QByteArray("item1.TEL;type=CELL:0666\r\n") << "home.mobile" << "0666";
    QTest::newRow("TEL home voice and fax: both fields")
        << QByteArray("TEL;HOME;VOICE;FAX:0123\r\n") << "home.fax" << "0123";

    // Every e-mail address, the first the contact's own.
    QTest::newRow("EMAIL without a type") << QByteArray("EMAIL:plain@x\r\n") << "address" << "plain@x";
    // The first address becomes the contact's own even though it is marked HOME; only from the
    // second on does the type choose the field.
    QTest::newRow("EMAIL 3.0 home first, work second")
        << QByteArray("EMAIL;TYPE=HOME:a@x\r\nEMAIL;TYPE=WORK:b@x\r\n") << "work.email" << "b@x";
    QTest::newRow("EMAIL first of work is the contact's own")
        << QByteArray("EMAIL;TYPE=WORK:a@x\r\nEMAIL:b@x\r\n") << "address" << "a@x";
    // a@x becomes the contact's own address, b@x goes to home.email and c@x to work.email.
    QTest::newRow("EMAIL untyped ones fill home then work")
        << QByteArray("EMAIL:a@x\r\nEMAIL:b@x\r\nEMAIL:c@x\r\n") << "work.email" << "c@x";
    // The order in the card decides, not the preference mark: the second address stays second
    // although it carries PREF.
    QTest::newRow("EMAIL PREF changes nothing")
        << QByteArray("EMAIL;INTERNET:first@x\r\nEMAIL;INTERNET;PREF:second@x\r\n") << "address" << "first@x";
    QTest::newRow("EMAIL the second goes home")
        << QByteArray("EMAIL;INTERNET:first@x\r\nEMAIL;INTERNET;PREF:second@x\r\n") << "home.email" << "second@x";
    QTest::newRow("EMAIL 2.1 work")
        << QByteArray("EMAIL;INTERNET:first@x\r\nEMAIL;INTERNET;WORK:w@x\r\n") << "work.email" << "w@x";
    QTest::newRow("EMAIL in a group with two TYPE parameters")
        << QByteArray("item1.EMAIL;type=INTERNET;type=pref:x@y\r\n") << "address" << "x@y";
    // Addresses are compared without regard to case, so A@X is the same as a@x and home.email
    // stays empty.
    QTest::newRow("EMAIL the same address twice takes one field")
        << QByteArray("EMAIL:a@x\r\nEMAIL;TYPE=HOME:A@X\r\n") << "home.email" << "";

    // The name from FN when N gives none.
    QTest::newRow("FN alone") << QByteArray("FN:Ann Smith\r\n") << "name" << "Ann Smith";
    QTest::newRow("FN alone, family name after the last blank")
        << QByteArray("FN:Mary Ann Smith\r\n") << "surname" << "Smith";
    QTest::newRow("FN alone, given names before it")
        << QByteArray("FN:Mary Ann Smith\r\n") << "firstName" << "Mary Ann";
    // An N with nothing but separators counts as no name, so FN is used.
    QTest::newRow("FN with an empty N") << QByteArray("N:;;;;\r\nFN:Ann Smith\r\n") << "name" << "Ann Smith";
    // With no blank to split at, the one word becomes the surname, not the first name.
    QTest::newRow("FN of one word") << QByteArray("FN:Cher\r\n") << "surname" << "Cher";
    // Where both give a name, N wins. This row and the next differ only in the order of the two,
    // so the reader cannot simply let the later one overwrite.
    QTest::newRow("FN beside N: N names") << QByteArray("N:Jones;Bob\r\nFN:Robert Jones\r\n") << "name" << "Bob Jones";
    QTest::newRow("FN before N: N names") << QByteArray("FN:Robert Jones\r\nN:Jones;Bob\r\n") << "name" << "Bob Jones";

    // Birthdays in both forms.
    QTest::newRow("BDAY basic form") << QByteArray("BDAY:19850517\r\n") << "birthday" << "1985-05-17";
    QTest::newRow("BDAY extended form") << QByteArray("BDAY;VALUE=date:1985-05-17\r\n") << "birthday" << "1985-05-17";
    // The date is what stands before the T; compare the nine digits below, where nothing marks the
    // end of the date.
    QTest::newRow("BDAY basic form with a time") << QByteArray("BDAY:19850517T000000Z\r\n") << "birthday" << "1985-05-17";
    QTest::newRow("BDAY with time") << QByteArray("BDAY:1985-05-17T10:00:00Z\r\n") << "birthday" << "1985-05-17";
    // A date needs a year, so this one is left unset instead of being given an invented one.
    QTest::newRow("BDAY without a year unset") << QByteArray("BDAY:--0517\r\n") << "birthday" << "";
    // February has no 30th day; the date is dropped and not moved into March.
    QTest::newRow("BDAY impossible unset") << QByteArray("BDAY:1985-02-30\r\n") << "birthday" << "";
    // The first eight digits would make a valid date, yet the value is refused as a whole and not
    // cut short.
    QTest::newRow("BDAY nine digits unset") << QByteArray("BDAY:198505170\r\n") << "birthday" << "";

    // Postal addresses: the block named, else the first free.
    QTest::newRow("ADR without a type") << QByteArray("ADR:;;1 Main St;Town;;;\r\n") << "home.address" << "1 Main St";
    // The home block is already taken by A, so B fills the work block although it is marked HOME.
    QTest::newRow("ADR second at home goes to work")
        << QByteArray("ADR;TYPE=HOME:;;A;;;;\r\nADR;TYPE=HOME:;;B;;;;\r\n") << "work.address" << "B";

    // One blank or tab after the line break is removed with it, and nothing is put in its place.
    // The blank after "one" stands before the break and is kept; "two" and "three" run together.
    QTest::newRow("LF-only lines and folding")
        << QByteArray("NOTE:one \n two\n\tthree\n") << "notes" << "one twothree";
    // NOTE has no colon and so no value. An empty result also shows that the "stale" notes were
    // cleared.
    QTest::newRow("no colon, no value") << QByteArray("NOTE\nTITLE:\n") << "notes" << "";
    // The expected blank is the one that reading() puts between two empty names.
    QTest::newRow("not a vCard at all") << QByteArray("hello world\n") << "name" << " ";
}

void TestVCard::reading()
{
    QFETCH(QByteArray, card);
    QFETCH(QString, field);
    QFETCH(QString, value);
    const ContactRecord r = read(QString::fromUtf8(card));
    // One name per field for the data rows. An unset birthday becomes an empty string, which is
    // what the rows for refused dates expect.
    const QHash<QString, QString> fields{
        {"home.address", r.home.address}, {"work.address", r.work.address},
        {"home.url", r.home.url}, {"work.url", r.work.url}, {"notes", r.notes},
        {"home.phone", r.home.phone}, {"home.mobile", r.home.mobile}, {"home.fax", r.home.fax},
        {"work.phone", r.work.phone}, {"work.fax", r.work.fax}, {"address", r.address},
        {"home.email", r.home.email}, {"work.email", r.work.email},
        {"birthday", r.birthday.isValid() ? r.birthday.toString(Qt::ISODate) : QString()},
        {"name", r.firstName + QLatin1Char(' ') + r.surname}, {"surname", r.surname},
        {"firstName", r.firstName}, {"organisation", r.organisation}};
    // value() returns an empty string for an unknown key, so without this check a misspelt field
    // name would pass in each row that expects "".
    QVERIFY2(fields.contains(field), qPrintable(field));
    QCOMPARE(fields.value(field), value);
}

// Values longer than the reader's blocks, kept across them or passed over: what follows
// them reads as it should.
void TestVCard::longValues()
{
    // 307,200 characters that must all be kept.
    const QByteArray note(300 * 1024, 'n');
    QByteArray photo = "PHOTO;ENCODING=b;TYPE=JPEG:";
    // About 1.5 million characters of folded base64. Each round ends with the blank that makes the
    // next line a continuation, and the line added after the loop completes the value.
    for (int i = 0; i < 20000; ++i)
        photo += QByteArray(74, 'A') + "\r\n ";
    photo += "AA==\r\n";
    // Here the part before the colon is the long one, 71,680 letters, so the reader must get past
    // a head as well as a value of great length.
    const QByteArray longHead = "X-" + QByteArray(70 * 1024, 'H') + ":value\r\n";
    const ContactRecord r = read(QString::fromLatin1("BEGIN:VCARD\r\nNOTE:" + note + "\r\n" + photo
                                                     + longHead + "EMAIL:after@x\r\nEND:VCARD\r\n"));
    QCOMPARE(r.notes.size(), note.size());
    // Comes last in the card, after the photo and the long head, so it is read only if both were
    // passed over to exactly their ends.
    QCOMPARE(r.address, QStringLiteral("after@x"));
}

// One text holding two cards reads as one record: later values win, notes add up.
void TestVCard::cardsMergeInOneText()
{
    const ContactRecord r = read(QStringLiteral(
        "BEGIN:VCARD\nN:First;Ann\nNOTE:one\nEND:VCARD\nBEGIN:VCARD\nN:Second;Bob\nNOTE:two\nEND:VCARD\n"));
    // The reader does not stop at the first END: the name from the second card replaces the first,
    // while the notes are joined without a separator.
    QCOMPARE(r.surname, QStringLiteral("Second"));
    QCOMPARE(r.firstName, QStringLiteral("Bob"));
    QCOMPARE(r.notes, QStringLiteral("onetwo"));
}

void TestVCard::splittingIntoCards_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("surnames");
    // Text between cards is ignored, BEGIN and END are known in small letters too, and CRLF and
    // bare LF may be mixed in one text.
    QTest::newRow("three cards")
        << "BEGIN:VCARD\r\nN:A\r\nEND:VCARD\r\nbetween\r\nbegin:vcard\r\nN:B\r\nend:vcard\r\n"
           "BEGIN:VCARD\nN:C\nEND:VCARD\n"
        << QStringList{"A", "B", "C"};
    // With no BEGIN at all, the text is taken as one card and not as none.
    QTest::newRow("no BEGIN line: the whole text") << "N:Whole\r\n" << QStringList{"Whole"};
    QTest::newRow("last card without END") << "BEGIN:VCARD\nN:A\nEND:VCARD\nBEGIN:VCARD\nN:B\n"
                                           << QStringList{"A", "B"};
    // The first card has no END, but its surname must not be lost, nor overwritten by the second.
    QTest::newRow("BEGIN inside a card starts the next")
        << "BEGIN:VCARD\nN:A\nBEGIN:VCARD\nN:B\nEND:VCARD\n" << QStringList{"A", "B"};
    // VERSION alone fills no field, so an import does not gain an empty contact.
    QTest::newRow("a card with nothing to keep gives no record")
        << "BEGIN:VCARD\nVERSION:3.0\nEND:VCARD\nBEGIN:VCARD\nN:B\nEND:VCARD\n" << QStringList{"B"};
}

void TestVCard::splittingIntoCards()
{
    QFETCH(QString, text);
    QFETCH(QStringList, surnames);
    // This local hides the function read() above, which the test does not need: it calls
    // readVCards() directly.
    QStringList read;
    for (const ContactRecord &record : readVCards(text))
        read << record.surname;
    QCOMPARE(read, surnames);
}

QTEST_MAIN(TestVCard)
#include "tst_vcard.moc"
