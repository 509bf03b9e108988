#include "filters/junkfilter.h"
#include "filters/knownsenders.h"

#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/textfiles.h"

#include <QDataStream>
#include <QFile>
#include <QIODevice>

#include <algorithm>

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

QByteArray bayesFileBytes(const JunkState &state)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(bayesStreamVersion);
    stream.setByteOrder(QDataStream::BigEndian);
    stream << quint32(2) << state.goodLearned << state.junkLearned << state.correctedToJunk
           << state.correctedToGood << state.junkByAdaptive << state.junkByBasic
           << quint32(state.tokens.size());
    QList<QHash<QString, JunkToken>::const_iterator> entries;
    entries.reserve(state.tokens.size());
    for (auto it = state.tokens.constBegin(); it != state.tokens.constEnd(); ++it)
        entries.append(it);
    std::sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) { return b.key() < a.key(); });
    for (const auto &it : std::as_const(entries))
        stream << it.key() << it->good << it->junk << it->day;
    return bytes;
}

bool parseBayesBytes(const QByteArray &bytes, JunkState &state)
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
    return true;
}

bool loadJunkData()
{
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
    if (!parseBayesBytes(bytes, state)) {
        // A cut stream must not replace the good backup: the cut file goes back under its
        // own name and the backup's state is used.
        if (!replaceFile(crash, source))
            return false;
        if (source == main)
            parseBayesBytes(readBinaryFile(backup), state);
        junkDirty = true;
    } else {
        if (!replaceFile(crash, main) || !copyFile(main, backup, false))
            return false;
        junkDirty = false;
    }
    readIgnoreList();
    pruneJunkTokens();
    return true;
}

bool saveJunkData(bool)
{
    if (!writeSenders())
        return false;
    if (!junkDirty)
        return true;
    const QString main = bayesPath("");
    if (main.isEmpty())
        return false;
    if (!writeFileSafely(main, bayesFileBytes(junkState()))) {
        showMessage(MessageWarning, "Unable to write bayesian state data");
        return false;
    }
    junkDirty = false;
    return true;
}
