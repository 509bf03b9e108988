#include "store/overview.h"

#include "message/headerfields.h"
#include "toolkit/util/escaping.h"

#include <QStringTokenizer>
#include <QVarLengthArray>

namespace {

OverviewRecordLookup &recordLookup()
{
    static OverviewRecordLookup lookup;
    return lookup;
}

OverviewJunkLookup &junkLookup()
{
    static OverviewJunkLookup lookup;
    return lookup;
}

// Message lists show at most 256 characters of a text; longer ones end in "...".
QString truncated(const QString &text)
{
    constexpr int limit = 256;
    if (text.size() <= limit)
        return text;
    return text.left(limit - 3) + QStringLiteral("...");
}

QDateTime fromSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

} // namespace

Overview::Overview(Group *group_, int number_, const QString &messageId_, const QDateTime &sent_,
                   const QString &from_, const QString &subject_, const QString &references_,
                   qint64 storedSeconds, qint64 receivedSeconds, const QString &to_,
                   const QString &newsgroups_, int size_)
    : group(group_), number(number_), messageId(messageId_), subject(subject_), from(from_),
      references(references_), to(to_), newsgroups(newsgroups_), sent(sent_),
      stored(fromSeconds(storedSeconds)), received(fromSeconds(receivedSeconds)), size(size_)
{
}

Overview::Overview(Group *group_, int number_, const QString &from_, const QString &subject_)
    : group(group_), number(number_), subject(subject_), from(from_)
{
}

int Overview::score() const
{
    OverviewRecordFields fields;
    if (!group || number == 0 || !recordLookup() || !recordLookup()(group, number, &fields))
        return 0;
    return fields.score;
}

int Overview::colour() const
{
    OverviewRecordFields fields;
    if (!group || number == 0 || !recordLookup() || !recordLookup()(group, number, &fields))
        return 0;
    return fields.colour;
}

int Overview::junkProbability()
{
    if (junkPercent != -1)
        return junkPercent;
    if (!group || number == 0 || !junkLookup())
        return 0;
    junkPercent = junkLookup()(group, number);
    return junkPercent;
}

bool overviewLessThan(const Overview *a, const Overview *b)
{
    const int bySubject = compareSubjects(a->subject, b->subject);
    if (bySubject != 0)
        return bySubject < 0;
    return a->sent < b->sent;
}

bool parseOverviewLine(const QString &line, QString *number, QString *subject, QString *from,
                       QString *messageId, QString *references, QString *to,
                       QString *newsgroups, bool truncate)
{
    // Some older writers escaped the separators too; such a line has no TAB left, and
    // unescaping it first turns its "\t" escapes back into separators.
    const QString text = line.contains(QLatin1Char('\t')) ? line : unescapeText(line);
    // Views into the line: opening a large group parses every line, and a copied list of
    // fields plus an unescaped copy of each was most of that time.
    QVarLengthArray<QStringView, 12> fields;
    for (const QStringView part : QStringView(text).tokenize(QLatin1Char('\t')))
        fields.append(part);
    auto field = [&fields](int position) {
        if (position > fields.size())
            return QString();
        const QStringView value = fields.at(position - 1);
        return value.contains(QLatin1Char('\\')) ? unescapeText(value.toString())
                                                 : value.toString();
    };
    auto shown = [truncate](const QString &value) { return truncate ? truncated(value) : value; };
    if (number)
        *number = field(1);
    if (subject)
        *subject = shown(field(2));
    if (from)
        *from = shown(field(3));
    if (messageId)
        *messageId = field(4);
    if (references)
        *references = field(5);
    if (to)
        *to = shown(field(7));
    if (newsgroups)
        *newsgroups = shown(field(9));
    return true;
}

int overviewLineNumber(const QString &line)
{
    qint64 value = 0;
    for (const QChar c : line) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
        // Message numbers are positive 32-bit values; a longer run of digits is damage.
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return int(value);
}

void setOverviewRecordLookup(OverviewRecordLookup lookup)
{
    recordLookup() = std::move(lookup);
}

void setOverviewJunkLookup(OverviewJunkLookup lookup)
{
    junkLookup() = std::move(lookup);
}
