#pragma once

#include <QMap>
#include <QString>

// A Content-Type or Content-Disposition value: the type before the first ";" and the
// parameters after it, keyed by lower-cased name.
struct MIMEContentType
{
    QString type;
    QMap<QString, QString> parameters;

    QString parameter(const QString &name) const { return parameters.value(name.toLower()); }
};
