/*
 * Supplies the program's name, version and system name, and builds the User-Agent from them.
 */
#include "toolkit/util/appinfo.h"

#include <QStringList>
#include <QtGlobal>

QString appName()
{
    return QStringLiteral("Sorvelle");
}

QString appVersion()
{
    return QStringLiteral("2.60.1.3104");
}

double versionNumberOf(const QString &version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    // A part that is missing or not a number counts as 0.
    auto part = [&parts](int i) {
        bool ok = false;
        const int value = i < parts.size() ? parts.at(i).toInt(&ok, 10) : 0;
        return ok ? value : 0;
    };
    // "2.60.1.3104" gives 2 + 0.60 + 0.00001 = 2.60001.
    return part(0) + part(1) / 100.0 + part(2) / 100000.0;
}

double versionNumber()
{
    return versionNumberOf(appVersion());
}

QString osName()
{
    return QStringLiteral("Linux");
}

QString userAgent()
{
    QString name = appName();
    // A blank would end the product token of a User-Agent early.
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    return QStringLiteral("%1/%2 (Qt/%3) (%4)")
        .arg(name, appVersion(), QString::fromLatin1(qVersion()), osName());
}
