#pragma once

#include <QObject>

class Identity;

// Tells open windows that an identity came or went. A window holding an identity
// connects to identityRemoved and lets go of it before the object is freed.
class IdentityNotifier : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void added(Identity *identity);
    // Emitted at the start of the identity's destructor; the pointer is still valid.
    void removed(Identity *identity);
};

IdentityNotifier &identityNotifier();

// Called by the identity's constructor and destructor.
void identityAdded(Identity *identity);
void identityRemoved(Identity *identity);
