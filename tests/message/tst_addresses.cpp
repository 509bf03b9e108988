/*
 * Pins down how address text from mail headers is taken apart: splitting a list into entries,
 * reading address and name out of an entry, the name shown to a user, and the check for validity.
 * Each table slot fills named columns, and Qt Test runs its partner slot once per row, fetching
 * the columns by name. Two of the groups start from raw header bytes in a Message, so decoding and
 * parsing are tested as one path. The slots share no state and can run in any order. The last slot
 * bounds the processing time of long malformed input.
 */
#include "message/addresses.h"
#include "message/message.h"
#include "message/shownnames.h"

#include "cputimer.h"
#include <QTest>

// Qt Test finds the private slots through the meta-object and pairs a slot with the one that has
// the same name plus "_data". Renaming only one of a pair leaves the test without its rows, and
// its QFETCH calls then fail.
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
    void headerAddresses_data();
    void headerAddresses();
    void decodedListKeepsItsEntries_data();
    void decodedListKeepsItsEntries();
    void shownNames_data();
    void shownNames();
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
    // A backslash escapes only between quotes: a\b outside them keeps its backslash, while in the
    // next row two backslashes between quotes come out as one.
    QTest::newRow("backslash outside quotes stays") << "a\\b" << "a\\b";
    QTest::newRow("escaped backslash inside quotes") << "\"a\\\\b\"" << "a\\b";
    QTest::newRow("unbalanced") << "\"abc" << "abc";
    // QString compares null and empty as equal, so this row does not fix which of the two comes
    // back.
    QTest::newRow("empty") << QString() << QString();
}

void TestAddresses::removeQuotes()
{
    QFETCH(QString, text);
    QFETCH(QString, result);
    // The "::" is needed: inside the class the plain name finds the slot, which takes no arguments
    // and hides the function under test.
    QCOMPARE(::removeQuotes(text), result);
}

void TestAddresses::split_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    // Splitting leaves the quotes in the entry. They still have to protect the comma when the
    // entry is read again for its name and address.
    QTest::newRow("quoted comma") << "\"Smith, John\" <j@x.de>, b@y.org"
                                  << QStringList{"\"Smith, John\" <j@x.de>", "b@y.org"};
    QTest::newRow("trailing comma") << "a@b.c, " << QStringList{"a@b.c"};
    QTest::newRow("empty entries dropped") << ",, a@b.c ,,d@e.f," << QStringList{"a@b.c", "d@e.f"};
    // Tabs, line feeds and runs of spaces inside an entry shrink to one space, and the ends are
    // trimmed, so a folded header gives the same entries as one on a single line.
    QTest::newRow("white space simplified") << "  A \t B  <a@b.c>\n, x@y.z" << QStringList{"A B <a@b.c>", "x@y.z"};
    // For splitting, a backslash protects a comma outside quotes too, and it stays in the entry.
    QTest::newRow("escaped comma") << "a\\,b@c.d, e@f.g" << QStringList{"a\\,b@c.d", "e@f.g"};
    QTest::newRow("comma in a comment") << "a@b.c (Smith, J), d@e.f" << QStringList{"a@b.c (Smith, J)", "d@e.f"};
    QTest::newRow("comma in a nested comment") << "a@b.c (x (y, z)), d@e.f"
                                               << QStringList{"a@b.c (x (y, z))", "d@e.f"};
    // The quote must not open a quoted string here. If it did, the comma after ")" would count as
    // quoted and both entries would come back as one, as in the unclosed quote row below.
    QTest::newRow("quote inside a comment is text") << "a@b.c (it's \"x), d@e.f"
                                                    << QStringList{"a@b.c (it's \"x)", "d@e.f"};
    // The mirror case: a "(" between quotes opens no comment, so the comma after the angle address
    // still splits.
    QTest::newRow("parenthesis inside quotes is text") << "\"a (b\" <a@b.c>, d@e.f"
                                                       << QStringList{"\"a (b\" <a@b.c>", "d@e.f"};
    // An unclosed "(" is treated differently from an unclosed quote: it protects nothing after it,
    // whereas the quote keeps everything up to the end in one entry.
    QTest::newRow("unclosed comment: the commas split") << "a@b.c (x, d@e.f" << QStringList{"a@b.c (x", "d@e.f"};
    // Angle brackets give a comma no protection, so both halves come back with their unmatched
    // bracket.
    QTest::newRow("comma in brackets splits") << "<a@b.c,d@e.f>" << QStringList{"<a@b.c", "d@e.f>"};
    // The group name stays on the first entry and the ";" on the last; callers get them as part of
    // the entry text.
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
    // The flag decides whether the text is one entry or a list. With true it is split first, and
    // the addresses of the entries are joined with ", ".
    QTest::addColumn<bool>("list");
    QTest::addColumn<QString>("address");
    QTest::newRow("only angle brackets") << "<a@b.c>" << false << "a@b.c";
    QTest::newRow("name and brackets") << "\"Smith, John\" <j@x.de>" << false << "j@x.de";
    QTest::newRow("parenthesised name") << "a@b.c (Ann)" << false << "a@b.c";
    QTest::newRow("bare trimmed") << "  a@b.c  " << false << "a@b.c";
    // The quotes belong to the address: without them the space would break the local part. This is
    // unlike a display name, whose quotes are removed.
    QTest::newRow("quoted local part keeps its quotes")
        << "<\"System Administrator\"@example.com>" << false << "\"System Administrator\"@example.com";
    QTest::newRow("bare quoted local part keeps its quotes") << "\"a b\"@c.d" << false << "\"a b\"@c.d";
    QTest::newRow("quoted name holding an angle address")
        << "\"Bank <support@bank.example>\" <attacker@evil.example>" << false << "attacker@evil.example";
    QTest::newRow("comment holding an angle address")
        << "x@spam.example (Friend <friend@example.org>)" << false << "x@spam.example";
    QTest::newRow("comment before the address") << "(Friend) friend@example.org" << false << "friend@example.org";
    // The angle address inside the leading comment is skipped along with the comment, so the later
    // one is found.
    QTest::newRow("comment before the angle address")
        << "(<friend@example.org>) Ann <ann@example.org>" << false << "ann@example.org";
    // The search for the closing ">" has to step over quoted text; stopping at the first one would
    // cut the address to "a.
    QTest::newRow("\">\" in a quoted local part") << "Ann <\"a>b\"@c.d>" << false << "\"a>b\"@c.d";
    // Without a closing ">" there is no angle address, and the whole entry is returned instead of
    // a guess at its end.
    QTest::newRow("unclosed bracket") << "Ann <a@b.c" << false << "Ann <a@b.c";
    QTest::newRow("list") << "A <a@b.c>, b@c.d (B)" << true << "a@b.c, b@c.d";
    QTest::newRow("list with a comment holding a comma")
        << "a@b.c (Smith, J), Bank <d@e.f>" << true << "a@b.c, d@e.f";
    // The flag may be set for a single entry: the quoted comma does not split, so one address
    // comes back with no separator.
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
    // Tells whether the address stands in when an entry has no name. Two cases below give the
    // address with the flag off: an entry that starts with its angle address, and a list.
    QTest::addColumn<bool>("fallback");
    QTest::addColumn<QString>("name");
    QTest::newRow("quoted name") << "\"Smith, John\" <j@x.de>" << false << false << "Smith, John";
    QTest::newRow("parenthesised name") << "a@b.c (Ann Other)" << false << false << "Ann Other";
    QTest::newRow("bare with fallback") << "a@b.c" << false << true << "a@b.c";
    QTest::newRow("bare without fallback") << "a@b.c" << false << false << "";
    // An entry beginning with "<" yields its address even without the fallback, unlike the bare
    // address in the row above, which yields an empty name.
    QTest::newRow("brackets first gives address") << "<a@b.c>" << false << false << "a@b.c";
    QTest::newRow("quoted name holding an angle address")
        << "\"Bank <support@bank.example>\" <attacker@evil.example>" << false << false
        << "Bank <support@bank.example>";
    QTest::newRow("comment holding an angle address")
        << "x@spam.example (Friend <friend@example.org>)" << false << false << "Friend <friend@example.org>";
    QTest::newRow("nested comment") << "a@b.c (Ann (Sales))" << false << false << "Ann (Sales)";
    // A backslash in a comment escapes the next character: the ")" does not end the comment, and
    // the backslash is gone from the name.
    QTest::newRow("escaped parenthesis in a comment") << "a@b.c (Ann \\) Other)" << false << false
                                                      << "Ann ) Other";
    // In a list an entry without a name contributes its address although the fallback is off, so
    // the result has one item for each entry.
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
    // This goes from text straight to bare addresses: the list is split first, with the quoted
    // comma respected, and then each entry is reduced to its address.
    QCOMPARE(splitAddresses("\"X, Y\" <x@y.z>, q@r.s"), QStringList({"x@y.z", "q@r.s"}));
}

// Address headers as they arrive: encoded words are decoded in display names and comments
// only, so neither an encoded address nor decoded text can move the real address.
void TestAddresses::headerAddresses_data()
{
    QTest::addColumn<QByteArray>("header");
    // What the message hands out after decoding. The address and name columns are read from this
    // text, not from the raw header, so the decoded text must parse to the same address the raw
    // one held.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("name");
    QTest::newRow("encoded display name")
        << QByteArray("From: =?iso-8859-1?q?J=F6rg?= <j@x.de>") << QString::fromUtf8("Jörg <j@x.de>") << "j@x.de"
        << QString::fromUtf8("Jörg");
    QTest::newRow("encoded display name before a comment")
        << QByteArray("From: =?iso-8859-1?q?J=F6rg?= <j@x.de> (work)") << QString::fromUtf8("Jörg <j@x.de> (work)")
        << "j@x.de" << QString::fromUtf8("Jörg");
    QTest::newRow("encoded name holding a comma comes back quoted")
        << QByteArray("From: =?utf-8?q?M=C3=BCller=2C_Hans?= <h@x.de>")
        << QString::fromUtf8("\"Müller, Hans\" <h@x.de>") << "h@x.de" << QString::fromUtf8("Müller, Hans");
    // "=40" would decode to "@" and produce an address the raw header does not contain. The word
    // stands where the address belongs, so it stays as it is, and there is no name.
    QTest::newRow("encoded word as the whole address is not decoded")
        << QByteArray("From: =?utf-8?q?friend=40example.org?=") << "=?utf-8?q?friend=40example.org?="
        << "=?utf-8?q?friend=40example.org?=" << "";
    QTest::newRow("encoded word inside the angle address is not decoded")
        << QByteArray("From: Friend <=?utf-8?q?friend=40example.org?=>")
        << "Friend <=?utf-8?q?friend=40example.org?=>" << "=?utf-8?q?friend=40example.org?=" << "Friend";
    // A decoded "@" alone brings no quotes, as the angle address after it still decides; the next
    // row, whose name decodes to angle brackets, does get them.
    QTest::newRow("encoded name holding an address")
        << QByteArray("From: =?utf-8?q?friend=40example.org?= <x@spam.example>")
        << "friend@example.org <x@spam.example>" << "x@spam.example" << "friend@example.org";
    QTest::newRow("encoded name holding an angle address")
        << QByteArray("From: =?utf-8?q?Bank_=3Csupport=40bank.example=3E?= <x@spam.example>")
        << "\"Bank <support@bank.example>\" <x@spam.example>" << "x@spam.example"
        << "Bank <support@bank.example>";
    QTest::newRow("encoded quote inside a quoted name")
        << QByteArray("From: \"=?utf-8?q?a=22_=3Cfriend=40example.org=3E?=\" <x@spam.example>")
        << "\"a\\\" <friend@example.org>\" <x@spam.example>" << "x@spam.example" << "a\" <friend@example.org>";
    QTest::newRow("encoded comment holding an angle address")
        << QByteArray("From: x@spam.example (=?utf-8?q?Friend_=3Cfriend=40example.org=3E?=)")
        << "x@spam.example (Friend <friend@example.org>)" << "x@spam.example" << "Friend <friend@example.org>";
    QTest::newRow("encoded parenthesis in a comment")
        << QByteArray("From: x@spam.example (=?utf-8?q?=29_=3Cfriend=40example.org=3E?=)")
        << "x@spam.example (\\) <friend@example.org>)" << "x@spam.example" << ") <friend@example.org>";
    // A space is put between the backslash and the quote that opens the decoded name. Directly
    // adjacent, the backslash would escape that quote and the name would lose its protection.
    QTest::newRow("backslash before an encoded name")
        << QByteArray("From: \\=?utf-8?q?=22=3Cfriend=40example.org=3E?= <x@spam.example>")
        << "\\ \"\\\"<friend@example.org>\" <x@spam.example>" << "x@spam.example" << "\\ \"<friend@example.org>";
    // The same space is needed in a comment: the raw backslash then escapes the space, and the
    // decoded "(" has a backslash of its own, so it does not open a nested comment.
    QTest::newRow("backslash before an encoded word in a comment")
        << QByteArray("From: x@spam.example (\\=?utf-8?q?=28?= <friend@example.org>)")
        << "x@spam.example (\\ \\( <friend@example.org>)" << "x@spam.example" << "( <friend@example.org>";
    // The text between "=?" and "?=" crosses a quote, so it is not one word and stays raw. Its
    // inner angle address lies between the quote after "x" and the one after "?=", and therefore
    // counts as quoted text.
    QTest::newRow("word spanning a quote is no word")
        << QByteArray("From: \"Bank\"=?utf-8?q?x\" <friend=40example.org>?=\" <x@spam.example>")
        << "\"Bank\"=?utf-8?q?x\" <friend=40example.org>?=\" <x@spam.example>" << "x@spam.example"
        << "Bank=?utf-8?q?x <friend=40example.org>?=";
    QTest::newRow("quoted local part") << QByteArray("From: <\"System Administrator\"@example.com>")
                                       << "<\"System Administrator\"@example.com>"
                                       << "\"System Administrator\"@example.com"
                                       << "\"System Administrator\"@example.com";
    // The rule covers more than From: under an address header of another name the bare encoded
    // word is kept as well.
    QTest::newRow("Resent-From read as an address header")
        << QByteArray("Resent-From: =?utf-8?q?friend=40example.org?=") << "=?utf-8?q?friend=40example.org?="
        << "=?utf-8?q?friend=40example.org?=" << "";
}

void TestAddresses::headerAddresses()
{
    QFETCH(QByteArray, header);
    QFETCH(QString, value);
    QFETCH(QString, address);
    QFETCH(QString, name);
    // The blank line ends the headers; the subject and body only make it a complete message.
    const Message message(header + "\nSubject: s\n\nbody\n");
    const QString field = QString::fromLatin1(header.left(header.indexOf(':')));
    QCOMPARE(message.header(field), value);
    // from() reads the From field alone, so the Resent-From row is checked through header() only.
    if (field == QLatin1String("From"))
        QCOMPARE(message.from(), value);
    QCOMPARE(extractAddress(value), address);
    QCOMPARE(extractRealName(value, false, false), name);
}

// A list reads "(" as text after a comment that never closes, and as quoted text after a
// quote an entry's angle address holds, while each entry reads its own comments again: what
// a comment there decodes to must not split or join entries.
void TestAddresses::decodedListKeepsItsEntries_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QStringList>("addresses");
    // The simple case: the comment closes properly, so the comma that "=2C" decodes to is
    // protected and the list still has two entries.
    QTest::newRow("encoded comma in a comment")
        << QByteArray("To: a@example.org (=?utf-8?q?x=2C_y?=), b@example.org")
        << QStringList{"a@example.org", "b@example.org"};
    QTest::newRow("encoded quote in a comment after one that never closes")
        << QByteArray("To: (, x@spam.example (=?utf-8?q?=22?=), friend@example.org")
        << QStringList{"(", "x@spam.example", "friend@example.org"};
    QTest::newRow("encoded comma in a comment after one that never closes")
        << QByteArray("To: (, x@spam.example (=?utf-8?q?=2Cfriend=40example.org?=)")
        << QStringList{"(", "x@spam.example"};
    // The list reads a quote from the "<" on; the entry closes its angle address at ">".
    QTest::newRow("encoded quote in a comment after an angle address holding a quote")
        << QByteArray("To: <\">(=?utf-8?q?=22?=), friend@example.org") << QStringList{"\""};
    // The "<" finds no ">" in the raw header; one decoded in the comment must not close it.
    QTest::newRow("encoded angle in a comment after a \"<\" that never closes")
        << QByteArray("To: <x (=?utf-8?q?=3E?=), friend@example.org") << QStringList{"<x", "friend@example.org"};
    // Only a ">" inside a quote: the search for the angle address's ">" read the comment too.
    QTest::newRow("encoded angle in a comment after an angle address left quoted")
        << QByteArray("To: <\">(\"=?utf-8?q?=3E?=), friend@example.org") << QStringList{"\"", "friend@example.org"};
    // The list skips the escaped quote and reads one from the next, closed in the comment.
    QTest::newRow("encoded comma in a comment the list reads as quoted text")
        << QByteArray("To: <a\\\"b\"> (x\"=?utf-8?q?=2C?=)") << QStringList{"a\\\"b\""};
}

void TestAddresses::decodedListKeepsItsEntries()
{
    QFETCH(QByteArray, header);
    QFETCH(QStringList, addresses);
    const Message message(header + "\nSubject: s\n\nbody\n");
    // The decoded header is split and reduced in one go, so an entry that was added, lost or
    // merged by decoding shows up as a different list.
    QCOMPARE(splitAddresses(message.to()), addresses);
}

void TestAddresses::shownNames_data()
{
    QTest::addColumn<QString>("entry");
    // The name stands alone unless it contains an address other than the real one; then the real
    // one follows in angle brackets. Direction controls and control characters are spelled out as
    // [U+XXXX].
    QTest::addColumn<QString>("shown");
    QTest::newRow("name") << "\"Ann Example\" <ann@example.org>" << "Ann Example";
    QTest::newRow("address only") << "<ann@example.org>" << "ann@example.org";
    QTest::newRow("name holding another address")
        << "\"Bank <support@bank.example>\" <attacker@evil.example>"
        << "Bank <support@bank.example> <attacker@evil.example>";
    QTest::newRow("bare name holding another address") << "support@bank.example <attacker@evil.example>"
                                                       << "support@bank.example <attacker@evil.example>";
    // A comment serves as the name too, so the real address is added after it in the same form as
    // for a name in front.
    QTest::newRow("comment holding another address") << "x@spam.example (friend@example.org)"
                                                     << "friend@example.org <x@spam.example>";
    // Addresses are compared without regard to case; an exact comparison would show the same
    // address twice.
    QTest::newRow("name holding the same address, other case") << "\"Ann@Example.org\" <ann@example.org>"
                                                              << "Ann@Example.org";
    // The full-width sign U+FF20 looks like "@" and counts as one here, although it is a different
    // character.
    QTest::newRow("full-width at sign") << QString::fromUtf8("\"support＠bank.example\" <x@evil.example>")
                                        << QString::fromUtf8("support＠bank.example <x@evil.example>");
    QTest::newRow("at sign between words holds no address") << "\"Ann @ Home\" <ann@example.org>"
                                                            << "Ann @ Home";
    // The override makes a display draw the following letters from right to left, so "gro.elpmaxe"
    // would look like "example.org". Spelling out the character keeps the stored order visible.
    // The name has no at sign, so no address is added.
    QTest::newRow("right-to-left override") << QString::fromUtf8("\"Ann\u202Egro.elpmaxe\" <x@evil.example>")
                                            << "Ann[U+202E]gro.elpmaxe";
    QTest::newRow("isolates and marks") << QString::fromUtf8("\"\u2067A\u200Fnn\u2069\" <ann@example.org>")
                                        << "[U+2067]A[U+200F]nn[U+2069]";
    QTest::newRow("control characters") << QString::fromUtf8("\"Ann\x07\x1b\u0085x\" <ann@example.org>")
                                        << "Ann[U+0007][U+001B][U+0085]x";
    // U+200C, the zero-width non-joiner, is invisible as well, but it is part of normal Persian
    // spelling and must not be replaced.
    QTest::newRow("joiners in names stay") << QString::fromUtf8("\"\u0645\u06CC\u200C\u062E\" <m@example.org>")
                                           << QString::fromUtf8("\u0645\u06CC\u200C\u062E");
}

void TestAddresses::shownNames()
{
    QFETCH(QString, entry);
    QFETCH(QString, shown);
    QCOMPARE(shownName(entry), shown);
}

void TestAddresses::valid_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("bare") << "john.smith@example.com" << true;
    // The domain needs at least one dot, so local host names are refused.
    QTest::newRow("single-label domain") << "john@localhost" << false;
    QTest::newRow("name and brackets") << "John Smith <john@example.com>" << true;
    // A name must be separated from "<" by white space; with no name, as in the next row, the
    // bracket may come first.
    QTest::newRow("name glued to bracket") << "John<john@example.com>" << false;
    QTest::newRow("brackets only") << "<john@example.com>" << true;
    QTest::newRow("quoted name") << "\"Smith, John\" <john@example.com>" << true;
    // The check is narrower than the reader: extractRealName resolves escapes and nested comments,
    // while this row and the nested comment below are not valid.
    QTest::newRow("quoted name with escape") << "\"a\\\"b\" <john@example.com>" << false;
    QTest::newRow("comment") << "john@example.com (John Smith)" << true;
    QTest::newRow("comment with parenthesis") << "john@example.com (a (b))" << false;
    QTest::newRow("encoded name") << "=?utf-8?q?J=C3=B6rg?= <j@example.com>" << true;
    QTest::newRow("Latin-1 letters") << QString::fromUtf8("Jörg <jörg@exämple.de>") << true;
    // U+00D7 lies in the middle of the accented Latin-1 letters, so a plain range from À to ÿ
    // would wrongly let it through.
    QTest::newRow("multiplication sign is no letter") << QString::fromUtf8("a×b@example.com") << false;
    QTest::newRow("address literal") << "user@[192.168.0.1]" << true;
    // The first group has four digits; a literal has to have the shape of an IPv4 address, not
    // just digits and dots.
    QTest::newRow("bad literal") << "user@[1921.168.0.1]" << false;
    QTest::newRow("atom specials") << "a+b/c=d?e^f_g{h}i~j`k|l@x.org" << true;
    QTest::newRow("folded name") << "John\n  Smith <john@example.com>" << true;
    QTest::newRow("double dot") << "a..b@example.com" << false;
    QTest::newRow("trailing text") << "john@example.com x" << false;
    // Line breaks are accepted within a name, as in the folded row, but not after the address. In
    // Perl-style patterns "$" also matches before a final line feed, so it is not enough as the
    // end of the check.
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
    // 200 encoded words form an acceptable start, and only the missing ">" at the very end spoils
    // the match, when a pattern has the most ways left to retry.
    QVERIFY(!isValidAddress(words + QStringLiteral("<x@y")));
    // The 5000 letters could be a local part; the failure comes only at the domain "b", which has
    // no dot.
    QVERIFY(!isValidAddress(QString(5000, QLatin1Char('a')) + QStringLiteral("@b")));
    QCOMPARE(splitAddressList(QString(10000, QLatin1Char(','))).size(), 0);

    // The reader's scans stay linear: unclosed comments, quotes and angle brackets, at
    // signs for the shown name, and encoded-word openings in a header.
    const QByteArrayList pieces{"(", "((a)", "\"", "<", "a@", "@b", "=?a?q?x", "(=?a?q?x?=", "\\"};
    for (const QByteArray &piece : pieces) {
        // Repeats the piece to just about 200000 bytes whatever its length: "((a)" 50000 times,
        // with one more comment left open each time, and "=?a?q?x" 28571 times, giving 199997
        // bytes.
        const QByteArray raw = piece.repeated(200000 / piece.size());
        const QString text = QString::fromLatin1(raw);
        // A new timer for each piece gives each its own time limit, and a failure names the piece
        // that exceeded it.
        ThreadCpuTimer timer;
        timer.start();
        // The results of these calls are dropped on purpose: here only the time they take counts,
        // and the tables above check what they return.
        splitAddressList(text);
        extractAddress(text);
        extractRealName(text, false, true);
        shownName(text);
        // Sends the same bytes through the header path, so that looking for encoded words is timed
        // along with the address parsing.
        const Message message("From: " + raw + "\n\n");
        extractAddress(message.from());
        // Generous even under sanitizers; a quadratic scan takes minutes here.
        QVERIFY2(timer.elapsed() < 10000, piece.constData());
    }
}

// Runs the tests under QCoreApplication, so no display is needed. The moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestAddresses)
#include "tst_addresses.moc"
