#include "message/addresses.h"
#include "message/headerwords.h"
#include "toolkit/util/escaping.h"

namespace {

// RFC 5322 specials: unquoted in a display name they split or end the entry ("Smith,
// John" would become two recipients).
bool holdsSpecials(const QString &name)
{
    static const QString specials = QStringLiteral("()<>[]:;@\\,.\"");
    for (const QChar c : name) {
        if (specials.contains(c))
            return true;
    }
    return false;
}

} // namespace

QByteArray encodeAddressList(const QString &addressList, const QString &charset)
{
    QByteArray out;
    for (const QString &entry : splitAddressList(addressList)) {
        const QString address = extractAddress(entry, false);
        QString name = extractRealName(entry, false, false);
        // An entry that is only "<address>" gives its address as the name.
        if (name == address)
            name.clear();
        QByteArray encoded;
        if (needsEncoding(name))
            encoded = encodePhraseWord(name, charset);
        else if (holdsSpecials(name))
            encoded = quoteString(name, true).toLatin1();
        else
            encoded = name.toLatin1();
        if (!out.isEmpty())
            out.append(", ");
        if (!encoded.isEmpty())
            out.append(encoded + ' ');
        out.append('<' + address.toLatin1() + '>');
    }
    return out;
}
