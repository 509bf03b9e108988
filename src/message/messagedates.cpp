// The sent and received dates of a message.
#include "message/message.h"

#include "message/dates.h"

#include <optional>

namespace {

// Comments removed pairwise: a greedy span from the first "(" to the last ")" would eat
// the ";" before the date of "from a (x) by b (y); Tue, 14 Dec 2010 05:15:28 +0000 (UTC)".
QString stripCommentsPairwise(const QString &value)
{
    QString out;
    qsizetype pos = 0;
    while (pos < value.size()) {
        const qsizetype open = value.indexOf(QLatin1Char('('), pos);
        if (open < 0)
            break;
        const qsizetype close = value.indexOf(QLatin1Char(')'), open + 1);
        if (close < 0)
            break;
        out += QStringView(value).mid(pos, open - pos);
        pos = close + 1;
    }
    out += QStringView(value).mid(pos);
    return out;
}

// The date after the last ";" of the Received header, comments removed; none without one.
std::optional<QString> receivedDateText(const QString &received)
{
    const QString text = stripCommentsPairwise(received);
    const qsizetype semicolon = text.lastIndexOf(QLatin1Char(';'));
    if (semicolon < 0)
        return std::nullopt;
    return text.mid(semicolon + 1);
}

} // namespace

qint64 Message::date() const
{
    return parseDate(dateText());
}

qint64 Message::receivedDate() const
{
    const std::optional<QString> text = receivedDateText(header(QStringLiteral("Received")));
    return text ? parseDate(*text) : date();
}

qint64 Message::receivedDate(qint64 sentDate) const
{
    const std::optional<QString> text = receivedDateText(header(QStringLiteral("Received")));
    return text ? parseDate(*text) : sentDate;
}
