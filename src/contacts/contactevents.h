#pragma once

#include <QObject>

// What the address book tells the subsystems above it. Each listener connects in its own
// registration (the calendar, which shows the contacts' birthdays); any number may listen.
class ContactEvents : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // A contact came, went or was edited, so a birthday may have come, gone or moved.
    void birthdaysChanged();
};

ContactEvents &contactEvents();
