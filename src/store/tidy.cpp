// Ageing messages out of groups, once a day.
#include "store/storeevents.h"
#include "store/tidy.h"

#include "store/group.h"
#include "store/grouplist.h"
#include "store/idexpiry_p.h"
#include "store/indextidy.h"
#include "store/messageidtable.h"
#include "store/storeports.h"

#include "toolkit/settings/config.h"
#include "toolkit/util/clock.h"
#include "toolkit/util/datehelpers.h"
#include "toolkit/util/passevents.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/waitcursor.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

constexpr qint64 secondsPerDay = 86400;

QString tidyText(const char *text)
{
    return QCoreApplication::translate("Tidy", text);
}

} // namespace

bool Group::tidy()
{
    // Work on the whole group waits for an open under way to finish.
    settleOpening();
    // Asked again from an event served between two slices: the tidy under way does it.
    if (isImap() || tidyUnderWay(this))
        return true;
    WaitCursor busy;
    const bool inWasteBasket = isInWasteBasket(this);
    const int age = inWasteBasket && groupStore().wasteBasket() ? groupStore().wasteBasket()->tidyDays
                                                                : tidyDays;
    if (age != 0) {
        storeStatus(tidyText("Tidying %1...").arg(rawName));
        // The start, in UTC, of the day age days before today.
        const qint64 cutoff = (currentTimeSeconds() / secondsPerDay - age) * secondsPerDay;
        Group *target = nullptr;
        bool onlyRead = false;
        if (!inWasteBasket) {
            if (hasFlag(GroupFlag::TidyFilters) && !messageFiltering()->applyTidyFilters(this, cutoff))
                return false;
            onlyRead = hasFlag(GroupFlag::TidyOnlyRead);
            target = tidyTargetId != 0 ? findGroupById(tidyTargetId) : nullptr;
            if (target == this)
                target = nullptr;
        }
        // The window is served while the removals run: a group deleted meanwhile is left
        // to go.
        const QPointer<Group> alive(this);
        const bool removed = tidyIndex(this, cutoff, onlyRead, target);
        if (!alive)
            return true;
        if (!removed)
            return false;
    }
    return compact();
}

bool tidyAllGroups(bool force)
{
    const int today = todayNumber();
    if (!force && Config::getInt(ConfigKey::LastTidy) >= today)
        return true;
    Config::setInt(ConfigKey::LastTidy, today, false);

    // Windows may act on groups while events are processed between two tidies; a group
    // deleted meanwhile is passed over.
    QList<QPointer<Group>> groups;
    for (Group *group : std::as_const(groupStore().groups()))
        groups.append(group);
    QStringList failed;
    for (const QPointer<Group> &group : std::as_const(groups)) {
        servePassEvents();
        if (group && !group->tidy())
            failed.append(group->name(true, true));
    }
    bool result = failed.isEmpty();
    if (groupStore().wasteBasket() && !deleteEmptyGroups(groupStore().wasteBasket(), true))
        result = false;
    if (!expireStoredIds(messageIdTable(), true))
        result = false;
    if (!failed.isEmpty()) {
        showMessage(MessageWarning, "%s",
                    tidyText("The tidy could not finish these groups: %1")
                        .arg(failed.join(QStringLiteral(", ")))
                        .toUtf8()
                        .constData());
    }
    return result;
}

bool deleteEmptyGroups(Group *group, bool isRoot)
{
    if (!group)
        return true;
    QList<QPointer<Group>> children;
    for (Group *candidate : std::as_const(groupStore().groups())) {
        if (candidate != group && candidate->parentId == group->id)
            children.append(candidate);
    }
    for (const QPointer<Group> &child : std::as_const(children)) {
        if (child && !deleteEmptyGroups(child, false))
            return false;
    }
    if (isRoot || group->messageCount != 0)
        return true;
    return group->deleteGroup(false, true);
}
