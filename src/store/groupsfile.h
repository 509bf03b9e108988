#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include "store/grouptypes.h"

class Group;

// One group's line of the groups file "Groups/Index": the escaped name, then TAB-separated
// fields, each a tag letter and its value.
struct GroupsFileEntry
{
    QString name;
    int id = 0;
    GroupType type = GroupType::None;
    int messageCount = 0;
    int lowestNumber = 0;
    int unreadCount = 0;
    int highestNumber = 0;
    int accountId = 0;
    int tidyDays = 0;
    int flaggedCount = 0;
    quint32 flags = 0;
    int parentId = 0;
    int identityId = 0;
    int tidyTargetId = 0;
    QString columnString;
    QString sortString;
    QString grouping;
    int deadlineOffset = 0;
    QString arrivalSound;
    QString signatureName;
    QString extraText;

    bool operator==(const GroupsFileEntry &) const = default;
};

struct GroupsFileContents
{
    int lastGroupId = 0;
    // The first line held a number.
    bool lastGroupIdRead = false;
    // The lines that read whole.
    QList<GroupsFileEntry> entries;
    // The names of the lines that did not: fewer than six parts, no id, a number that does
    // not read (garbage, overflow) or a tag given twice (two lines run together).
    QStringList damaged;
    // The closing "end" line was read; a file without it was cut short.
    bool endMark = false;
};

// Lines of fewer than six parts (the name and five fields) make no entry; unknown tags
// are passed over; a line "end" stops the reading; empty lines are passed over.
GroupsFileContents parseGroupsFile(const QByteArray &bytes);
QByteArray groupsFileLine(const GroupsFileEntry &entry);
QByteArray groupsFileBytes(const GroupsFileContents &contents);

// Adds the entries of other whose ids contents lacks and takes the higher last id; the
// number of entries added.
int mergeGroupsFileContents(GroupsFileContents &contents, const GroupsFileContents &other);

GroupsFileEntry groupsFileEntry(const Group &group);

QString groupsFilePath();
// Reads the groups file (or its ".backup" copy) into the group store; both missing gives the
// special groups of a fresh configuration. A file without its "end" line keeps the groups
// it names and gains those only its backup names.
bool readGroupsFile(bool fromBackup);
// While readGroupsFile runs (it makes the missing special groups).
bool groupsFileBeingRead();
// Whether the last read took the groups file itself, whole and with nothing to mend: only
// then do its lines stand for the folders as the last save left them.
bool groupsFileReadWhole();
// Writes the groups file when loaded and dirty, then every IMAP group's IMAP file.
bool writeGroupsFile();
