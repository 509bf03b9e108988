// Run by hand: imports generated mbox files of 100 MB and 1 GB (about 5 KB a message,
// 200,000 messages per GB) into a store double that only counts. The cost per MB at 1 GB
// must stay within 10% of that at 100 MB, the peak memory must not grow with the file
// (it is set by the largest message), and events must be served at most every 50 ms.
//
//   c++ -std=c++20 -O2 -fPIC mbox_import_bench.cpp -I../src \
//       $(pkg-config --cflags Qt6Widgets Qt6Core5Compat) \
//       ../build/src/message/libsorvelle_message.a ../build/src/toolkit/libsorvelle_toolkit.a \
//       $(pkg-config --libs Qt6Widgets Qt6Svg Qt6Network Qt6Multimedia Qt6Core5Compat) -lcrypto \
//       -o mbox_import_bench
//   ./mbox_import_bench [directory for the generated files, default: the system temp dir]
#include "message/batchfile.h"
#include "message/messagefileports.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

class Group
{
};

namespace {

long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Writes an mbox of about megabytes MB, message sizes varying from 1 to 9 KB.
bool generate(const QString &path, qint64 megabytes, qint64 &messages)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray line(70, 'x');
    const qint64 target = megabytes * 1024 * 1024;
    messages = 0;
    while (file.size() < target) {
        QByteArray entry = "From sender" + QByteArray::number(messages % 97)
            + "@example.org Mon Jan  5 10:03:07 2009\nFrom: sender@example.org\nSubject: message "
            + QByteArray::number(messages) + "\n\n";
        const int lines = 14 + int(messages % 9) * 14;
        for (int i = 0; i < lines; ++i)
            entry += line + (i % 10 == 0 ? "\xe9\xff\n" : "\n");
        entry += '\n';
        if (file.write(entry) != entry.size())
            return false;
        ++messages;
    }
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/mboxbench-XXXXXX")
                                     : base + QStringLiteral("/mboxbench-XXXXXX"));
    if (!dir.isValid())
        return 1;

    Group target;
    qint64 stored = 0;
    qint64 largestGap = 0;
    QElapsedTimer sinceEvent;
    // A store that counts what it is given and keeps nothing.
    class CountingFiling final : public MessageFiling
    {
    public:
        explicit CountingFiling(qint64 &stored) : stored(stored) {}
        bool storeFetchedMessage(Group *, const QByteArray &, Account *, bool, bool) override
        {
            ++stored;
            return true;
        }
        bool storeNewsArticle(const QByteArray &, Account *, bool, bool) override { return false; }
        void saveGroups(bool) override {}
        int groupId(Group *) override { return 0; }

    private:
        qint64 &stored;
    } filing(stored);
    messageFiling().install(filing);
    // A timer that notes how long the import kept events waiting.
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        largestGap = qMax(largestGap, sinceEvent.restart());
    });

    double perMegabyte[2] = {0, 0};
    const qint64 sizes[2] = {100, 1024};
    for (int run = 0; run < 2; ++run) {
        const QString path = dir.filePath(QStringLiteral("box%1").arg(run));
        qint64 messages = 0;
        if (!generate(path, sizes[run], messages))
            return 1;
        stored = 0;
        largestGap = 0;
        sinceEvent.start();
        probe.start();
        QElapsedTimer clock;
        clock.start();
        const bool ok = importBatchFile(path, &target, false, false, nullptr);
        const double seconds = clock.nsecsElapsed() / 1e9;
        probe.stop();
        QFile::remove(path);
        perMegabyte[run] = seconds / double(sizes[run]);
        std::printf("%5lld MB: %lld of %lld messages, %s, %.3f s, %.2f ms/MB, peak %ld KB, "
                    "longest wait for events %lld ms\n",
                    qint64(sizes[run]), stored, messages, ok ? "ok" : "FAILED", seconds,
                    perMegabyte[run] * 1000, peakKilobytes(), largestGap);
        if (!ok || stored != messages)
            return 1;
    }
    const double ratio = perMegabyte[1] / perMegabyte[0];
    std::printf("cost per MB at 1 GB / at 100 MB: %.3f (%s)\n", ratio, ratio <= 1.10 ? "ok" : "too slow");
    return ratio <= 1.10 ? 0 : 2;
}
