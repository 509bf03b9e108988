// The identity a reply, receipt or decryption answers with.
#include "message/message.h"

#include "message/messagefilehooks.h"

Identity *Message::identity(bool preferSender) const
{
    const MessageFileHooks &hooks = messageFileHooks();
    if (group) {
        if (hooks.groupIdentity)
            if (Identity *found = hooks.groupIdentity(group))
                return found;
        if (number != 0 && hooks.recordedIdentity)
            if (Identity *found = hooks.recordedIdentity(group, number))
                return found;
    }
    if (hooks.identityForAddresses) {
        if (preferSender)
            if (Identity *found = hooks.identityForAddresses(from()))
                return found;
        for (const QString &list : {to(), cc(), from()})
            if (Identity *found = hooks.identityForAddresses(list))
                return found;
    }
    return hooks.primaryIdentity ? hooks.primaryIdentity() : nullptr;
}
