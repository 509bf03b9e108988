#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>

// Lines of a raw message (LF line ends); a final LF gives a last empty line unless
// dropTrailingEmpty removes the empty lines at the end.
QList<QByteArray> splitLines(const QByteArray &bytes, bool dropTrailingEmpty);

// The raw message without the header lines "name:" (and their continuation lines); with
// firstOnly only the first such header goes.
QByteArray removeHeader(const QByteArray &message, const QString &name, bool firstOnly);
QByteArray removeHeaders(const QByteArray &message, const QStringList &names, bool firstOnly);
