#pragma once

#include <QByteArray>

#include <utility>

// The parts of POP3 and SMTP server lines the two mail clients read (lines without CR LF).

// "+OK" at the start of a POP3 reply.
bool popReplyOk(const QByteArray &line);
// The first two blank-separated numbers of the text; one that cannot be read counts as 0.
std::pair<quint32, quint32> popTwoNumbers(const QByteArray &text);
// A UIDL listing line "number uidl": false unless it starts with a number, one blank and a
// non-empty rest.
bool parsePopListingLine(const QByteArray &line, quint32 *number, QByteArray *uidl);
// The "<...>" of a greeting that APOP digests, or empty when the greeting has none.
QByteArray popApopTimestamp(const QByteArray &greeting);

struct SmtpReply
{
    int code = 0;         // up to nine leading digits; 0 without any
    char separator = 0;   // the character after them ('-' on a continued line), 0 at the end
};
SmtpReply parseSmtpReply(const QByteArray &line);

struct SmtpOffers
{
    bool startTls = false;
    bool cramMd5 = false;
    bool plain = false;
    bool login = false;
};
// Adds what one EHLO reply line offers; what earlier lines offered stays.
void readSmtpEhloLine(const QByteArray &line, SmtpOffers *offers);
