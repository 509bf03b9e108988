// libFuzzer target: every line of the input read as a POP3 reply (with its response code), a
// UIDL listing line, an APOP greeting, an SMTP reply, an EHLO line, a CRAM-MD5 challenge and
// an envelope address; what each accepts must come from the line itself, and nothing derived
// from it may carry a line break.
#include "message/crammd5.h"
#include "transfer/mailreplies_p.h"
#include "transfer/smtpaddress_p.h"

#include <QList>

#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QByteArray &line : bytes.split('\n')) {
        if (popReplyOk(line) != line.startsWith("+OK"))
            __builtin_trap();
        popTwoNumbers(line);
        popTwoNumbers(line.mid(3));

        quint32 number = 0;
        QByteArray uidl;
        if (parsePopListingLine(line, &number, &uidl)
            && (uidl.isEmpty() || !line.endsWith(uidl) || line.at(0) < '0' || line.at(0) > '9'))
            __builtin_trap();

        const QByteArray timestamp = popApopTimestamp(line);
        if (!timestamp.isEmpty()
            && (timestamp.size() < 3 || !timestamp.startsWith('<') || !timestamp.endsWith('>')
                || !line.contains(timestamp)))
            __builtin_trap();

        const SmtpReply reply = parseSmtpReply(line);
        if (reply.code < 0 || reply.code > 999999999
            || (reply.code > 0 && (line.at(0) < '0' || line.at(0) > '9')))
            __builtin_trap();

        SmtpOffers offers;
        readSmtpEhloLine(line, &offers);
        const QByteArray lower = line.toLower();
        if ((offers.startTls && !lower.contains("starttls"))
            || (offers.cramMd5 && !lower.contains("cram-md5"))
            || (offers.plain && !lower.contains("plain"))
            || (offers.login && !lower.contains("login"))
            || (offers.smtpUtf8 && !lower.contains("smtputf8")))
            __builtin_trap();

        const QByteArray code = popResponseCode(line);
        if (!code.isEmpty() && (!line.startsWith("-ERR [") || !line.contains(code + ']')))
            __builtin_trap();
        if (popLoginRefusedByServer(line) && code.isEmpty())
            __builtin_trap();

        // An envelope address in its wire form: ASCII unless SMTPUTF8 is asked for, nothing
        // when refused.
        const SmtpEnvelopeAddress address = smtpEnvelopeAddress(QString::fromUtf8(line));
        const bool ascii = std::all_of(address.wire.cbegin(), address.wire.cend(),
                                       [](char c) { return uchar(c) < 0x80; });
        if ((address.form == SmtpEnvelopeAddress::Form::Ascii && !ascii)
            || (address.form == SmtpEnvelopeAddress::Form::Invalid && !address.wire.isEmpty()))
            __builtin_trap();

        const QByteArray response =
            cramMD5Response(line.mid(4).trimmed(), QStringLiteral("user"), QStringLiteral("pw"));
        if (response.contains('\r') || response.contains('\n'))
            __builtin_trap();
    }
    return 0;
}
