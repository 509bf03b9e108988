// The read receipt sent back when a message asks for one.
#include "message/message.h"

#include "message/addresses.h"
#include "message/dates.h"
#include "message/headerline_p.h"
#include "message/messagefileports.h"
#include "message/messageid.h"
#include "toolkit/util/appinfo.h"

#include <QCoreApplication>

// Returns an empty array when no identity answers for the message or no receipt address is found,
// so callers must test for that before sending.
QByteArray Message::createReadReceipt() const
{
    const Identity *answering = identity(false);
    if (!answering)
        return QByteArray();
    const IdentityFacts facts = identityFacts(answering);
    // Both values go in with one arg() call, so a "%2" inside the name is not taken for a
    // placeholder.
    const QString sender = QStringLiteral("%1 <%2>").arg(facts.name, facts.address);
    const QString recipient = receiptAddress();
    if (recipient.isEmpty())
        return QByteArray();

    // Takes off one reply prefix, since the new subject brings its own: "Re: Lunch" becomes "Read
    // receipt Re: Lunch".
    QString original = subject().trimmed();
    if (original.startsWith(QLatin1String("re:"), Qt::CaseInsensitive))
        original = original.mid(3).trimmed();
    const QString receiptSubject =
        QCoreApplication::translate("Message", "Read receipt Re: ") + original;

    const QString id = messageId();
    QByteArray out;
    out += headerLine("Date", rfc822DateNow());
    out += headerLine("From", sender);
    out += headerLine("To", recipient);
    out += headerLine("Subject", receiptSubject);
    out += headerLine("Message-ID",
                      generateMessageId(extractAddress(sender), answering, 0, 0, 0));
    if (!id.isEmpty())
        out += headerLine("In-Reply-To", id);
    // The original's ID goes last, after its own references, so mail programs can thread the
    // receipt beneath it.
    out += headerLine("References", references() + QLatin1Char(' ') + id);
    if (!facts.replyTo.isEmpty())
        out += headerLine("Reply-To", facts.replyTo);
    out += headerLine("User-Agent", userAgent());
    // This empty line ends the receipt's headers; whatever is appended from here on is body text.
    out += '\n';
    out += QCoreApplication::translate(
               "Message", "This is a read receipt generated automatically in response to the "
                          "following\nmessage that you sent me:\n\n")
               .toLatin1();
    // These reuse headerLine() for its format only: standing below the empty line, they quote the
    // original and do not act as headers of the receipt.
    const struct
    {
        const char *name;
        QString value;
    } quoted[] = {{"From", from()},
                  {"To", to()},
                  {"Cc", cc()},
                  {"Subject", subject()},
                  {"Date", dateText()},
                  {"Message-ID", id}};
    for (const auto &line : quoted)
        if (!line.value.isEmpty())
            out += headerLine(line.name, line.value);
    return out;
}
