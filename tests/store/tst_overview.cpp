/*
 * Checks the tab-separated overview line from both ends: messages are turned into lines and
 * compared with exact text, and lines are parsed back into their fields. The string parser and the
 * byte parser are held to the same results, with the string parser on the decoded line as the
 * reference for the byte parser. Further tests cover the display cut, text sharing through a pool,
 * reading the leading number and the sort order. The last test installs junk and record lookups
 * that stay set until replaced, so it clears them at its end.
 */
#include "message/message.h"
#include "store/overview.h"

#include <QTest>

// Qt Test runs the private slots in declaration order and pairs a slot with the one of the same
// name plus _data. The paired test runs once per row, so a failing row does not stop the rows
// after it.
class TestOverview : public QObject
{
    Q_OBJECT

private slots:
    void overviewLineGolden_data();
    void overviewLineGolden();
    void parseLine_data();
    void parseLine();
    void parseBytes_data();
    void parseBytes();
    void bytesTruncation();
    void sharedTexts();
    void truncation_data();
    void truncation();
    void roundTripThroughLine();
    void lineNumber_data();
    void lineNumber();
    void displayOrder();
    void hooks();
};

void TestOverview::overviewLineGolden_data()
{
    // Each expected line has nine fields and therefore eight TABs: number, subject, from, id,
    // references, an empty field, to, another empty field, newsgroups. Absent headers leave their
    // field empty but keep its TAB, since later fields are found by position.
    QTest::addColumn<QByteArray>("raw");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("line");

    QTest::newRow("all fields")
        << QByteArray("From: \"Ann Lee\" <ann@example.org>\nTo: \"Bob\" <bob@example.org>\n"
                      "Subject: Plans\nMessage-ID: <2@example.org>\n"
                      "References: <1@example.org>\nNewsgroups: local.test\n\nBody\n")
        << 17
        << QStringLiteral("17\tPlans\tAnn Lee <ann@example.org>\t<2@example.org>\t<1@example.org>"
                          "\t\tBob <bob@example.org>\t\tlocal.test");
    // Of the In-Reply-To text just the bracketed id is taken; it goes after the existing
    // references, separated by one space. The next row shows that an id already listed is not
    // added a second time.
    QTest::newRow("in-reply-to appended")
        << QByteArray("Subject: x\nReferences: <1@a>\nIn-Reply-To: Ann's note <3@a>\n\n")
        << 2 << QStringLiteral("2\tx\t\t\t<1@a> <3@a>\t\t\t\t");
    QTest::newRow("in-reply-to already referenced")
        << QByteArray("Subject: x\nReferences: <1@a> <3@a>\nIn-Reply-To: <3@a>\n\n")
        << 2 << QStringLiteral("2\tx\t\t\t<1@a> <3@a>\t\t\t\t");
    QTest::newRow("in-reply-to alone")
        << QByteArray("In-Reply-To: <3@a>\n\n") << 1 << QStringLiteral("1\t\t\t\t<3@a>\t\t\t\t");
    // The subject holds one backslash and the line holds two. Written singly, the backslash and
    // the t after it would read back as an escaped TAB.
    QTest::newRow("backslash escaped")
        << QByteArray("Subject: C:\\temp\n\n") << 4 << QStringLiteral("4\tC:\\\\temp\t\t\t\t\t\t\t");
    // The raw text starts with the blank line that ends the headers, so the body is not mistaken
    // for one.
    QTest::newRow("no headers") << QByteArray("\nbody\n") << 9 << QStringLiteral("9\t\t\t\t\t\t\t\t");
}

void TestOverview::overviewLineGolden()
{
    QFETCH(QByteArray, raw);
    QFETCH(int, number);
    QFETCH(QString, line);
    QCOMPARE(Message(raw).overviewLine(number), line);
}

void TestOverview::parseLine_data()
{
    // Seven texts are expected from nine fields: the sixth and eighth fields of the line are
    // skipped, which is why both hold "ignored" in the first row.
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields"); // number subject from id refs to newsgroups

    QTest::newRow("nine fields")
        << QStringLiteral("5\tSubj\tAnn\t<5@x>\t<4@x>\tignored\tBob\tignored\tcomp.a")
        << QStringList{"5", "Subj", "Ann", "<5@x>", "<4@x>", "Bob", "comp.a"};
    // Real TABs split the line before escapes are resolved, so the escaped TAB stays inside the
    // subject. The doubled backslash is consumed as a pair: the d after it is plain text.
    QTest::newRow("escapes in fields")
        << QStringLiteral("6\ta\\tb\\nc\\\\d\\re\tx\t\t\t\t\t\t")
        << QStringList{"6", "a\tb\nc\\d\re", "x", "", "", "", ""};
    QTest::newRow("blanks kept")
        << QStringLiteral("7\t two  words \t\t\t\t\t\t\t")
        << QStringList{"7", " two  words ", "", "", "", "", ""};
    // Fields past the end of the line come out empty, and the parser still reports success.
    QTest::newRow("fields missing")
        << QStringLiteral("8\tOnly subject") << QStringList{"8", "Only subject", "", "", "", "", ""};
    QTest::newRow("extra fields passed over")
        << QStringLiteral("9\ts\tf\ti\tr\t\tt\t\tn\textra\tmore")
        << QStringList{"9", "s", "f", "i", "r", "t", "n"};
    // With no real TAB in the line, the two-character sequence backslash-t acts as the separator.
    // One real TAB is enough to make the same sequence ordinary field text, as in the escapes row
    // above.
    QTest::newRow("no tab, escaped separators")
        << QStringLiteral("10\\tSubj\\tAnn\\t<10@x>\\t\\t\\tBob\\t\\tcomp.b")
        << QStringList{"10", "Subj", "Ann", "<10@x>", "", "Bob", "comp.b"};
    QTest::newRow("empty line") << QString() << QStringList{"", "", "", "", "", "", ""};
    QTest::newRow("number only") << QStringLiteral("11") << QStringList{"11", "", "", "", "", "", ""};
    // escapeText never writes a lone backslash at the end; a damaged line just loses it.
    QTest::newRow("trailing lone backslash")
        << QStringLiteral("12\tend\\") << QStringList{"12", "end", "", "", "", "", ""};
    QTest::newRow("8-bit text")
        << QStringLiteral("13\tGr\u00FC\u00DFe\tJos\u00E9")
        << QStringList{"13", "Gr\u00FC\u00DFe", "Jos\u00E9", "", "", "", ""};
}

void TestOverview::parseLine()
{
    QFETCH(QString, line);
    QFETCH(QStringList, fields);
    QString number, subject, from, messageId, references, to, newsgroups;
    // The closing false switches off the cut for display. True is expected for every row, the
    // empty line included.
    QVERIFY(parseOverviewLine(line, &number, &subject, &from, &messageId, &references, &to,
                              &newsgroups, false));
    QCOMPARE((QStringList{number, subject, from, messageId, references, to, newsgroups}), fields);
}

namespace {

// The order here has to match the expected lists in parseBytes_data; the article number has no
// place in it.
QStringList textsOf(const OverviewTexts &texts)
{
    return {texts.subject, texts.from, texts.messageId, texts.references, texts.to,
            texts.newsgroups};
}

// Gives the string parser's answer in the same form as textsOf, as the yardstick for the byte
// parser. The number is not wanted, so null is passed for it.
QStringList parsedText(const QString &line, bool truncate)
{
    OverviewTexts texts;
    parseOverviewLine(line, nullptr, &texts.subject, &texts.from, &texts.messageId,
                      &texts.references, &texts.to, &texts.newsgroups, truncate);
    return textsOf(texts);
}

} // namespace

void TestOverview::parseBytes_data()
{
    // The line as the Overview file holds it (no LF) and the texts: subject, from, id,
    // references, to, newsgroups.
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("nine fields")
        << QByteArray("5\tSubj\tAnn\t<5@x>\t<4@x>\tignored\tBob\tignored\tcomp.a")
        << QStringList{"Subj", "Ann", "<5@x>", "<4@x>", "Bob", "comp.a"};
    QTest::newRow("escapes in fields")
        << QByteArray("6\ta\\tb\\nc\\\\d\\re\tx\t\t\t\t\t\t")
        << QStringList{"a\tb\nc\\d\re", "x", "", "", "", ""};
    QTest::newRow("fields missing") << QByteArray("8\tOnly subject")
                                    << QStringList{"Only subject", "", "", "", "", ""};
    // The TAB at the end opens an empty fourth field, which gives the same result as a field that
    // is missing.
    QTest::newRow("line ends in a TAB") << QByteArray("8\ts\tf\t")
                                        << QStringList{"s", "f", "", "", "", ""};
    QTest::newRow("extra fields passed over")
        << QByteArray("9\ts\tf\ti\tr\t\tt\t\tn\textra\tmore")
        << QStringList{"s", "f", "i", "r", "t", "n"};
    QTest::newRow("no tab, escaped separators")
        << QByteArray("10\\tSubj\\tAnn\\t<10@x>\\t\\t\\tBob\\t\\tcomp.b")
        << QStringList{"Subj", "Ann", "<10@x>", "", "Bob", "comp.b"};
    QTest::newRow("empty line") << QByteArray() << QStringList{"", "", "", "", "", ""};
    QTest::newRow("number only") << QByteArray("11") << QStringList{"", "", "", "", "", ""};
    QTest::newRow("trailing lone backslash")
        << QByteArray("12\tend\\") << QStringList{"end", "", "", "", "", ""};
    // CR is neither a separator nor trimmed, even as the last byte of the line.
    QTest::newRow("raw CR kept in a field")
        << QByteArray("13\tsub\rject\tAnn\r\t<13@x>\r")
        << QStringList{"sub\rject", "Ann\r", "<13@x>\r", "", "", ""};
    // The literal is broken before the e because a hex escape takes in every hex digit that
    // follows, and e is one. The last field is a four-byte character, which becomes a surrogate
    // pair in the QString.
    QTest::newRow("UTF-8 text")
        << QByteArray("14\tGr\xC3\xBC\xC3\x9F" "e\tJos\xC3\xA9\t\t\t\t\xE2\x82\xAC\t\t\xF0\x9F\x98\x80")
        << QStringList{QStringLiteral("Gr\u00FC\u00DFe"), QStringLiteral("Jos\u00E9"), "", "",
                       QStringLiteral("\u20AC"), QStringLiteral("\U0001F600")};
    // There is no fallback to Latin-1: each stray byte becomes one U+FFFD and the ASCII letters
    // around it survive.
    QTest::newRow("Latin-1 bytes of an older writer")
        << QByteArray("15\tCaf\xE9\t\xE9t\xE9")
        << QStringList{QStringLiteral("Caf\uFFFD"), QStringLiteral("\uFFFDt\uFFFD"), "", "", "", ""};
    // A TAB ends the field even where a multi-byte sequence is unfinished. The leftover bytes are
    // replaced one by one, so F0 9F 98 gives three U+FFFD, not one.
    QTest::newRow("sequence cut short by a TAB")
        << QByteArray("16\tab\xC3\tAnn\xF0\x9F\x98\t<16@x>")
        << QStringList{QStringLiteral("ab\uFFFD"), QStringLiteral("Ann\uFFFD\uFFFD\uFFFD"), "<16@x>",
                       "", "", ""};
    // Decoding has to come before unescaping. If the backslash were dropped first, C3 and A9 would
    // meet and form a valid é instead of two replacement characters.
    QTest::newRow("backslash inside a damaged sequence")
        << QByteArray("17\t\xC3\\\xA9\tx")
        << QStringList{QStringLiteral("\uFFFD\uFFFD"), "x", "", "", "", ""};
    QTest::newRow("bytes that are no UTF-8 at all")
        << QByteArray("18\t\xFF\xFE\t\xC0\x80")
        << QStringList{QStringLiteral("\uFFFD\uFFFD"), QStringLiteral("\uFFFD\uFFFD"), "", "", "", ""};
}

void TestOverview::parseBytes()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, texts);
    OverviewTexts parsed;
    parseOverviewBytes(line, &parsed, false);
    QCOMPARE(textsOf(parsed), texts);
    // The same texts as the whole line decoded first, cut for display or not, shared or not.
    OverviewTextPool pool;
    // The same parsed object is reused for each call, so a field left unwritten would show up as
    // text from the call before.
    for (const bool truncate : {false, true}) {
        parseOverviewBytes(line, &parsed, truncate);
        QCOMPARE(textsOf(parsed), parsedText(QString::fromUtf8(line), truncate));
        parseOverviewBytes(line, &parsed, truncate, &pool);
        QCOMPARE(textsOf(parsed), parsedText(QString::fromUtf8(line), truncate));
        // Starting the second round with an empty pool keeps texts stored uncut from being handed
        // out where cut ones are expected.
        pool = OverviewTextPool();
    }
}

void TestOverview::bytesTruncation()
{
    // 257 two-byte characters: the cut counts characters, not bytes.
    QByteArray long257;
    for (int i = 0; i < 257; ++i)
        long257 += "\xC3\xA9";
    // The To field gets 512 bytes, which is 256 characters and just within the limit; the other
    // three long fields have 257.
    const QByteArray line = "1\t" + long257 + "\t" + long257 + "\t<1@x>\t\t\t" + long257.left(512)
                            + "\t\t" + long257;
    OverviewTextPool pool;
    OverviewTexts texts;
    parseOverviewBytes(line, &texts, true, &pool);
    // 253 characters plus three dots make 256, the longest text shown.
    const QString cut = QString(253, QChar(0xE9)) + QStringLiteral("...");
    QCOMPARE(texts.subject, cut);
    QCOMPARE(texts.from, cut);
    QCOMPARE(texts.to, QString(256, QChar(0xE9)));
    QCOMPARE(texts.newsgroups, cut);
}

void TestOverview::sharedTexts()
{
    // Many senders, some repeated, more than the pool keeps: every line still gets its own.
    // The pool's keys are views into the file's bytes, which outlive it as in a group open.
    QByteArray file;
    QList<qsizetype> starts;
    for (int i = 0; i < 9000; ++i) {
        // Offsets are kept rather than pointers because appending may move the buffer.
        starts.append(file.size());
        file += QByteArray::number(i + 1) + "\tSubject " + QByteArray::number(i) + "\tSender "
                + QByteArray::number(i % 6000) + "\t<" + QByteArray::number(i) + "@x>\t\t\tlist@x\t\t\n";
    }
    OverviewTextPool pool;
    OverviewTexts texts;
    // Parsing waits until the file is complete: a later append could move the bytes and leave the
    // pool's keys dangling.
    for (int i = 0; i < 9000; ++i) {
        const qsizetype end = file.indexOf('\n', starts.at(i));
        parseOverviewBytes(QByteArrayView(file).sliced(starts.at(i), end - starts.at(i)), &texts,
                           true, &pool);
        QCOMPARE(texts.from, QStringLiteral("Sender %1").arg(i % 6000));
        QCOMPARE(texts.to, QStringLiteral("list@x"));
        QCOMPARE(texts.subject, QStringLiteral("Subject %1").arg(i));
    }
}

void TestOverview::truncation_data()
{
    // A text of 256 and one of 257 are both shown with 256 characters, so the ellipsis column is
    // what tells a whole text from a cut one.
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("shownLength");
    QTest::addColumn<bool>("ellipsis");
    QTest::newRow("255") << 255 << 255 << false;
    QTest::newRow("256 stays whole") << 256 << 256 << false;
    QTest::newRow("257 cut") << 257 << 256 << true;
    QTest::newRow("1000 cut") << 1000 << 256 << true;
}

void TestOverview::truncation()
{
    QFETCH(int, length);
    QFETCH(int, shownLength);
    QFETCH(bool, ellipsis);
    const QString text(length, QLatin1Char('s'));
    // At 304 characters the id is well over the limit for the other fields.
    const QString id = QStringLiteral("<") + QString(300, QLatin1Char('i')) + QStringLiteral("@x>");
    const QString line = QStringLiteral("1\t%1\t%1\t%2\t%2\t\t%1\t\t%1").arg(text, id);
    QString number, subject, from, messageId, references, to, newsgroups;
    parseOverviewLine(line, &number, &subject, &from, &messageId, &references, &to, &newsgroups,
                      true);
    for (const QString &shown : {subject, from, to, newsgroups}) {
        QCOMPARE(shown.size(), shownLength);
        QCOMPARE(shown.endsWith(QLatin1String("...")), ellipsis);
        QVERIFY(shown.startsWith(text.left(253)));
    }
    // Identifiers are never cut: threading needs them whole.
    QCOMPARE(messageId, id);
    QCOMPARE(references, id);

    parseOverviewLine(line, &number, &subject, &from, &messageId, &references, &to, &newsgroups,
                      false);
    QCOMPARE(subject, text);
}

void TestOverview::roundTripThroughLine()
{
    // Both backslashes stand before letters that form no escape. Had the writer left them single,
    // the parser would drop them, so the comparisons below need both sides to agree on doubling.
    const QByteArray raw("From: a\\b <a@x>\nSubject: line\\one\nMessage-ID: <7@x>\n"
                         "Newsgroups: a.b,c.d\n\n");
    const QString line = Message(raw).overviewLine(7);
    // Lines are separated by LF in the stored form, so a line must not contain one itself.
    QVERIFY(!line.contains(QLatin1Char('\n')));
    QString number, subject, from, messageId, references, to, newsgroups;
    parseOverviewLine(line, &number, &subject, &from, &messageId, &references, &to, &newsgroups,
                      false);
    QCOMPARE(number, QStringLiteral("7"));
    QCOMPARE(subject, QStringLiteral("line\\one"));
    QCOMPARE(from, QStringLiteral("a\\b <a@x>"));
    QCOMPARE(messageId, QStringLiteral("<7@x>"));
    QCOMPARE(newsgroups, QStringLiteral("a.b,c.d"));
}

void TestOverview::lineNumber_data()
{
    // The result is the run of digits at the start of the line, and 0 stands for no usable number.
    // Values above the int range also give 0 instead of wrapping: 2147483647 is accepted,
    // 2147483648 is not. A minus sign is not a digit, so -3 gives 0.
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("number");
    QTest::newRow("plain") << QStringLiteral("42\tx") << 42;
    QTest::newRow("number only") << QStringLiteral("7") << 7;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("not a number") << QStringLiteral("x1\t") << 0;
    QTest::newRow("largest") << QStringLiteral("2147483647\t") << 2147483647;
    QTest::newRow("too large") << QStringLiteral("2147483648\t") << 0;
    QTest::newRow("huge") << QStringLiteral("99999999999999999999999\t") << 0;
    QTest::newRow("negative") << QStringLiteral("-3\t") << 0;
    QTest::newRow("digits then 8-bit") << QStringLiteral("12\u00E9\t") << 12;
}

void TestOverview::lineNumber()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QCOMPARE(overviewLineNumber(line), number);
    // The temporary from toUtf8 lives until the comparison is done, so the view stays valid during
    // the call.
    QCOMPARE(overviewLineNumber(QByteArrayView(line.toUtf8())), number);
}

void TestOverview::displayOrder()
{
    // These are 10:00 and 11:00 on the first day of the epoch, in UTC.
    const QDateTime ten = QDateTime::fromSecsSinceEpoch(36000, Qt::UTC);
    const QDateTime eleven = QDateTime::fromSecsSinceEpoch(39600, Qt::UTC);
    // Number 1 is sent at eleven and number 2 at ten, so ordering by number would fail here. So
    // would a comparison with case, which puts "Meeting" before "meeting".
    Overview early(nullptr, 1, QString(), QStringLiteral("Meeting"));
    early.sent = eleven;
    Overview late(nullptr, 2, QString(), QStringLiteral("meeting"));
    late.sent = ten;
    Overview apple(nullptr, 3, QString(), QStringLiteral("Apple"));
    apple.sent = eleven;
    // Equal subjects (without case) go by date; different subjects by subject.
    QVERIFY(overviewLessThan(&late, &early));
    QVERIFY(!overviewLessThan(&early, &late));
    // Apple is sent later than the message it precedes, which shows that the date counts just
    // between equal subjects. Checking both directions guards the strict ordering that sorting
    // relies on.
    QVERIFY(overviewLessThan(&apple, &late));
    QVERIFY(!overviewLessThan(&late, &apple));
}

void TestOverview::hooks()
{
    Overview unattached(nullptr, 5, QString(), QString());
    // Without a group both values fall back to 0, and junkPercent stays at -1, so the fallback is
    // not stored as an answer.
    QCOMPARE(unattached.score(), 0);
    QCOMPARE(unattached.junkProbability(), 0);
    QCOMPARE(unattached.junkPercent, -1);

    // This is no real Group, just a non-null pointer to make the overview count as attached. The
    // lookups below ignore it, and it must not be dereferenced.
    auto *someGroup = reinterpret_cast<Group *>(this);
    int asked = 0;
    // The lambda counts its calls through a reference to the local variable, so it must not be
    // called once this function has returned.
    setOverviewJunkLookup([&asked](Group *, int number) {
        ++asked;
        return number * 10;
    });
    setOverviewRecordLookup([](Group *, int number, OverviewRecordFields *fields) {
        if (number != 5)
            return false;
        fields->score = -4;
        fields->colour = 0xFF8040;
        return true;
    });
    Overview attached(someGroup, 5, QString(), QString());
    // The lookup answers 5 * 10 = 50.
    QCOMPARE(attached.junkProbability(), 50);
    QCOMPARE(attached.junkProbability(), 50);
    QCOMPARE(asked, 1); // cached after the first answer
    QCOMPARE(attached.score(), -4);
    QCOMPARE(attached.colour(), 0xFF8040);
    // For number 6 the record lookup returns false, so the score keeps its default of 0.
    Overview missing(someGroup, 6, QString(), QString());
    QCOMPARE(missing.score(), 0);
    // Empty functions remove both lookups, including the one that refers to asked.
    setOverviewJunkLookup({});
    setOverviewRecordLookup({});
}

// Supplies a main without a GUI application, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOverview)
#include "tst_overview.moc"
