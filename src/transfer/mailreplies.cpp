/*
 * Turns single POP3 and SMTP server lines, and whole SMTP replies, into small values a client can
 * branch on. The functions keep no state between calls; only SmtpOffers fills up over several
 * calls, one for each EHLO line. Input that does not fit gives false, zero or an empty result.
 */
#include "transfer/mailreplies_p.h"

#include <QList>
#include <QString>

#include <algorithm>

bool popReplyOk(const QByteArray &line)
{
    return line.startsWith("+OK");
}

std::pair<quint32, quint32> popTwoNumbers(const QByteArray &text)
{
    const QList<QByteArray> words = text.simplified().split(' ');
    const quint32 first = words.size() > 0 ? words.at(0).toUInt() : 0;
    const quint32 second = words.size() > 1 ? words.at(1).toUInt() : 0;
    return {first, second};
}

bool parsePopListingLine(const QByteArray &line, quint32 *number, QByteArray *uidl)
{
    qsizetype digits = 0;
    while (digits < line.size() && line.at(digits) >= '0' && line.at(digits) <= '9')
        ++digits;
    // "12 " is refused: digits is 2 and the size 3, so no uidl would be left. The size test also
    // comes before line.at(digits), which keeps that index inside the line. The outputs are
    // written on success only.
    if (digits == 0 || digits + 1 >= line.size() || line.at(digits) != ' ')
        return false;
    *number = line.left(digits).toUInt();
    *uidl = line.mid(digits + 1);
    return true;
}

QByteArray popApopTimestamp(const QByteArray &greeting)
{
    const qsizetype open = greeting.indexOf('<');
    const qsizetype close = open >= 0 ? greeting.indexOf('>', open) : -1;
    // An empty "<>" has close equal to open + 1 and counts as no timestamp.
    if (open < 0 || close <= open + 1)
        return QByteArray();
    return greeting.mid(open, close - open + 1);
}

QByteArray popResponseCode(const QByteArray &line)
{
    if (!line.startsWith("-ERR ["))
        return QByteArray();
    const qsizetype close = line.indexOf(']', 6);
    // The prefix is six characters long, so in "-ERR [IN-USE] busy" the bracket closes at 12 and
    // mid(6, 6) gives "IN-USE".
    return close > 6 ? line.mid(6, close - 6) : QByteArray();
}

bool popLoginRefusedByServer(const QByteArray &line)
{
    // Codes are hierarchical ("SYS/TEMP/..."), and compared without regard to case.
    const QByteArray code = popResponseCode(line).toUpper();
    const auto is = [&code](const char *name) {
        const QByteArray prefix(name);
        // The slash keeps a longer word such as "SYS/TEMPORARY" from matching "SYS/TEMP".
        return code == prefix || code.startsWith(prefix + '/');
    };
    return is("IN-USE") || is("LOGIN-DELAY") || is("SYS/TEMP") || is("SYS/PERM");
}

SmtpReply parseSmtpReply(const QByteArray &line)
{
    SmtpReply reply;
    int digits = 0;
    // Nine digits fit an int, so toInt cannot overflow.
    while (digits < line.size() && digits < 9 && line.at(digits) >= '0' && line.at(digits) <= '9')
        ++digits;
    reply.code = digits > 0 ? line.left(digits).toInt() : 0;
    reply.separator = digits < line.size() ? line.at(digits) : '\0';
    return reply;
}

QByteArray SmtpFullReply::text() const
{
    QByteArray joined;
    for (const QByteArray &line : lines) {
        if (!joined.isEmpty())
            joined += '\n';
        joined += line;
    }
    return joined;
}

bool SmtpFullReply::codeOnEveryLine() const
{
    // A reply without lines passes as well.
    return std::all_of(lines.cbegin(), lines.cend(), [this](const QByteArray &line) {
        return parseSmtpReply(line).code == code;
    });
}

void readSmtpEhloLine(const QByteArray &line, SmtpOffers *offers)
{
    // The first four characters are the code and its separator, "250-" or "250 ".
    const QString text = QString::fromLatin1(line.mid(4)).trimmed().toLower();
    if (text == QLatin1String("starttls"))
        offers->startTls = true;
    if (text == QLatin1String("smtputf8"))
        offers->smtpUtf8 = true;
    if (text.startsWith(QLatin1String("auth ")) || text.startsWith(QLatin1String("auth="))) {
        offers->cramMd5 = offers->cramMd5 || text.contains(QLatin1String("cram-md5"));
        offers->plain = offers->plain || text.contains(QLatin1String("plain"));
        offers->login = offers->login || text.contains(QLatin1String("login"));
    }
}
