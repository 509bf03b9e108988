// Run by hand (see bench/README): trains the junk filter on a seeded corpus of messages as
// files (half spam), then classifies every one of them, and prints messages per second of
// each phase (training ends with "Bayes" saved), the tokens held and the memory after
// scoring. With "corpus DIR" it only writes the corpus, for run-junk-bench.sh to hand the
// same files to bogofilter. "stall" times what arrivals cost the window's thread: a table
// trained to the given size, then arrivals trained one by one with the periodic save every
// 50 of them, before and after one message of a million distinct words; it prints the
// longest training step and the longest save step. "memory" prints the peak memory growth
// of training one text message of the given megabytes.
//
//   junk_bench [messages=20000] | junk_bench corpus DIR [messages=20000]
//   junk_bench stall [tokens=140000] [arrivals=5000] | junk_bench memory [megabytes=10]
#include "benchhome.h"

#include "filters/junkfilter.h"
#include "message/message.h"
#include "toolkit/settings/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace {

const char *const spamWords[] = {"cheap", "pills", "winner", "prize", "casino", "offer", "click",
                                 "free", "money", "viagra", "deal", "unsubscribe", "limited", "bonus"};
const char *const goodWords[] = {"meeting", "project", "schedule", "review", "thursday", "lunch",
                                 "report", "build", "release", "notes", "budget", "draft", "team", "plan"};

QByteArray generated(QRandomGenerator &random, int serial, bool spam)
{
    QByteArray body;
    const int words = 60 + int(random.bounded(240));
    for (int i = 0; i < words; ++i) {
        const bool fromSpam = spam ? random.bounded(100) < 70 : random.bounded(100) < 15;
        body += fromSpam ? spamWords[random.bounded(14)] : goodWords[random.bounded(14)];
        body += random.bounded(12) == 0 ? "\n" : " ";
        if (random.bounded(5) == 0)
            body += "w" + QByteArray::number(random.bounded(5000)) + " ";
    }
    return "From: " + QByteArray(spam ? "promo" : "colleague") + QByteArray::number(random.bounded(400))
           + "@" + (spam ? "spam.example" : "work.example") + "\nTo: bob@example.net\nSubject: "
           + (spam ? spamWords[random.bounded(14)] : goodWords[random.bounded(14)]) + " "
           + QByteArray::number(serial) + "\nDate: Tue, 14 Dec 2010 05:15:28 +0000\nMessage-ID: <b"
           + QByteArray::number(serial) + "@example.org>\n\n" + body + "\n";
}

QStringList writeCorpus(const QString &directory, int count)
{
    QDir().mkpath(directory + "/spam");
    QDir().mkpath(directory + "/good");
    QRandomGenerator random(20261215);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const bool spam = i % 2 == 0;
        const QString path = QStringLiteral("%1/%2/%3").arg(directory, spam ? "spam" : "good").arg(i);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(generated(random, i, spam));
        files << path;
    }
    return files;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A body of distinct words "u<first>" on, eight to a line, until it holds bytes bytes.
QByteArray distinctWordsMessage(qsizetype bytes, qint64 first)
{
    QByteArray raw = "From: bulk@example.org\nTo: bob@example.net\nSubject: many words\n\n";
    raw.reserve(bytes + 64);
    for (qint64 i = first; raw.size() < bytes; ++i) {
        raw += 'u';
        raw += QByteArray::number(i);
        raw += i % 8 == 7 ? '\n' : ' ';
    }
    return raw;
}

struct Steps
{
    double learn = 0;
    double save = 0;
    double saveTotal = 0;
};

// Arrivals as a fetch brings them: each trained at once, the periodic save between them.
Steps arrivals(QRandomGenerator &random, int count, int serial)
{
    Steps steps;
    QElapsedTimer timer;
    for (int i = 0; i < count; ++i) {
        Message message(generated(random, serial + i, i % 2 == 0));
        timer.start();
        junkLearn(message, i % 2 == 0);
        steps.learn = std::max(steps.learn, timer.nsecsElapsed() / 1e6);
        if (i % 50 == 49) {
            timer.start();
            saveJunkData(false);
            // A save on its own thread is collected from the event loop.
            QCoreApplication::processEvents();
            const double ms = timer.nsecsElapsed() / 1e6;
            steps.save = std::max(steps.save, ms);
            steps.saveTotal += ms;
        }
        QCoreApplication::processEvents();
    }
    return steps;
}

int stall(int tokens, int count)
{
    QRandomGenerator random(20261216);
    qint64 next = 0;
    while (junkState().tokens.size() < tokens) {
        Message message(distinctWordsMessage(1400, next));
        next += 160;
        junkLearn(message, next % 320 == 0);
    }
    saveJunkData(true);
    std::printf("table %lld tokens\n", qlonglong(junkState().tokens.size()));
    Steps steps = arrivals(random, count, 0);
    std::printf("%d arrivals: longest training step %.2f ms, longest save step %.2f ms, save steps %.1f ms in all\n",
                count, steps.learn, steps.save, steps.saveTotal);
    // The last save of those arrivals ends first, so that the arrivals after the message
    // save the swollen table rather than find a save of the old one under way.
    finishJunkSave(true);
    QElapsedTimer timer;
    timer.start();
    Message huge(distinctWordsMessage(9 * 1000000, 10000000));
    junkLearn(huge, true);
    std::printf("one message of a million distinct words: trained in %.0f ms, table %lld tokens\n",
                timer.nsecsElapsed() / 1e6, qlonglong(junkState().tokens.size()));
    // Fewer: each save of the swollen table took seconds before the cap.
    count = std::max(50, count / 5);
    steps = arrivals(random, count, count * 5);
    std::printf("%d arrivals after it: longest training step %.2f ms, longest save step %.2f ms, save steps %.1f ms in all, table %lld tokens\n",
                count, steps.learn, steps.save, steps.saveTotal, qlonglong(junkState().tokens.size()));
    timer.start();
    saveJunkData(true);
    qint64 bytes = 0;
    for (QDirIterator it(benchHome().path(), {QStringLiteral("Bayes")}, QDir::Files, QDirIterator::Subdirectories);
         it.hasNext();)
        bytes = QFileInfo(it.next()).size();
    std::printf("final save, waited for: %.0f ms, \"Bayes\" %lld bytes\n", timer.nsecsElapsed() / 1e6,
                qlonglong(bytes));
    return 0;
}

int memory(int megabytes)
{
    QByteArray raw;
    raw.reserve(qsizetype(megabytes) * 1000000 + 64);
    raw = "From: bulk@example.org\nTo: bob@example.net\nSubject: a long text\n\n";
    QRandomGenerator random(20261217);
    while (raw.size() < qsizetype(megabytes) * 1000000) {
        raw += goodWords[random.bounded(14)];
        raw += ' ';
        raw += 'w';
        raw += QByteArray::number(random.bounded(200000));
        raw += random.bounded(10) == 0 ? '\n' : ' ';
    }
    Message message(raw);
    raw = QByteArray();
    const long before = peakKilobytes();
    QElapsedTimer timer;
    timer.start();
    junkLearn(message, false);
    const double ms = timer.nsecsElapsed() / 1e6;
    const long after = peakKilobytes();
    std::printf("%d MB text message: trained in %.0f ms, peak memory %ld KB before, %ld KB after, growth %ld KB (%.1f x the message), table %lld tokens\n",
                megabytes, ms, before, after, after - before, (after - before) / (megabytes * 1000.0),
                qlonglong(junkState().tokens.size()));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    enterBenchHome();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.value(1) == QLatin1String("corpus")) {
        writeCorpus(args.value(2), args.value(3, QStringLiteral("20000")).toInt());
        return 0;
    }
    Config::resetToDefaults();
    if (args.value(1) == QLatin1String("stall"))
        return stall(args.value(2, QStringLiteral("140000")).toInt(), args.value(3, QStringLiteral("5000")).toInt());
    if (args.value(1) == QLatin1String("memory"))
        return memory(args.value(2, QStringLiteral("10")).toInt());
    const int count = args.value(1, QStringLiteral("20000")).toInt();
    const QStringList files = writeCorpus(benchHome().path() + "/corpus", count);
    // The corpus goes to disk now, or the fsync of the saved "Bayes" would wait for it.
    ::sync();

    QElapsedTimer timer;
    timer.start();
    for (const QString &path : files) {
        Message message(readAll(path));
        junkLearn(message, path.contains(QLatin1String("/spam/")));
    }
    // bogofilter's training ends with its database on disk, so ours ends with "Bayes" saved.
    QElapsedTimer saving;
    saving.start();
    saveJunkData(true);
    const double saveSeconds = saving.nsecsElapsed() / 1e9;
    const double trainSeconds = timer.nsecsElapsed() / 1e9;

    timer.restart();
    int right = 0;
    for (const QString &path : files) {
        Message message(readAll(path));
        const bool spam = junkScore(message) >= 50;
        right += spam == path.contains(QLatin1String("/spam/"));
    }
    const double scoreSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("messages %d\ntraining %.0f msg/s (%.2f s, of which %.3f s saving \"Bayes\")\nclassifying %.0f msg/s (%.2f s), %d right\n"
                "tokens %lld\nresident memory after scoring %ld KB\n",
                count, count / trainSeconds, trainSeconds, saveSeconds, count / scoreSeconds, scoreSeconds, right,
                qlonglong(junkState().tokens.size()), residentKilobytes());
    return 0;
}
