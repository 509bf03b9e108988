/*
 * Reads and writes whole files for the tests; the two readers differ only in what they return when
 * a file cannot be opened.
 */
#include "testfiles.h"

#include <QFile>
#include <QTest>

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<unreadable>");
    return f.readAll();
}

QByteArray fileBytesOrEmpty(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void putFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write counts as a failure too.
    QCOMPARE(f.write(bytes), bytes.size());
}
