/*
 * Reads the update server's answer into a VersionOffer and compares version numbers with a
 * tolerance for rounding.
 */
#include "app/updateanswer_p.h"

#include <QStringList>

VersionOffer parseVersionAnswer(const QByteArray &body)
{
    const qsizetype nul = body.indexOf('\0');
    const QString text = QString::fromLatin1(nul < 0 ? body : body.left(nul));

    VersionOffer offer;
    for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QStringList fields = line.split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Dropped empty fields shift the later ones: "2,,2,2.7,x" counts as four fields with
        // version 2.7.
        if (fields.size() < 4)
            continue;
        bool firstOk = false;
        bool secondOk = false;
        if (fields.at(0).toInt(&firstOk, 10) != 2 || !firstOk
            || fields.at(1).toInt(&secondOk, 10) != 2 || !secondOk)
            continue;
        offer.found = true;
        offer.version = fields.at(2).toDouble();
        offer.text = fields.at(3);
        break;
    }
    return offer;
}

bool isNewerVersion(double offered, double running)
{
    // One version step leaves about 1e-5, well above the limit; rounding noise stays far below it.
    return offered - running > 1e-7;
}
