/*
 * Shows the outbox's message count and the inbox's unread count on two buttons and opens a group
 * when one is double-clicked. The constructor only wires the clicks; watchGroups then connects the
 * groups, whose updates reach slotGroupUpdated and redraw the matching button. A click slot picks
 * its group and hands it, with a route, to the callback given at construction.
 */
#include "app/statusbarcounts_p.h"

#include "app/statusbariconbutton_p.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "toolkit/images.h"
#include "toolkit/settings/config.h"

#include <QIcon>
#include <QLabel>
#include <QWidget>

namespace {

// The count goes in after translation; a translated format is never handed to printf.
QString withCount(QString format, int count)
{
    // Every "%d" is replaced: "Inbox (%d)" with 3 gives "Inbox (3)".
    return format.replace(QLatin1String("%d"), QString::number(count));
}

} // namespace

IndicatorRoute indicatorRoute(bool shift, bool windowHasTabs)
{
    return shift || !windowHasTabs ? IndicatorRoute::SeparateWindow : IndicatorRoute::ThisWindow;
}

Group *unreadIndicatorGroup()
{
    // An id that finds no group falls through to the inbox, which may itself be null, so the
    // caller checks the result.
    if (Group *named = findGroupById(Config::getInt(ConfigKey::AutoOpenGroup)))
        return named;
    return groupStore().inbox();
}

GroupCountIndicators::GroupCountIndicators(IconTextButton *outbox, IconTextButton *unread,
                                           QWidget *window, bool windowHasTabs, OpenGroup open)
    : QObject(window)
    , outbox(outbox)
    , unread(unread)
    , window(window)
    , hasTabs(windowHasTabs)
    , open(std::move(open))
{
    if (outbox)
        connect(outbox, &IconTextButton::doubleClicked, this,
                &GroupCountIndicators::slotQueueDoubleClicked);
    if (unread)
        connect(unread, &IconTextButton::doubleClicked, this,
                &GroupCountIndicators::slotUnreadDoubleClicked);
}

void GroupCountIndicators::watchGroups()
{
    for (Group *group : {groupStore().inbox(), groupStore().outbox()}) {
        if (!group)
            continue;
        // Calling watchGroups twice would connect twice and redraw twice for each update.
        connect(group, &Group::groupUpdated, this, &GroupCountIndicators::slotGroupUpdated);
        slotGroupUpdated(group, 0);
    }
}

void GroupCountIndicators::slotGroupUpdated(Group *group, int)
{
    if (!group)
        return;
    // The window icon is set inside this branch, so it follows the inbox only while the unread
    // button exists.
    if (group == groupStore().inbox() && unread) {
        const int count = group->unreadCount;
        unread->pixmapLabel()->setEnabled(count > 0);
        unread->textLabel()->setText(count > 0 ? withCount(tr("Inbox (%d)"), count) : tr("Inbox"));
        if (window) {
            const QPixmap *icon = count > 0 ? getPixmap(QStringLiteral("message"), QSize(18, 18))
                                            : builtinPixmap(QStringLiteral("orvaneicon"));
            window->setWindowIcon(icon ? QIcon(*icon) : QIcon());
        }
    } else if (group == groupStore().outbox() && outbox) {
        const int count = group->messageCount;
        outbox->pixmapLabel()->setEnabled(count > 0);
        outbox->textLabel()->setText(count > 0 ? withCount(tr("Outbox (%d)"), count)
                                               : tr("Outbox"));
    }
}

void GroupCountIndicators::slotQueueDoubleClicked(bool shift)
{
    if (open && groupStore().outbox())
        open(groupStore().outbox(), indicatorRoute(shift, hasTabs));
}

void GroupCountIndicators::slotUnreadDoubleClicked(bool shift)
{
    // Looked up at each click, so a changed setting takes effect without reconnecting. The group
    // opened can differ from the inbox whose count the button shows.
    Group *group = unreadIndicatorGroup();
    if (open && group)
        open(group, indicatorRoute(shift, hasTabs));
}
