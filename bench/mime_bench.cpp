// MIME parsing speed of the message library, run by hand (bench/run-mime-bench.sh runs it
// beside gmime_bench on the same files). All files are loaded first; each measure runs
// over all of them on one thread, best of three runs.
//
//   mime_bench DIRECTORY
//
// parse-only: a Message from the raw bytes and its MIME structure.
// parse-and-decode: the same, then every part's transfer-decoded bytes (text parts
// converted through their charset instead), and the decoded Subject and From.
// Prints "<measure> <MB/s>" lines.
#include "message/message.h"
#include "message/mimeparser.h"
#include "message/mimestructure.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <functional>

namespace {

qsizetype sink = 0;

void parseOnly(const QByteArray &raw)
{
    Message message(raw);
    message.parseMIME(false, false);
    sink += message.mimeStructure()->parts.size();
}

void parseAndDecode(const QByteArray &raw)
{
    Message message(raw);
    message.parseMIME(false, false);
    const MIMEStructure &structure = *message.mimeStructure();
    const QByteArray &content = message.contentBytes();
    for (const MIMEPart &part : structure.parts) {
        if ((part.kind & 0xF00) == 0x100)
            sink += MIMEStructure::partText(content, part, false).size();
        else
            sink += MIMEStructure::decodePart(content, part, false, false).size();
    }
    sink += message.subject().size() + message.from().size();
}

double bestRate(const QList<QByteArray> &files, qint64 bytes, const std::function<void(const QByteArray &)> &run)
{
    qint64 best = 0;
    for (int round = 0; round < 3; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &file : files)
            run(file);
        const qint64 elapsed = timer.nsecsElapsed();
        if (best == 0 || elapsed < best)
            best = elapsed;
    }
    return double(bytes) / 1e6 / (double(best) / 1e9);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: mime_bench DIRECTORY\n");
        return 2;
    }
    QList<QByteArray> files;
    qint64 bytes = 0;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    for (const QString &name : dir.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        files << file.readAll();
        bytes += files.last().size();
    }
    if (files.isEmpty()) {
        std::fprintf(stderr, "mime_bench: no .eml files in %s\n", argv[1]);
        return 2;
    }
    installMIMEParser();
    std::printf("files %lld bytes %lld\n", static_cast<long long>(files.size()), static_cast<long long>(bytes));
    std::printf("parse-only %.1f\n", bestRate(files, bytes, parseOnly));
    std::printf("parse-and-decode %.1f\n", bestRate(files, bytes, parseAndDecode));
    return sink == 0 ? 1 : 0;
}
