#pragma once

#include <QObject>

class Filter;
class KnownSender;
class MailingList;

// What the filters tell the subsystems above them: the windows that follow the filter, known
// sender and mailing-list lists, and the address book, which follows the mailing lists. Each
// listener connects in its own registration; any number may listen.
class FilterEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // A filter was made or read; a filter is going (still whole while this is emitted).
    void filterAdded(Filter *filter);
    void filterRemoved(Filter *filter);
    void knownSenderAdded(KnownSender *sender);
    void knownSenderRemoved(KnownSender *sender);
    void mailingListAdded(MailingList *list);
    void mailingListRemoved(MailingList *list);
};

FilterEvents &filterEvents();
