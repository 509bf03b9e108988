#pragma once

#include "contacts/contact.h"

#include <QDate>
#include <QString>

// One contact read from a foreign source (a vCard, a directory, another program) before it
// becomes a Contact or is shown in the contact editor. A value: every holder owns its copy.
struct ContactRecord
{
    QString title;
    QString firstName;
    QString surname;
    QString address; // the e-mail address; a source may put several here
    QString organisation;
    QString jobTitle;
    QString department;
    QString notes;
    ContactAddress home;
    ContactAddress work;
    QDate birthday;

    bool operator==(const ContactRecord &other) const = default;
    bool isEmpty() const { return *this == ContactRecord(); }

    // The street lines of each block, however the source broke them, become the first line,
    // the second, and the rest joined with ", ".
    void reflowAddressLines();
};
