#pragma once

#include <QObject>
#include <QString>

class Group;
class GroupViewer;

// What the store tells the layers above it: the global log, the main window's status and
// progress, the new-mail notifier, the message lists, the folder trees and the subscription
// window. Each listener connects in its own registration; any number may listen.
class StoreEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // One line of the global log.
    void logLine(const QString &line);
    // The main window's status text; with neither flag a passing text.
    void status(const QString &text, bool permanent, bool temporary);
    // The main window's progress bar; total 0 resets it.
    void progress(qint64 done, qint64 total);
    // An unread message stored in a group that notifies of new mail.
    void messageArrived(Group *group, int number, const QString &from, const QString &subject);
    // Every open message list refreshes the message (0: the whole group).
    void messageUpdated(Group *group, int number);
    // Every open message list drops the message's row.
    void messageRemoved(Group *group, int number);
    // A group was made: every folder tree shows it.
    void groupAdded(Group *group);
    // The newsgroups changed: the subscription window lists them again.
    void newsgroupsChanged();
    // The list's progress bar while a group opens; total 0 resets it.
    void viewerProgress(GroupViewer *viewer, int done, int total);
    // A group that opened in slices could not be opened after all (its files are damaged,
    // or its Index unreadable): the list that waited for it shows nothing.
    void viewerOpenFailed(GroupViewer *viewer, Group *group);
    // A group opening in slices has read its Index and holds its Overview lines: the list
    // that waits for it may show its first screen now (Group::firstScreenSummary), long
    // before the summaries are complete.
    void viewerFirstScreen(GroupViewer *viewer, Group *group);
};

StoreEvents &storeEvents();

// Shorthands for the notices the store gives often.
void storeLog(const QString &line);
void storeStatus(const QString &text);
