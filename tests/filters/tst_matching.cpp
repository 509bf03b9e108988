// Clauses against messages and summaries, schedules, and the conjunction runs.
#include "storetestsupport.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"

#include <QTest>

using namespace maintenancefixture;
using namespace filterstoretest;

// Holds the rules by which filters match: clauses tried on a full message or on a summary, runs of
// And and Or, schedules, and finding the filter that refers to an account, folder or identity.
// Most tests build a filter with id -1 on the stack and ask it directly, while references() adds
// its filters to the store, since it searches there. The account with id 5 is made once and serves
// all tests; the folder is made anew by init(). sample() ties both to one fixed message, so the
// rows can state results worked out from its bytes.
class TestMatching : public QObject, private LoadedStoreTest
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clauses_data();
    void clauses();
    void summaryFields_data();
    void summaryFields();
    void bodyAsSimplified_data();
    void bodyClauseByParts_data();
    void bodyClauseByParts();
    void bodyAsSimplified();
    void conjunctions_data();
    void conjunctions();
    void decidableFromSummary();
    void schedule_data();
    void schedule();
    void references();

private:
    // Needs account and folder to be set, so it can be called from a test but not from a _data
    // slot, which Qt runs before init().
    Message sample();
    Group *folder = nullptr;
    // Made once in initTestCase() and left alone by cleanup(), since later rows still name it by
    // its id.
    Account *account = nullptr;
};

namespace {

// Rows depend on details here: the run of blanks and the indented second line make the body
// collapse to "Hello there, see you.", and X-Count is the one header with a plain number.
const QByteArray sampleBytes = "From: Ann Example <ann@example.org>\n"
                               "To: bob@example.net\n"
                               "Subject: Meeting on Friday\n"
                               "Date: Tue, 14 Dec 2010 05:15:28 +0000\n"
                               "X-Count: 42\n"
                               "\n"
                               "Hello   there,\n  see you.\n";
// The Date header above in seconds since 1970, UTC. The two have to change together.
const qint64 sampleDate = 1292303728;

} // namespace

void TestMatching::initTestCase()
{
    startProcess();
    // The last argument fixes the id at 5, because the clause rows write the account as "5".
    account = new Account(QStringLiteral("Mail"), AccountType::POP3, QStringLiteral("localhost"), 110,
                          QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0, QString(), QString(), 0,
                          0, 0, 5);
    QCOMPARE(account->id(), 5);
}

void TestMatching::init()
{
    startTest();
    installHooks();
    folder = keep(new Group(QStringLiteral("Folder"), GroupType::Folder));
}

void TestMatching::cleanup()
{
    deleteAllFilters();
    endTest();
}

// Read and flagged but not replied, and without attachments: the flag rows below count on exactly
// this state.
Message TestMatching::sample()
{
    Message message(sampleBytes);
    message.read = true;
    message.flagged = true;
    message.account = account;
    message.setGroups({folder});
    return message;
}

void TestMatching::clauses_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("contains ignores case") << "Subject" << 1 << "meeting" << true;
    QTest::newRow("does not contain") << "subject" << 2 << "MEETING" << false;
    QTest::newRow("equal after lower-casing") << "Subject" << 3 << "meeting ON friday" << true;
    QTest::newRow("not equal") << "Subject" << 4 << "meeting on friday" << false;
    // Operators 5 to 8 compare as numbers: 42 is less than 50, and the rows that compare 42 with
    // itself tell the strict operators from those that allow equality.
    QTest::newRow("less than") << "X-Count" << 5 << "50" << true;
    QTest::newRow("less or equal") << "X-Count" << 6 << "42" << true;
    QTest::newRow("greater than") << "X-Count" << 7 << "42" << false;
    QTest::newRow("greater or equal") << "X-Count" << 8 << "42" << true;
    // Text without a number counts as 0, and 0 is less than 1. A missing header counts the same,
    // so 0 is greater than or equal to 0 in the next row.
    QTest::newRow("no number compares 0") << "Subject" << 5 << "1" << true;
    QTest::newRow("missing header compares 0") << "X-None" << 8 << "0" << true;
    QTest::newRow("regex matches") << "Subject" << 9 << "Meet.*Fri" << true;
    QTest::newRow("regex is case-sensitive") << "Subject" << 9 << "meeting" << false;
    QTest::newRow("regex fails") << "Subject" << 10 << "^Friday" << true;
    // A pattern that does not compile matches nothing and raises no error. Its negation, operator
    // 10, is therefore true for any message, as the next row shows.
    QTest::newRow("broken regex matches nothing") << "Subject" << 9 << "(" << false;
    QTest::newRow("broken regex fails to match") << "Subject" << 10 << "(" << true;
    // An operator beyond 10 gives false even though the subject does contain the value.
    QTest::newRow("operator out of range") << "Subject" << 11 << "Meeting" << false;
    QTest::newRow("body collapsed") << "Body" << 1 << "hello there, see" << true;
    // The body is trimmed and its white space collapsed to single blanks before the comparison,
    // but the value is taken as typed. A value with an outer blank, two blanks or a tab can
    // therefore miss text that looks the same in the message.
    QTest::newRow("body: no blank before the first word") << "Body" << 1 << " hello" << false;
    QTest::newRow("body: no blank after the last word") << "Body" << 1 << "you. " << false;
    QTest::newRow("body: two blanks never") << "Body" << 1 << "hello  there" << false;
    QTest::newRow("body: a tab never") << "Body" << 1 << "hello\tthere" << false;
    QTest::newRow("body does not contain, collapsed") << "Body" << 2 << "THERE, SEE" << false;
    QTest::newRow("body equal to the collapsed text") << "Body" << 3 << "hello there, see you." << true;
    QTest::newRow("body regex on the collapsed text") << "Body" << 9 << "there, see" << true;
    QTest::newRow("body number of the collapsed text") << "Body" << 5 << "1" << true;
    QTest::newRow("header block") << "header" << 1 << "x-count: 42" << true;
    // A date value may be seconds or a written date. In the next row the 15th is parsed into a
    // time after the message's 14th, so "less than" holds.
    QTest::newRow("date as number") << "Date" << 8 << QString::number(sampleDate) << true;
    QTest::newRow("date as text") << "Date" << 5 << "Wed, 15 Dec 2010 00:00:00 +0000" << true;
    QTest::newRow("date 0 as text") << "Date" << 3 << "0" << false;
    QTest::newRow("size in octets") << "Size" << 7 << "100" << true;
    // A capital letter asks for the flag to be set, a small one for it to be clear, and all
    // letters have to hold. "RF" fits the sample; "rF" fails at the r because the message is read.
    QTest::newRow("flags read and flagged") << "X-Orvane-Flags" << 3 << "RF" << true;
    QTest::newRow("flags not read") << "X-Orvane-Flags" << 3 << "rF" << false;
    // Operator 9 would be a regular expression for other fields; here it changes nothing and the
    // letter alone decides.
    QTest::newRow("flags no attachments, operator ignored") << "x-orvane-flags" << 9 << "t" << true;
    QTest::newRow("flags replied") << "X-Orvane-Flags" << 3 << "A" << false;
    // The value is an account id. Containing and equal both mean "is this account", while an
    // unknown id or a numeric comparison gives false.
    QTest::newRow("account by id") << "Account" << 1 << "5" << true;
    QTest::newRow("account not") << "Account" << 4 << "5" << false;
    QTest::newRow("account naming nothing") << "Account" << 3 << "99" << false;
    QTest::newRow("account with a comparison") << "Account" << 5 << "5" << false;
    // A group that does not exist cannot hold the message, so the plain clause is false and its
    // negation true. The rows are filled before init() makes the folder, so a group that does
    // exist is tried in references() instead.
    QTest::newRow("group missing") << "Group" << 1 << "999999" << false;
    QTest::newRow("group missing, negated") << "Group" << 2 << "999999" << true;
}

void TestMatching::clauses()
{
    QFETCH(QString, field);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(bool, expected);
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0,
                  {FilterClause{FilterConj::And, field, op, value}}, {}, {}, 0, QString());
    Message message = sample();
    QCOMPARE(filter.matches(message, nullptr), expected);
}

void TestMatching::summaryFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("from") << "From" << 1 << "ann@" << true;
    QTest::newRow("subject") << "Subject" << 3 << "summary subject" << true;
    QTest::newRow("to") << "To" << 1 << "carol" << true;
    QTest::newRow("newsgroups") << "Newsgroups" << 1 << "comp.test" << true;
    QTest::newRow("references") << "References" << 1 << "<r@x>" << true;
    QTest::newRow("message-id") << "Message-ID" << 3 << "<id@x>" << true;
    QTest::newRow("date") << "Date" << 3 << QString::number(sampleDate) << true;
    QTest::newRow("size from the record") << "Size" << 3 << "1234" << true;
    // The summary has no such field and the message is empty, so the value is an empty string and
    // equals the empty string asked for.
    QTest::newRow("another header is empty") << "X-Count" << 3 << "" << true;
}

void TestMatching::summaryFields()
{
    QFETCH(QString, field);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(bool, expected);
    Overview summary(folder, 1, QStringLiteral("<id@x>"), QDateTime::fromSecsSinceEpoch(sampleDate),
                     QStringLiteral("ann@example.org"), QStringLiteral("Summary subject"),
                     QStringLiteral("<r@x>"), 0, 0, QStringLiteral("carol@example.net"),
                     QStringLiteral("comp.test"), 1234);
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0,
                  {FilterClause{FilterConj::And, field, op, value}}, {}, {}, 0, QString());
    // Holds no headers at all, so a row that expects text, a date or a size can only be met from
    // the summary.
    Message empty;
    QCOMPARE(filter.matches(empty, &summary), expected);
}

// Rows for the body search, which must give the same answer as simplifying the text and searching
// it without regard to case. They go after the places where a faster search could differ: odd
// white space, unusual case pairs, false starts and word boundaries.
void TestMatching::bodyAsSimplified_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("umlauts ignore case") << u"Frische \u00c4PFEL heute"_qs << u"\u00e4pfel"_qs << true;
    QTest::newRow("no-break spaces are white space") << u"a\u00a0\u00a0 b"_qs << "a b" << true;
    QTest::newRow("line separators collapse") << u"one\u2028\u2029two"_qs << "one two" << true;
    // Each of these letters takes two UTF-16 units, so folding one unit at a time would miss the
    // match.
    QTest::newRow("letters beyond 16 bits ignore case") << u"x \U00010400 y"_qs << u"\U00010428"_qs << true;
    QTest::newRow("Kelvin sign folds to k") << u"7 \u212a"_qs << "7 k" << true;
    // Case folding here maps one character to one character; a sharp s is not widened to two
    // letters.
    QTest::newRow("sharp s is not ss") << u"Stra\u00dfe"_qs << "strasse" << false;
    QTest::newRow("empty value") << "anything" << "" << true;
    QTest::newRow("empty value, empty text") << "" << "" << true;
    // The text collapses to nothing, and nothing does not contain a blank.
    QTest::newRow("only white space") << " \n\t " << " " << false;
    QTest::newRow("longer than the text") << "abc" << "abcd" << false;
    QTest::newRow("overlapping start") << "aab aaab" << "aaab" << true;
    // The search fails at the fourth letter, after "aba" has matched. It must go on from inside
    // the part already read, since the match begins at that very letter.
    QTest::newRow("partial match falls back") << "abaabab" << "abab" << true;
    QTest::newRow("match at the very end") << "xx  yy  zz" << "yy zz" << true;
    // A value without white space is looked for by its first character's two cases.
    QTest::newRow("one word, other case in the text") << "Quarterly REPORT due" << "rEpOrT" << true;
    // The small r of "rex" comes first and leads nowhere; the match starts at the capital R
    // further on, so giving up after the first candidate would be wrong.
    QTest::newRow("one word, upper case first found later") << "rex Report" << "report" << true;
    QTest::newRow("one word, only the first character there") << "r R r" << "report" << false;
    QTest::newRow("one word at the very end") << "see the report" << "REPORT" << true;
    QTest::newRow("one word, Kelvin sign in the text") << u"Kelvin"_qs << "kelvin" << true;
    // The long s folds to s but is neither s nor S, so looking only for those two would miss this
    // word.
    QTest::newRow("one word, long s in the text") << u"ſome"_qs << "some" << true;
    QTest::newRow("one word, later letter beyond ASCII") << u"grÜn"_qs << u"Grün"_qs << true;
    // The line end becomes a blank, so the two halves do not join into one word.
    QTest::newRow("one word spanning a line end") << "quarter\nly" << "quarterly" << false;
    // A value of several words is first looked for by its longest word.
    QTest::newRow("words, longest one missing") << "unsubscribe later" << "unsubscribe now" << false;
    QTest::newRow("words, longest present, the rest elsewhere") << "now and unsubscribe" << "unsubscribe now" << false;
    QTest::newRow("words across a line end") << "please Unsubscribe\n   NOW" << "unsubscribe now" << true;
    // The longest word is found inside "resubscribers", but "rs" follows where the value needs a
    // blank. The next row has the same kind of find with "now" after it, and there the match
    // holds.
    QTest::newRow("words, longest a part of a text word") << "resubscribers now" << "subscribe now" << false;
    QTest::newRow("words, longest ending a text word") << "to resubscribe now" << "subscribe now" << true;
    QTest::newRow("words, Kelvin sign in the longest") << u"a \u212aelvin b"_qs << "a kelvin b" << true;
}

void TestMatching::bodyAsSimplified()
{
    QFETCH(QString, body);
    QFETCH(QString, value);
    QFETCH(bool, expected);
    // What the clause has always meant: the simplified text contains the value.
    QCOMPARE(body.simplified().contains(value, Qt::CaseInsensitive), expected);
    // Sent as 8-bit UTF-8, so the characters of the row reach the message as they are and no
    // transfer encoding has to be undone.
    const QByteArray raw = "From: a@example.org\nSubject: s\nMIME-Version: 1.0\n"
                           "Content-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: 8bit\n\n"
                           + body.toUtf8() + "\n";
    // Operator 2 is the negation of 1, so each row is checked both ways. Each pass builds its own
    // message, so nothing worked out in one is at hand in the other.
    for (const int op : {1, 2}) {
        Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {FilterClause{FilterConj::And, QStringLiteral("Body"), op, value}},
                      {}, {}, 0, QString());
        Message message(raw);
        QCOMPARE(filter.matches(message, nullptr), op == 1 ? expected : !expected);
    }
}

void TestMatching::bodyClauseByParts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");
    const QByteArray alternative = "--b\nContent-Type: text/plain\n\nplain side ends with alpha\n"
                                   "--b\nContent-Type: text/plain\n\nbeta begins the other side\n--b--\n";
    QTest::newRow("in the first text part") << alternative << "plain side" << true;
    QTest::newRow("in the second text part only") << alternative << "other side" << true;
    // The first part ends with "alpha" and the second begins with "beta". The line end between
    // them collapses to one blank, so a search that takes the parts singly has to look across the
    // join as well.
    QTest::newRow("across the join of two parts") << alternative << "alpha beta" << true;
    QTest::newRow("in no part") << alternative << "gamma" << false;
    const QByteArray attachmentOnly = "--b\nContent-Type: application/octet-stream\n\nalpha\n--b--\n";
    // Attachments are not part of the body text. The text is then empty, which still contains the
    // empty value of the next row.
    QTest::newRow("only in an attachment") << attachmentOnly << "alpha" << false;
    QTest::newRow("empty value, no text part") << attachmentOnly << "" << true;
}

// A filter of one body clause is decided part by part when a search considers a message:
// the answer is the one matches() gives from the whole body text.
void TestMatching::bodyClauseByParts()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, value);
    QFETCH(bool, expected);
    const QByteArray raw = "From: a@example.org\nSubject: s\nMIME-Version: 1.0\n"
                           "Content-Type: multipart/alternative; boundary=b\n\n" + body;
    for (const int op : {1, 2}) {
        Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {FilterClause{FilterConj::And, QStringLiteral("Body"), op, value}},
                      {}, {}, 0, QString());
        Message whole(raw);
        QCOMPARE(filter.matches(whole, nullptr), op == 1 ? expected : !expected);
        // A second message, so that consider() cannot draw on body text already put together for
        // matches().
        Message byParts(raw);
        QCOMPARE(filter.consider(byParts, nullptr), op == 1 ? expected : !expected);
    }
}

void TestMatching::conjunctions_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("expected");
    // Letters: T a true clause, F a false one; & And, | Or.
    QTest::newRow("F | T & T = (F or T) and T") << "F|T&T" << true;
    // Or binds more tightly than And: this is (T or F) and F, hence false, where the usual
    // precedence would give true. "F&T|T" is F and (T or T), so the first false clause settles it,
    // though plain left to right would give true.
    QTest::newRow("T | F & F") << "T|F&F" << false;
    QTest::newRow("F & T | T: false at once") << "F&T|T" << false;
    QTest::newRow("T & F | T") << "T&F|T" << true;
    QTest::newRow("single false") << "F" << false;
    QTest::newRow("unknown conjunction") << "T?T" << false;
}

// Turns a pattern into clauses on the sample's subject: T asks whether it contains "Meeting", F
// whether it does not. A sign sets the conjunction of the clause after it, so "F|T&T" becomes F
// with And, T with Or and T with And. The first clause has no sign before it and takes And.
void TestMatching::conjunctions()
{
    QFETCH(QString, pattern);
    QFETCH(bool, expected);
    FilterClauseList list;
    int conj = FilterConj::And;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('&') || c == QLatin1Char('|') || c == QLatin1Char('?')) {
            conj = c == QLatin1Char('&') ? FilterConj::And : c == QLatin1Char('|') ? FilterConj::Or : 0;
            continue;
        }
        list.append(clause("Subject", c == QLatin1Char('T') ? 1 : 2, QStringLiteral("Meeting"), conj));
    }
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, list, {}, {}, 0, QString());
    Message message = sample();
    QCOMPARE(filter.matches(message, nullptr), expected);
}

// Only the field names count, in any case; the values are never compared. One body clause is
// enough to require the message itself.
void TestMatching::decidableFromSummary()
{
    Filter summaryOnly(-1, QString(), 0, 0, 0, 0, 0, 0,
                       {clause("FROM", 1, "a"), clause("size", 5, "9"), clause("Message-ID", 3, "x")},
                       {}, {}, 0, QString());
    QVERIFY(summaryOnly.isDecidableFromSummary());
    Filter body(-1, QString(), 0, 0, 0, 0, 0, 0, {clause("Body", 1, "a")}, {}, {}, 0, QString());
    QVERIFY(!body.isDecidableFromSummary());
}

void TestMatching::schedule_data()
{
    QTest::addColumn<QString>("schedule");
    QTest::addColumn<bool>("active");
    // The clock stands at Tuesday 15 December 2026, 06:00 UTC.
    QTest::newRow("empty") << "" << true;
    QTest::newRow("from a later date") << "D>16122026" << false;
    QTest::newRow("from today") << "D>15122026" << true;
    QTest::newRow("until yesterday") << "D<14122026" << false;
    QTest::newRow("until today") << "D<15122026" << true;
    QTest::newRow("from 07:00") << "T>0700" << false;
    QTest::newRow("until 05:59") << "T<0559" << false;
    QTest::newRow("05:00 to 07:00") << "T>0500T<0700" << true;
    // Seven digits starting with Monday, so Tuesday is the second: 0 there switches the filter
    // off, and the next row has it as the only 1.
    QTest::newRow("weekdays, Tuesday off") << "W1011111" << false;
    QTest::newRow("weekdays, Tuesday on") << "W0100000" << true;
    // Small d and t turn the range round: the filter is active outside it. Today, the 15th, lies
    // before the 16th, so this row is active, while a range from the 1st to the 20th is not.
    QTest::newRow("outside dates: before the range") << "d>16122026d<20122026" << true;
    QTest::newRow("outside dates: inside the range") << "d>01122026d<20122026" << false;
    // No weekday is switched on, yet the filter is active: with small-letter dates the weekday
    // digits have no say.
    QTest::newRow("outside dates: after the range, weekday ignored") << "d>01112026d<01122026W0000000" << true;
    QTest::newRow("outside times: inside") << "t>0500t<0700" << false;
    QTest::newRow("outside times: outside") << "t>0700t<0800" << true;
}

void TestMatching::schedule()
{
    QFETCH(QString, schedule);
    QFETCH(bool, active);
    Filter filter(-1, QString(), 0, 0, 0, 0, 0, 0, {}, {}, {}, 0, schedule);
    QCOMPARE(filter.isActiveNow(), active);
}

// Each filter refers to its target in a different way: by an account clause, by the folder id in a
// move action, and by an identity clause. The look-ups search the stored filters for such a
// reference and give null when there is none, as for the folder from init().
void TestMatching::references()
{
    Group *other = keep(new Group(QStringLiteral("Other"), GroupType::Folder));
    Filter *byAccount = addFilter({clause("account", 3, "5")}, {}, FilterFlag::ReceivingMail, "acc");
    Filter *byGroup = addFilter({}, {action(FilterActionType::MoveTo, QString::number(other->id))},
                                FilterFlag::ReceivingMail, "grp");
    Filter *byIdentity = addFilter({clause("Identity", 1, "3")}, {}, 0, "id");
    QCOMPARE(findFilterForAccount(account), byAccount);
    QCOMPARE(findFilterForGroup(other), byGroup);
    QCOMPARE(findFilterForGroup(folder), nullptr);
    QCOMPARE(findFilterForIdentityId(3), byIdentity);
    QCOMPARE(findFilterForIdentityId(4), nullptr);
    Message message = sample();
    // Replaces the folder set by sample(), so the Group clause has to find the message in the new
    // one.
    message.setGroups({other});
    Filter inGroup(-1, QString(), 0, 0, 0, 0, 0, 0, {clause("Group", 3, QString::number(other->id))},
                   {}, {}, 0, QString());
    QVERIFY(inGroup.matches(message, nullptr));
}

QTEST_MAIN(TestMatching)
#include "tst_matching.moc"
