/*
 * Builds a Message-ID from the time, the processor ticks and the process id, with an optional
 * serial number. The domain comes from the identity, else from the address, else from the local
 * host name.
 */
#include "message/messageid.h"

#include "message/messageports.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/onlinestate.h"

#include <QCoreApplication>

#include <ctime>

namespace {

// Width 0 keeps all digits; otherwise the result has exactly that width: 35 at width 4 gives
// "000z", and a longer number keeps its leading digits.
QString base36(qint64 value, int width)
{
    QString digits = QString::number(value < 0 ? -value : value, 36);
    if (width > 0) {
        if (digits.size() < width)
            digits = digits.rightJustified(width, QLatin1Char('0'));
        else
            digits.truncate(width);
    }
    return digits;
}

} // namespace

QString generateMessageId(const QString &address, const Identity *identity, qint64 when,
                          qint64 ticks, int serialNumber)
{
    if (when == 0)
        when = currentTimeSeconds();
    if (ticks == 0)
        ticks = qint64(std::clock());

    QString localPart = QStringLiteral("selv.") + base36(when, 0) + base36(ticks, 7)
                        + base36(QCoreApplication::applicationPid(), 4);
    if (serialNumber != 0)
        localPart += QLatin1Char('.') + QString::number(serialNumber);

    QString domain;
    if (identity)
        domain = ownIdentities()->identityHostName(*identity);
    if (domain.isEmpty()) {
        const qsizetype at = address.indexOf(QLatin1Char('@'));
        if (at > 0 && at + 1 < address.size()) {
            localPart += QLatin1Char('.') + address.left(at);
            domain = address.mid(at + 1);
        } else {
            domain = localHostName();
        }
    }
    return QLatin1Char('<') + localPart + QLatin1Char('@') + domain + QLatin1Char('>');
}
