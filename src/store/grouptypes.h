#pragma once

#include <QList>
#include <QtGlobal>

// Type codes of a group, as stored in the groups file's "T" field. A file may hold a number
// none of these name; it is kept as read.
enum class GroupType : int {
    // No type given: an entry not filled in, a Group file's zero.
    None = 0,
    Inbox = 1,
    Mailbox = 2,
    Outbox = 17,
    SentMail = 25,
    SentNews = 26,
    WasteBasket = 33,
    Drafts = 49,
    Folder = 65,
    JunkFolder = 74,
    IMAPInbox = 80,
    IMAPFolder = 81,
    MailingListFolder = 88,
    Newsgroup = 97,
    Feed = 113,
};

// The type a stored number names. Every number is kept, named or not, as the groups and
// Group files' readers always did, so a file from a newer version keeps its types.
constexpr GroupType groupTypeFromNumber(int number)
{
    return static_cast<GroupType>(number);
}

constexpr int groupTypeNumber(GroupType type)
{
    return static_cast<int>(type);
}

// The group types that can hold copied or moved messages: every type but a feed.
inline QList<GroupType> messageGroupTypes()
{
    using enum GroupType;
    return {Inbox,      Mailbox,    Outbox,     SentMail,          SentNews,  WasteBasket, Drafts,
            Folder,     JunkFolder, IMAPInbox,  IMAPFolder, MailingListFolder, Newsgroup};
}

// Bits of a group's flags ("F" field).
namespace GroupFlag {
enum : quint32 {
    Threads = 0x1,
    ShowReadAndUnread = 0x2,
    Moderated = 0x4,
    NewArrivals = 0x8,
    HeadersOnly = 0x10,
    StatusKnown = 0x20,
    PostingAllowed = 0x40,
    NeedsRepair = 0x80,
    StopFetching = 0x100,
    TidyOnlyRead = 0x200,
    Notify = 0x400,
    TidyFilters = 0x800,
    ListIfAllRead = 0x1000,
    CountChildren = 0x2000,
    NoArchive = 0x4000,
    RandomSignature = 0x8000,
    NoSignature = 0x10000,
    HideDeleted = 0x20000,
    NewSubscription = 0x40000,
    HideIfEmpty = 0x80000,
    Tagline = 0x100000,
    Sign = 0x200000,
    // Server state of a group, never taken over from a model group.
    StateMask = 0x400E4,
};
}
