#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The newsgroup caches of the subscription window: one line per group, a name optionally
// followed by a blank (space or tab) and a description; lines sorted by character code, LF between lines
// and none after the last, no two lines with one name. Text in the local 8-bit encoding.
namespace SubscriptionCache {

// The lines of a cache file's bytes; empty lines are skipped.
QStringList parse(const QByteArray &bytes);
QByteArray serialise(const QStringList &lines);
// The text before the first blank (a space or a tab: servers list "name<TAB>description").
QString lineName(const QString &line);
// The name and the description after the blanks that follow it (empty without a blank).
void splitLine(const QString &line, QString &name, QString &description);
// Sorted by character code; of several lines with one name the last in that order stays,
// so a line with a description wins over the bare name.
QStringList sortAndReduce(QStringList lines);

} // namespace SubscriptionCache
