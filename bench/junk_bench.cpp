// Run by hand (see bench/README): trains the junk filter on a seeded corpus of messages as
// files (half spam), then classifies every one of them, and prints messages per second of
// each phase (training ends with "Bayes" saved), the tokens held and the memory after
// scoring. With "corpus DIR" it only writes the corpus, for run-junk-bench.sh to hand the
// same files to bogofilter.
//
//   junk_bench [messages=20000] | junk_bench corpus DIR [messages=20000]
#include "benchhome.h"

#include "filters/junkfilter.h"
#include "message/message.h"
#include "message/mimeparser.h"
#include "toolkit/settings/config.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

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
    const int count = args.value(1, QStringLiteral("20000")).toInt();
    installMIMEParser();
    Config::resetToDefaults();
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
    saveJunkData();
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
