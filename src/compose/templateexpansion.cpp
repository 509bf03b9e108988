/*
 * Builds a message from a template by replacing placeholders such as %to or %to[name] with values
 * of a source message. expandTemplateBytes goes through the template line by line,
 * expandTemplatePiece finds the placeholders between "%%"s, and templateValue supplies each value.
 * The text is held with one character per byte, Latin-1 on the way in and out, so template bytes
 * in any character set come through unchanged. Before the first empty line of the template, values
 * are kept to one line, except for the whole blocks of %body and %header.
 */
#include "compose/templateexpansion_p.h"

#include "compose/composetext_p.h"
#include "compose/identity.h"
#include "compose/templates.h"
#include "message/addresses.h"
#include "message/message.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/clock.h"

#include <QDateTime>
#include <QList>

namespace {

// None stands for a missing argument and also for any other text, such as a date format or a
// header's name; the callers then give the plain value.
enum class ArgumentWord { None, Name, Address, Quoted };

ArgumentWord placeholderArgumentWord(const QString &argument)
{
    // Letter case does not matter: %from[NAME] is %from[name].
    const QString word = argument.toLower();
    if (word == QLatin1String("name"))
        return ArgumentWord::Name;
    if (word == QLatin1String("address"))
        return ArgumentWord::Address;
    if (word == QLatin1String("quoted"))
        return ArgumentWord::Quoted;
    return ArgumentWord::None;
}

// A header holding a list of entries: their display names (an entry without one stands
// for itself) or their bare addresses.
QString addressListValue(const QString &value, ArgumentWord word)
{
    switch (word) {
    case ArgumentWord::Name: return extractRealName(value, true, true);
    case ArgumentWord::Address: return extractAddress(value, true);
    case ArgumentWord::None:
    case ArgumentWord::Quoted: break;
    }
    return value;
}

// A header holding one entry.
QString singleAddressValue(const QString &value, ArgumentWord word)
{
    switch (word) {
    case ArgumentWord::Name: return extractRealName(value, false, false);
    case ArgumentWord::Address: return extractAddress(value, false);
    case ArgumentWord::None:
    case ArgumentWord::Quoted: break;
    }
    return value;
}

// The block without the empty line that ends it: the template's own line end follows.
QByteArray templateHeaderBlock(const Message &source)
{
    QByteArray block = source.headerBytes();
    while (block.endsWith('\n'))
        block.chop(1);
    return block;
}

QString templateBodyValue(const Message &source, ArgumentWord word)
{
    int part = 0;
    const QString text = source.bodyText(part, true, true);
    if (word != ArgumentWord::Quoted)
        return text;
    QString attribution = source.attribution(true);
    // Without an attribution the quoted text starts at once, with no empty lines above it.
    if (!attribution.isEmpty())
        attribution += QLatin1String("\n\n");
    return attribution + quoteText(text, 0);
}

QString sentDateValue(qint64 seconds, const QString &format)
{
    // A time of 0 counts as no date and gives an empty value instead of a day in 1970.
    return seconds ? QDateTime::fromSecsSinceEpoch(seconds).toLocalTime().toString(format) : QString();
}

// Whether the placeholder's value is a whole block the author asked to have as it is.
bool placeholderInsertedAsItStands(const QString &name, const QString &argument)
{
    // %header alone is the block; %header[Subject] is one header's value and is kept to one line
    // like the others.
    return name == QLatin1String("body") || (name == QLatin1String("header") && argument.isEmpty());
}

// The value as 8-bit text, one character per byte, to go between the template's bytes.
QString valueAsTemplateBytes(const QString &value, bool oneLine)
{
    // Where the local encoding is UTF-8, "é" becomes two characters, one for each of its bytes,
    // and the final toLatin1 turns them back into those two bytes.
    QString bytes = QString::fromLatin1(value.toLocal8Bit());
    if (oneLine) {
        // A line break in a value would start a new line in the message's header: "a", a break and
        // "b" goes in as "a b".
        for (QChar &c : bytes)
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0))
                c = QLatin1Char(' ');
    }
    return bytes;
}

bool isPlaceholderLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// One piece of a line (the text between "%%"s) with its placeholders replaced. The scan
// goes on after each match in the template's own text, so an inserted value is never
// expanded again; the closing bracket of every position is known from one backward pass.
QString expandTemplatePiece(const QString &piece, const Message &source, bool headerPart)
{
    const qsizetype size = piece.size();
    // The extra last entry stays -1, so that nextClose[end + 1] can be read even when "[" is the
    // last character. The table also saves searching the rest of the piece again for each bracket
    // that is never closed.
    QList<qsizetype> nextClose(size + 1, -1);
    for (qsizetype i = size - 1; i >= 0; --i)
        nextClose[i] = piece.at(i) == QLatin1Char(']') ? i : nextClose[i + 1];
    QString out;
    qsizetype copied = 0;
    qsizetype pos = 0;
    while (pos < size) {
        const qsizetype percent = piece.indexOf(QLatin1Char('%'), pos);
        if (percent < 0)
            break;
        qsizetype end = percent + 1;
        while (end < size && isPlaceholderLetter(piece.at(end)))
            ++end;
        // A percent sign without a letter after it is plain text. Only pos moves on, not copied,
        // so in "50% off" the sign goes out with the text around it.
        if (end == percent + 1) {
            pos = percent + 1;
            continue;
        }
        const QString name = piece.mid(percent + 1, end - percent - 1).toLower();
        QString argument;
        // In "%to[name]!" the bracket is at 3 and its close at 8, so the argument is the 4
        // characters from 4 and the scan goes on at 9. Without a closing bracket the argument
        // stays empty and the "[" remains as text.
        if (end < size && piece.at(end) == QLatin1Char('[') && nextClose[end + 1] >= 0) {
            const qsizetype close = nextClose[end + 1];
            argument = piece.mid(end + 1, close - end - 1);
            end = close + 1;
        }
        out += QStringView(piece).mid(copied, percent - copied);
        const bool oneLine = headerPart && !placeholderInsertedAsItStands(name, argument);
        // The header block goes in byte for byte: decoding it could change what it says.
        if (name == QLatin1String("header") && argument.isEmpty())
            out += QString::fromLatin1(templateHeaderBlock(source));
        else
            out += valueAsTemplateBytes(templateValue(name, argument, source), oneLine);
        copied = pos = end;
    }
    out += QStringView(piece).mid(copied);
    return out;
}

} // namespace

// Names are compared in lower case, so a caller must lower them first, as expandTemplatePiece
// does. The argument's meaning depends on the name: a word, a date format or a header's name.
QString templateValue(const QString &name, const QString &argument, const Message &source)
{
    const ArgumentWord word = placeholderArgumentWord(argument);
    if (name == QLatin1String("bcc"))
        return addressListValue(source.bcc(), word);
    if (name == QLatin1String("body"))
        return templateBodyValue(source, word);
    if (name == QLatin1String("cc"))
        return addressListValue(source.cc(), word);
    // With an argument the date is formatted anew in local time: %date[yyyy] gives the year in
    // four digits.
    if (name == QLatin1String("date"))
        return argument.isEmpty() ? source.dateText() : sentDateValue(source.date(), argument);
    if (name == QLatin1String("followupto")) {
        const QString followupTo = source.followupTo();
        return followupTo.isEmpty() ? source.newsgroups() : followupTo;
    }
    if (name == QLatin1String("from"))
        return singleAddressValue(source.from(), word);
    // expandTemplatePiece inserts the bare block itself and comes here only with an argument; the
    // decoded block is for direct callers.
    if (name == QLatin1String("header"))
        return argument.isEmpty() ? QString::fromLocal8Bit(templateHeaderBlock(source))
                                 : source.header(argument);
    if (name == QLatin1String("identity")) {
        const Identity *identity = source.identity(false);
        // Without an identity the value is empty, whichever word was asked for.
        if (!identity)
            return QString();
        switch (word) {
        case ArgumentWord::Name: return identity->name;
        case ArgumentWord::Address: return identity->email;
        case ArgumentWord::None:
        case ArgumentWord::Quoted: break;
        }
        return identity->fromHeader();
    }
    if (name == QLatin1String("messageid"))
        return source.messageId();
    if (name == QLatin1String("newsgroups"))
        return source.newsgroups();
    if (name == QLatin1String("now")) {
        const QDateTime now = currentDateTime().toLocalTime();
        return argument.isEmpty() ? now.toString(Qt::TextDate) : now.toString(argument);
    }
    if (name == QLatin1String("organization"))
        return source.organization();
    if (name == QLatin1String("orvaneversion"))
        return appVersion();
    if (name == QLatin1String("platform"))
        return osName();
    if (name == QLatin1String("qtversion"))
        return QString::fromLatin1(qVersion());
    if (name == QLatin1String("replyto")) {
        const QString replyTo = addressListValue(source.replyTo(), word);
        // The extracted value is tested, not the header, so a Reply-To that yields nothing for the
        // word also falls back to From.
        return replyTo.isEmpty() ? singleAddressValue(source.from(), word) : replyTo;
    }
    if (name == QLatin1String("sender"))
        return singleAddressValue(source.sender(), word);
    if (name == QLatin1String("subject"))
        return source.subject();
    if (name == QLatin1String("to"))
        return addressListValue(source.to(), word);
    // An unknown name gives an empty value, so its placeholder vanishes from the text.
    return QString();
}

QByteArray expandTemplateBytes(const QByteArray &templateBytes, const Message &original)
{
    // Parsing is done on a copy, as the caller's message is const.
    Message source = original;
    source.parseMIME(false, true);
    const QString text = QString::fromLatin1(templateBytes);
    QString out;
    bool headerPart = true;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        // Only the template's own lines are tested, so an empty line inside an inserted value does
        // not end the header part. The "\r" is what remains of an empty line ending in CR LF.
        if (line.isEmpty() || line == QLatin1String("\r"))
            headerPart = false;
        // Splitting first keeps an escaped sign away from the scan: "100%%to" becomes "100" and
        // "to" and comes out as "100%to", while "%%%to" gives a percent sign and then the value.
        const QList<QStringView> pieces = line.split(QStringView(u"%%"));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                out += QLatin1Char('%');
            out += expandTemplatePiece(pieces.at(i).toString(), source, headerPart);
        }
        // The last line gets an end too: "a" gives one line end, and "a" with a line end, which
        // splits into "a" and an empty line, gives two.
        out += QLatin1Char('\n');
    }
    // Nothing is lost here, since both the template and the inserted values hold only characters
    // up to U+00FF.
    return out.toLatin1();
}

Message expandTemplateText(const QByteArray &templateBytes, const Message &source)
{
    return Message(expandTemplateBytes(templateBytes, source));
}

Message expandTemplate(const QString &name, const Message &source)
{
    return expandTemplateText(readTemplate(name), source);
}

Message newMessageFromTemplate(const QString &name)
{
    // An empty message is the source, so placeholders that do not depend on it, such as %now or
    // %platform, still get their values.
    return expandTemplate(name, Message());
}
