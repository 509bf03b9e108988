// Message files: the raw message, or one part as text, for other programs.
#include "message/messagefile_p.h"

#include "message/message.h"
#include "toolkit/util/safewrite.h"

QString messageFileExtension(const Message &message)
{
    return message.isNews() ? QStringLiteral(".nws") : QStringLiteral(".eml");
}

bool Message::saveAsText(const QString &fileName, bool crlf, int part)
{
    // The whole message goes out as the bytes it arrived in; a part is text we decoded
    // and is written as UTF-8, the encoding of text files here.
    QByteArray bytes;
    if (part == 0)
        bytes = raw;
    else if (mime || parseMIME(false, true))
        bytes = (quoteHeader() + partText(part, true, true)).toUtf8();
    else
        return false;
    if (crlf)
        bytes.replace("\n", "\r\n");
    return writeUserFileSafely(fileName, bytes);
}
