// What the POP3 and SMTP clients read from a server's line and how they write an envelope
// address: the response codes of a refused POP3 login (RFC 2449, RFC 3206) and the wire form
// of international addresses (IDNA domains, RFC 6531 local parts).
#include "transfer/mailreplies_p.h"
#include "transfer/smtpaddress_p.h"

#include <QTest>

// Checks the reply and address helpers against tables of input and expected output. QTest fills
// each table from the _data slot, then runs the slot of the same name once per row. The login rows
// feed one server line to both popResponseCode() and popLoginRefusedByServer(), so the extracted
// code and the verdict on who caused the refusal are fixed together. The address rows compare both
// the form and the exact bytes smtpEnvelopeAddress() returns. The rows share no state, so their
// order does not matter.
class TestMailReplies : public QObject
{
    Q_OBJECT

private slots:
    void popLoginRefusals_data();
    void popLoginRefusals();
    void envelopeAddresses_data();
    void envelopeAddresses();
};

void TestMailReplies::popLoginRefusals_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<bool>("byServer");
    QTest::newRow("in use") << QByteArray("-ERR [IN-USE] Mailbox in use") << QByteArray("IN-USE")
                            << true;
    // The code comes back in the server's own case, yet the verdict must ignore case.
    QTest::newRow("lower case") << QByteArray("-ERR [in-use] busy") << QByteArray("in-use") << true;
    QTest::newRow("login delay") << QByteArray("-ERR [LOGIN-DELAY] 900") << QByteArray("LOGIN-DELAY")
                                 << true;
    QTest::newRow("temporary") << QByteArray("-ERR [SYS/TEMP] Temporary authentication failure.")
                               << QByteArray("SYS/TEMP") << true;
    // A further part after SYS/TEMP still counts as the server's trouble, and the whole code is
    // returned.
    QTest::newRow("a finer temporary code") << QByteArray("-ERR [SYS/TEMP/DISK] full")
                                            << QByteArray("SYS/TEMP/DISK") << true;
    QTest::newRow("permanent") << QByteArray("-ERR [SYS/PERM] broken") << QByteArray("SYS/PERM")
                               << true;
    QTest::newRow("the password") << QByteArray("-ERR [AUTH] Authentication failed.")
                                  << QByteArray("AUTH") << false;
    QTest::newRow("no code") << QByteArray("-ERR Authentication failed.") << QByteArray() << false;
    // A code can be read well and still not blame the server: SYS needs its second part.
    QTest::newRow("SYS alone") << QByteArray("-ERR [SYS] odd") << QByteArray("SYS") << false;
    // Guards against a plain prefix match, since IN-USEFUL starts with IN-USE.
    QTest::newRow("a code that only begins alike") << QByteArray("-ERR [IN-USEFUL] x")
                                                   << QByteArray("IN-USEFUL") << false;
    QTest::newRow("unclosed") << QByteArray("-ERR [IN-USE busy") << QByteArray() << false;
    // Brackets count only directly after -ERR; later ones are ordinary text.
    QTest::newRow("text in brackets later") << QByteArray("-ERR no [IN-USE]") << QByteArray()
                                            << false;
    QTest::newRow("a positive reply") << QByteArray("+OK [IN-USE]") << QByteArray() << false;
}

void TestMailReplies::popLoginRefusals()
{
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, code);
    QFETCH(bool, byServer);
    QCOMPARE(popResponseCode(line), code);
    QCOMPARE(popLoginRefusedByServer(line), byServer);
}

void TestMailReplies::envelopeAddresses_data()
{
    using Form = SmtpEnvelopeAddress::Form;
    QTest::addColumn<QString>("address");
    // The form travels as int because the table column is declared so; the test casts the result
    // to match.
    QTest::addColumn<int>("form");
    QTest::addColumn<QByteArray>("wire");
    QTest::newRow("ASCII as it stands") << "Ann.Lee@Example.ORG" << int(Form::Ascii)
                                        << QByteArray("Ann.Lee@Example.ORG");
    // The literal is split after \xbc because a hex escape takes in all hex digits that follow,
    // and the c of "cher" is one.
    QTest::newRow("international domain") << QString::fromUtf8("ann@b\xc3\xbc" "cher.example")
                                          << int(Form::Ascii)
                                          << QByteArray("ann@xn--bcher-kva.example");
    // The domain still becomes its xn-- form; only the local part stays UTF-8, and that alone
    // makes SMTPUTF8 necessary.
    QTest::newRow("international local part")
        << QString::fromUtf8("j\xc3\xbcrgen@b\xc3\xbc" "cher.example") << int(Form::NeedsSmtpUtf8)
        << QByteArray("j\xc3\xbcrgen@xn--bcher-kva.example");
    QTest::newRow("the last @ parts a quoted local part")
        << QString::fromUtf8("\"a@b\"@b\xc3\xbc" "cher.example") << int(Form::Ascii)
        << QByteArray("\"a@b\"@xn--bcher-kva.example");
    QTest::newRow("address literal") << "postmaster@[192.0.2.1]" << int(Form::Ascii)
                                     << QByteArray("postmaster@[192.0.2.1]");
    QTest::newRow("no domain") << "postmaster" << int(Form::Ascii) << QByteArray("postmaster");
    QTest::newRow("the null sender") << QString() << int(Form::Ascii) << QByteArray();
    // The two dots leave an empty label, which makes the domain invalid; an invalid address yields
    // no wire bytes.
    QTest::newRow("domain IDNA cannot read")
        << QString::fromUtf8("ann@b\xc3\xbc..example") << int(Form::Invalid) << QByteArray();
    QTest::newRow("address literal beyond ASCII")
        << QString::fromUtf8("ann@[b\xc3\xbc]") << int(Form::Invalid) << QByteArray();
}

void TestMailReplies::envelopeAddresses()
{
    QFETCH(QString, address);
    QFETCH(int, form);
    QFETCH(QByteArray, wire);
    const SmtpEnvelopeAddress encoded = smtpEnvelopeAddress(address);
    QCOMPARE(int(encoded.form), form);
    QCOMPARE(encoded.wire, wire);
}

QTEST_MAIN(TestMailReplies)
#include "tst_mailreplies.moc"
