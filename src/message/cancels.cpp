// The control message that cancels one of the user's news articles.
#include "message/message.h"

#include "message/addresses.h"
#include "message/dates.h"
#include "message/headerline_p.h"
#include "message/messagefileports.h"
#include "message/messageid.h"
#include "toolkit/util/appinfo.h"

// The id of the article to cancel goes into Subject, Control and the body, while Message-ID gets a
// newly generated one. The sender and the newsgroups are copied from the article itself.
QByteArray Message::createCancel() const
{
    const QString sender = from();
    const QString address = extractAddress(sender);
    const Identity *own = messageIdentities()->identityByAddress(address);
    const QString id = messageId();

    QByteArray out("Path: not-for-mail\n");
    out += headerLine("Date", rfc822DateNow());
    out += headerLine("From", sender);
    out += headerLine("Newsgroups", newsgroups());
    out += headerLine("Subject", QStringLiteral("cmsg cancel ") + id);
    out += headerLine("Message-ID", generateMessageId(address, own, 0, 0, 0));
    out += headerLine("Control", QStringLiteral("cancel ") + id);
    out += headerLine("User-Agent", userAgent());
    out += "Lines: 1\n\ncancel ";
    // The body is not built by headerLine, so the id goes through blankLineBreaks here, to remain
    // the single line that "Lines: 1" announces.
    out += blankLineBreaks(id).toLatin1();
    return out;
}
