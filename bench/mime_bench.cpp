// MIME parsing speed of the message library, run by hand: bench/run-mime-bench.sh runs it
// in turn with gmime_bench (A B A B ...) on the same files and prints the ratios. One
// measure per run, one pass over the input on one thread.
//
//   mime_bench MEASURE PATH
//
// memory DIRECTORY: every .eml file loaded first, then for each a Message from the raw
//   bytes, its MIME structure, every leaf's decoded bytes (text leaves converted through
//   their charset) and the decoded Subject, From, To, Cc, Date and Message-ID.
// mbox FILE: the same work for each message the batch reader hands out of the file.
// reader FILE: the batch reader alone over the file.
// former DIRECTORY: the measure this benchmark printed before, from memory: every part
//   decoded and only Subject and From.
//
// Prints "<measure> <MB/s of processor time> <MB/s of wall time> <messages>".
#include "message/batchfile.h"
#include "message/message.h"
#include "message/mimestructure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

qsizetype sink = 0;

double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

void parseAndDecode(const QByteArray &raw)
{
    Message message(raw);
    message.parseMIME(false, false);
    const MIMEStructure &structure = *message.mimeStructure();
    const QByteArray &content = message.contentBytes();
    for (const MIMEPart &part : structure.parts) {
        if (isMultipartKind(part.kind))
            continue;
        if (isTextKind(part.kind))
            sink += MIMEStructure::partText(content, part, false).size();
        else
            sink += MIMEStructure::decodePart(content, part, false, false).size();
    }
    sink += message.subject().size() + message.from().size() + message.to().size() + message.cc().size()
        + message.messageId().size();
    sink += message.date() != 0;
}

void formerParseAndDecode(const QByteArray &raw)
{
    Message message(raw);
    message.parseMIME(false, false);
    const MIMEStructure &structure = *message.mimeStructure();
    const QByteArray &content = message.contentBytes();
    for (const MIMEPart &part : structure.parts) {
        if (isTextKind(part.kind))
            sink += MIMEStructure::partText(content, part, false).size();
        else
            sink += MIMEStructure::decodePart(content, part, false, false).size();
    }
    sink += message.subject().size() + message.from().size();
}

QList<QByteArray> loadDirectory(const QString &path, qint64 &bytes)
{
    QList<QByteArray> files;
    const QDir dir(path);
    for (const QString &name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        files << file.readAll();
        bytes += files.last().size();
    }
    return files;
}

struct Timing
{
    double processor = 0;
    double wall = 0;
};

Timing timed(const std::function<void()> &run)
{
    QElapsedTimer clock;
    const double startProcessor = processorSeconds();
    clock.start();
    run();
    return {processorSeconds() - startProcessor, double(clock.nsecsElapsed()) / 1e9};
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: mime_bench memory|mbox|reader|former PATH\n");
        return 2;
    }
    const QByteArray measure(argv[1]);
    const QString path = QString::fromLocal8Bit(argv[2]);
    qint64 bytes = 0;
    qint64 messages = 0;
    Timing timing;
    if (measure == "memory" || measure == "former") {
        const QList<QByteArray> files = loadDirectory(path, bytes);
        if (files.isEmpty()) {
            std::fprintf(stderr, "mime_bench: no .eml files in %s\n", argv[2]);
            return 2;
        }
        const auto work = measure == "memory" ? parseAndDecode : formerParseAndDecode;
        timing = timed([&] {
            for (const QByteArray &file : files)
                work(file);
        });
        messages = files.size();
    } else if (measure == "mbox" || measure == "reader") {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "mime_bench: cannot open %s\n", argv[2]);
            return 2;
        }
        bytes = file.size();
        const bool parse = measure == "mbox";
        BatchReader::Result result = BatchReader::Finished;
        timing = timed([&] {
            BatchReader reader(file);
            result = reader.read([&](const QByteArray &message) {
                ++messages;
                if (parse)
                    parseAndDecode(message);
                else
                    sink += message.size();
                return true;
            });
        });
        if (result != BatchReader::Finished) {
            std::fprintf(stderr, "mime_bench: reading %s failed\n", argv[2]);
            return 2;
        }
    } else {
        std::fprintf(stderr, "mime_bench: unknown measure %s\n", argv[1]);
        return 2;
    }
    std::printf("%s %.1f %.1f %lld\n", measure.constData(), double(bytes) / 1e6 / timing.processor,
                double(bytes) / 1e6 / timing.wall, static_cast<long long>(messages));
    return sink == 0 ? 1 : 0;
}
