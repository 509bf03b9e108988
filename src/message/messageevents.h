#pragma once

#include <QObject>

// What the messages tell the subsystems above them: the progress of a batch import, which
// the main window's progress bar follows. Each listener connects in its own registration;
// any number may listen.
class MessageEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // An import over that many bytes begins; so many are read; it has ended.
    void progressStarted(qint64 total);
    void progressMade(qint64 done);
    void progressEnded();
};

MessageEvents &messageEvents();
