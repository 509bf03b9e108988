// The program's own users' mailing list: its folder, routing filter and list definition,
// set up in one step and then subscribed to.
#include "filters/userslist.h"

#include "filters/filter.h"
#include "filters/mailinglist.h"

#include "accounts/accountlist.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"
#include "toolkit/util/appinfo.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>

// Serves both to find a list already set up and as the value of the routing clause: after a
// change, a list set up under the old address is no longer recognised.
const char *const usersListAddress = "sorvelle-users@lists.sorvelle.invalid";
const char *const usersListSubscribeAddress = "sorvelle-users-subscribe@lists.sorvelle.invalid";
const char *const usersListUnsubscribeAddress =
    "sorvelle-users-unsubscribe@lists.sorvelle.invalid";

void subscribeOrvaneUsers()
{
    if (!hasSendAccount()) {
        showMessage(MessageInformation, "You need to set up an outgoing mail account before you can subscribe to a mailing list");
        return;
    }
    const QString name =
        QCoreApplication::translate("MailingList", "%1 Users").arg(appName());
    const QString address = QLatin1String(usersListAddress);
    // The address decides, not the name, so the list counts as set up under any name.
    if (findMailingListByAddress(address)) {
        const QString text = QCoreApplication::translate(
                                 "MailingList", "The %1 mailing list has already been set up")
                                 .arg(name);
        // Passed as an argument to "%s", so that a percent sign in the translated text is not read
        // as a format.
        showMessage(MessageInformation, "%s", text.toLocal8Bit().constData());
        return;
    }
    // The folder comes first because the filter and the list are both built with its pointer;
    // without one, neither is made.
    Group *group = findOrCreateGroup(name, GroupType::MailingListFolder, nullptr, true);
    if (!group)
        return;
    const FilterClauseList criteria{
        FilterClause{FilterConj::And, QStringLiteral("Mailing-List"), 1, address}};
    // The list takes the filter's pointer, so the filter has to be built before it.
    auto *filter = new Filter(name, criteria, group);
    auto *list = new MailingList(0, name, address, QLatin1String(usersListSubscribeAddress),
                                 QLatin1String(usersListUnsubscribeAddress), group, filter, 0,
                                 QString());
    list->subscribe();
}
