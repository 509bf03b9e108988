/*
 * Turns the address and group texts of a message into answers: which groups it reaches, whether a
 * text needs encoding, whether archiving is forbidden, what the address book prefers. The texts
 * are split into entries on every call and nothing is cached, so an answer follows the fields as
 * they stand. Mailing lists are recognised by bare address and lead to their group by id, while
 * newsgroups are looked up by name. After a send, rememberRecipients feeds the recipients back as
 * contacts and known senders.
 */
#include "compose/composerecipients.h"

#include "compose/composeports.h"
#include "compose/identity.h"
#include "compose/identitylookups.h"
#include "filters/junkdecision.h"
#include "filters/mailinglist.h"
#include "message/addresses.h"
#include "message/charsets.h"
#include "message/headerwords.h"
#include "store/group.h"
#include "store/grouplist.h"
#include "store/grouptypes.h"

#include <QStringList>

namespace {

// Blank entries vanish, so "a, ,b," gives a and b. The joined text of mailAddressList relies on
// this.
QStringList commaEntries(const QString &text)
{
    QStringList entries;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            entries.append(trimmed);
    }
    return entries;
}

// An entry that is no list, or whose list has no group, adds nothing. Two entries of one list add
// its group twice.
void addListGroups(const QStringList &entries, QList<Group *> &groups)
{
    for (const QString &entry : entries)
        if (MailingList *list = findMailingListByAddress(extractAddress(entry)))
            if (Group *group = findGroupById(list->groupId()))
                groups.append(group);
}

void addNewsgroups(const QString &names, QList<Group *> &groups)
{
    for (const QString &name : commaEntries(names))
        if (Group *group = findOrCreateGroup(name, GroupType::Newsgroup, nullptr, false))
            groups.append(group);
}

} // namespace

bool ComposeRecipients::fillsAdvancedFields() const
{
    return !bcc.isEmpty() || !replyTo.isEmpty() || !followupTo.isEmpty();
}

QString ComposeRecipients::mailAddressList() const
{
    // Empty fields are not left out: "a", "" and "b" give "a,,b", so a reader has to skip empty
    // entries.
    return to + QLatin1Char(',') + cc + QLatin1Char(',') + bcc;
}

QList<Group *> ComposeRecipients::targetGroups(bool mail, bool news) const
{
    QList<Group *> groups;
    // Mail wins when both flags are set, and with neither the result is empty.
    if (mail) {
        addListGroups(commaEntries(mailAddressList()), groups);
    } else if (news) {
        addNewsgroups(newsgroups, groups);
        addListGroups(commaEntries(cc), groups);
    }
    return groups;
}

bool ComposeRecipients::needEncoding(bool mail, bool news) const
{
    // From, Cc and Reply-To count in both modes, so only the other four depend on a flag.
    return needsEncoding(from) || (mail && needsEncoding(to)) || needsEncoding(cc)
           || (mail && needsEncoding(bcc)) || needsEncoding(replyTo) || (news && needsEncoding(followupTo))
           || (news && needsEncoding(newsgroups));
}

bool ComposeRecipients::reachNoArchiveGroup(bool mail, bool news) const
{
    // The two flags act independently here, unlike in targetGroups: mail adds To and Bcc to Cc,
    // and news adds the newsgroups.
    const QString addresses = mail ? QStringList{to, cc, bcc}.join(QStringLiteral(", ")) : cc;
    return anyNoArchiveGroup(addresses, news ? newsgroups : QString());
}

bool anyNoArchiveGroup(const QString &addresses, const QString &newsgroups)
{
    QList<Group *> groups;
    addListGroups(splitAddressList(addresses), groups);
    addNewsgroups(newsgroups, groups);
    for (Group *group : std::as_const(groups))
        if (group->hasFlag(GroupFlag::NoArchive))
            return true;
    return false;
}

RecipientPreferences recipientPreferences(const QString &addressList)
{
    RecipientPreferences wanted;
    for (const QString &entry : splitAddressList(addressList)) {
        const ContactSendOptions options = recipientContacts()->contactSendOptions(extractAddress(entry));
        // A contact without preferences of its own neither sets found nor counts as disagreeing.
        if (!options.overrides)
            continue;
        // Comparing with the previous contact is enough, because differing is never cleared: sign
        // values true, false, true end as true with differing set.
        if (wanted.found
            && (options.sign != wanted.sign || options.encrypt != wanted.encrypt || options.receipt != wanted.receipt))
            wanted.differing = true;
        wanted.sign = options.sign;
        wanted.encrypt = options.encrypt;
        wanted.receipt = options.receipt;
        wanted.found = true;
        const int mib = ::charsetMib(options.charset);
        if (mib != 0) {
            // The first known character set stays; a later different one only sets differing.
            if (wanted.charsetMib != 0 && wanted.charsetMib != mib)
                wanted.differing = true;
            else
                wanted.charsetMib = mib;
        }
    }
    return wanted;
}

void rememberRecipients(const QString &addressList, bool addContacts, bool whitelist)
{
    for (const QString &entry : splitAddressList(addressList)) {
        const QString address = extractAddress(entry);
        if (address.isEmpty() || identityForAddresses(address) || findMailingListByAddress(address))
            continue;
        if (addContacts) {
            QString name = extractRealName(entry, false, true);
            // Strips one pair of enclosing quotes. The size check keeps a lone quote character
            // from counting as both ends.
            if (name.size() >= 2 && name.startsWith(QLatin1Char('"')) && name.endsWith(QLatin1Char('"')))
                name = name.mid(1, name.size() - 2);
            recipientContacts()->addAutomaticContact(headerSafeText(name), address);
        }
        if (whitelist)
            addKnownSender(address);
    }
}
