#include "filters/junkfilter.h"
#include "filters/knownsenders.h"

#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"
#include "toolkit/util/textfiles.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <algorithm>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

// Pinned so that a later Qt writes the same bytes: 32-bit big-endian integers, texts as a
// byte count and UTF-16 big-endian code units.
constexpr QDataStream::Version bayesStreamVersion = QDataStream::Qt_5_15;

QString bayesPath(const char *suffix)
{
    QString path = QStringLiteral("Bayes") + QLatin1String(suffix);
    if (!configPath(path, false))
        return {};
    return path;
}

void readIgnoreList()
{
    QString path = QStringLiteral("BayesIgnore");
    if (!configPath(path, false))
        return;
    QSet<QString> &ignored = junkIgnoredHeaders();
    ignored.clear();
    const QString text = readTextFileQuietly(path).toLower();
    for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ignored.insert(line);
}

} // namespace

namespace {

struct BayesEntry
{
    QString token;
    JunkToken counts;
};

// What one save writes, copied from the state on the window's thread (the token texts are
// shared, not copied) and turned into bytes elsewhere.
struct BayesSnapshot
{
    quint32 counters[6] = {};
    std::vector<BayesEntry> entries;
};

BayesSnapshot snapshotOf(const JunkState &state)
{
    BayesSnapshot snapshot;
    const quint32 counters[6] = {state.goodLearned, state.junkLearned, state.correctedToJunk,
                                 state.correctedToGood, state.junkByAdaptive, state.junkByBasic};
    std::copy(std::begin(counters), std::end(counters), snapshot.counters);
    snapshot.entries.reserve(size_t(state.tokens.size()));
    for (auto it = state.tokens.constBegin(); it != state.tokens.constEnd(); ++it)
        snapshot.entries.push_back({it.key(), it.value()});
    return snapshot;
}

QByteArray snapshotBytes(BayesSnapshot &snapshot)
{
    // Descending by UTF-16 code unit, the last token first.
    std::sort(snapshot.entries.begin(), snapshot.entries.end(),
              [](const BayesEntry &a, const BayesEntry &b) { return b.token < a.token; });
    QByteArray bytes;
    qsizetype size = 32;
    for (const BayesEntry &entry : snapshot.entries)
        size += 16 + entry.token.size() * 2;
    bytes.reserve(size);
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(bayesStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << quint32(2);
    for (const quint32 counter : snapshot.counters)
        stream << counter;
    stream << quint32(snapshot.entries.size());
    for (const BayesEntry &entry : snapshot.entries)
        stream << entry.token << entry.counts.good << entry.counts.junk << entry.counts.day;
    return bytes;
}

// The one save that may be under way: its bytes are built and written on a thread of its
// own, so that neither the sort of hundreds of thousands of tokens nor the write and sync
// of megabytes holds up the window. The window's thread starts it and collects its result.
class BayesSaver
{
public:
    ~BayesSaver() { collect(true); }

    bool running() const { return worker.joinable(); }

    void start(const QString &path, BayesSnapshot snapshot)
    {
        finished = false;
        worker = std::thread([this, path, snapshot = std::move(snapshot)]() mutable {
            written = writeFileSafely(path, snapshotBytes(snapshot));
            finished = true;
            // The result is collected at once rather than at the next save.
            if (QCoreApplication *application = QCoreApplication::instance())
                QMetaObject::invokeMethod(application, [] { finishJunkSave(false); }, Qt::QueuedConnection);
        });
    }

    // The result of a finished save (of the running one, waiting for it, when wait is set);
    // nothing to collect is true.
    std::optional<bool> collect(bool wait)
    {
        if (!worker.joinable() || (!wait && !finished))
            return std::nullopt;
        worker.join();
        return written;
    }

private:
    std::thread worker;
    std::atomic<bool> finished = false;
    bool written = false;
};

BayesSaver &bayesSaver()
{
    static BayesSaver saver;
    return saver;
}

} // namespace

QByteArray bayesFileBytes(const JunkState &state)
{
    BayesSnapshot snapshot = snapshotOf(state);
    return snapshotBytes(snapshot);
}

bool finishJunkSave(bool wait)
{
    const std::optional<bool> written = bayesSaver().collect(wait);
    if (!written || *written)
        return true;
    // The state written is not on the disk: the next save writes it again.
    junkData().setDirty(true);
    showMessage(MessageWarning, "Unable to write bayesian state data");
    return false;
}

bool parseBayesBytes(const QByteArray &bytes, JunkState &state, qsizetype *bytesAfter)
{
    QDataStream stream(bytes);
    stream.setVersion(bayesStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
    quint32 count = 0;
    state = JunkState();
    stream >> state.version >> state.goodLearned >> state.junkLearned >> state.correctedToJunk
        >> state.correctedToGood >> state.junkByAdaptive >> state.junkByBasic >> count;
    // Each entry takes at least 12 bytes, so a damaged count reserves no more than the file holds.
    state.tokens.reserve(qsizetype(qMin<quint64>(count, quint64(bytes.size()) / 12)));
    for (quint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        QString token;
        JunkToken entry;
        stream >> token >> entry.good >> entry.junk;
        if (state.version > 1)
            stream >> entry.day;
        if (stream.status() == QDataStream::Ok)
            state.tokens.insert(token, entry);
    }
    if (stream.status() != QDataStream::Ok) {
        state.tokens.clear();
        return false;
    }
    if (bytesAfter)
        *bytesAfter = bytes.size() - qsizetype(stream.device()->pos());
    return true;
}

bool loadJunkData()
{
    finishJunkSave(true);
    if (!readSenders(false))
        return false;
    const QString main = bayesPath("");
    const QString crash = bayesPath(".crash");
    const QString backup = bayesPath(".backup");
    if (main.isEmpty() || crash.isEmpty() || backup.isEmpty())
        return false;
    if (QFile::exists(crash))
        QFile::remove(crash);
    QString source;
    if (QFile::exists(main))
        source = main;
    else if (QFile::exists(backup))
        source = backup;
    if (source.isEmpty()) {
        readIgnoreList();
        return true;
    }
    if (!replaceFile(source, crash))
        return false;
    QFile file(crash);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read bayesian state data");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    JunkState &state = junkState();
    qsizetype bytesAfter = 0;
    if (!parseBayesBytes(bytes, state, &bytesAfter)) {
        // A cut stream must not replace the good backup: the cut file goes back under its
        // own name and the backup's state is used.
        if (!replaceFile(crash, source))
            return false;
        if (source == main)
            parseBayesBytes(readBinaryFile(backup), state);
        junkData().setDirty(true);
    } else if (bytesAfter > 0) {
        // Every token was read, but the file was written over or appended to: it goes back
        // under its name, the backup stays as it was, and the next save writes it whole.
        if (!replaceFile(crash, main))
            return false;
        reportBytesAfterEndLine(main);
        junkData().setDirty(true);
    } else {
        if (!replaceFile(crash, main) || !copyFile(main, backup, false))
            return false;
        junkData().setDirty(false);
    }
    readIgnoreList();
    pruneJunkTokens();
    return true;
}

bool saveJunkData(bool now)
{
    if (!writeSenders())
        return false;
    // A save under way finishes first: two writers of one file would race for its name.
    finishJunkSave(now);
    if (bayesSaver().running() || !junkData().isDirty())
        return true;
    const QString main = bayesPath("");
    if (main.isEmpty())
        return false;
    // Arrivals train the table past its limit between two starts; the save brings it back.
    if (junkState().tokens.size() > Config::getInt(ConfigKey::BayesMaxTokens))
        pruneJunkTokensQuietly();
    junkData().setDirty(false);
    bayesSaver().start(main, snapshotOf(junkState()));
    return now ? finishJunkSave(true) : true;
}
