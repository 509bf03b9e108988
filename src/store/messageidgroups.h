#pragma once

#include <QList>
#include <QString>

// What the Message-ID table asks of the groups it points into.
class MessageIdGroups
{
public:
    enum class CopyState { Live, Deleted, Removed, Missing };
    struct NamedCopy
    {
        QString messageId;
        qint32 groupId = 0;
        qint32 number = 0;
    };

    virtual ~MessageIdGroups() = default;

    virtual bool groupExists(qint32 groupId) = 0;
    // Whether the id was ever given to a group: copies in a group deleted since are gone,
    // not damaged.
    virtual bool groupIdGivenOut(qint32 groupId) = 0;
    virtual bool isNewsgroup(qint32 groupId) = 0;
    virtual qint32 lowestNumber(qint32 groupId) = 0;
    // The highest number the group has given out: a copy above it is damage.
    virtual qint32 highestNumber(qint32 groupId) = 0;
    virtual CopyState copyState(qint32 groupId, qint32 number) = 0;
    virtual bool isHeaderOnly(qint32 groupId, qint32 number) = 0;
    // A line for the global log.
    virtual void log(const QString &line) = 0;
    // The status bar's text and progress while the log is expired; total 0 resets it.
    virtual void progress(const QString &text, qint64 done, qint64 total) = 0;
    // Every live copy the groups' own records name; false when they cannot be read or are
    // not known, and then the log's readable lines and the table held before are all there
    // is. Asked when the log turns out damaged.
    virtual bool liveCopies(QList<NamedCopy> &copies) = 0;
    // How many messages the groups hold: a rebuild files about one identifier for each.
    virtual qsizetype storedMessages() = 0;
};

// The answer before the group list is loaded: every positive id is an existing mail group
// whose messages are all live and complete; nothing is logged, and the groups' own records
// are not known.
class GroupsNotYetLoaded : public MessageIdGroups
{
public:
    bool groupExists(qint32 groupId) override { return groupId > 0; }
    bool groupIdGivenOut(qint32 groupId) override { return groupId > 0; }
    bool isNewsgroup(qint32) override { return false; }
    qint32 lowestNumber(qint32) override { return 0; }
    qint32 highestNumber(qint32) override { return INT32_MAX; }
    CopyState copyState(qint32, qint32) override { return CopyState::Live; }
    bool isHeaderOnly(qint32, qint32) override { return false; }
    void log(const QString &) override {}
    void progress(const QString &, qint64, qint64) override {}
    bool liveCopies(QList<NamedCopy> &) override { return false; }
    qsizetype storedMessages() override { return 0; }
};

// The one every table answers with until the store's start-up gives it the group list's.
GroupsNotYetLoaded &groupsNotYetLoaded();
