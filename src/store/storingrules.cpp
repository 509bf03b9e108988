// The parts of storing that look only at bytes: the attachments mark, the bin of the day,
// the newsgroup names of an article and its cross-post header.
#include "store/storing.h"

namespace {

// Both markers present and the opening one first.
bool blockPresent(const QByteArray &raw, const char *open, const char *close)
{
    const qsizetype start = raw.indexOf(open);
    if (start < 0)
        return false;
    const qsizetype end = raw.indexOf(close);
    return end >= 0 && start < end;
}

} // namespace

bool hasAttachments(const QString &contentType, const QByteArray &raw)
{
    if (!contentType.isEmpty() && !contentType.contains(QLatin1String("text/")))
        return true;
    return blockPresent(raw, "\nbegin ", "\nend\n") || blockPresent(raw, "\n=ybegin ", "\n=yend\n");
}

int binForStoring(const QDateTime &localTime)
{
    return localTime.toLocalTime().date().day();
}

QStringList newsgroupNames(const QString &header)
{
    QStringList names;
    const QStringList pieces = header.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &piece : pieces) {
        const QString name = piece.trimmed();
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}

QByteArray crossPostLine(const QList<QPair<QString, int>> &copies)
{
    QByteArray line = "Xref: orvane";
    for (const auto &copy : copies)
        line += ' ' + copy.first.toUtf8() + ':' + QByteArray::number(copy.second);
    return line;
}

void insertXref(QByteArray &raw, const QByteArray &line)
{
    const qsizetype pair = raw.indexOf("\n\n");
    const qsizetype headerEnd = pair < 0 ? 0 : pair + 1;

    // Header names compare without case; lower-casing is ASCII only, so positions stay.
    const QByteArray headers = raw.left(headerEnd).toLower();
    qsizetype start = -1;
    if (headers.startsWith("xref:")) {
        start = 0;
    } else {
        const qsizetype found = headers.indexOf("\nxref:");
        if (found >= 0)
            start = found + 1;
    }

    if (start >= 0 && start < headerEnd) {
        // A header runs on over lines that start with a blank or a TAB.
        qsizetype end = raw.indexOf('\n', start);
        while (end >= 0 && end + 1 < raw.size() && (raw[end + 1] == ' ' || raw[end + 1] == '\t'))
            end = raw.indexOf('\n', end + 1);
        if (end < 0)
            end = raw.size();
        raw.replace(start, end - start, line);
        return;
    }
    raw.insert(headerEnd, line + '\n');
}
