// Runs a fuzz target without libFuzzer: every input file or directory named on the command
// line is replayed (the regression inputs of crashes found earlier), then a fixed number of
// inputs made from a fixed seed, mixing random bytes with slices of the replayed files. A
// crash or sanitizer report fails the test run.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QList>

#include <cstdint>
#include <cstdio>
#include <random>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

void runOne(const QByteArray &input)
{
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(input.constData()), size_t(input.size()));
}

QList<QByteArray> readInputs(const QStringList &paths)
{
    QList<QByteArray> inputs;
    for (const QString &path : paths) {
        QStringList files;
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << it.next();
            files.sort();
        } else {
            files << path;
        }
        for (const QString &file : files) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly))
                inputs << f.readAll();
        }
    }
    return inputs;
}

QByteArray madeInput(std::mt19937 &random, const QList<QByteArray> &seeds)
{
    QByteArray input;
    const int pieces = int(random() % 6) + 1;
    for (int i = 0; i < pieces; ++i) {
        if (!seeds.isEmpty() && random() % 2) {
            const QByteArray &seed = seeds.at(int(random() % seeds.size()));
            if (seed.isEmpty())
                continue;
            const qsizetype from = qsizetype(random() % seed.size());
            const qsizetype length = qsizetype(random() % (seed.size() - from + 1));
            input += seed.mid(from, length);
        } else {
            const int length = int(random() % 64);
            for (int j = 0; j < length; ++j)
                input += char(random() % 4 ? random() % 128 : random() % 256);
        }
    }
    return input;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QList<QByteArray> seeds = readInputs(app.arguments().mid(1));
    for (const QByteArray &input : seeds)
        runOne(input);

    const int runs = qEnvironmentVariableIsSet("SORVELLE_FUZZ_RUNS")
                         ? qEnvironmentVariableIntValue("SORVELLE_FUZZ_RUNS") : 2000;
    std::mt19937 random(20261215);
    for (int i = 0; i < runs; ++i)
        runOne(madeInput(random, seeds));
    std::printf("replayed %lld inputs and %d made ones\n", static_cast<long long>(seeds.size()), runs);
    return 0;
}
