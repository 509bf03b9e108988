#include "message/message.h"
#include "store/overview.h"

#include <QTest>

class TestOverview : public QObject
{
    Q_OBJECT

private slots:
    void overviewLineGolden_data();
    void overviewLineGolden();
    void parseLine_data();
    void parseLine();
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
    QTest::newRow("in-reply-to appended")
        << QByteArray("Subject: x\nReferences: <1@a>\nIn-Reply-To: Ann's note <3@a>\n\n")
        << 2 << QStringLiteral("2\tx\t\t\t<1@a> <3@a>\t\t\t\t");
    QTest::newRow("in-reply-to already referenced")
        << QByteArray("Subject: x\nReferences: <1@a> <3@a>\nIn-Reply-To: <3@a>\n\n")
        << 2 << QStringLiteral("2\tx\t\t\t<1@a> <3@a>\t\t\t\t");
    QTest::newRow("in-reply-to alone")
        << QByteArray("In-Reply-To: <3@a>\n\n") << 1 << QStringLiteral("1\t\t\t\t<3@a>\t\t\t\t");
    QTest::newRow("backslash escaped")
        << QByteArray("Subject: C:\\temp\n\n") << 4 << QStringLiteral("4\tC:\\\\temp\t\t\t\t\t\t\t");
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
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("fields"); // number subject from id refs to newsgroups

    QTest::newRow("nine fields")
        << QStringLiteral("5\tSubj\tAnn\t<5@x>\t<4@x>\tignored\tBob\tignored\tcomp.a")
        << QStringList{"5", "Subj", "Ann", "<5@x>", "<4@x>", "Bob", "comp.a"};
    QTest::newRow("escapes in fields")
        << QStringLiteral("6\ta\\tb\\nc\\\\d\\re\tx\t\t\t\t\t\t")
        << QStringList{"6", "a\tb\nc\\d\re", "x", "", "", "", ""};
    QTest::newRow("blanks kept")
        << QStringLiteral("7\t two  words \t\t\t\t\t\t\t")
        << QStringList{"7", " two  words ", "", "", "", "", ""};
    QTest::newRow("fields missing")
        << QStringLiteral("8\tOnly subject") << QStringList{"8", "Only subject", "", "", "", "", ""};
    QTest::newRow("extra fields passed over")
        << QStringLiteral("9\ts\tf\ti\tr\t\tt\t\tn\textra\tmore")
        << QStringList{"9", "s", "f", "i", "r", "t", "n"};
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
    QVERIFY(parseOverviewLine(line, &number, &subject, &from, &messageId, &references, &to,
                              &newsgroups, false));
    QCOMPARE((QStringList{number, subject, from, messageId, references, to, newsgroups}), fields);
}

void TestOverview::truncation_data()
{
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
    const QByteArray raw("From: a\\b <a@x>\nSubject: line\\one\nMessage-ID: <7@x>\n"
                         "Newsgroups: a.b,c.d\n\n");
    const QString line = Message(raw).overviewLine(7);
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
}

void TestOverview::lineNumber()
{
    QFETCH(QString, line);
    QFETCH(int, number);
    QCOMPARE(overviewLineNumber(line), number);
}

void TestOverview::displayOrder()
{
    const QDateTime ten = QDateTime::fromSecsSinceEpoch(36000, Qt::UTC);
    const QDateTime eleven = QDateTime::fromSecsSinceEpoch(39600, Qt::UTC);
    Overview early(nullptr, 1, QString(), QStringLiteral("Meeting"));
    early.sent = eleven;
    Overview late(nullptr, 2, QString(), QStringLiteral("meeting"));
    late.sent = ten;
    Overview apple(nullptr, 3, QString(), QStringLiteral("Apple"));
    apple.sent = eleven;
    // Equal subjects (without case) go by date; different subjects by subject.
    QVERIFY(overviewLessThan(&late, &early));
    QVERIFY(!overviewLessThan(&early, &late));
    QVERIFY(overviewLessThan(&apple, &late));
    QVERIFY(!overviewLessThan(&late, &apple));
}

void TestOverview::hooks()
{
    Overview unattached(nullptr, 5, QString(), QString());
    QCOMPARE(unattached.score(), 0);
    QCOMPARE(unattached.junkProbability(), 0);
    QCOMPARE(unattached.junkPercent, -1);

    auto *someGroup = reinterpret_cast<Group *>(this);
    int asked = 0;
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
    QCOMPARE(attached.junkProbability(), 50);
    QCOMPARE(attached.junkProbability(), 50);
    QCOMPARE(asked, 1); // cached after the first answer
    QCOMPARE(attached.score(), -4);
    QCOMPARE(attached.colour(), 0xFF8040);
    Overview missing(someGroup, 6, QString(), QString());
    QCOMPARE(missing.score(), 0);
    setOverviewJunkLookup({});
    setOverviewRecordLookup({});
}

QTEST_GUILESS_MAIN(TestOverview)
#include "tst_overview.moc"
