// Forgetting a group's copies in the Message-ID table.
#include "store/messageidtable.h"

#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// The log line without the pairs naming the group; empty when none is left. Pieces that
// are no pair are kept as they were.
QByteArray withoutGroup(const QByteArray &line, qint32 groupId, bool *changed)
{
    static const QRegularExpression pairPattern(QStringLiteral("^\\((\\d+),(\\d+)\\)$"));
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        return line;
    QList<QByteArray> kept;
    bool anyPair = false;
    for (const QByteArray &piece : line.mid(blank + 1).split(' ')) {
        const QRegularExpressionMatch match = pairPattern.match(QString::fromLatin1(piece));
        if (match.hasMatch() && match.captured(1).toInt() == groupId) {
            *changed = true;
            continue;
        }
        anyPair = anyPair || match.hasMatch();
        kept.append(piece);
    }
    if (!anyPair)
        return QByteArray();
    return line.left(blank) + ' ' + kept.join(' ');
}

} // namespace

bool MessageIdTable::removeGroupIds(qint32 groupId)
{
    ensureLoaded();
    StoredCopyList copies;
    ids.removeIdentifiersIf([&](QStringView, quint32 key) {
        if (ids.copiesOf(key, copies)) {
            const qsizetype removed = copies.removeIf(
                [groupId](const StoredCopy &copy) { return copy.groupId == groupId; });
            if (removed > 0) {
                changed = true;
                ids.setCopies(key, copies);
            }
            if (!copies.isEmpty())
                return false;
            ids.removeEntry(key);
        }
        changed = true;
        return true;
    });

    log.close();
    if (!log.exists())
        return true;
    if (!log.openForReading())
        return false;
    QByteArray kept;
    bool logChanged = false;
    QByteArray line;
    while (log.readLine(line)) {
        const QByteArray rest = withoutGroup(line, groupId, &logChanged);
        if (rest.isEmpty()) {
            logChanged = logChanged || !line.isEmpty();
            continue;
        }
        kept += rest;
        kept += '\n';
    }
    log.close();
    if (logChanged && !writeFileSafely(log.path(), kept, privateFileMode)) {
        showMessage(MessageWarning, "Unable to write new MsgIDs file");
        return false;
    }
    // At once rather than once the table is quiet: the group's numbers may start again, and
    // a table file still naming its old messages would read as damaged after a crash.
    saveIdIndex(true);
    return true;
}
