#include "message/addressheaders_p.h"

#include "message/addressreader_p.h"
#include "message/headerwords.h"

namespace {

class AddressHeaderDecoder
{
public:
    explicit AddressHeaderDecoder(QByteArrayView value)
        : value(value)
        , utf8(headerBytesReadAsUtf8(value))
    {
    }

    QString run()
    {
        const auto ranges = addressEntryRanges(value, &listComments);
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            const auto &[start, end] = ranges.at(i);
            entry(value.sliced(start, end - start), start);
        }
        return out;
    }

private:
    void entry(QByteArrayView text, qsizetype offset)
    {
        const AddressEntryLayout layout = readAddressEntry(text);
        qsizetype from = 0;
        for (const auto &[open, close] : layout.comments) {
            // Before the angle address the text is the display name; without one, or after
            // it, the text is the address (or what RFC 5322 lets stand beside it).
            if (layout.hasAngle() && from < layout.angleOpen && open > layout.angleOpen) {
                plain(text.sliced(from, layout.angleOpen - from), true);
                from = layout.angleOpen;
            }
            plain(text.sliced(from, open - from), layout.hasAngle() && open < layout.angleOpen);
            // A comment the list reads as text (past one that never closes, or inside what
            // it takes for a quoted string) stays as it came: a quote or comma decoded there
            // would move the entries. So does one that the search for an angle address's ">"
            // read through: a ">" decoded there would close it elsewhere.
            while (nextListComment < listComments.size() && listComments.at(nextListComment) < offset + open)
                ++nextListComment;
            const bool listReadsIt = nextListComment < listComments.size()
                && listComments.at(nextListComment) == offset + open;
            const bool angleSearchReadsIt = layout.angleSearchFrom >= 0 && open > layout.angleSearchFrom;
            const QByteArrayView inside = text.sliced(open + 1, close - open - 1);
            out += QLatin1Char('(');
            if (!listReadsIt || angleSearchReadsIt)
                plain(inside, false);
            else
                out += decodeEncodedWordsIn(inside, utf8, DecodedWordQuoting::CommentSpecials);
            out += QLatin1Char(')');
            from = close + 1;
        }
        if (layout.hasAngle() && from < layout.angleOpen) {
            plain(text.sliced(from, layout.angleOpen - from), true);
            from = layout.angleOpen;
        }
        plain(text.sliced(from), false);
    }

    void plain(QByteArrayView piece, bool displayName)
    {
        if (displayName)
            out += decodeEncodedWordsIn(piece, utf8, DecodedWordQuoting::AddressSpecials);
        else
            out += utf8 ? QString::fromUtf8(piece) : QString::fromLatin1(piece);
    }

    QByteArrayView value;
    bool utf8;
    QList<qsizetype> listComments;
    qsizetype nextListComment = 0;
    QString out;
};

} // namespace

QString decodeAddressHeader(const QByteArray &value)
{
    QByteArrayView view(value);
    const qsizetype nul = view.indexOf('\0');
    if (nul >= 0)
        view = view.first(nul);
    return AddressHeaderDecoder(view).run();
}

bool isAddressHeaderName(QByteArrayView name)
{
    // Every header a message is asked for comes here once: the length, known when this is
    // compiled, rules out most candidates before a case-blind comparison.
    static constexpr QByteArrayView names[] = {
        "from", "sender", "reply-to", "to", "cc", "bcc", "resent-from", "resent-sender", "resent-reply-to",
        "resent-to", "resent-cc", "resent-bcc", "return-path", "mail-copies-to", "mail-followup-to",
        "mail-reply-to", "disposition-notification-to", "return-receipt-to", "errors-to", "delivered-to",
        "x-original-to", "apparently-to"};
    for (const QByteArrayView candidate : names) {
        if (candidate.size() == name.size() && name.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}
