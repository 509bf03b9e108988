#pragma once

#include <QByteArray>
#include <QString>

// An address as MAIL FROM and RCPT TO carry it. The domain of an international address goes
// in its ACE form, which every server takes; a local part beyond ASCII can only go to a
// server that offers SMTPUTF8 (RFC 6531), and no ACE form exists for it.
struct SmtpEnvelopeAddress
{
    enum class Form {
        Ascii,
        // The local part holds UTF-8: only with SMTPUTF8.
        NeedsSmtpUtf8,
        // The domain is no valid international name.
        Invalid,
    };
    Form form = Form::Ascii;
    QByteArray wire;
};

SmtpEnvelopeAddress smtpEnvelopeAddress(const QString &address);
