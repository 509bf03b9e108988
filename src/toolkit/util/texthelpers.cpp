/*
 * Small conversions that turn sizes, quoted or marked-up text and raw bytes into strings for
 * display or matching. They don't depend on one another and leave their arguments unchanged; the
 * size texts alone go through the application's translations.
 */
#include "toolkit/util/texthelpers.h"

#include "toolkit/util/htmlnesting.h"

#include <QCoreApplication>
#include <QTextDocument>

namespace {
// Falls back to the format itself when no translation is found. A translation must keep the same
// conversion, because formatSize passes the result to asprintf with a matching argument type.
QString translatedFormat(const char *format)
{
    return QCoreApplication::translate("extlib", format);
}
} // namespace

QString formatSize(quint64 bytes)
{
    // The limits are inclusive, so 1024 is still "1024 B" and 1048576 still "1024 KB", while
    // 1572864 gives "1.50 MB". Values reaching the cast are at most 1024 and fit the int that %d
    // expects.
    if (bytes <= 1024u)
        return QString::asprintf(qPrintable(translatedFormat("%d B")), static_cast<int>(bytes));
    if (bytes <= 1048576u)
        return QString::asprintf(qPrintable(translatedFormat("%.0f KB")), double(bytes) / 1024.0);
    if (bytes <= 1073741824u)
        return QString::asprintf(qPrintable(translatedFormat("%.2f MB")), double(bytes) / 1048576.0);
    return QString::asprintf(qPrintable(translatedFormat("%.2f GB")), double(bytes) / 1073741824.0);
}

QString stripQuotes(const QString &text)
{
    // A lone quote both starts and ends the text; the length test keeps it from counting as a
    // pair.
    if (text.size() > 1 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

QString textBetween(const QString &text, const QString &start, const QString &end, int from)
{
    // For "a[b]c" with "[" and "]" the start is 1, the body 2 and the end 3, giving "b". Markers
    // with nothing between them also give an empty text.
    const qsizetype startAt = text.indexOf(start, from);
    if (startAt < 0)
        return QString();
    const qsizetype bodyAt = startAt + start.size();
    const qsizetype endAt = text.indexOf(end, bodyAt);
    if (endAt < 0)
        return QString();
    return text.mid(bodyAt, endAt - bodyAt);
}

QString escapeRegExp(const QString &text)
{
    static const QString special = QStringLiteral("$()*+.?[\\]^{|}");
    QString out;
    // Twice the length covers the worst case, in which every character is escaped.
    out.reserve(text.size() * 2);
    for (const QChar c : text) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool byteArrayStartsWith(const QByteArray &bytes, const char *text, Qt::CaseSensitivity sensitivity)
{
    if (sensitivity == Qt::CaseSensitive)
        return bytes.startsWith(text);
    return QString::fromLatin1(bytes).startsWith(QLatin1String(text), Qt::CaseInsensitive);
}

int byteArrayIndexOf(const QByteArray &bytes, const char *text, Qt::CaseSensitivity sensitivity)
{
    if (sensitivity == Qt::CaseSensitive)
        return static_cast<int>(bytes.indexOf(text));
    // Latin-1 maps each byte to one character, so the position found in the string is also the
    // byte position.
    return static_cast<int>(QString::fromLatin1(bytes).indexOf(QLatin1String(text), 0, Qt::CaseInsensitive));
}

QString filterSourceText(const QString &text)
{
    QByteArray latin1 = text.toLatin1();
    const qsizetype nul = latin1.indexOf('\0');
    if (nul >= 0)
        latin1.truncate(nul);
    latin1.replace('\x7f', QByteArray());
    return QString::fromLatin1(latin1);
}

QString richTextToPlainText(const QString &html)
{
    QTextDocument document;
    // The reader parses deep nesting in time that grows with the square of the depth.
    document.setHtml(boundHtmlNesting(html));
    QString text = document.toPlainText();
    // Only the separators and NUL stand for line breaks; letters of other scripts stay.
    for (QChar &c : text) {
        // Replacement is one for one, so the length of the text stays the same.
        const char16_t u = c.unicode();
        if (u == 0 || u == QChar::ParagraphSeparator || u == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}
