#include "folders/subscriptioncache.h"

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

QString lineName(const QString &line)
{
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    return blank < 0 ? line : line.left(blank);
}

QStringList sortAndReduce(QStringList lines)
{
    std::sort(lines.begin(), lines.end());
    QStringList kept;
    kept.reserve(lines.size());
    QString lastName;
    for (const QString &line : std::as_const(lines)) {
        const QString name = lineName(line);
        if (!kept.isEmpty() && name == lastName)
            kept.last() = line;
        else
            kept << line;
        lastName = name;
    }
    return kept;
}

} // namespace SubscriptionCache
