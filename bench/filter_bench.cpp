// Run by hand (see bench/README): ten filters (header, body and regular-expression clauses)
// run over a group of 10,000 and one of 100,000 messages (applyToGroup, the pass of the
// opening and tidy filters), and over 10,000 arrivals (applyFilters). The time per message
// must be the same at both group sizes.
//
//   filter_bench [sizes=10000,100000] [arrivals=10000]
#include "benchhome.h"

#include "filters/filter.h"
#include "filters/filtersregistration.h"
#include "message/message.h"
#include "message/mimeparser.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/settings/config.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>

#include <cstdio>
#include <ctime>

namespace {

QByteArray benchMessage(QRandomGenerator &random, int serial)
{
    QByteArray body;
    for (int i = 0; i < 80; ++i)
        body += "word" + QByteArray::number(random.bounded(3000)) + (i % 12 == 11 ? "\n" : " ");
    return "From: sender" + QByteArray::number(random.bounded(500)) + "@example.org\nTo: bob@example.net\n"
           "Subject: note " + QByteArray::number(serial) + "\nDate: Tue, 14 Dec 2010 05:15:28 +0000\n"
           "Message-ID: <f" + QByteArray::number(serial) + "@example.org>\nX-Mailer: bench\n\n" + body;
}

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
    add("Body", 9, "w[o]rd7{5}");
    add("To", 1, "alice@");
}

// Processor time of this process: what the passes cost apart from waiting for the disk.
double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    enterBenchHome();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    QList<int> sizes;
    for (const QString &piece : args.value(1, QStringLiteral("10000,100000")).split(','))
        sizes << piece.toInt();
    const int arrivals = args.value(2, QStringLiteral("10000")).toInt();
    installMIMEParser();
    Config::resetToDefaults();
    if (!loadGroups())
        return 1;
    installFilterStoreHooks();
    Group *target = new Group(QStringLiteral("Target"), GroupType::Folder);
    addBenchFilters(target);
    QRandomGenerator random(19);

    for (const int size : sizes) {
        Group *group = new Group(QStringLiteral("Bench %1").arg(size), GroupType::Folder);
        for (int i = 0; i < size; ++i)
            group->storeMessageData(benchMessage(random, i), false, nullptr, 0, 0, false, false, false, 0, 0, false);
        group->flush(true);
        QElapsedTimer timer;
        timer.start();
        const double processorStart = processorSeconds();
        for (Filter *filter : FilterList(filterList))
            filter->applyToGroup(group, 0, 0);
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double processor = processorSeconds() - processorStart;
        std::printf("applyToGroup, 10 filters over %d messages: %.2f s, %.1f us per message and filter "
                    "(processor %.1f us)\n",
                    size, seconds, seconds * 1e6 / size / 10, processor * 1e6 / size / 10);
    }

    QList<QByteArray> incoming;
    for (int i = 0; i < arrivals; ++i)
        incoming << benchMessage(random, 1000000 + i);
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray &raw : std::as_const(incoming)) {
        Message message(raw);
        Group *where = inboxGroup;
        applyFilters(message, &where, false, true, false, nullptr);
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("applyFilters, 10 filters over %d arrivals: %.2f s, %.1f us per message\n", arrivals, seconds,
                seconds * 1e6 / arrivals);
    return 0;
}
