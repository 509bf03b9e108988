// The vCard reader. Accepted on purpose, as other programs write them: 2.1 and 3.0 forms of
// parameters alike (found as words anywhere in the parameter text), LF-only line ends, cards
// without BEGIN or END, properties in any order.
//
// Where we read differently from the letter of the old reader, because its own exports must
// come back intact: a value splits into components at unescaped semicolons only, "=" at a line
// end joins lines only on quoted-printable properties (base64 padding and URLs end with "="
// too), and encoded bytes are read in the property's CHARSET where the charset table knows it.
#include "contacts/vcard.h"

#include "contacts/contactrecord.h"
#include "message/charsets.h"
#include "message/transferencoding.h"
#include "toolkit/util/escaping.h"

#include <QRegularExpression>

namespace {

QString headOf(const QString &line)
{
    const qsizetype colon = line.indexOf(QLatin1Char(':'));
    QString head = colon < 0 ? line : line.left(colon);
    head.remove(QLatin1Char(' '));
    return head.toUpper();
}

// The logical lines: CRs gone, folded lines unfolded, quoted-printable soft breaks joined.
QStringList logicalLines(QString text)
{
    text.remove(QLatin1Char('\r'));
    static const QRegularExpression fold(QStringLiteral("\n[ \t]"));
    text.remove(fold);
    const QStringList raw = text.split(QLatin1Char('\n'));
    QStringList lines;
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QString line = raw.at(i);
        if (headOf(line).contains(QLatin1String("QUOTED-PRINTABLE"))) {
            while (line.endsWith(QLatin1Char('=')) && i + 1 < raw.size()) {
                line.chop(1);
                line += raw.at(++i);
            }
        }
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

QStringList splitAtUnescapedSemicolons(const QString &value)
{
    QStringList components;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
        } else if (c == QLatin1Char(';')) {
            components << current;
            current.clear();
        } else {
            current += c;
        }
    }
    components << current;
    return components;
}

QString charsetParameter(const QString &parameters)
{
    static const QRegularExpression charset(QStringLiteral("CHARSET=([^;,]+)"));
    const QRegularExpressionMatch match = charset.match(parameters);
    return match.hasMatch() ? match.captured(1).trimmed() : QString();
}

QString decodedText(const QByteArray &bytes, const QString &charset)
{
    if (!charset.isEmpty() && charsetMib(charset) != 0) {
        if (const std::optional<QString> text = decodeCharset(bytes, charset))
            return *text;
    }
    return QString::fromLatin1(bytes);
}

void applyProperty(const QString &name, const QString &parameters, const QStringList &c,
                   ContactRecord &record)
{
    auto at = [&c](int i) { return c.value(i); };
    auto has = [&parameters](const char *word) {
        return parameters.contains(QLatin1String(word));
    };
    if (name == QLatin1String("N")) {
        record.surname = at(0);
        if (c.size() > 1)
            record.firstName = at(1);
        if (c.size() > 2)
            record.firstName += at(2);
        if (c.size() > 3)
            record.title = at(3);
    } else if (name == QLatin1String("ORG")) {
        record.organisation = at(0);
        record.department = c.mid(1).join(QStringLiteral(", "));
    } else if (name == QLatin1String("TITLE")) {
        record.jobTitle = c.join(QStringLiteral(", "));
    } else if (name == QLatin1String("NOTE")) {
        record.notes += c.join(QLatin1Char('\n'));
    } else if (name == QLatin1String("ADR")) {
        for (const auto &[word, block] : {std::pair<const char *, ContactAddress *>{"HOME", &record.home},
                                          {"WORK", &record.work}}) {
            if (!has(word))
                continue;
            if (c.size() > 2) block->address = at(2);
            if (c.size() > 3) block->town = at(3);
            if (c.size() > 4) block->county = at(4);
            if (c.size() > 5) block->postcode = at(5);
            if (c.size() > 6) block->country = at(6);
        }
    } else if (name == QLatin1String("TEL")) {
        for (const auto &[word, block] : {std::pair<const char *, ContactAddress *>{"HOME", &record.home},
                                          {"WORK", &record.work}}) {
            if (!has(word))
                continue;
            if (has("VOICE")) block->phone = at(0);
            if (has("FAX")) block->fax = at(0);
            if (has("CELL")) block->mobile = at(0);
        }
    } else if (name == QLatin1String("EMAIL")) {
        if (has("INTERNET") && (record.address.isEmpty() || has("PREF")))
            record.address = at(0);
    } else if (name == QLatin1String("URL")) {
        record.home.url = at(0);
    } else if (name == QLatin1String("BDAY")) {
        static const QRegularExpression dashed(
            QStringLiteral("([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])"));
        const QRegularExpressionMatch match = dashed.match(at(0));
        record.birthday = match.hasMatch() ? QDate(match.captured(1).toInt(), match.captured(2).toInt(),
                                                   match.captured(3).toInt())
                                           : QDate();
    }
}

} // namespace

bool readVCard(const QString &text, ContactRecord &record)
{
    ContactRecord read;
    for (const QString &line : logicalLines(text)) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        const QString head = headOf(line);
        const QString value = colon < 0 ? QString() : line.mid(colon + 1);
        const QStringList headPieces = head.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (headPieces.isEmpty() || value.isEmpty())
            continue;
        const QString name = headPieces.first();
        const QString parameters = headPieces.mid(1).join(QLatin1Char(';'));
        const bool quotedPrintable = parameters.contains(QLatin1String("QUOTED-PRINTABLE"));
        const bool base64 = parameters.contains(QLatin1String("BASE64"))
            || parameters.contains(QLatin1String("ENCODING=B"));
        const QString charset = charsetParameter(parameters);
        QStringList components = splitAtUnescapedSemicolons(value);
        for (QString &component : components) {
            if (quotedPrintable)
                component = decodedText(decodeQuotedPrintable(component.toLatin1(), true), charset);
            else if (base64)
                component = decodedText(QByteArray::fromBase64(component.toLatin1()), charset);
            component = unescapeText(component, false).trimmed();
        }
        applyProperty(name, parameters, components, read);
    }
    record = read;
    return true;
}

QStringList splitVCards(const QString &text)
{
    QStringList cards;
    QString current;
    bool inCard = false;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QString whole = line.trimmed().toUpper().remove(QLatin1Char(' '));
        if (whole == QLatin1String("BEGIN:VCARD")) {
            if (inCard)
                cards << current;
            current = line + QLatin1Char('\n');
            inCard = true;
            continue;
        }
        if (!inCard)
            continue;
        current += line + QLatin1Char('\n');
        if (whole == QLatin1String("END:VCARD")) {
            cards << current;
            current.clear();
            inCard = false;
        }
    }
    if (inCard)
        cards << current;
    if (cards.isEmpty())
        cards << text;
    return cards;
}
