#pragma once

#include <QDialog>
#include <QPointer>

#include <QSystemTrayIcon>

class Group;
class GroupViewer;

// The new-mail notifier: one chime per batch of transfers, a pop-up listing the unread
// arrivals (subject and sender), and two tray icons, "unread" while the Inbox holds unread
// messages and "outbox" while the Outbox holds any. Exactly one exists from start-up to quit.
class NewMail : public QDialog
{
    Q_OBJECT
public:
    explicit NewMail(QWidget *parent = nullptr);
    ~NewMail() override;

    // The program's notifier while it exists, else null.
    static NewMail *instance();

    // An arrival the store stored in a group that notifies; from and subject as the
    // message has them.
    void messageArrived(Group *group, int number, const QString &from, const QString &subject);
    // True while any incoming transfer runs; the end of the last one re-arms the chime.
    void setTransfersActive(bool busy);
    void setTrayIconsEnabled(bool enabled);

    bool isShown() const { return shown; }
    bool isChimeArmed() const { return chimeArmed; }
    QSystemTrayIcon *unreadTrayIcon() const { return unreadIcon; }
    QSystemTrayIcon *outboxTrayIcon() const { return outboxIcon; }
    bool isUnreadIconShown() const { return unreadIconShown; }
    bool isOutboxIconShown() const { return outboxIconShown; }
    // The pop-up's list, a message list in its new-mail mode (columns Subject and From, no
    // group): its rows open, delete and offer the list's menu like those of any list.
    GroupViewer *arrivalList() const { return arrivals; }

public slots:
    void reject() override;
    void slotGroupUpdated(Group *group, int number);

private:
    QSystemTrayIcon *makeTrayIcon(const QString &imageName);
    void syncTrayIcons();

    bool shown = false;
    bool chimeArmed = true;
    QPointer<QSystemTrayIcon> unreadIcon;
    QPointer<QSystemTrayIcon> outboxIcon;
    bool unreadIconShown = false;
    bool outboxIconShown = false;
    GroupViewer *arrivals = nullptr;
};

// Makes the notifier, which follows the Inbox, the Outbox and the accounts' incoming
// transfers for as long as it lives; false when it could not be made.
bool createNewMailNotifier();
// Deletes the notifier (its tray icons go with it).
void deleteNewMailNotifier();
