#include "folders/subscriptioncache_p.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace SubscriptionCache {

QStringList parse(const QByteArray &bytes)
{
    QStringDecoder decode(QStringConverter::System);
    const QString text = decode(bytes);
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QByteArray serialise(const QStringList &lines)
{
    QStringEncoder encode(QStringConverter::System);
    return encode(lines.join(QLatin1Char('\n')));
}

namespace {

bool isListBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

qsizetype firstListBlank(const QString &line)
{
    for (qsizetype i = 0; i < line.size(); ++i)
        if (isListBlank(line.at(i)))
            return i;
    return -1;
}

} // namespace

QString lineName(const QString &line)
{
    const qsizetype blank = firstListBlank(line);
    return blank < 0 ? line : line.left(blank);
}

void splitLine(const QString &line, QString &name, QString &description)
{
    const qsizetype blank = firstListBlank(line);
    if (blank < 0) {
        name = line;
        description.clear();
        return;
    }
    name = line.left(blank);
    qsizetype start = blank + 1;
    while (start < line.size() && isListBlank(line.at(start)))
        ++start;
    description = line.mid(start);
}

QStringList sortAndReduce(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    // Lines of one name need not be neighbours once sorted: a character below the blank
    // sorts a longer name between "a" and "a x". Of each name the last line in sort order
    // stays, and the kept lines keep their sorted order.
    QHash<QString, qsizetype> lastOfName;
    lastOfName.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        lastOfName.insert(lineName(lines.at(i)), i);
    QStringList kept;
    kept.reserve(lastOfName.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lastOfName.value(lineName(lines.at(i))) == i)
            kept << lines.at(i);
    }
    return kept;
}

} // namespace SubscriptionCache
