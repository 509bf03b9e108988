#include "store/summarytexts.h"

#include "store/summarybuilding.h"
#include "store/threading.h"

namespace {

// Message lists show at most this many characters of a text; longer ones end in "...".
constexpr qsizetype shownTextLimit = 256;

bool allAscii(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= 0x80)
            return false;
    }
    return true;
}

QString cutForDisplay(const QString &text)
{
    if (text.size() <= shownTextLimit)
        return text;
    return text.left(shownTextLimit - 3) + QStringLiteral("...");
}

// A field kept as it was written where that gives the text the text path gives: no escape
// in it and, when it is cut for display, no more bytes than characters allowed (a byte never
// decodes to more than one UTF-16 unit).
QByteArrayView shownField(QByteArrayView field, bool truncate, SummaryTextBuffer &buffer)
{
    if (!field.contains('\\') && (!truncate || field.size() <= shownTextLimit))
        return field;
    if (!field.contains('\\') && allAscii(field)) {
        QByteArray cut = field.first(shownTextLimit - 3).toByteArray();
        cut += "...";
        return buffer.keep(std::move(cut));
    }
    QString text = overviewFieldText(field);
    if (truncate)
        text = cutForDisplay(text);
    return buffer.keep(text.toUtf8());
}

// The references without any occurrence of the message's own id; on bytes where both are
// ASCII (the same as on the decoded texts), else through the texts.
QByteArrayView referencesWithoutOwnIdBytes(QByteArrayView references, QByteArrayView id,
                                           SummaryTextBuffer &buffer)
{
    if (id.isEmpty() || references.size() < id.size() || !references.contains(id))
        return references;
    if (allAscii(references) && allAscii(id)) {
        QByteArray kept;
        kept.reserve(references.size());
        qsizetype from = 0;
        for (;;) {
            const qsizetype at = references.indexOf(id, from);
            if (at < 0)
                break;
            kept += references.sliced(from, at - from);
            from = at + id.size();
        }
        kept += references.sliced(from);
        return buffer.keep(std::move(kept));
    }
    return buffer.keep(
        referencesWithoutOwnId(QString::fromUtf8(references), QString::fromUtf8(id)).toUtf8());
}

QByteArrayView strippedSubject(QByteArrayView subject, SummaryTextBuffer &buffer)
{
    if (allAscii(subject)) {
        QByteArray stripped = subjectWithoutReplyPrefixes(subject);
        if (stripped.size() == subject.size())
            return subject;
        return buffer.keep(std::move(stripped));
    }
    return buffer.keep(withoutReplyPrefixes(QString::fromUtf8(subject)).toUtf8());
}

} // namespace

QByteArrayView SummaryTextBuffer::keep(QByteArray bytes)
{
    kept.push_back(std::move(bytes));
    return QByteArrayView(kept.back());
}

QByteArray subjectWithoutReplyPrefixes(QByteArrayView subject)
{
    QByteArray out;
    out.reserve(subject.size());
    for (qsizetype i = 0; i < subject.size();) {
        if (i + 2 < subject.size() && (subject[i] == 'R' || subject[i] == 'r')
            && (subject[i + 1] == 'E' || subject[i + 1] == 'e') && subject[i + 2] == ':') {
            i += 3;
            while (i < subject.size() && subject[i] == ' ')
                ++i;
            continue;
        }
        out += subject[i++];
    }
    return out;
}

SummaryTextBytes summaryTextsOf(const OverviewTexts &texts, SummaryTextBuffer &buffer)
{
    SummaryTextBytes bytes;
    bytes.subject = buffer.keep(texts.subject.toUtf8());
    bytes.from = buffer.keep(texts.from.toUtf8());
    bytes.messageId = buffer.keep(texts.messageId.toUtf8());
    bytes.references = buffer.keep(texts.references.toUtf8());
    bytes.to = buffer.keep(texts.to.toUtf8());
    bytes.newsgroups = buffer.keep(texts.newsgroups.toUtf8());
    return bytes;
}

QByteArrayView summarySubjectOfField(QByteArrayView field, bool stripRe, SummaryTextBuffer &buffer)
{
    const QByteArrayView subject = shownField(field, true, buffer);
    return stripRe && !subject.isEmpty() ? strippedSubject(subject, buffer) : subject;
}

SummaryTextBytes summaryTextsOfLine(QByteArrayView line, bool stripRe, SummaryTextBuffer &buffer)
{
    if (!line.contains('\t')) {
        // An older writer's line with escaped separators, rare enough for the text path.
        OverviewTexts texts;
        parseOverviewLine(QString::fromUtf8(line), nullptr, &texts.subject, &texts.from,
                          &texts.messageId, &texts.references, &texts.to, &texts.newsgroups, true);
        if (stripRe)
            texts.subject = withoutReplyPrefixes(texts.subject);
        texts.references = referencesWithoutOwnId(texts.references, texts.messageId);
        return summaryTextsOf(texts, buffer);
    }
    QByteArrayView fields[overviewLineFieldCount];
    const int count = splitOverviewLineFields(line, fields);
    const auto field = [&](int position, bool truncate) {
        return position <= count ? shownField(fields[position - 1], truncate, buffer) : QByteArrayView();
    };
    SummaryTextBytes texts;
    if (count >= 2)
        texts.subject = summarySubjectOfField(fields[1], stripRe, buffer);
    texts.from = field(3, true);
    texts.messageId = field(4, false);
    texts.references = referencesWithoutOwnIdBytes(field(5, false), texts.messageId, buffer);
    texts.to = field(7, true);
    texts.newsgroups = field(9, true);
    return texts;
}
