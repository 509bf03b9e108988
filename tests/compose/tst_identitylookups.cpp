/*
 * Pins down how identities are found by id, address, address list and From text, and how their
 * header texts are built. Before each test init makes three identities with ids 1 to 3, and the
 * tables name the expected one by id, with 0 for none. Where a lookup has a yes-or-no partner,
 * both are run on the same row so that they can't come to disagree. The later tests turn to the
 * texts themselves: quoting, line breaks and the forms a From text may take and still be
 * recognised.
 */
#include "identityfixture.h"

#include "compose/identitylookups.h"

#include <QTest>

using namespace identityfixture;

class TestIdentityLookups : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { startTestProcess(); }

    void init()
    {
        cleanSlate();
        // The stored address has capitals too, so the lookups must ignore case on the stored side
        // and not just in what is asked.
        makeIdentity(QStringLiteral("Jane Doe"), QStringLiteral("Jane@X.org"), 1, IdentityFlag::Primary);
        makeIdentity(QStringLiteral("J. R. Smith"), QStringLiteral("jrs@example.net"), 2);
        // Without a name the From text begins with the blank that otherwise parts name and
        // address; byFrom and fromTexts count on that.
        makeIdentity(QString(), QStringLiteral("bare@example.com"), 3);
    }

    void byId()
    {
        QCOMPARE(identityById(0), nullptr);
        QCOMPARE(identityById(2)->email, QStringLiteral("jrs@example.net"));
        QCOMPARE(identityById(4), nullptr);
    }

    void byAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("id");
        QTest::newRow("exact case differs") << "jane@x.org" << 1;
        QTest::newRow("upper case") << "JANE@X.ORG" << 1;
        // This lookup takes one bare address and neither trims nor parses it, so a blank or a
        // display name makes it miss. Lists and names are the business of identityForAddresses.
        QTest::newRow("leading blank") << " jane@x.org" << 0;
        QTest::newRow("trailing blank") << "jane@x.org " << 0;
        QTest::newRow("with a name") << "Jane <jane@x.org>" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void byAddress()
    {
        QFETCH(QString, address);
        QFETCH(int, id);
        Identity *found = identityByAddress(address);
        // A null result is turned into 0, an id that none of the three identities has, so one
        // column can hold hits and misses.
        QCOMPARE(found ? found->id() : 0, id);
        QCOMPARE(isIdentityAddress(address), id != 0);
    }

    void forAddresses_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("id");
        // The comma inside the quotes belongs to the name. Splitting there would tear the second
        // entry apart.
        QTest::newRow("display names") << "Other <o@y.org>, \"Doe, Jane\" <JANE@x.org>" << 1;
        // The order of the given list decides, not that of the identities: jrs comes first in the
        // text, so 2 is found although Jane has id 1.
        QTest::newRow("first match wins") << "jrs@example.net, jane@x.org" << 2;
        // The older form, with the name in parentheses after the address.
        QTest::newRow("comment form") << "bare@example.com (Me)" << 3;
        QTest::newRow("none") << "a@b.c, d@e.f" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void forAddresses()
    {
        QFETCH(QString, list);
        QFETCH(int, id);
        Identity *found = identityForAddresses(list);
        QCOMPARE(found ? found->id() : 0, id);
        QCOMPARE(hasIdentityAddress(list), id != 0);
    }

    void removeOwnAddresses_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("expected");
        // Entries that stay lose their outer blanks and are joined again by a comma and one blank,
        // whatever stood between them before.
        QTest::newRow("mixed") << "  Ann <ann@y.org> , Jane Doe <jane@x.org>,bob@z.org  "
                               << "Ann <ann@y.org>, bob@z.org";
        QTest::newRow("quoted comma kept") << "\"Doe, Ann\" <ann@y.org>, jrs@example.net"
                                           << "\"Doe, Ann\" <ann@y.org>";
        QTest::newRow("only own") << "jane@x.org, BARE@example.com" << "";
        QTest::newRow("empty") << "" << "";
    }

    void removeOwnAddresses()
    {
        QFETCH(QString, list);
        QFETCH(QString, expected);
        QCOMPARE(removeIdentityAddresses(list), expected);
    }

    void fromHeader_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("from");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "Jane Doe" << "jane@x.org" << "Jane Doe <jane@x.org>" << true;
        // The From text keeps its blank; the name may still be left empty.
        QTest::newRow("empty name") << "" << "jane@x.org" << " <jane@x.org>" << true;
        // An empty name is no fault in itself, so here the address alone makes the pair invalid.
        QTest::newRow("empty name, bad address") << "" << "jane" << " <jane>" << false;
        // A dot isn't allowed in an unquoted display name, so the whole name goes into quotes.
        QTest::newRow("dotted name") << "J. R. Smith" << "jrs@example.net"
                                     << "\"J. R. Smith\" <jrs@example.net>" << true;
        // Inside the quotes a quote and a backslash each get a backslash in front. The text is
        // built even though isValidFrom refuses the pair, as fromHeader doesn't check what it is
        // given.
        QTest::newRow("quote and backslash") << "Ann \"Al\" B\\C" << "a@x.org"
                                             << "\"Ann \\\"Al\\\" B\\\\C\" <a@x.org>" << false;
        QTest::newRow("LF becomes a blank") << "Jane\nDoe" << "jane@x.org"
                                            << "Jane Doe <jane@x.org>" << true;
        // The CR turns into a blank and the usual one before the bracket follows, which makes two.
        // This pair is refused, while the single blank from the LF above passes.
        QTest::newRow("CR becomes a blank") << "Jane\r" << "jane@x.org"
                                            << "Jane  <jane@x.org>" << false;
        // The NUL goes in through arg because a plain literal would end at it and the rest of the
        // address would be lost.
        QTest::newRow("NUL in address") << "Jane" << QStringLiteral("ja%1ne@x.org").arg(QChar(0))
                                        << "Jane <ja ne@x.org>" << false;
        QTest::newRow("bad address") << "Jane" << "not an address" << "Jane <not an address>"
                                     << false;
    }

    void fromHeader()
    {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, from);
        QFETCH(bool, valid);
        Identity *identity = makeIdentity(name, email, 9);
        QCOMPARE(identity->fromHeader(), from);
        QVERIFY(!identity->fromHeader().contains(QLatin1Char('\n')));
        QCOMPARE(isValidFrom(name, email), valid);
        delete identity;
    }

    void byFrom_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<int>("id");
        QTest::newRow("plain, other case") << "jane doe <JANE@x.org>" << 1;
        QTest::newRow("quoted form") << "\"J. R. Smith\" <jrs@example.net>" << 2;
        // Identity 2 is found by its quoted header form and also by the same text without the
        // quotes.
        QTest::newRow("plain form of a quoted one") << "J. R. Smith <jrs@example.net>" << 2;
        QTest::newRow("empty name") << " <bare@example.com>" << 3;
        // The whole From text has to match, so an address alone finds nothing, even for the
        // identity without a name.
        QTest::newRow("bare address") << "bare@example.com" << 0;
        QTest::newRow("unknown") << "Jane Doe <other@x.org>" << 0;
    }

    void byFrom()
    {
        QFETCH(QString, from);
        QFETCH(int, id);
        Identity *found = identityByFrom(from);
        QCOMPARE(found ? found->id() : 0, id);
    }

    void byFromMatchesTheOneLineForm()
    {
        Identity *odd = makeIdentity(QStringLiteral("Two\nLines"), QStringLiteral("two@x.org"), 8);
        // The stored name holds a LF and the text asked for a blank. They meet because the
        // comparison uses the text as it would be sent.
        QCOMPARE(identityByFrom(QStringLiteral("Two Lines <two@x.org>")), odd);
    }

    void fromTexts()
    {
        QCOMPARE(identityFromTexts(false),
                 (QStringList{"Jane Doe <Jane@X.org>", "\"J. R. Smith\" <jrs@example.net>",
                              " <bare@example.com>"}));
        // With true an empty entry is put in front of the three identities, which makes four.
        QCOMPARE(identityFromTexts(true).size(), 4);
        QCOMPARE(identityFromTexts(true).first(), QString());
    }

    void headerTextsAreOneLine()
    {
        Identity *identity = new Identity(QStringLiteral("A"), QStringLiteral("a@x.org"),
                                          QStringLiteral("Org\r\nBcc: victim@y.org"), QString(),
                                          QStringLiteral("r@x.org\nX: y"), 0, 0, 0,
                                          QStringLiteral("host\r\n"), QString(), 7);
        // If the line break survived, the rest of the organization would read as a header field of
        // its own. CR and LF give one blank each, so two stand between Org and Bcc.
        QCOMPARE(identity->organizationHeader(), QStringLiteral("Org  Bcc: victim@y.org"));
        QCOMPARE(identity->replyToHeader(), QStringLiteral("r@x.org X: y"));
        QCOMPARE(identity->hostNameHeader(), QStringLiteral("host  "));
        // The stored texts stay as they are.
        QCOMPARE(identity->organization, QStringLiteral("Org\r\nBcc: victim@y.org"));
    }
};

QTEST_MAIN(TestIdentityLookups)
#include "tst_identitylookups.moc"
