// libFuzzer target: any bytes as a group's Overview file. Every line parses, the fields
// written back escaped read the same again, parsing straight from the bytes (as opening a
// group does) gives the same texts as parsing the decoded line, the scan of the bytes sees
// the same lines, the search for a number's line answers that line or nothing (and, in a
// file of well-formed lines ascending by number, finds every one), and threading the
// summaries leaves each one exactly once in the display order, loops or not.
#include "store/overview.h"
#include "store/overviewfile.h"
#include "store/threading.h"
#include "toolkit/util/escaping.h"

#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = splitOverviewText(bytes);
    if (splitOverviewText(overviewFileBytes(lines)) != lines)
        abort();

    const OverviewScan scan = scanOverviewLines(bytes, [](int) { return OverviewLineRecord::Shown; });
    if (scan.lineCount != lines.size() || scan.shownLines.size() > lines.size())
        abort();
    for (qsizetype i = 0; i < scan.shownLines.size(); ++i) {
        if (QString::fromUtf8(scan.shownLines.at(i)) != lines.at(i))
            abort();
    }

    OverviewTextPool pools[2];
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        const QByteArrayView raw = QByteArrayView(bytes).sliced(start, end - start);
        start = end + 1;
        for (const bool truncate : {false, true}) {
            QString text[6];
            parseOverviewLine(QString::fromUtf8(raw), nullptr, &text[0], &text[1], &text[2],
                              &text[3], &text[4], &text[5], truncate);
            OverviewTexts plain, pooled;
            parseOverviewBytes(raw, &plain, truncate);
            parseOverviewBytes(raw, &pooled, truncate, &pools[truncate ? 1 : 0]);
            for (const OverviewTexts *texts : {&plain, &pooled}) {
                if (texts->subject != text[0] || texts->from != text[1]
                    || texts->messageId != text[2] || texts->references != text[3]
                    || texts->to != text[4] || texts->newsgroups != text[5])
                    abort();
            }
        }
        if (overviewLineNumber(raw) != overviewLineNumber(QString::fromUtf8(raw)))
            abort();
    }

    // Well formed: every line "digits TAB ...", the numbers rising.
    bool wellFormed = true;
    qint64 previous = -1;
    QList<int> numbers;
    const QList<QByteArray> pieces = bytes.split('\n');
    for (qsizetype p = 0; p < pieces.size(); ++p) {
        const QByteArray &piece = pieces.at(p);
        // The LF that ends the last line.
        if (piece.isEmpty() && p == pieces.size() - 1)
            break;
        const qsizetype tab = piece.indexOf('\t');
        bool digits = tab > 0 && tab <= 9;
        for (qsizetype i = 0; digits && i < tab; ++i)
            digits = piece.at(i) >= '0' && piece.at(i) <= '9';
        const qint64 number = digits ? piece.left(tab).toLongLong() : -1;
        wellFormed = wellFormed && digits && number > previous;
        previous = number;
        const int n = overviewLineNumber(QByteArrayView(piece));
        if (n > 0)
            numbers.append(n);
    }
    for (int n : std::as_const(numbers)) {
        const QByteArrayView line = overviewLineOf(bytes, n);
        if (line.isEmpty()) {
            if (wellFormed)
                abort();
            continue;
        }
        const qsizetype at = line.data() - bytes.constData();
        if (at < 0 || at + line.size() > bytes.size() || (at > 0 && bytes.at(at - 1) != '\n')
            || line.contains('\n') || overviewLineNumber(line) != n)
            abort();
    }

    std::vector<std::unique_ptr<Overview>> owned;
    OverviewCache cache;
    QMap<int, int> stored;
    ThreadParents parents{[&stored](int number) { return stored.value(number); },
                          [&stored](int number, int parent) { stored[number] = parent; }};
    for (const QString &line : lines) {
        QString number, subject, from, messageId, references, to, newsgroups;
        parseOverviewLine(line, &number, &subject, &from, &messageId, &references, &to,
                          &newsgroups, true);
        QString full[7];
        parseOverviewLine(line, &full[0], &full[1], &full[2], &full[3], &full[4], &full[5],
                          &full[6], false);
        if (subject.size() > 256 || from.size() > 256 || to.size() > 256 || newsgroups.size() > 256)
            abort();

        const QChar tab(QLatin1Char('\t'));
        const QString rewritten = escapeText(full[0]) + tab + escapeText(full[1]) + tab
                                  + escapeText(full[2]) + tab + escapeText(full[3]) + tab
                                  + escapeText(full[4]) + tab + tab + escapeText(full[5]) + tab
                                  + tab + escapeText(full[6]);
        QString again[7];
        parseOverviewLine(rewritten, &again[0], &again[1], &again[2], &again[3], &again[4],
                          &again[5], &again[6], false);
        for (int i = 0; i < 7; ++i) {
            if (again[i] != full[i])
                abort();
        }

        const int n = overviewLineNumber(line);
        if (n <= 0 || cache.byNumber.contains(n))
            continue;
        // Stored parent numbers drawn from the input, so damaged ones get climbed too.
        stored[n] = overviewLineNumber(to);
        owned.push_back(std::make_unique<Overview>(
            nullptr, n, messageId, QDateTime(), from, subject,
            referencesWithoutOwnId(references, messageId), 0, 0, to, newsgroups, 0));
        insertIntoCache(cache, owned.back().get());
    }

    threadAll(cache, parents);
    const OverviewList order = buildThreadOrder(cache);
    QSet<const Overview *> seen;
    for (const Overview *overview : order) {
        if (seen.contains(overview))
            abort();
        seen.insert(overview);
    }
    if (seen.size() != cache.byNumber.size())
        abort();
    return 0;
}
