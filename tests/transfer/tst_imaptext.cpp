/*
 * Checks the text layer of an IMAP client with table-driven Qt tests, with no server or socket:
 * rows hold bytes as they would be sent or received, next to the values they must give. On the
 * sending side the tests cover argument quoting, literal markers, UID sets, mailbox names and
 * dates. On the receiving side they follow the data's own path: IMAPResponseReader joins socket
 * lines into one response and sets the literals apart, tokenizeImap and parseImapResponse turn
 * that text into tokens, and the read functions pick out list entries, alerts, numbers, flags,
 * fetch items and capabilities. The later stages are fed responses in the form the reader leaves
 * them, so a change to how it writes literal references touches their tables too.
 */
#include "transfer/imapresponse.h"
#include "transfer/imapresponsereader.h"
#include "transfer/imaptext.h"
#include "transfer/imaptokens.h"

#include <QTest>
#include <QTimeZone>

// Qt Test pairs the slots by name: foo_data() fills a table, then foo() runs once for each row of
// it. A new test has to be declared here as a private slot, and the names and types given to
// QFETCH must match the columns its _data slot added.
class TestImapText : public QObject
{
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void literalMarker_data();
    void literalMarker();
    void uidSets_data();
    void uidSets();
    void mailboxNames_data();
    void mailboxNames();
    void decodingOnly_data();
    void decodingOnly();
    void internalDate_data();
    void internalDate();
    void readerLines_data();
    void readerLines();
    void readerCaps_data();
    void readerCaps();
    void listLines_data();
    void listLines();
    void alerts_data();
    void alerts();
    void numbers_data();
    void numbers();
    void flags_data();
    void flags();
    void tokens_data();
    void tokens();
    void fetchItems_data();
    void fetchItems();
    void capabilities_data();
    void capabilities();
};

namespace {

// The tree of tokens, written out: a: atom, q: quoted string, l: literal, nil, (list).
QByteArray printTokens(const QList<IMAPToken> &tokens)
{
    // Kind and text are both printed, so an atom and a quoted string with the same bytes still
    // differ: x gives "a:x" and "x" in quotes gives "q:x". The text appears as the tokenizer
    // stored it, with nothing escaped again.
    QList<QByteArray> parts;
    for (const IMAPToken &token : tokens) {
        switch (token.kind) {
        case IMAPToken::Atom:
            parts << "a:" + token.text;
            break;
        case IMAPToken::Quoted:
            parts << "q:" + token.text;
            break;
        case IMAPToken::Literal:
            parts << "l:" + token.text;
            break;
        // The text is left out, so NIL and nil print alike, while a quoted "NIL" would come out as
        // "q:NIL".
        case IMAPToken::Nil:
            parts << "nil";
            break;
        // Recursion gives the nesting: (FLAGS ()) prints as "(a:FLAGS ())", the inner empty list
        // adding nothing between its parentheses.
        case IMAPToken::List:
            parts << "(" + printTokens(token.items) + ")";
            break;
        }
    }
    return parts.join(' ');
}

// A number a response carries as the client reads it: the UID item of a FETCH, the
// UIDVALIDITY code, or the number of "* n WORD".
bool numberIn(const QByteArray &text, const QByteArray &word, quint32 *value)
{
    // Parsed with no literals, so a row of the numbers table can't hold a literal reference such
    // as {1}.
    const IMAPResponse response = parseImapResponse(text, {});
    // The value comes from the item, not from the number before FETCH: "* 1 FETCH (UID 7 FLAGS
    // ())" gives 7, not 1. A response that isn't a FETCH fails in read(), and uid() is then not
    // called.
    if (word == "UID") {
        IMAPFetchItems items;
        return items.read(response) && items.uid(value);
    }
    // The isEmpty() test has to stand before first(), which must not be called on an empty list; a
    // code without arguments so counts as not found.
    if (word == "UIDVALIDITY")
        return response.code == word && !response.codeArguments.isEmpty()
            && response.codeArguments.first().toNumber(value);
    // Both conditions are needed before the number is used: the word has to match and a number has
    // to have been read in front of it.
    if (!response.isData(word) || !response.numbered)
        return false;
    *value = response.number;
    return true;
}

} // namespace

// With literal true, the argument is only a marker with the byte count, and the data itself goes
// to the list of literals. Data that fits a quoted string stays in the command and adds nothing to
// that list.
void TestImapText::arguments_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("argument");
    QTest::addColumn<bool>("literal");
    QTest::newRow("blank") << QByteArray("Sent Items") << QByteArray("\"Sent Items\"") << false;
    QTest::newRow("empty") << QByteArray() << QByteArray("\"\"") << false;
    // Braces alone don't call for a literal; inside quotes they are plain text, which the "quoted
    // braces" row of literalMarker_data() relies on.
    QTest::newRow("braces") << QByteArray("a{5}") << QByteArray("\"a{5}\"") << false;
    QTest::newRow("quote") << QByteArray("pa\"ss") << QByteArray("{5}") << true;
    QTest::newRow("backslash") << QByteArray("a\\b") << QByteArray("{3}") << true;
    // The count is in bytes of the data as given, so the single byte e4 gives {1}.
    QTest::newRow("8-bit") << QByteArray("\xe4") << QByteArray("{1}") << true;
    QTest::newRow("control") << QByteArray("a\tb") << QByteArray("{3}") << true;
    // Inside a quoted string the line break would end the command and let the rest pass as a
    // second one. As a literal all of it is counted data: 1 byte for x, 2 for CR LF and 15 for the
    // rest make 18.
    QTest::newRow("crlf") << QByteArray("x\r\nA1 DELETE INBOX") << QByteArray("{18}") << true;
}

void TestImapText::arguments()
{
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, argument);
    QFETCH(bool, literal);
    QList<QByteArray> literals;
    // This call has to come before the check of literals below, since it is what fills the list.
    QCOMPARE(quoteImapArgument(data, literals), argument);
    QCOMPARE(needsLiteral(data), literal);
    // The literal must be the data byte for byte, without quotes or escapes, or the count in the
    // marker would no longer match it.
    QCOMPARE(literals, literal ? QList<QByteArray>{data} : QList<QByteArray>{});
}

// The marker is the index of the closing brace of the first literal marker outside quotes, or -1
// if there is none.
void TestImapText::literalMarker_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("marker");
    QTest::newRow("none") << QByteArray("0001 LOGIN \"a\" \"b\"") << -1;
    QTest::newRow("quoted braces") << QByteArray("0001 SELECT \"a{5}\"") << -1;
    // The {x} inside the quotes is passed over. The opening brace of {8} is at 17 and the digit at
    // 18, so the result is 19.
    QTest::newRow("after quoted") << QByteArray("0001 LOGIN \"{x}\" {8}") << 19;
    // With two markers the first one counts: in "LOGIN {3} {8}" the brace that closes {3} is at
    // index 8.
    QTest::newRow("first") << QByteArray("LOGIN {3} {8}") << 8;
    QTest::newRow("unclosed") << QByteArray("LOGIN {3") << -1;
}

void TestImapText::literalMarker()
{
    QFETCH(QByteArray, command);
    QFETCH(int, marker);
    QCOMPARE(findLiteralMarker(command), marker);
}

// The lists are in ascending order. Neighbours that differ by 1 become first:last, and the other
// numbers stand alone.
void TestImapText::uidSets_data()
{
    QTest::addColumn<QList<quint32>>("uids");
    QTest::addColumn<QByteArray>("set");
    QTest::newRow("one") << QList<quint32>{5} << QByteArray("5");
    QTest::newRow("apart") << QList<quint32>{4, 6, 9} << QByteArray("4,6,9");
    QTest::newRow("one run") << QList<quint32>{1, 2, 3, 4} << QByteArray("1:4");
    // A run of two is already written as a range: 2 and 3 give "2:3", 5 stays single, 7, 8 and 9
    // give "7:9", and 12 closes the set.
    QTest::newRow("runs and single ones") << QList<quint32>{2, 3, 5, 7, 8, 9, 12}
                                          << QByteArray("2:3,5,7:9,12");
    // 4294967295 is the largest quint32, and adding 1 to it gives 0. The row makes sure that a run
    // ending there is still closed correctly.
    QTest::newRow("a run to the highest UID") << QList<quint32>{4294967294u, 4294967295u}
                                              << QByteArray("4294967294:4294967295");
}

void TestImapText::uidSets()
{
    QFETCH(QList<quint32>, uids);
    QFETCH(QByteArray, set);
    QCOMPARE(imapUidSet(uids), set);
}

// These names go both ways in modified UTF-7: printable ASCII stands for itself, "&" is written
// "&-", and other characters become base64 of their UTF-16 units between "&" and "-".
void TestImapText::mailboxNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("encoded");
    QTest::newRow("ascii") << QStringLiteral("Sent Items") << QByteArray("Sent Items");
    QTest::newRow("ampersand") << QStringLiteral("A&B") << QByteArray("A&-B");
    // The 16 bits of 00E4 split into the 6-bit groups 0, 14 and 16, the last one filled up with
    // two zero bits, which gives the letters A, O and Q.
    QTest::newRow("a-umlaut") << QStringLiteral("\u00e4") << QByteArray("&AOQ-");
    QTest::newRow("u-umlaut in word") << QStringLiteral("Gr\u00fc\u00dfe") << QByteArray("Gr&APwA3w-e");
    // The second group is 63, which this alphabet writes as a comma, because a slash may be a
    // hierarchy delimiter in mailbox names.
    QTest::newRow("cjk") << QStringLiteral("\u53f0\u5317") << QByteArray("&U,BTFw-");
    // A character beyond 16 bits is coded as its two surrogates, here D83D and DE00: 32 bits, so
    // six base64 letters.
    QTest::newRow("emoji") << QString::fromUtf8("\xf0\x9f\x98\x80") << QByteArray("&2D3eAA-");
    QTest::newRow("rfc example") << QStringLiteral("~peter/mail/\u65e5\u672c\u8a9e/\u53f0\u5317")
                                 << QByteArray("~peter/mail/&ZeVnLIqe-/&U,BTFw-");
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestImapText::mailboxNames()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, encoded);
    QCOMPARE(encodeMailboxName(name), encoded);
    QCOMPARE(decodeMailboxName(encoded), name);
}

// Here only decoding is checked, since the input is broken, in another spelling, or decodes to
// something that needs a look. The safe column is about the decoded name, where control characters
// count as unsafe.
void TestImapText::decodingOnly_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    // AOQ would decode to an a-umlaut, but without the closing "-" the whole run is left out and
    // only the text before it stays.
    QTest::newRow("unclosed run dropped") << QByteArray("ab&AOQ") << QStringLiteral("ab") << true;
    QTest::newRow("latin-1 byte") << QByteArray("\xe4") << QStringLiteral("\u00e4") << true;
    // The run AAk holds the unit 0009, so the control character shows up only after decoding. The
    // encoded bytes are all printable, and checking them would not find it.
    QTest::newRow("tab inside") << QByteArray("a&AAk-b") << QStringLiteral("a\tb") << false;
    QTest::newRow("line feed") << QByteArray("&AAo-end") << QStringLiteral("\nend") << false;
    // AAA decodes to a unit of 0, which is left out of the name. What remains is "ab", so the name
    // counts as safe.
    QTest::newRow("zero unit skipped") << QByteArray("a&AAA-b") << QStringLiteral("ab") << true;
    QTest::newRow("delete char") << QByteArray("&AH8-") << QStringLiteral("\u007f") << false;
    // A slash is accepted for the value 63 as well as the comma, so this gives the same two
    // characters as "&U,BTFw-".
    QTest::newRow("slash alphabet") << QByteArray("&U/BTFw-") << QStringLiteral("\u53f0\u5317") << true;
}

void TestImapText::decodingOnly()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QCOMPARE(decodeMailboxName(encoded), name);
    // The check gets the expected name, which equals the decoded one once the comparison above has
    // passed.
    QCOMPARE(isSafeMailboxName(name), safe);
}

void TestImapText::internalDate_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QByteArray>("text");
    // The current time is an argument of formatInternalDate(), so a fixed one keeps the results
    // the same on whatever day the tests run.
    const QDateTime summerUtc(QDate(2026, 7, 1), QTime(12, 0), Qt::UTC);
    // The sign in the Etc zone names is reversed: Etc/GMT+5 lies five hours behind UTC, so
    // 05:06:07 becomes 00:06:07 -0500.
    QTest::newRow("five behind") << QByteArray("Etc/GMT+5")
                                 << QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC)
                                 << summerUtc << QByteArray("04-Mar-2026 00:06:07 -0500");
    // Adding 5:30 to 23:59:59 on 31 December carries over into day, month and year, so all parts
    // of the date have to come from the local time.
    QTest::newRow("five and a half ahead") << QByteArray("Asia/Kolkata")
                                           << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59), Qt::UTC)
                                           << summerUtc << QByteArray("01-Jan-2027 05:29:59 +0530");
    QTest::newRow("utc") << QByteArray("UTC") << QDateTime(QDate(2026, 1, 9), QTime(1, 2, 3), Qt::UTC)
                         << summerUtc << QByteArray("09-Jan-2026 01:02:03 +0000");
    QTest::newRow("winter date, summer zone")
        << QByteArray("Europe/Berlin") << QDateTime(QDate(2026, 1, 15), QTime(10, 0), Qt::UTC)
        << summerUtc << QByteArray("15-Jan-2026 11:00:00 +0200");
    // An invalid QDateTime falls back to the start of the Unix epoch, so the text is still a
    // well-formed date.
    QTest::newRow("invalid time") << QByteArray("UTC") << QDateTime() << summerUtc
                                  << QByteArray("01-Jan-1970 00:00:00 +0000");
}

void TestImapText::internalDate()
{
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, time);
    QFETCH(QDateTime, now);
    QFETCH(QByteArray, text);
    const QByteArray oldZone = qgetenv("TZ");
    qputenv("TZ", zone);
    // Changing the environment variable is not enough on its own: tzset() makes the C library read
    // TZ again.
    tzset();
    const QByteArray result = formatInternalDate(time, now);
    qputenv("TZ", oldZone);
    tzset();
    // QCOMPARE returns from the function when it fails. Comparing only after TZ has been written
    // back keeps one failed row from leaving its zone to the rows after it.
    QCOMPARE(result, text);
}

// In the expected response each literal is replaced by its number, counted from 1, in braces and
// followed by one blank. CRs are dropped from the response and from the literals, and the response
// ends with a bare LF.
void TestImapText::readerLines_data()
{
    QTest::addColumn<QByteArray>("wire");
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QList<QByteArray>>("literals");
    QTest::newRow("plain") << QByteArray("* 3 EXISTS\r\n") << QByteArray("* 3 EXISTS\n")
                           << QList<QByteArray>{};
    // The announced size counts bytes on the wire, CRs included: "he", CR LF and "lo" make 6,
    // though the stored literal has only 5. Counting after the CRs are dropped would take the
    // closing parenthesis into the literal.
    QTest::newRow("literal with CRs") << QByteArray("* 3 FETCH (UID 7 BODY[] {6}\r\nhe\r\nlo)\r\n")
                                      << QByteArray("* 3 FETCH (UID 7 BODY[] {1} )\n")
                                      << QList<QByteArray>{"he\nlo"};
    // The five bytes end exactly with the line, so the literal is full but the response isn't: the
    // line with the parenthesis still belongs to it.
    QTest::newRow("literal ends at line end")
        << QByteArray("* 1 FETCH (BODY[] {5}\r\nabc\r\n)\r\n")
        << QByteArray("* 1 FETCH (BODY[] {1} )\n") << QList<QByteArray>{"abc\n"};
    // One line can hold the end of a literal and the start of the next: "xy" fills the first, then
    // "B {3}" is response text again and announces the second.
    QTest::newRow("two literals") << QByteArray("* 1 FETCH (A {2}\r\nxyB {3}\r\nabc)\r\n")
                                  << QByteArray("* 1 FETCH (A {1} B {2} )\n")
                                  << QList<QByteArray>{"xy", "abc"};
    // A size of 0 still gives an entry in the list, so the references keep matching their places.
    QTest::newRow("empty literal") << QByteArray("* LIST () \"/\" {0}\r\n\r\n")
                                   << QByteArray("* LIST () \"/\" {1} \n") << QList<QByteArray>{""};
    QTest::newRow("LF only") << QByteArray("* LIST () \"/\" {3}\nabc\n")
                             << QByteArray("* LIST () \"/\" {1} \n") << QList<QByteArray>{"abc"};
    // The lines take 4, 2, 4 and 4 bytes, which makes 14. Two blanks follow {1} in the result: one
    // belongs to the reference, the other came from the wire before UID.
    QTest::newRow("literal over several lines")
        << QByteArray("* 2 FETCH (BODY[] {14}\r\nab\r\n\r\ncd\r\nef\r\n UID 4)\r\n")
        << QByteArray("* 2 FETCH (BODY[] {1}  UID 4)\n") << QList<QByteArray>{"ab\n\ncd\nef\n"};
    // The six bytes are a, CR, b, CR, LF and CR. The last CR is in the same line as the closing
    // parenthesis, so the literal ends inside that line; all three CRs are counted, and none is
    // stored.
    QTest::newRow("bare CR inside a literal's line")
        << QByteArray("* 1 FETCH (BODY[] {6}\r\na\rb\r\n\r)\r\n")
        << QByteArray("* 1 FETCH (BODY[] {1} )\n") << QList<QByteArray>{"ab\n"};
    // Braces announce a literal only at the very end of a line, so here they stay as text.
    QTest::newRow("braces not at end") << QByteArray("* OK {5} x\r\n") << QByteArray("* OK {5} x\n")
                                       << QList<QByteArray>{};
}

void TestImapText::readerLines()
{
    QFETCH(QByteArray, wire);
    QFETCH(QByteArray, response);
    QFETCH(QList<QByteArray>, literals);
    // Lines as the socket hands them out: each up to and with its LF.
    IMAPResponseReader reader;
    int completed = 0;
    qsizetype start = 0;
    // The wire text of a row must end with LF: without one, indexOf() gives -1, start goes back to
    // 0 and the loop would not end.
    while (start < wire.size()) {
        const qsizetype lf = wire.indexOf('\n', start);
        const QByteArray line = wire.mid(start, lf - start + 1);
        start = lf + 1;
        const auto result = reader.addLine(line);
        QVERIFY(result != IMAPResponseReader::Result::TooLarge);
        if (result == IMAPResponseReader::Result::Complete) {
            ++completed;
            // Complete may come only with the last line; an earlier one would mean that the reader
            // cut the response short, for example inside a literal.
            QCOMPARE(start, wire.size());
        }
    }
    // Guards against the other case, a reader that still waits for more after the last line.
    QCOMPARE(completed, 1);
    QCOMPARE(reader.response(), response);
    QCOMPARE(reader.literals(), literals);
}

// Only the announcing line is given, never the literal's data, so an oversized literal has to be
// refused from its size alone, before anything is collected.
void TestImapText::readerCaps_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("result");
    QTest::newRow("huge literal") << QByteArray("* 1 FETCH (BODY[] {99999999999}\r\n")
                                  << int(IMAPResponseReader::Result::TooLarge);
    // This number doesn't fit into 64 bits, so a failed conversion has to count as too large and
    // not as a size of 0.
    QTest::newRow("over 64 bits") << QByteArray("* 1 FETCH (BODY[] {999999999999999999999}\r\n")
                                  << int(IMAPResponseReader::Result::TooLarge);
    // 268435456 is 256 * 1024 * 1024. The cap itself is still allowed, and the result is
    // Incomplete because the data is yet to come.
    QTest::newRow("at the cap") << QByteArray("* 1 FETCH (BODY[] {268435456}\r\n")
                                << int(IMAPResponseReader::Result::Incomplete);
    // Lines have a limit of their own: this one has 9 MiB and its LF, and is refused though it
    // announces no literal.
    QTest::newRow("endless line") << QByteArray(9 * 1024 * 1024, 'x') + '\n'
                                  << int(IMAPResponseReader::Result::TooLarge);
}

void TestImapText::readerCaps()
{
    QFETCH(QByteArray, line);
    QFETCH(int, result);
    IMAPResponseReader reader;
    QCOMPARE(int(reader.addLine(line)), result);
}

// listedForm is the decoded name in quotes, with quotes in it escaped again, so the atom, the
// quoted string and the literal for Work all give the same form. The unsafe column tells a refused
// name from a response that simply has no entry.
void TestImapText::listLines_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QList<QByteArray>>("literals");
    QTest::addColumn<bool>("parsed");
    QTest::addColumn<QString>("listedForm");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<bool>("unsafe");
    const QList<QByteArray> none;
    QTest::newRow("atom") << QByteArray("* LIST (\\HasNoChildren) \".\" Work\n") << none << true
                          << QStringLiteral("\"Work\"") << QStringLiteral(".") << false;
    QTest::newRow("quoted") << QByteArray("* LIST (\\HasNoChildren) \".\" \"Work\"\n") << none
                            << true << QStringLiteral("\"Work\"") << QStringLiteral(".") << false;
    QTest::newRow("literal") << QByteArray("* LIST (\\HasNoChildren) \".\" {1} \n")
                             << QList<QByteArray>{"Work"} << true << QStringLiteral("\"Work\"")
                             << QStringLiteral(".") << false;
    QTest::newRow("u-umlaut quoted") << QByteArray("* LIST () \"/\" \"M&APw-nchen\"\n") << none
                                     << true << QStringLiteral("\"M\u00fcnchen\"")
                                     << QStringLiteral("/") << false;
    QTest::newRow("escaped quote") << QByteArray("* LIST () \"/\" \"a\\\"b\"\n") << none << true
                                   << QStringLiteral("\"a\\\"b\"") << QStringLiteral("/") << false;
    QTest::newRow("nil delimiter") << QByteArray("* LIST (\\Noinferiors) NIL INBOX\n") << none
                                   << true << QStringLiteral("\"INBOX\"") << QString() << false;
    // After C++ unescaping the quoted string holds two backslashes, which IMAP's own escaping
    // turns into one.
    QTest::newRow("backslash delimiter") << QByteArray("* LIST () \"\\\\\" a\n") << none << true
                                         << QStringLiteral("\"a\"") << QStringLiteral("\\") << false;
    // A delimiter that is a control character is dropped, but the entry itself still counts. The
    // next row does the same for one of two characters.
    QTest::newRow("tab delimiter") << QByteArray("* LIST () \"\t\" a\n") << none << true
                                   << QStringLiteral("\"a\"") << QString() << false;
    QTest::newRow("two-char delimiter") << QByteArray("* LIST () \"ab\" a\n") << none << true
                                        << QStringLiteral("\"a\"") << QString() << false;
    QTest::newRow("parenthesis in name") << QByteArray("* LIST (\\HasNoChildren) \"/\" \"a (b) c\"\n")
                                         << none << true << QStringLiteral("\"a (b) c\"")
                                         << QStringLiteral("/") << false;
    QTest::newRow("tab in name") << QByteArray("* LIST () \"/\" a&AAk-b\n") << none << false
                                 << QString() << QStringLiteral("/") << true;
    QTest::newRow("line feed in name") << QByteArray("* LIST () \"/\" &AAo-end\n") << none << false
                                       << QString() << QStringLiteral("/") << true;
    // The name is checked after it has been read, so a raw line feed from a literal is refused
    // just like the encoded one in the row above.
    QTest::newRow("line feed in literal") << QByteArray("* LIST () \"/\" {1} \n")
                                          << QList<QByteArray>{"x\n\"Evil\" y"} << false
                                          << QString() << QStringLiteral("/") << true;
    // The test asks for "LIST", so an LSUB response gives no entry; that is no refusal, and unsafe
    // stays false.
    QTest::newRow("not a list") << QByteArray("* LSUB () \"/\" a\n") << none << false << QString()
                                << QString() << false;
    QTest::newRow("no name") << QByteArray("* LIST () \"/\"\n") << none << false << QString()
                             << QStringLiteral("/") << false;
}

void TestImapText::listLines()
{
    QFETCH(QByteArray, response);
    QFETCH(QList<QByteArray>, literals);
    QFETCH(bool, parsed);
    QFETCH(QString, listedForm);
    QFETCH(QString, delimiter);
    QFETCH(bool, unsafe);
    IMAPListEntry entry;
    // Starts as false, so the check below also shows that readImapList() doesn't report a refusal
    // for rows that merely don't parse.
    bool refused = false;
    QCOMPARE(readImapList(parseImapResponse(response, literals), "LIST", &entry, &refused), parsed);
    QCOMPARE(refused, unsafe);
    // Without a parsed entry its fields aren't compared, so the delimiters in the rows that don't
    // parse only fill the column.
    if (parsed) {
        QCOMPARE(entry.listedForm, listedForm);
        QCOMPARE(entry.delimiter, delimiter);
    }
}

void TestImapText::alerts_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("alert");
    QTest::addColumn<QString>("text");
    QTest::newRow("untagged ok") << QByteArray("* OK [ALERT] Disk full\n") << true
                                 << QStringLiteral("Disk full");
    QTest::newRow("tagged no") << QByteArray("0003 NO [ALERT] Quota exceeded\n") << true
                               << QStringLiteral("Quota exceeded");
    QTest::newRow("bye") << QByteArray("* BYE [ALERT] Going down\n") << true
                         << QStringLiteral("Going down");
    QTest::newRow("old form") << QByteArray("* ALERT Old style\n") << true
                              << QStringLiteral("Old style");
    // The text is a reference to literal 1, which alerts() supplies as "from literal" in all rows.
    QTest::newRow("literal") << QByteArray("* OK [ALERT] {1} \n") << true
                             << QStringLiteral("from literal");
    QTest::newRow("other code") << QByteArray("* OK [UIDVALIDITY 3] x\n") << false << QString();
    // A code counts only directly after the status word; the same brackets later on are ordinary
    // text.
    QTest::newRow("alert in text") << QByteArray("* OK hello [ALERT] x\n") << false << QString();
    QTest::newRow("any case") << QByteArray("* bye [Alert] Closing\n") << true
                              << QStringLiteral("Closing");
    // The status word has to match as a whole: OKAY starts with OK and, in the next row, N is the
    // start of NO, but neither is a status.
    QTest::newRow("longer status word") << QByteArray("* OKAY [ALERT] x\n") << false << QString();
    QTest::newRow("shorter status word") << QByteArray("0004 N [ALERT] x\n") << false << QString();
    QTest::newRow("code cut short") << QByteArray("* OK [ALERT\n") << false << QString();
}

void TestImapText::alerts()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, alert);
    QFETCH(QString, text);
    QString shown;
    // The parser and readImapAlert() get the same list, so that reference 1 means the same entry
    // to both.
    const QList<QByteArray> literals{"from literal"};
    QCOMPARE(readImapAlert(parseImapResponse(response, literals), literals, &shown), alert);
    // In the rows without an alert the expected text is empty, so readImapAlert() must not leave
    // anything in shown when it returns false.
    QCOMPARE(shown, text);
}

void TestImapText::numbers_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<bool>("untagged");
    QTest::addColumn<bool>("found");
    QTest::addColumn<quint32>("value");
    QTest::newRow("uid") << QByteArray("* 1 FETCH (UID 7 FLAGS ())\n") << QByteArray("UID") << false
                         << true << 7u;
    // The number is above 2147483647, so reading it as a signed 32-bit value would fail.
    QTest::newRow("large uidvalidity") << QByteArray("* OK [UIDVALIDITY 3857529045] x\n")
                                       << QByteArray("UIDVALIDITY") << false << true << 3857529045u;
    // 4294967296 is one more than a quint32 holds. It has to be refused, not cut down to its low
    // 32 bits.
    QTest::newRow("uid over 32 bits") << QByteArray("* 1 FETCH (UID 4294967296)\n")
                                      << QByteArray("UID") << false << false << 0u;
    QTest::newRow("uidvalidity is not uid") << QByteArray("* OK [UIDVALIDITY 5] x\n")
                                            << QByteArray("UID") << false << false << 0u;
    QTest::newRow("exists") << QByteArray("* 4000000000 EXISTS\n") << QByteArray("EXISTS") << true
                            << true << 4000000000u;
    QTest::newRow("fetch") << QByteArray("* 12 FETCH (FLAGS ())\n") << QByteArray("FETCH") << true
                           << true << 12u;
    QTest::newRow("not exists") << QByteArray("* 12 EXISTSX\n") << QByteArray("EXISTS") << true
                                << false << 0u;
    // The word may end with the text instead of a line end. The next row shows that a mere
    // beginning of the word is still no match.
    QTest::newRow("exists at the very end") << QByteArray("* 3 EXISTS") << QByteArray("EXISTS")
                                            << true << true << 3u;
    QTest::newRow("word cut short") << QByteArray("* 3 EXIST") << QByteArray("EXISTS") << true
                                    << false << 0u;
    QTest::newRow("two blanks") << QByteArray("* 3  EXISTS\n") << QByteArray("EXISTS") << true
                                << false << 0u;
    QTest::newRow("fetch with data") << QByteArray("* 5 FETCH(UID 9)\n") << QByteArray("FETCH")
                                     << true << true << 5u;
    QTest::newRow("uid at the end") << QByteArray("* 1 FETCH (FLAGS () UID") << QByteArray("UID")
                                    << false << false << 0u;
    // Item names are compared whole, so XUID and its 3 are passed over and UID gives 8.
    QTest::newRow("second uid counts") << QByteArray("* 1 FETCH (XUID 3 UID 8)\n")
                                       << QByteArray("UID") << false << true << 8u;
    // The items are read as pairs, UID with x and then UID with 4. A first UID that isn't a number
    // doesn't end the search.
    QTest::newRow("uid without number") << QByteArray("* 1 FETCH (UID x UID 4)\n")
                                        << QByteArray("UID") << false << true << 4u;
}

void TestImapText::numbers()
{
    QFETCH(QByteArray, response);
    QFETCH(QByteArray, word);
    QFETCH(bool, untagged);
    QFETCH(bool, found);
    QFETCH(quint32, value);
    // The untagged rows read "* n WORD", the others an item or a response code.
    Q_UNUSED(untagged);
    // The rows with nothing to find expect 0, so a failed read, such as the number over 32 bits,
    // must not leave a partial value here.
    quint32 read = 0;
    QCOMPARE(numberIn(response, word, &read), found);
    QCOMPARE(read, value);
}

void TestImapText::flags_data()
{
    QTest::addColumn<QByteArray>("list");
    QTest::addColumn<QList<bool>>("expected"); // seen answered flagged deleted junk
    QTest::newRow("none") << QByteArray("") << QList<bool>{false, false, false, false, false};
    QTest::newRow("mixed case") << QByteArray("\\SEEN \\Answered \\flagged")
                                << QList<bool>{true, true, true, false, false};
    QTest::newRow("junk") << QByteArray("$Junk") << QList<bool>{false, false, false, false, true};
    QTest::newRow("autojunk") << QByteArray("$AutoJunk \\Deleted")
                              << QList<bool>{false, false, false, true, true};
    // With both keywords set the message is not junk, so finding $Junk alone doesn't settle it.
    QTest::newRow("notjunk wins") << QByteArray("$Junk $NotJunk")
                                  << QList<bool>{false, false, false, false, false};
}

void TestImapText::flags()
{
    QFETCH(QByteArray, list);
    QFETCH(QList<bool>, expected);
    QList<IMAPToken> tokens;
    // The parentheses make the flags a single List token, which is what readImapFlags() is given.
    // The check also protects first() below from an empty list.
    QVERIFY(tokenizeImap("(" + list + ")", {}, &tokens));
    const IMAPFlags flags = readImapFlags(tokens.first());
    // The extra parentheses are needed because the preprocessor would take the commas inside the
    // braces as separators of macro arguments.
    QCOMPARE((QList<bool>{flags.seen, flags.answered, flags.flagged, flags.deleted, flags.junk}),
             expected);
}

// Unlike the reader tests, these also take text without a line end and pieces of responses. An
// error anywhere fails the whole text; there is no partial tree.
void TestImapText::tokens_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QByteArray>>("literals");
    QTest::addColumn<QByteArray>("tree"); // "error" when it does not read
    const QList<QByteArray> none;
    QTest::newRow("atoms and numbers") << QByteArray("* 12 EXISTS\n") << none
                                       << QByteArray("a:* a:12 a:EXISTS");
    QTest::newRow("quoted string with escapes")
        << QByteArray("* LIST () \"/\" \"a\\\"b\\\\c\"\n") << none
        << QByteArray("a:* a:LIST () q:/ q:a\"b\\c");
    QTest::newRow("empty quoted string") << QByteArray("\"\" x") << none << QByteArray("q: a:x");
    // The blank after {1} is part of the reference, so the parenthesis follows directly. A plain
    // blank at that place is an error, as the row with "(a )" shows.
    QTest::newRow("literal in its place") << QByteArray("* 1 FETCH (BODY[] {1} )\n")
                                          << QList<QByteArray>{"x\ny"}
                                          << QByteArray("a:* a:1 a:FETCH (a:BODY[] l:x\ny)");
    // Of the two blanks, the first belongs to the reference and the second separates the literal
    // from UID.
    QTest::newRow("items after a literal")
        << QByteArray("* 1 FETCH (BODY[] {1}  UID 5)\n") << QList<QByteArray>{"ab"}
        << QByteArray("a:* a:1 a:FETCH (a:BODY[] l:ab a:UID a:5)");
    QTest::newRow("two literals") << QByteArray("* 1 FETCH (A {1} B {2} )\n")
                                  << QList<QByteArray>{"xy", "abc"}
                                  << QByteArray("a:* a:1 a:FETCH (a:A l:xy a:B l:abc)");
    QTest::newRow("nested lists and NIL")
        << QByteArray("* 1 FETCH (BODYSTRUCTURE ((\"TEXT\" \"PLAIN\") NIL nil))\n") << none
        << QByteArray("a:* a:1 a:FETCH (a:BODYSTRUCTURE ((q:TEXT q:PLAIN) nil nil))");
    QTest::newRow("empty list") << QByteArray("(FLAGS ())") << none << QByteArray("(a:FLAGS ())");
    // Bytes above 127 pass unchanged in atoms and quoted strings, whether they form valid UTF-8,
    // as in the atom, or not, as in the quoted string.
    QTest::newRow("8-bit bytes")
        << QByteArray("* LIST () \"/\" Caf\xc3\xa9 \"\xe9t\xe9\"\n") << none
        << QByteArray("a:* a:LIST () q:/ a:Caf\xc3\xa9 q:\xe9t\xe9");
    // From "[" to "]" blanks and parentheses belong to the atom, so the name of the item stays one
    // token and its value is the next one.
    QTest::newRow("section with blanks and parentheses")
        << QByteArray("(BODY[HEADER.FIELDS (FROM TO)] {1} )") << QList<QByteArray>{"h"}
        << QByteArray("(a:BODY[HEADER.FIELDS (FROM TO)] l:h)");
    QTest::newRow("list right after an atom") << QByteArray("* 5 FETCH(UID 9)") << none
                                              << QByteArray("a:* a:5 a:FETCH (a:UID a:9)");
    QTest::newRow("flags") << QByteArray("(\\Seen \\* $Junk)") << none
                           << QByteArray("(a:\\Seen a:\\* a:$Junk)");
    // Blanks are let through only before the line end; between two tokens exactly one is allowed,
    // as the next row shows.
    QTest::newRow("blanks before the line end") << QByteArray("a b  \n") << none
                                                << QByteArray("a:a a:b");
    QTest::newRow("two blanks") << QByteArray("a  b") << none << QByteArray("error");
    QTest::newRow("blank before a closing parenthesis") << QByteArray("(a )") << none
                                                        << QByteArray("error");
    QTest::newRow("unclosed list") << QByteArray("(a (b)") << none << QByteArray("error");
    QTest::newRow("stray closing parenthesis") << QByteArray("a)") << none << QByteArray("error");
    QTest::newRow("unclosed quoted string") << QByteArray("\"abc") << none << QByteArray("error");
    // References count from 1 and the list has one entry, so {2} points past its end.
    QTest::newRow("reference to no literal") << QByteArray("a {2} ") << QList<QByteArray>{"x"}
                                             << QByteArray("error");
    QTest::newRow("reference too large to count")
        << QByteArray("a {99999999999999999999} ") << QList<QByteArray>{"x"} << QByteArray("error");
    QTest::newRow("unclosed section") << QByteArray("BODY[HEADER") << none << QByteArray("error");
    // The string is written in two parts because a hex escape takes in all hex digits that follow
    // it, and b is one: "\x01b" would be a single character.
    QTest::newRow("control byte in an atom") << QByteArray("a\x01" "b") << none
                                             << QByteArray("error");
    // The limit bounds the nesting a server can ask for. This row needs imapTokenMaxDepth to stay
    // below 100.
    QTest::newRow("lists too deep") << QByteArray(100, '(') + QByteArray(100, ')') << none
                                    << QByteArray("error");
    // Exactly the allowed depth still reads, and as each list holds only the next one, the printed
    // tree equals the input.
    QTest::newRow("lists as deep as allowed")
        << QByteArray(imapTokenMaxDepth, '(') + QByteArray(imapTokenMaxDepth, ')') << none
        << QByteArray(imapTokenMaxDepth, '(') + QByteArray(imapTokenMaxDepth, ')');
}

void TestImapText::tokens()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QByteArray>, literals);
    QFETCH(QByteArray, tree);
    QList<IMAPToken> tokens;
    // When reading fails, the word "error" is compared instead, and whatever is in tokens by then
    // is not looked at.
    const bool read = tokenizeImap(text, literals, &tokens);
    QCOMPARE(read ? printTokens(tokens) : QByteArray("error"), tree);
}

void TestImapText::fetchItems_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<QList<QByteArray>>("literals");
    QTest::addColumn<bool>("headerOnly");
    // The column is wider than a UID, so -1 can't clash with a real one.
    QTest::addColumn<qint64>("uid");      // -1: none read
    QTest::addColumn<QList<bool>>("flags"); // seen deleted; empty: no FLAGS item
    QTest::addColumn<QByteArray>("body");   // "none" when there is none
    const QList<QByteArray> none;
    // Items are read by name: a quoted string or a list that holds "UID 9" or "FLAGS (...)"
    // is a value, not an item.
    QTest::newRow("labels holding a UID")
        << QByteArray("* 1 FETCH (X-LABELS (\"a UID 9\") UID 5 FLAGS ())\n") << none << false
        << qint64(5) << QList<bool>{false, false} << QByteArray("none");
    QTest::newRow("note holding FLAGS")
        << QByteArray("* 1 FETCH (X-NOTE \"FLAGS (\\\\Deleted)\" UID 5 FLAGS (\\Seen))\n") << none
        << false << qint64(5) << QList<bool>{true, false} << QByteArray("none");
    QTest::newRow("body as a literal") << QByteArray("* 2 FETCH (UID 7 BODY[] {1} )\n")
                                       << QList<QByteArray>{"abc"} << false << qint64(7)
                                       << QList<bool>{} << QByteArray("abc");
    QTest::newRow("body as a quoted string")
        << QByteArray("* 2 FETCH (UID 7 BODY[] \"short\")\n") << none << false << qint64(7)
        << QList<bool>{} << QByteArray("short");
    // NIL is a value, so the item reads without error, but it counts as no body and not as an
    // empty one.
    QTest::newRow("NIL body") << QByteArray("* 2 FETCH (UID 7 BODY[] NIL)\n") << none << false
                              << qint64(7) << QList<bool>{} << QByteArray("none");
    // With headerOnly set, the header section is what body() has to return. The next row asks for
    // the whole message and must not be handed the header in its place.
    QTest::newRow("header section") << QByteArray("* 2 FETCH (BODY[HEADER] {1}  UID 8)\n")
                                    << QList<QByteArray>{"h: v\n\n"} << true << qint64(8)
                                    << QList<bool>{} << QByteArray("h: v\n\n");
    QTest::newRow("whole body asked, header sent")
        << QByteArray("* 2 FETCH (UID 8 BODY[HEADER] {1} )\n") << QList<QByteArray>{"h"} << false
        << qint64(8) << QList<bool>{} << QByteArray("none");
    QTest::newRow("names in any case") << QByteArray("* 2 FETCH (uid 7 flags (\\seen \\DELETED))\n")
                                       << none << false << qint64(7) << QList<bool>{true, true}
                                       << QByteArray("none");
    // UID, 7 and FLAGS are three tokens and don't make pairs. The whole response is then refused,
    // so even the UID that came first isn't reported.
    QTest::newRow("item without a value") << QByteArray("* 2 FETCH (UID 7 FLAGS)\n") << none
                                          << false << qint64(-1) << QList<bool>{}
                                          << QByteArray("none");
    QTest::newRow("not a FETCH") << QByteArray("* 2 EXPUNGE\n") << none << false << qint64(-1)
                                 << QList<bool>{} << QByteArray("none");
}

void TestImapText::fetchItems()
{
    QFETCH(QByteArray, response);
    QFETCH(QList<QByteArray>, literals);
    QFETCH(bool, headerOnly);
    QFETCH(qint64, uid);
    QFETCH(QList<bool>, flags);
    QFETCH(QByteArray, body);
    IMAPFetchItems items;
    const bool read = items.read(parseImapResponse(response, literals));
    quint32 readUid = 0;
    // uid() is asked only after a successful read(), while flags() and body() below are called in
    // any case and have to report nothing after a failed one.
    QCOMPARE(read && items.uid(&readUid) ? qint64(readUid) : qint64(-1), uid);
    IMAPFlags readFlags;
    // An empty column means that there is no FLAGS item, which differs from "FLAGS ()": that one
    // is found, with both values false.
    if (flags.isEmpty()) {
        QVERIFY(!items.flags(&readFlags));
    } else {
        QVERIFY(items.flags(&readFlags));
        QCOMPARE((QList<bool>{readFlags.seen, readFlags.deleted}), flags);
    }
    QByteArray data;
    QCOMPARE(items.body(headerOnly, &data) ? data : QByteArray("none"), body);
}

// The names come back in upper case, so IMAP4rev1 is listed as IMAP4REV1, and the word CAPABILITY
// itself is not among them.
void TestImapText::capabilities_data()
{
    QTest::addColumn<QByteArray>("response");
    QTest::addColumn<bool>("found");
    QTest::addColumn<QByteArray>("listed");
    QTest::newRow("greeting code")
        << QByteArray("* OK [CAPABILITY IMAP4rev1 STARTTLS LOGINDISABLED] ready\n") << true
        << QByteArray("IMAP4REV1 STARTTLS LOGINDISABLED");
    QTest::newRow("response") << QByteArray("* CAPABILITY IMAP4rev1 AUTH=PLAIN\n") << true
                              << QByteArray("IMAP4REV1 AUTH=PLAIN");
    QTest::newRow("code of a login's OK")
        << QByteArray("0003 OK [CAPABILITY IMAP4rev1 IDLE] Logged in\n") << true
        << QByteArray("IMAP4REV1 IDLE");
    QTest::newRow("greeting without") << QByteArray("* OK ready\n") << false << QByteArray();
    // Outside brackets the word is only part of the human-readable text. Taking it for a list
    // would wrongly report LOGINDISABLED here.
    QTest::newRow("the word in the text") << QByteArray("* OK CAPABILITY LOGINDISABLED\n")
                                          << false << QByteArray();
    QTest::newRow("in a quoted string")
        << QByteArray("* LIST () \"/\" \"[CAPABILITY LOGINDISABLED]\"\n") << false
        << QByteArray();
}

void TestImapText::capabilities()
{
    QFETCH(QByteArray, response);
    QFETCH(bool, found);
    QFETCH(QByteArray, listed);
    QList<QByteArray> capabilities;
    QCOMPARE(readImapCapabilities(parseImapResponse(response, {}), &capabilities), found);
    // For the rows with nothing to find this also checks that the list is still empty, since
    // joining no names gives an empty text.
    QCOMPARE(capabilities.join(' '), listed);
}

QTEST_GUILESS_MAIN(TestImapText)
#include "tst_imaptext.moc"
