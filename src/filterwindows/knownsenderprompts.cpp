#include "filterwindows/knownsenderprompts_p.h"

#include "filters/knownsenders.h"
#include "message/addresses.h"
#include "message/message.h"
#include "toolkit/promptservice.h"

#include <QCoreApplication>

void promptAddSender(const QString &address, bool ownAddress, QWidget *parent)
{
    const QString answer = promptText(parent, QCoreApplication::translate("JunkManager", "Add New Address"),
                                      QCoreApplication::translate("JunkManager", "E-mail Address:"),
                                      address);
    if (answer.isEmpty())
        return;
    KnownSenderMap &map = ownAddress ? ownAddresses() : knownSenders();
    if (KnownSender *existing = map.value(answer)) {
        if (existing->isAccepted())
            return;
        // A refused sender the user now accepts: the one entry per address is replaced, not
        // shadowed by a second one the file would then lose.
        delete existing;
    }
    new KnownSender(answer, ownAddress, true, false);
}

void whitelistAddress(const QString &address, QWidget *parent)
{
    if (!address.isEmpty())
        promptAddSender(address, false, parent);
}

void whitelistSender(const Message &message, QWidget *parent)
{
    const QString address = extractAddress(message.from());
    if (!address.isEmpty())
        promptAddSender(address, false, parent);
}
