/*
 * Turns an address into the bytes an SMTP envelope carries: it splits at the last '@', writes the
 * local part as ASCII or UTF-8 and the domain in its ASCII form, and records in form what the
 * caller must heed.
 */
#include "transfer/smtpaddress_p.h"

#include "toolkit/platform/hostlookup.h"

#include <algorithm>

namespace {

bool smtpAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

} // namespace

SmtpEnvelopeAddress smtpEnvelopeAddress(const QString &address)
{
    SmtpEnvelopeAddress result;
    const qsizetype at = address.lastIndexOf(QLatin1Char('@'));
    const QStringView local = at < 0 ? QStringView(address) : QStringView(address).left(at);
    const QString domain = at < 0 ? QString() : address.mid(at + 1);
    QByteArray wire;
    if (smtpAscii(local)) {
        wire = local.toLatin1();
    } else {
        result.form = SmtpEnvelopeAddress::Form::NeedsSmtpUtf8;
        wire = local.toUtf8();
    }
    if (at >= 0) {
        // An address literal ("[192.0.2.1]") is ASCII or nothing.
        const QString ascii = domain.startsWith(QLatin1Char('[')) && !smtpAscii(domain)
            ? QString()
            : asciiHostName(domain);
        if (ascii.isEmpty() && !domain.isEmpty()) {
            // Invalid replaces a NeedsSmtpUtf8 set above, and the early return leaves wire empty,
            // so form has to be looked at before wire.
            result.form = SmtpEnvelopeAddress::Form::Invalid;
            return result;
        }
        wire += '@' + ascii.toLatin1();
    }
    result.wire = wire;
    return result;
}
