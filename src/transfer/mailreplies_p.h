#pragma once

#include <QByteArray>
#include <QList>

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
// The response code of a "-ERR [CODE] text" reply (RFC 2449), or empty when it has none.
QByteArray popResponseCode(const QByteArray &line);
// A refused APOP or PASS whose code says the mailbox or the server is the trouble, not the
// password (RFC 2449 IN-USE and LOGIN-DELAY, RFC 3206 SYS/TEMP and SYS/PERM): asking the
// user for the password again would not help.
bool popLoginRefusedByServer(const QByteArray &line);

struct SmtpReply
{
    int code = 0;         // up to nine leading digits; 0 without any
    char separator = 0;   // the character after them ('-' on a continued line), 0 at the end
};
SmtpReply parseSmtpReply(const QByteArray &line);

// A whole SMTP reply: its lines, continued ones first, the code of its last line. A client
// acts on a reply only once its last line is in: a command answered by "550-" then "550 "
// has one answer, not two.
struct SmtpFullReply
{
    int code = 0;
    QList<QByteArray> lines;

    // The lines joined by LF.
    QByteArray text() const;
    // Every line carries the code (RFC 5321 asks it of a continued reply).
    bool codeOnEveryLine() const;
};

struct SmtpOffers
{
    bool startTls = false;
    bool cramMd5 = false;
    bool plain = false;
    bool login = false;
    // RFC 6531: addresses may carry UTF-8 (MAIL FROM then says SMTPUTF8).
    bool smtpUtf8 = false;
};
// Adds what one EHLO reply line offers; what earlier lines offered stays.
void readSmtpEhloLine(const QByteArray &line, SmtpOffers *offers);
