#pragma once

#include <QObject>

class Filter;
class KnownSender;
class MailingList;

// The filters' models are plain objects; the windows that hold one learn of its end here, so
// that no window reads or writes an object that has gone. The registration feeds it from the
// filters' removal hooks.
class ModelWatch : public QObject
{
    Q_OBJECT

public:
    static ModelWatch &instance();

signals:
    void filterDestroyed(Filter *filter);
    void mailingListDestroyed(MailingList *list);
    void knownSenderDestroyed(KnownSender *sender);
};
