/*
 * Turns the addresses of a message, a single address or the cards of a vCard into contact editors.
 * The sender and a header's addresses are first looked up in the address book, and only new ones
 * get an empty editor to be completed; a known sender can be shown instead. New contacts other
 * than cards go through openNewContact().
 */
#include "contacts/contactsfrommessages_p.h"

#include "compose/identitylookups.h"
#include "contacts/contact.h"
#include "contacts/contacteditor.h"
#include "contacts/contactrecord_p.h"
#include "contacts/contactstore.h"
#include "contacts/vcard_p.h"
#include "message/addresses.h"
#include "message/message.h"
#include "toolkit/msgbox.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>

namespace {

QString messageText(const char *text)
{
    return QCoreApplication::translate("ContactsFromMessages", text);
}

void openNewContact(const QString &name, const QString &address, const QString &organisation,
                    QWidget *parent)
{
    // show() returns at once, so a header with several new addresses has its editors open side by
    // side.
    auto *editor = new ContactEditor(name, address, organisation, parent);
    editor->show();
}

} // namespace

void deriveContact(const Message &message, QWidget *parent)
{
    QString name = extractRealName(message.from(), false, true);
    if (name.isEmpty())
        name = extractRealName(message.replyTo(), false, true);
    const QString replyAddress = extractAddress(message.replyTo(), false);
    const QString fromAddress = extractAddress(message.from(), false);
    // Blanked when the book already has the address: from here on an empty string means nothing to
    // add.
    const QString reply = findContactByAddress(replyAddress) ? QString() : replyAddress;
    const QString from = findContactByAddress(fromAddress) ? QString() : fromAddress;

    if (reply.isEmpty() && from.isEmpty()) {
        if (!MsgBox::confirm(parent, messageText("This contact is already in your address book"),
                             messageText("&Show Me"), messageText("OK"), 2))
            return;
        // Looked up by the full addresses again, since reply and from are blank by now; the reply
        // address goes first.
        Contact *known = findContactByAddress(replyAddress);
        if (!known)
            known = findContactByAddress(fromAddress);
        openContactEditor(known, nullptr, parent);
        return;
    }
    QString chosen;
    // Two spellings that differ only in case count as one address and raise no question; the
    // branch below then takes the reply address.
    if (!reply.isEmpty() && !from.isEmpty() && reply.compare(from, Qt::CaseInsensitive) != 0) {
        const QString question =
            messageText("This message specifies a from address of '") + from
            + messageText("'\nand a reply address of '") + reply
            + messageText("'\nWhich do you want to add to your address book?");
        chosen = MsgBox::confirm(parent, question, messageText("&From Address"),
                                 messageText("&Reply Address"), 2)
            ? from
            : reply;
    } else {
        chosen = reply.isEmpty() ? from : reply;
    }
    // A name that only repeats the address is no name, so the editor gets an empty one.
    if (name == chosen)
        name.clear();
    openNewContact(name, chosen, message.organization(), parent);
}

void deriveContactsFromHeader(const Message &message, const QString &headerName, QWidget *parent)
{
    const QStringList entries = splitAddressList(message.header(headerName, false));
    if (entries.isEmpty())
        return;
    bool opened = false;
    for (const QString &entry : entries) {
        QString name = extractRealName(entry, false, true);
        const QString address = extractAddress(entry, false);
        if (name == address)
            name.clear();
        // Addresses of the user's own identities are passed over like known ones, and the message
        // at the end covers both.
        if (findContactByAddress(address) || isIdentityAddress(address))
            continue;
        openNewContact(name, address, QString(), parent);
        opened = true;
    }
    // The text goes in as an argument to "%s", so a percent sign in a translation is not read as a
    // format.
    if (!opened)
        showMessageTo(parent, MessageInformation, "%s",
                      messageText("The selected addresses are already in your address book")
                          .toLocal8Bit().constData());
}

void newContactForAddress(const QString &address, QWidget *parent)
{
    openNewContact(QString(), address, QString(), parent);
}

bool openVCard(const QString &text, QWidget *parent)
{
    bool opened = false;
    // A card for each person the attachment holds: merged into one they would be lost.
    for (ContactRecord record : readVCards(text)) {
        auto *editor = new ContactEditor(&record, parent);
        editor->show();
        opened = true;
    }
    return opened;
}
