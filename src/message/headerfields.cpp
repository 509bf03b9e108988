/*
 * Compares subjects for sorting and reduces References text to its message ids. The comparison
 * works on simplified, lowered copies and looks at the reply mark only when the texts are equal.
 * The reduction scans once to collect ids, then drops them one at a time while the joined text is
 * too long.
 */
#include "message/headerfields.h"

#include <QStringList>

namespace {

bool removeReplyPrefix(QString &subject)
{
    // Expects lowered text. One prefix goes per call: "re: re: x" becomes "re: x".
    if (!subject.startsWith(QLatin1String("re:")))
        return false;
    subject = subject.mid(3).simplified();
    return true;
}

} // namespace

int compareSubjects(const QString &a, const QString &b)
{
    QString left = a.simplified().toLower();
    QString right = b.simplified().toLower();
    const int leftReply = removeReplyPrefix(left) ? 1 : 0;
    const int rightReply = removeReplyPrefix(right) ? 1 : 0;
    const int order = QString::localeAwareCompare(left, right);
    // "Hello" and "Re: hello" tie as text, then 0 - 1 puts the reply second.
    return order != 0 ? order : leftReply - rightReply;
}

QString trimReferences(const QString &text)
{
    const QString simplified = text.simplified();
    QStringList ids;
    bool quoted = false;
    bool escaped = false;
    qsizetype open = -1;
    for (qsizetype i = 0; i < simplified.size(); ++i) {
        const QChar c = simplified.at(i);
        if (escaped) {
            escaped = false;
        } else if (c == QLatin1Char('\\')) {
            escaped = true;
        } else if (c == QLatin1Char('"')) {
            quoted = !quoted;
        } else if (!quoted && c == QLatin1Char('<') && open < 0) {
            open = i;
        } else if (!quoted && c == QLatin1Char('>') && open >= 0) {
            const QString id = simplified.mid(open, i - open + 1);
            // Bracketed text without an @ is not taken as an id.
            if (id.contains(QLatin1Char('@')))
                ids.append(id);
            open = -1;
        }
    }

    // Header lines must stay under 998 octets; the first id names the thread's start and
    // the last ones the immediate parents, so ids go from the middle.
    QString result = ids.join(QLatin1Char(' '));
    while (result.size() > 998 && ids.size() >= 2) {
        // From 14 ids the removals hit index 4, 3, 2, then 1, leaving the first and the last nine;
        // longer lists lose index 5 until 14 remain. A single overlong id stays whole.
        const qsizetype count = ids.size();
        qsizetype index;
        if (count == 2)
            index = 0;
        else if (count <= 11)
            index = 1;
        else if (count <= 14)
            index = count - 10;
        else
            index = 5;
        ids.removeAt(index);
        const QString shorter = ids.join(QLatin1Char(' '));
        if (shorter == result)
            break;
        result = shorter;
    }
    return result;
}
