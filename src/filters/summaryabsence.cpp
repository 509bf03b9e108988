#include "filters/summaryabsence.h"

#include "store/overview.h"

namespace {

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// An 8-bit byte may start a character that folds to an ASCII letter (the Kelvin sign), and
// a backslash starts an escape the decoded text does not hold as it stands.
bool isPlainText(QByteArrayView field)
{
    for (const char c : field) {
        if (uchar(c) >= 0x80 || c == '\\')
            return false;
    }
    return true;
}

bool containsIgnoringAsciiCase(QByteArrayView field, const QByteArray &lower)
{
    const qsizetype last = field.size() - lower.size();
    for (qsizetype i = 0; i <= last; ++i) {
        qsizetype j = 0;
        while (j < lower.size() && asciiLower(field[i + j]) == lower[j])
            ++j;
        if (j == lower.size())
            return true;
    }
    return false;
}

} // namespace

void SummaryWordAbsence::addWord(int position, const QString &value)
{
    if (value.isEmpty())
        return;
    QByteArray lower;
    lower.reserve(value.size());
    for (const QChar c : value) {
        if (c.unicode() >= 0x80)
            return;
        lower.append(asciiLower(char(c.unicode())));
    }
    words.append({position, lower});
}

bool SummaryWordAbsence::absentFromLine(QByteArrayView line) const
{
    // A line without a TAB is an older writer's, with its separators escaped.
    if (!line.contains('\t'))
        return false;
    for (const Word &word : words) {
        const QByteArrayView field = overviewLineFieldBytes(line, word.position);
        if (isPlainText(field) && !containsIgnoringAsciiCase(field, word.lower))
            return true;
    }
    return false;
}
