#include "message/addresses.h"

#include <QTest>

class TestAddresses : public QObject
{
    Q_OBJECT
private slots:
    void removeQuotes_data();
    void removeQuotes();
    void split_data();
    void split();
    void address_data();
    void address();
    void realName_data();
    void realName();
    void joins();
    void valid_data();
    void valid();
    void hostileTextsFinish();
};

void TestAddresses::removeQuotes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("result");
    QTest::newRow("quoted name") << "\"John Smith\" <j@x.de>" << "John Smith <j@x.de>";
    QTest::newRow("escaped quote kept") << "\"a \\\"b\\\" c\"" << "a \"b\" c";
    QTest::newRow("backslash outside quotes stays") << "a\\b" << "a\\b";
    QTest::newRow("escaped backslash inside quotes") << "\"a\\\\b\"" << "a\\b";
    QTest::newRow("unbalanced") << "\"abc" << "abc";
    QTest::newRow("empty") << QString() << QString();
}

void TestAddresses::removeQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    QCOMPARE(::removeQuotes(text), result);
}

void TestAddresses::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("quoted comma") << "\"Smith, John\" <j@x.de>, b@y.org"
                                  << QStringList{"\"Smith, John\" <j@x.de>", "b@y.org"};
    QTest::newRow("trailing comma") << "a@b.c, " << QStringList{"a@b.c"};
    QTest::newRow("empty entries dropped") << ",, a@b.c ,,d@e.f," << QStringList{"a@b.c", "d@e.f"};
    QTest::newRow("white space simplified") << "  A \t B  <a@b.c>\n, x@y.z" << QStringList{"A B <a@b.c>", "x@y.z"};
    QTest::newRow("escaped comma") << "a\\,b@c.d, e@f.g" << QStringList{"a\\,b@c.d", "e@f.g"};
    QTest::newRow("comma in comment splits") << "a@b.c (Smith, J)" << QStringList{"a@b.c (Smith", "J)"};
    QTest::newRow("comma in brackets splits") << "<a@b.c,d@e.f>" << QStringList{"<a@b.c", "d@e.f>"};
    QTest::newRow("group syntax not parsed") << "team: a@b.c, d@e.f;" << QStringList{"team: a@b.c", "d@e.f;"};
    QTest::newRow("bare") << "a@b.c" << QStringList{"a@b.c"};
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("unclosed quote swallows the rest") << "\"a, b@c.d, e@f.g" << QStringList{"\"a, b@c.d, e@f.g"};
}

void TestAddresses::split()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QCOMPARE(splitAddressList(text), entries);
}

void TestAddresses::address_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("address");
    QTest::newRow("only angle brackets") << "<a@b.c>" << false << "a@b.c";
    QTest::newRow("name and brackets") << "\"Smith, John\" <j@x.de>" << false << "j@x.de";
    QTest::newRow("parenthesised name") << "a@b.c (Ann)" << false << "a@b.c";
    QTest::newRow("bare trimmed") << "  a@b.c  " << false << "a@b.c";
    QTest::newRow("quoted local part") << "<\"a b\"@c.d>" << false << "a b@c.d";
    QTest::newRow("unclosed bracket") << "Ann <a@b.c" << false << "Ann <a@b.c";
    QTest::newRow("list") << "A <a@b.c>, b@c.d (B)" << true << "a@b.c, b@c.d";
    QTest::newRow("list flag with quoted comma only") << "\"Smith, John\" <j@x.de>" << true << "j@x.de";
    QTest::newRow("empty") << "" << true << "";
}

void TestAddresses::address()
{
    QFETCH(QString, entry);
    QFETCH(bool, list);
    QFETCH(QString, address);
    QCOMPARE(extractAddress(entry, list), address);
}

void TestAddresses::realName_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("list");
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted name") << "\"Smith, John\" <j@x.de>" << false << false << "Smith, John";
    QTest::newRow("parenthesised name") << "a@b.c (Ann Other)" << false << false << "Ann Other";
    QTest::newRow("bare with fallback") << "a@b.c" << false << true << "a@b.c";
    QTest::newRow("bare without fallback") << "a@b.c" << false << false << "";
    QTest::newRow("brackets first gives address") << "<a@b.c>" << false << false << "a@b.c";
    QTest::newRow("list falls back per entry") << "Ann <a@b.c>, d@e.f" << true << false << "Ann, d@e.f";
    QTest::newRow("empty") << "" << false << true << "";
}

void TestAddresses::realName()
{
    QFETCH(QString, entry);
    QFETCH(bool, list);
    QFETCH(bool, fallback);
    QFETCH(QString, name);
    QCOMPARE(extractRealName(entry, list, fallback), name);
}

void TestAddresses::joins()
{
    const QStringList entries{"Ann <a@b.c>", "d@e.f (Dee)", "g@h.i"};
    QCOMPARE(joinAddresses(entries), QStringLiteral("a@b.c, d@e.f, g@h.i"));
    QCOMPARE(joinRealNames(entries), QStringLiteral("Ann, Dee, g@h.i"));
    QCOMPARE(splitAddresses("\"X, Y\" <x@y.z>, q@r.s"), QStringList({"x@y.z", "q@r.s"}));
}

void TestAddresses::valid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("bare") << "john.smith@example.com" << true;
    QTest::newRow("single-label domain") << "john@localhost" << false;
    QTest::newRow("name and brackets") << "John Smith <john@example.com>" << true;
    QTest::newRow("name glued to bracket") << "John<john@example.com>" << false;
    QTest::newRow("brackets only") << "<john@example.com>" << true;
    QTest::newRow("quoted name") << "\"Smith, John\" <john@example.com>" << true;
    QTest::newRow("quoted name with escape") << "\"a\\\"b\" <john@example.com>" << false;
    QTest::newRow("comment") << "john@example.com (John Smith)" << true;
    QTest::newRow("comment with parenthesis") << "john@example.com (a (b))" << false;
    QTest::newRow("encoded name") << "=?utf-8?q?J=C3=B6rg?= <j@example.com>" << true;
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("Jörg <jörg@exämple.de>") << true;
    QTest::newRow("multiplication sign is no letter") << QString::fromUtf8("a×b@example.com") << false;
    QTest::newRow("address literal") << "user@[192.168.0.1]" << true;
    QTest::newRow("bad literal") << "user@[1921.168.0.1]" << false;
    QTest::newRow("atom specials") << "a+b/c=d?e^f_g{h}i~j`k|l@x.org" << true;
    QTest::newRow("folded name") << "John\n  Smith <john@example.com>" << true;
    QTest::newRow("double dot") << "a..b@example.com" << false;
    QTest::newRow("trailing text") << "john@example.com x" << false;
    QTest::newRow("trailing LF") << "john@example.com\n" << false;
    QTest::newRow("two addresses") << "a@b.c, d@e.f" << false;
    QTest::newRow("empty") << "" << false;
}

void TestAddresses::valid()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(isValidAddress(text), valid);
}

void TestAddresses::hostileTextsFinish()
{
    // Long runs that invite backtracking must end (as not valid) instead of hanging.
    QString words;
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("=?a?b?c?= ");
    QVERIFY(!isValidAddress(words + QStringLiteral("<x@y")));
    QVERIFY(!isValidAddress(QString(5000, QLatin1Char('a')) + QStringLiteral("@b")));
    QCOMPARE(splitAddressList(QString(10000, QLatin1Char(','))).size(), 0);
}

QTEST_GUILESS_MAIN(TestAddresses)
#include "tst_addresses.moc"
