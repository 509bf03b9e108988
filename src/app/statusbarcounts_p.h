#pragma once

#include <QObject>
#include <QPointer>
#include <functional>

class Group;
class IconTextButton;
class QWidget;

// How a double click on the outbox or unread indicator opens its group: in a separate window
// with Shift held or when this window has no group tabs, otherwise in this window's tabs.
enum class IndicatorRoute { SeparateWindow, ThisWindow };
IndicatorRoute indicatorRoute(bool shift, bool windowHasTabs);

// The group the unread indicator opens: the one "AutoOpenGroup" names, else the inbox.
Group *unreadIndicatorGroup();

// The outbox and unread indicators of a window with the folder tree. They follow the
// counts of the inbox and the outbox; the inbox's unread count also picks the window icon.
class GroupCountIndicators : public QObject
{
    Q_OBJECT

public:
    using OpenGroup = std::function<void(Group *group, IndicatorRoute route)>;

    GroupCountIndicators(IconTextButton *outbox, IconTextButton *unread, QWidget *window,
                         bool windowHasTabs, OpenGroup open);

    // Follows the store's inbox and outbox and draws both once.
    void watchGroups();

public slots:
    void slotGroupUpdated(Group *group, int number);
    void slotQueueDoubleClicked(bool shift);
    void slotUnreadDoubleClicked(bool shift);

private:
    QPointer<IconTextButton> outbox;
    QPointer<IconTextButton> unread;
    QPointer<QWidget> window;
    bool hasTabs = false;
    OpenGroup open;
};
