/*
 * Turns a "mailto:" URL into raw message text. The URL is cut into recipients and query while
 * still percent-encoded, then each piece is decoded on its own and gathered in local strings.
 * These are joined at the end, where header values are flattened to one line; body text keeps its
 * breaks as LF. No state outlives a call.
 */
#include "app/mailtomessage.h"

#include <QStringDecoder>

namespace {

QString oneLine(QString text)
{
    // The pair goes first so that CRLF yields one blank; replacing the single characters first
    // would yield two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Raw messages inside the program carry LF line ends only; RFC 6068 bodies use %0D%0A.
QString lfLines(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

void appendTo(QString &list, const QString &value)
{
    if (!list.isEmpty())
        list += QStringLiteral(", ");
    list += value;
}

} // namespace

QString decodeURLPiece(const QString &piece)
{
    const QByteArray bytes = QByteArray::fromPercentEncoding(piece.toUtf8());
    // Stateless makes a sequence cut off at the end count as an error instead of being held for a
    // next call, so "%C3" alone falls through to Latin-1 and gives "Ã".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString mailtoToMessage(const QString &url)
{
    QString rest = url;
    if (rest.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        rest = rest.mid(7);

    // A link without "?" can still carry fields: "mailto:x&cc=y" splits at the first "&" into "x"
    // and "cc=y".
    qsizetype split = rest.indexOf(QLatin1Char('?'));
    if (split < 0)
        split = rest.indexOf(QLatin1Char('&'));
    QString recipients = rest;
    QString query;
    if (split >= 0) {
        recipients = rest.left(split);
        query = rest.mid(split + 1);
    }

    QString to = decodeURLPiece(recipients);
    QString cc;
    QString bcc;
    QString subject;
    QString body;
    const QStringList parts = query.split(QLatin1Char('&'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QString name = decodeURLPiece(part.left(equals)).toLower();
        const QString value = decodeURLPiece(part.mid(equals + 1));
        // A repeated subject replaces the earlier one, while bodies add up, each ended by LF, and
        // addresses join with commas. Other names are dropped.
        if (name == QLatin1String("subject"))
            subject = value;
        else if (name == QLatin1String("body"))
            body += lfLines(value) + QLatin1Char('\n');
        else if (name == QLatin1String("to"))
            appendTo(to, value);
        else if (name == QLatin1String("cc"))
            appendTo(cc, value);
        else if (name == QLatin1String("bcc"))
            appendTo(bcc, value);
    }

    return QStringLiteral("To: ") + oneLine(to) + QStringLiteral("\nCc: ") + oneLine(cc)
        + QStringLiteral("\nBcc: ") + oneLine(bcc) + QStringLiteral("\nSubject: ") + oneLine(subject)
        + QStringLiteral("\n\n") + body;
}

QString mailtoToMessage(const QString &url, QStringList *files)
{
    if (files)
        files->clear();
    return mailtoToMessage(url);
}
