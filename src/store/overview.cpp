#include "store/overview.h"

#include "store/summarytable.h"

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

// Decoding the field alone gives what decoding the whole line gives there: a TAB byte is
// never part of a UTF-8 sequence, and a damaged sequence cut short by it decodes to one
// replacement character either way. The text is unescaped after decoding, as before, so that
// a backslash between the bytes of a damaged sequence leaves the same characters.
int splitOverviewLineFields(QByteArrayView line, QByteArrayView (&fields)[overviewLineFieldCount])
{
    int count = 0;
    qsizetype start = 0;
    while (count < overviewLineFieldCount) {
        const qsizetype tab = line.indexOf('\t', start);
        if (tab < 0) {
            fields[count++] = line.sliced(start);
            break;
        }
        fields[count++] = line.sliced(start, tab - start);
        start = tab + 1;
    }
    return count;
}

QString overviewFieldText(QByteArrayView field)
{
    QString text = QString::fromUtf8(field);
    if (field.contains('\\'))
        text = unescapeText(text);
    return text;
}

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

int summaryScore(Group *group, int number)
{
    OverviewRecordFields fields;
    if (!group || number == 0 || !recordLookup() || !recordLookup()(group, number, &fields))
        return 0;
    return fields.score;
}

int summaryColour(Group *group, int number)
{
    OverviewRecordFields fields;
    if (!group || number == 0 || !recordLookup() || !recordLookup()(group, number, &fields))
        return 0;
    return fields.colour;
}

int summaryJunkPercent(Group *group, int number)
{
    if (!group || number == 0 || !junkLookup())
        return 0;
    return junkLookup()(group, number);
}

int Overview::score() const
{
    return summaryScore(group, number);
}

int Overview::colour() const
{
    return summaryColour(group, number);
}

int Overview::junkProbability()
{
    if (junkPercent != -1)
        return junkPercent;
    if (!group || number == 0 || !junkLookup())
        return 0;
    junkPercent = summaryJunkPercent(group, number);
    if (summaryTable)
        summaryTable->setJunkPercent(tableEntry, junkPercent);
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

namespace {

template<typename Text>
int leadingNumber(const Text &line)
{
    qint64 value = 0;
    for (const auto c : line) {
        const int u = int(QChar(c).unicode());
        if (u < '0' || u > '9')
            break;
        value = value * 10 + (u - '0');
        // Message numbers are positive 32-bit values; a longer run of digits is damage.
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return int(value);
}

} // namespace

int overviewLineNumber(const QString &line)
{
    return leadingNumber(QStringView(line));
}

int overviewLineNumber(QByteArrayView line)
{
    return leadingNumber(line);
}

QString OverviewTextPool::text(QByteArrayView field, bool truncate)
{
    // Where every sender differs the table would only grow; past this size texts are
    // decoded without being kept.
    constexpr qsizetype limit = 4096;
    const auto found = texts.constFind(field);
    if (found != texts.cend())
        return found.value();
    const QString value = truncate ? truncated(overviewFieldText(field)) : overviewFieldText(field);
    if (texts.size() < limit)
        texts.insert(field, value);
    return value;
}

void parseOverviewBytes(QByteArrayView line, OverviewTexts *texts, bool truncate,
                        OverviewTextPool *pool)
{
    *texts = OverviewTexts();
    if (!line.contains('\t')) {
        // An older writer's line with escaped separators, rare enough for the text path.
        parseOverviewLine(QString::fromUtf8(line), nullptr, &texts->subject, &texts->from,
                          &texts->messageId, &texts->references, &texts->to,
                          &texts->newsgroups, truncate);
        return;
    }
    QByteArrayView fields[overviewLineFieldCount];
    const int count = splitOverviewLineFields(line, fields);
    auto plain = [&](int position) {
        return position <= count ? overviewFieldText(fields[position - 1]) : QString();
    };
    auto shown = [&](int position, OverviewTextPool *shared) {
        if (position > count)
            return QString();
        if (shared)
            return shared->text(fields[position - 1], truncate);
        const QString value = overviewFieldText(fields[position - 1]);
        return truncate ? truncated(value) : value;
    };
    texts->subject = shown(2, nullptr);
    texts->from = shown(3, pool);
    texts->messageId = plain(4);
    texts->references = plain(5);
    texts->to = shown(7, pool);
    texts->newsgroups = shown(9, pool);
}

QString overviewLineField(QByteArrayView line, int position)
{
    if (!line.contains('\t')) {
        QString subject, from, messageId, references, to, newsgroups;
        parseOverviewLine(QString::fromUtf8(line), nullptr, &subject, &from, &messageId,
                          &references, &to, &newsgroups, false);
        switch (position) {
        case 2: return subject;
        case 3: return from;
        case 4: return messageId;
        case 5: return references;
        case 7: return to;
        case 9: return newsgroups;
        default: return QString();
        }
    }
    return overviewFieldText(overviewLineFieldBytes(line, position));
}

QByteArrayView overviewLineFieldBytes(QByteArrayView line, int position)
{
    qsizetype start = 0;
    for (int i = 1; i < position; ++i) {
        const qsizetype tab = line.indexOf('\t', start);
        if (tab < 0)
            return {};
        start = tab + 1;
    }
    const qsizetype tab = line.indexOf('\t', start);
    return tab < 0 ? line.sliced(start) : line.sliced(start, tab - start);
}

void setOverviewRecordLookup(OverviewRecordLookup lookup)
{
    recordLookup() = std::move(lookup);
}

void setOverviewJunkLookup(OverviewJunkLookup lookup)
{
    junkLookup() = std::move(lookup);
}

bool hasOverviewRecordLookup()
{
    return bool(recordLookup());
}

bool hasOverviewJunkLookup()
{
    return bool(junkLookup());
}
