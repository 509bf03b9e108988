// Run by hand (see bench/README): ten filters (header, body and regular-expression clauses)
// run over a group of 10,000 and one of 100,000 messages (applyToGroup, the pass of the
// opening and tidy filters), and over 10,000 arrivals (applyFilters). The time per message
// must be the same at both group sizes.
//
//   filter_bench [sizes=10000,100000] [arrivals=10000]
//   filter_bench rules [counts=0,10,100,1000] [arrivals=10000] [sieve directory]
//
// "rules" times the arrivals under each number of rules (the ten kinds above in turn, each
// with values of its own that no message matches) and prints the cost per message above no
// rules. Given a directory, it also writes there the same messages as a Maildir and, for each
// count, the same rules as a Sieve script (rules-N.sieve), for run-filter-bench.sh.
#include "benchhome.h"

#include "accounts/accountsregistration.h"
#include "compose/identityhooks.h"
#include "filters/filter.h"
#include "filters/filtersregistration.h"
#include "message/message.h"
#include "message/messageports.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/storeports.h"
#include "store/storemessagegroups.h"
#include "toolkit/settings/config.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <ctime>

namespace {

// Generated messages are run through the filters in one of two modes. main first sets up the bench
// home, the settings, the ports between subsystems and the groups, all before a filter is built.
// The filters are created without keeping their pointers, and main later takes them from
// filterStore(). By default, ten fixed filters pass over stored groups and then over arrivals; in
// a "rules" run, runRules replaces the filters for each count and times the same arrivals again.
// One seeded generator supplies every message, so the order of calls decides their content.
QByteArray benchMessage(QRandomGenerator &random, int serial)
{
    QByteArray body;
    // Words run from word0 to word2999, with a line break after every twelfth (i = 11, 23 and so
    // on to 71).
    for (int i = 0; i < 80; ++i)
        body += "word" + QByteArray::number(random.bounded(3000)) + (i % 12 == 11 ? "\n" : " ");
    return "From: sender" + QByteArray::number(random.bounded(500)) + "@example.org\nTo: bob@example.net\n"
           "Subject: note " + QByteArray::number(serial) + "\nDate: Tue, 14 Dec 2010 05:15:28 +0000\n"
           "Message-ID: <f" + QByteArray::number(serial) + "@example.org>\nX-Mailer: bench\n\n" + body;
}

// No value here occurs in a message from benchMessage, so the move to target is never due. The
// operator numbers pair with the Sieve tests in benchRule: 1 with :contains, 3 with :is and 9 with
// :regex.
void addBenchFilters(Group *target)
{
    const QString move = QString::number(target->id);
    const auto add = [&](const char *field, int op, const char *value) {
        new Filter(0, QString(), 0, 0, 0, 0, 0, 0,
                   {FilterClause{FilterConj::And, QString::fromLatin1(field), op, QString::fromLatin1(value)}},
                   {FilterAction{FilterActionType::MoveTo, {move}}}, {},
                   FilterFlag::ReceivingMail | FilterFlag::Open | FilterFlag::Chain, QString());
    };
    add("Subject", 1, "invoice");
    add("From", 3, "boss@example.org");
    add("X-Mailer", 1, "spamtool");
    add("Body", 1, "unsubscribe now");
    add("Body", 1, "word99999");
    add("header", 1, "X-Spam-Flag: YES");
    add("Subject", 9, "^\\[SPAM\\]");
    add("From", 9, "@(casino|pills)\\.");
    // Needs word77777, while the generated words stop at word2999.
    add("Body", 9, "w[o]rd7{5}");
    add("To", 1, "alice@");
}

// Rule i of a "rules" run: the kind of addBenchFilters' i % 10th filter, with a value of its
// own, and the same test in Sieve.
struct BenchRule
{
    // Points at a string literal, so it stays valid without an owner.
    const char *field;
    int op;
    QString value;
    // Only the test; writeSieveScript puts the "if" and the fileinto action around it.
    QString sieve;
};

// The last digit of i picks the kind and the whole number goes into the value: rule 13 is a Body
// clause for "unsubscribe now 13". Both forms of a rule must be changed together, or the two
// programs no longer do the same work.
BenchRule benchRule(int i)
{
    const QString n = QString::number(i);
    switch (i % 10) {
    case 0:
        return {"Subject", 1, "invoice" + n, "header :contains \"subject\" \"invoice" + n + "\""};
    case 1:
        return {"From", 3, "boss" + n + "@example.org", "address :is \"from\" \"boss" + n + "@example.org\""};
    case 2:
        return {"X-Mailer", 1, "spamtool" + n, "header :contains \"x-mailer\" \"spamtool" + n + "\""};
    case 3:
        return {"Body", 1, "unsubscribe now " + n, "body :text :contains \"unsubscribe now " + n + "\""};
    case 4:
        return {"Body", 1, "word99999" + n, "body :text :contains \"word99999" + n + "\""};
    // The filter looks for name and value as one text, while Sieve names the header apart from the
    // value it searches.
    case 5:
        return {"header", 1, "X-Spam-Flag: YES" + n, "header :contains \"x-spam-flag\" \"YES" + n + "\""};
    case 6:
        // Four backslashes in this literal are two in the script, and Sieve's quoted string
        // reduces those to one, so both regular expressions see an escaped bracket.
        return {"Subject", 9, "^\\[SPAM" + n + "\\]", "header :regex \"subject\" \"^\\\\[SPAM" + n + "\\\\]\""};
    case 7:
        return {"From", 9, "@(casino|pills)" + n + "\\.",
                "address :regex \"from\" \"@(casino|pills)" + n + "\\\\.\""};
    case 8:
        return {"Body", 9, "w[o]rd7{5}" + n, "body :text :regex \"w[o]rd7{5}" + n + "\""};
    default:
        return {"To", 1, "alice" + n + "@", "header :contains \"to\" \"alice" + n + "@\""};
    }
}

void addBenchRules(Group *target, int count)
{
    const QString move = QString::number(target->id);
    // A named object lives until the function returns and so spans the creation of all the
    // filters; an unnamed temporary would be gone before the loop.
    const FilterBatch batch;
    for (int i = 0; i < count; ++i) {
        const BenchRule rule = benchRule(i);
        new Filter(0, QString(), 0, 0, 0, 0, 0, 0,
                   {FilterClause{FilterConj::And, QString::fromLatin1(rule.field), rule.op, rule.value}},
                   {FilterAction{FilterActionType::MoveTo, {move}}}, {},
                   FilterFlag::ReceivingMail | FilterFlag::Open | FilterFlag::Chain, QString());
    }
}

// Takes its rules from benchRule(i) just as addBenchRules does, so script and filters agree in
// content and order. A count of 0 leaves only the require line, the baseline for the Sieve side.
void writeSieveScript(const QString &path, int count)
{
    QByteArray script = "require [\"body\", \"regex\", \"fileinto\"];\n";
    for (int i = 0; i < count; ++i)
        script += "if " + benchRule(i).sieve.toUtf8() + " { fileinto \"Target\"; }\n";
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(script);
}

void writeMaildir(const QString &directory, const QList<QByteArray> &messages)
{
    // new and tmp stay empty but belong to the Maildir layout. The ":2," ending of the names in
    // cur introduces the flags, of which there are none.
    for (const char *sub : {"cur", "new", "tmp"})
        QDir().mkpath(directory + "/Maildir/" + sub);
    for (qsizetype i = 0; i < messages.size(); ++i) {
        QFile file(directory + QStringLiteral("/Maildir/cur/%1.bench:2,").arg(i));
        if (file.open(QIODevice::WriteOnly))
            file.write(messages.at(i));
    }
}

// Processor time of this process: what the passes cost apart from waiting for the disk.
double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Parsing each message is part of the time. It weighs the same under every number of rules, so it
// drops out when runRules subtracts the figure for no rules.
double arrivalsSeconds(const QList<QByteArray> &incoming)
{
    const double start = processorSeconds();
    for (const QByteArray &raw : incoming) {
        Message message(raw);
        // Set afresh for each message, because applyFilters receives the address of this pointer
        // and could change it.
        Group *where = groupStore().inbox();
        applyFilters(message, &where, false, true, false, nullptr);
    }
    return processorSeconds() - start;
}

int runRules(Group *target, QRandomGenerator &random, const QStringList &args)
{
    QList<int> counts;
    for (const QString &piece : args.value(2, QStringLiteral("0,10,100,1000")).split(','))
        counts << piece.toInt();
    // Must be above zero, as the time per message divides by it.
    const int arrivals = args.value(3, QStringLiteral("10000")).toInt();
    const QString sieveDirectory = args.value(4);
    // Built once, so every count and the Maildir get identical messages.
    QList<QByteArray> incoming;
    for (int i = 0; i < arrivals; ++i)
        incoming << benchMessage(random, i);
    if (!sieveDirectory.isEmpty())
        writeMaildir(sieveDirectory, incoming);
    // Negative until a count of 0 has been timed. With counts 100,0,1000 only the last line shows
    // a difference, since 100 runs before there is a baseline.
    double none = -1;
    for (const int count : counts) {
        // Without this the counts would add up: 10 followed by 100 would time 110 rules.
        deleteAllFilters();
        addBenchRules(target, count);
        if (!sieveDirectory.isEmpty())
            writeSieveScript(sieveDirectory + QStringLiteral("/rules-%1.sieve").arg(count), count);
        // An untimed pass over at most 500 messages, so that work done only on first use of the
        // new filters falls outside the measurement.
        arrivalsSeconds(incoming.mid(0, qMin(arrivals, 500)));
        const double seconds = arrivalsSeconds(incoming);
        const double perMessage = seconds * 1e6 / arrivals;
        if (count == 0)
            none = perMessage;
        std::printf("applyFilters, %d rules over %d arrivals: %.3f s processor, %.1f us per message", count,
                    arrivals, seconds, perMessage);
        if (none >= 0 && count > 0)
            std::printf(", %.1f us above no rules", perMessage - none);
        std::printf("\n");
        // Shows each result as soon as it is ready, even when the output goes to a pipe or file.
        std::fflush(stdout);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    enterBenchHome();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QList<int> sizes;
    // In a "rules" run this yields a single 0 that goes unused: runRules reads the arguments by
    // its own positions and main returns before the loop over sizes.
    for (const QString &piece : args.value(1, QStringLiteral("10000,100000")).split(','))
        sizes << piece.toInt();
    const int arrivals = args.value(2, QStringLiteral("10000")).toInt();
    Config::resetToDefaults();
    // What a message asks of the subsystems above it, answered as the program answers.
    messageGroups().install(storeForMessages());
    accountKinds().install(accountKindsForMessages());
    listMembership().install(mailingListsForMessages());
    ownIdentities().install(ownIdentitiesForMessages());
    if (!loadGroups())
        return 1;
    messageFiltering().install(filtersForStore());
    mailingListFolders().install(mailingListsForStore());
    junkLearning().install(junkFilterForStore());
    // The name must stay the one that writeSieveScript gives to fileinto.
    Group *target = new Group(QStringLiteral("Target"), GroupType::Folder);
    // The fixed seed repeats the same messages on every run with the same arguments. The generator
    // moves on with each message, so changing the sizes also changes the arrivals.
    QRandomGenerator random(19);
    if (args.value(1) == QLatin1String("rules"))
        return runRules(target, random, args);
    addBenchFilters(target);

    for (const int size : sizes) {
        Group *group = new Group(QStringLiteral("Bench %1").arg(size), GroupType::Folder);
        for (int i = 0; i < size; ++i)
            group->storeMessageData(benchMessage(random, i), false, nullptr, 0, 0, false, false, false, 0, 0, false);
        // Comes before the timer starts, so filling the group is not measured.
        group->flush(true);
        QElapsedTimer timer;
        timer.start();
        const double processorStart = processorSeconds();
        // Each filter makes its own pass over the whole group, so the total is divided by the
        // number of messages and of filters.
        for (Filter *filter : FilterList(filterStore().filters()))
            filter->applyToGroup(group, 0, ListDisplayMode::GroupDefault);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double processor = processorSeconds() - processorStart;
        // The divisor 10 is the number of filters from addBenchFilters and must change with it.
        // For 10,000 messages in 2 s the result is 20 us.
        std::printf("applyToGroup, 10 filters over %d messages: %.2f s, %.1f us per message and filter "
                    "(processor %.1f us)\n",
                    size, seconds, seconds * 1e6 / size / 10, processor * 1e6 / size / 10);
    }

    QList<QByteArray> incoming;
    // Serials start at 1,000,000, so subjects and Message-IDs differ from those in the groups,
    // which count from 0, as long as no group exceeds a million messages.
    for (int i = 0; i < arrivals; ++i)
        incoming << benchMessage(random, 1000000 + i);
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &raw : std::as_const(incoming)) {
        Message message(raw);
        Group *where = groupStore().inbox();
        applyFilters(message, &where, false, true, false, nullptr);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    // Wall time per message for all ten filters together, parsing included, so it does not compare
    // directly with the per-filter figure above.
    std::printf("applyFilters, 10 filters over %d arrivals: %.2f s, %.1f us per message\n", arrivals, seconds,
                seconds * 1e6 / arrivals);
    return 0;
}
