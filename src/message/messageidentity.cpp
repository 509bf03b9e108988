// The identity a reply, receipt or decryption answers with.
#include "message/message.h"

#include "message/messagefileports.h"

// The group decides first, then the addresses, and the primary identity is the last resort; the
// result is null when there are no identities at all.
Identity *Message::identity(bool preferSender) const
{
    MessageIdentities &identities = *messageIdentities();
    if (group) {
        if (Identity *found = identities.groupIdentity(group))
            return found;
        if (number != 0)
            if (Identity *found = identities.recordedIdentity(group, number))
                return found;
    }
    if (preferSender)
        if (Identity *found = identities.identityForAddresses(from()))
            return found;
    // From comes last, so a recipient that is one of the user's addresses wins over the sender.
    for (const QString &list : {to(), cc(), from()})
        if (Identity *found = identities.identityForAddresses(list))
            return found;
    return identities.primaryIdentity();
}
