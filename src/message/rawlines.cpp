/*
 * Edits raw messages as bytes, line by line, so a header can be dropped without parsing or
 * re-encoding the rest.
 */
#include "message/rawlines.h"

QList<QByteArray> splitLines(const QByteArray &bytes, bool dropTrailingEmpty)
{
    if (bytes.isEmpty())
        return {};
    QList<QByteArray> lines = bytes.split('\n');
    if (dropTrailingEmpty) {
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
    }
    return lines;
}

QByteArray removeHeader(const QByteArray &message, const QString &name, bool firstOnly)
{
    // The colon belongs to the key, so removing "To" leaves "Topic:" alone.
    const QByteArray key = name.toLower().toLatin1() + ':';
    const QList<QByteArray> lines = splitLines(message, true);
    QByteArray result;
    result.reserve(message.size());
    bool removing = false;
    bool removedOne = false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        // The first empty line ends the headers; everything after it is copied unexamined, so a
        // body line starting with the same name survives. Empty lines at the message's end were
        // already dropped by splitLines().
        if (line.isEmpty()) {
            result.append('\n');
            QList<QByteArray> rest = lines.mid(i + 1);
            result.append(rest.isEmpty() ? QByteArray() : rest.join('\n'));
            return result;
        }
        if (removing && (line.startsWith(' ') || line.startsWith('\t')))
            continue;
        // Reset at each new header, so continuation lines of a kept header are kept too.
        removing = false;
        if (line.toLower().startsWith(key) && !(firstOnly && removedOne)) {
            removing = true;
            removedOne = true;
            continue;
        }
        result.append(line);
        result.append('\n');
    }
    return result;
}

QByteArray removeHeaders(const QByteArray &message, const QStringList &names, bool firstOnly)
{
    QByteArray result = message;
    for (const QString &name : names)
        result = removeHeader(result, name, firstOnly);
    return result;
}
