#pragma once

#include <QString>

#include <functional>

class HookMembers;

// What a recipient's address-book entry asks of messages sent to it.
struct ContactSendOptions
{
    bool overrides = false;
    bool sign = false;
    bool encrypt = false;
    bool receipt = false;
    QString charset;
};

// Services of higher layers that the compose window uses when they are installed.
struct ComposeHooks
{
    // The send preferences of the contact with that bare address; none when not set.
    std::function<ContactSendOptions(const QString &address)> contactSendOptions;
    // A reply's recipient joins the address book: an automatic contact with that display
    // name and bare address, unless a contact has the address already.
    std::function<void(const QString &name, const QString &address)> addAutomaticContact;

    // Every member by name, filled or not (the check that start-up fills the seams).
    void listMembers(HookMembers &members) const;
};

ComposeHooks &composeHooks();
