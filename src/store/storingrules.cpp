// The parts of storing that look only at bytes: the attachments mark, the bin of the day,
// the newsgroup names of an article and its cross-post header.
#include "store/storing.h"

#include <cstring>
#include <limits>

namespace {

// The first place of each marker, or -1. Every marker starts with LF, so one pass over the
// line ends finds all four: two searches of the whole message per marker pair were most of
// what storing costs outside compression.
struct AttachmentMarks
{
    qsizetype uuOpen = -1;
    qsizetype uuClose = -1;
    qsizetype yOpen = -1;
    qsizetype yClose = -1;
};

AttachmentMarks attachmentMarks(const QByteArray &raw)
{
    AttachmentMarks marks;
    const char *const data = raw.constData();
    const char *const end = data + raw.size();
    const auto mark = [&](qsizetype &place, const char *at, QByteArrayView marker) {
        if (place < 0 && QByteArrayView(at, end - at).startsWith(marker))
            place = at - data;
    };
    for (const char *at = static_cast<const char *>(std::memchr(data, '\n', size_t(raw.size())));
         at; at = static_cast<const char *>(std::memchr(at + 1, '\n', size_t(end - at - 1)))) {
        // The character after the LF tells the markers apart; most lines start with none.
        switch (at + 1 < end ? at[1] : '\0') {
        case 'b':
            mark(marks.uuOpen, at, "\nbegin ");
            break;
        case 'e':
            mark(marks.uuClose, at, "\nend\n");
            break;
        case '=':
            mark(marks.yOpen, at, "\n=ybegin ");
            mark(marks.yClose, at, "\n=yend\n");
            break;
        default:
            break;
        }
    }
    return marks;
}

// Both markers present and the opening one first (the first of each counts).
bool blockPresent(qsizetype open, qsizetype close)
{
    return open >= 0 && close >= 0 && open < close;
}

} // namespace

bool hasAttachments(const QString &contentType, const QByteArray &raw)
{
    if (!contentType.isEmpty() && !contentType.contains(QLatin1String("text/")))
        return true;
    const AttachmentMarks marks = attachmentMarks(raw);
    return blockPresent(marks.uuOpen, marks.uuClose) || blockPresent(marks.yOpen, marks.yClose);
}

int binForStoring(const QDateTime &localTime)
{
    return localTime.toLocalTime().date().day();
}

int binForStoringAt(qint64 secondsSinceEpoch)
{
    // Every local conversion sets the zone up again (tzset), a cost on each store. The
    // local day changes on a quarter hour of UTC in every zone in use, so a quarter hour
    // whose first and last second fall on the same day answers for every second between.
    constexpr qint64 quarter = 15 * 60;
    static thread_local qint64 cachedSlot = std::numeric_limits<qint64>::min();
    static thread_local int cachedDay = 0;
    const qint64 slot = secondsSinceEpoch >= 0 ? secondsSinceEpoch / quarter
                                               : -((-secondsSinceEpoch + quarter - 1) / quarter);
    if (slot == cachedSlot)
        return cachedDay;
    const int day = binForStoring(QDateTime::fromSecsSinceEpoch(secondsSinceEpoch));
    const qint64 first = slot * quarter;
    if (binForStoring(QDateTime::fromSecsSinceEpoch(first)) == day
        && binForStoring(QDateTime::fromSecsSinceEpoch(first + quarter - 1)) == day) {
        cachedSlot = slot;
        cachedDay = day;
    }
    return day;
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
