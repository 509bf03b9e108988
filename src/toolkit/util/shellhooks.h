#pragma once

#include "toolkit/util/lifecycle.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

class HookMembers;

class Group;
class QMenu;
class QObject;
class QWidget;

// Texts of transfer errors waiting for the one-second tick, which shows and removes them one
// by one. The accounts append to it; nothing else removes texts.
extern QStringList queuedErrorTexts;

// Everything the application shell calls in the subsystems above the toolkit, as one record.
// Each subsystem fills its part in its registerShellHooks(ShellHooks &); main() calls those
// before start-up. The start-up, tick and quit slots are the Lifecycle base; the members
// below are the other upward calls. An empty member means its owner has not landed: the
// shell then skips the call (counts as zero, null or "nothing to do"), it never fakes one.
class ShellHooks : public Lifecycle
{
public:
    // Start-up step 11: makes and shows the main window, which reopens its groups; returns
    // it (null for failure, which ends start-up). Filled by the main-window code.
    std::function<QWidget *()> createMainWindow;
    // The program's main window now, or null (while it is being made again, for one).
    std::function<QWidget *()> mainWindow;
    // Tick step 4, only while a main window exists: the resting status text comes back once
    // the last passing text is 6 seconds old, and the online indicator is redrawn (going
    // offline aborts the transfers).
    std::function<void()> refreshStatusAndOnlineState;

    // Tick step 3 while "AutoFetch" is set: starts every account whose interval has passed.
    std::function<void(bool force)> autoTransfer;

    // Asked in turn when the main window closes; false keeps it open. The closing flag of
    // the accounts is set and cleared by the check that asks about running transfers.
    QList<std::function<bool(QWidget *window)>> closeChecks;

    // What the new-mail notifier asks of the message store and the contacts.
    std::function<int()> inboxUnreadCount;
    std::function<int()> outboxMessageCount;
    std::function<bool(Group *group, int number)> isMessageRead;
    std::function<QString(Group *group)> groupArrivalSound;
    std::function<QString(const QString &from)> contactSampleForAddress;
    // Calls onUpdate, in receiver's lifetime, whenever the Inbox or the Outbox emits
    // groupUpdated.
    std::function<void(QObject *receiver, std::function<void()> onUpdate)> watchInboxAndOutbox;

    // Calls into the new-mail notifier while it exists (filled by the shell, empty before
    // and after): the store's unread arrival in a group that notifies, the accounts' "some
    // incoming transfer runs", and the options dialog's "UseSystemTray" switch.
    std::function<void(Group *group, int number, const QString &from, const QString &subject)> notifyMessageArrived;
    std::function<void(bool busy)> setTransfersActive;
    std::function<void(bool enabled)> setTrayIconsEnabled;

    // Fillers of named main-window menus ("&Tools", for one), run when the window builds
    // its menus; the window is the menu's owner.
    QMap<QString, QList<std::function<void(QMenu *menu, QWidget *window)>>> menuFillers;

    // The URL launcher until its own Part lands: a command line's URL (never empty;
    // "mailto:" for attachments alone) with the files to attach, no parent window.
    std::function<void(const QString &url, const QStringList &attachments)> launchURLWithAttachments;
    // Opening one link the way the program handles links; false when nothing handled it.
    std::function<bool(const QString &url, QWidget *parent)> launchURL;

    void clear() override;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

// The one record of this run.
ShellHooks &shellHooks();
