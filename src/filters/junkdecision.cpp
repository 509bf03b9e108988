/*
 * Decides whether an arriving message is junk. Mail from known people passes at once; then the
 * classifier's score is held against a threshold; last, a message with no sign of being addressed
 * to the user or sent through a mailing list is called junk. The first test that gives an answer
 * ends the check, so their order matters. Counted verdicts go into the classifier's state and mark
 * it for saving.
 */
#include "filters/junkdecision.h"

#include "filters/filterports.h"
#include "filters/junkfilter.h"
#include "filters/knownsenders.h"

#include "message/addresses.h"
#include "message/message.h"
#include "message/messageports.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/globallog.h"

#include <QCoreApplication>

namespace {

bool isContact(const QString &address)
{
    return contactAddresses()->isContactAddress(address);
}

bool knownPerson(const QString &address)
{
    // A known sender pattern of * matches empty text too, so without this a message with no
    // Resent-From could pass as known.
    if (address.isEmpty())
        return false;
    return (Config::getBool(ConfigKey::JunkCheckContacts) && isContact(address))
           || (Config::getBool(ConfigKey::JunkCheckWhitelist) && isKnownSender(address));
}

QString bareAddress(const QString &text)
{
    return extractAddress(text);
}

} // namespace

bool bayesJunk(Message &message, int *percent)
{
    // A negative setting would wrap to a huge unsigned count, hence the floor of 0. With 50
    // required, 60 junk and 40 good messages give false and leave percent unwritten.
    const quint32 required = quint32(qMax(0, Config::getInt(ConfigKey::BayesRequiredMessages)));
    if (junkMessageCount(true) < required || goodMessageCount(true) < required)
        return false;
    const int value = junkScore(message);
    if (percent)
        *percent = value;
    const int threshold = Config::getInt(ConfigKey::BayesThreshold);
    globalLog(QCoreApplication::translate("Filter", "Assigned Bayesian junk probability of %1% (threshold = %2%)")
                  .arg(value)
                  .arg(threshold));
    return value >= threshold;
}

bool isJunk(Message &message, int *percent, bool count)
{
    int unused = 0;
    int &value = percent ? *percent : unused;
    value = 0;
    // A From that names one of the user's own identities skips both known-people checks, so such
    // mail has to get through the tests below.
    const bool fromOwnIdentity = ownIdentities()->hasIdentityAddress(message.from());
    if (!fromOwnIdentity) {
        if (knownPerson(bareAddress(message.from())))
            return false;
        if (knownPerson(bareAddress(message.header(QStringLiteral("Resent-From")))))
            return false;
    }
    if (Config::getBool(ConfigKey::BayesEnabled) && bayesJunk(message, &value)) {
        if (count) {
            ++junkState().junkByAdaptive;
            junkData().setDirty(true);
        }
        return true;
    }
    if (!Config::getBool(ConfigKey::FilterSpam))
        return false;
    if (message.isAddressedToMe(true))
        return false;
    if (isAddressedToOwnAddress(message.to() + QLatin1Char(',') + message.cc()))
        return false;
    if (!message.header(QStringLiteral("Mailing-List")).isEmpty())
        return false;
    if (!message.header(QStringLiteral("X-Loop")).isEmpty())
        return false;
    const QString replyTo = bareAddress(message.replyTo());
    // Any text contains the empty string, so an absent Reply-To must be ruled out before the
    // search.
    if (!replyTo.isEmpty() && (message.to().contains(replyTo) || message.cc().contains(replyTo)))
        return false;
    if (bareAddress(message.header(QStringLiteral("Sender"))).contains(QLatin1String("owner")))
        return false;
    if (bareAddress(message.header(QStringLiteral("Return-Path"))).contains(QLatin1String("owner")))
        return false;
    if (count) {
        ++junkState().junkByBasic;
        junkData().setDirty(true);
    }
    return true;
}

bool isJunkMessage(Message &message, bool count)
{
    return isJunk(message, nullptr, count);
}

void addKnownSender(const QString &address)
{
    if (Config::getBool(ConfigKey::JunkCheckContacts) && isContact(address))
        return;
    // A rejected address is left alone: an accepting entry filed under it would win over the
    // rejection.
    if (Config::getBool(ConfigKey::JunkCheckWhitelist)
        && (isKnownSender(address) || isRejectedSender(address)))
        return;
    new KnownSender(address, false, true, true);
}
