#include "transfer/mailreplies.h"

#include <QList>
#include <QString>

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
    if (open < 0 || close <= open + 1)
        return QByteArray();
    return greeting.mid(open, close - open + 1);
}

SmtpReply parseSmtpReply(const QByteArray &line)
{
    SmtpReply reply;
    int digits = 0;
    while (digits < line.size() && digits < 9 && line.at(digits) >= '0' && line.at(digits) <= '9')
        ++digits;
    reply.code = digits > 0 ? line.left(digits).toInt() : 0;
    reply.separator = digits < line.size() ? line.at(digits) : '\0';
    return reply;
}

void readSmtpEhloLine(const QByteArray &line, SmtpOffers *offers)
{
    const QString text = QString::fromLatin1(line.mid(4)).trimmed().toLower();
    if (text == QLatin1String("starttls"))
        offers->startTls = true;
    if (text.startsWith(QLatin1String("auth ")) || text.startsWith(QLatin1String("auth="))) {
        offers->cramMd5 = offers->cramMd5 || text.contains(QLatin1String("cram-md5"));
        offers->plain = offers->plain || text.contains(QLatin1String("plain"));
        offers->login = offers->login || text.contains(QLatin1String("login"));
    }
}
