/*
 * Turns one row and one column kind into a value to sort by, a number with a tie-breaker or a
 * normalised text, read from the row's summary, the group's index or the column's shown text.
 */
#include "folders/rowsortvalue.h"

#include "folders/groupvieweritem_p.h"
#include "folders/messagecolumns.h"
#include "folders/messagelist.h"

#include "store/groupindex.h"

#include <QCollator>

// Made at the first call and shared from then on, so a later change of the default locale does not
// reach it.
const QCollator &rowCollator()
{
    static const QCollator collator;
    return collator;
}

RowSortValue rowSortValue(const MessageList *list, MessageRows::Row row, int kind)
{
    using namespace MessageColumnKind;
    RowSortValue value;
    const RowSummary message = list->summaryOf(row);
    // A row without a message leaves g null and n 0, and the index cases below then fall back to a
    // fixed value.
    Group *g = message.isValid() ? message.group() : nullptr;
    const int n = message.isValid() ? message.number() : 0;
    switch (kind) {
    case Unread: value.number = g && indexIsRead(g, n) ? 1 : 0; break;
    // The number separates a reply (1) from another message whose subject has the same normal form
    // (0).
    case Subject: {
        bool reply = false;
        value.text = subjectNormalForm(message.isValid() ? message.subject() : QString(), &reply);
        value.hasText = true;
        value.number = reply ? 1 : 0;
        break;
    }
    case Received:
        value.number = message.isValid() ? message.receivedSeconds() : 0;
        value.second = n;
        break;
    case Sent: value.number = message.isValid() ? message.sentSeconds() : 0; break;
    case Number: value.number = n; break;
    case Importance:
        // High is 2, low is 0 and anything else is 1, a row without a message included.
        value.number = g && indexIsHighImportance(g, n) ? 2 : (g && indexIsLowImportance(g, n) ? 0 : 1);
        break;
    case Downloaded: value.number = g && indexIsHeaderOnly(g, n) ? 0 : 1; break;
    case Flagged: value.number = g && indexIsFlagged(g, n) ? 1 : 0; break;
    case Attachments: value.number = g && indexHasAttachments(g, n) ? 1 : 0; break;
    case Score: value.number = GroupViewerItem::scoreOf(list, row); break;
    case Size: value.number = message.isValid() ? message.size() : 0; break;
    case Locked: value.number = g && indexIsLocked(g, n) ? 1 : 0; break;
    case Replied: value.number = g && indexIsReplied(g, n) ? 1 : 0; break;
    case ThreadCounts: break;
    case Junk: value.number = message.isValid() ? message.junkProbability() : 0; break;
    default:
        value.text = GroupViewerItem::columnTextOf(list, row, kind, false).toLower();
        value.hasText = true;
        break;
    }
    return value;
}
