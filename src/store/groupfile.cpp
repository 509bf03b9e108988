/*
 * Converts the contents of a group directory's two small text files to bytes and back, leaving the
 * disk to the callers. Both parsers share one line splitter, find each value by its line position
 * and ignore lines past those they need. They write to the caller's outputs only after every
 * number has parsed, so a failed parse leaves the outputs as they were.
 */
#include "store/groupfile_p.h"

#include "store/groupnames_p.h"

#include <QList>

namespace {

// Lines end in LF; a CR before it (a file edited elsewhere) is dropped.
QList<QByteArray> fileLines(const QByteArray &bytes)
{
    // The final LF yields an empty last part: "A\n1\n2\n" splits into "A", "1", "2" and "", and
    // the last is dropped. Empty input ends as no lines at all.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

} // namespace

QByteArray groupFileBytes(const GroupFileDetails &details)
{
    QByteArray out = escapeGroupName(details.name).toUtf8();
    out += '\n';
    out += QByteArray::number(groupTypeNumber(details.type));
    out += '\n';
    out += QByteArray::number(details.accountId);
    out += '\n';
    return out;
}

bool parseGroupFile(const QByteArray &bytes, GroupFileDetails *details)
{
    const QList<QByteArray> lines = fileLines(bytes);
    if (lines.size() < 3)
        return false;
    bool typeOk = false;
    bool accountOk = false;
    const int type = lines.at(1).trimmed().toInt(&typeOk);
    const int account = lines.at(2).trimmed().toInt(&accountOk);
    if (!typeOk || !accountOk)
        return false;
    // Unlike the numbers, the name line is not trimmed, so spaces at its ends reach
    // unescapeGroupName.
    details->name = unescapeGroupName(QString::fromUtf8(lines.at(0)));
    details->type = groupTypeFromNumber(type);
    details->accountId = account;
    return true;
}

QByteArray imapFileBytes(quint32 uidValidity, quint32 highestUid)
{
    return QByteArray::number(uidValidity) + '\n' + QByteArray::number(highestUid) + '\n';
}

bool parseImapFile(const QByteArray &bytes, quint32 *uidValidity, quint32 *highestUid)
{
    const QList<QByteArray> lines = fileLines(bytes);
    if (lines.size() < 2)
        return false;
    bool validityOk = false;
    bool uidOk = false;
    // Values past 32 bits fail instead of wrapping: 4294967295 parses, 4294967296 does not.
    const quint32 validity = lines.at(0).trimmed().toUInt(&validityOk);
    const quint32 uid = lines.at(1).trimmed().toUInt(&uidOk);
    if (!validityOk || !uidOk)
        return false;
    *uidValidity = validity;
    *highestUid = uid;
    return true;
}
