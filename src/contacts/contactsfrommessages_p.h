#pragma once

#include <QString>

class Message;
class QWidget;

// Contact editors prefilled from a message, for the user to complete and add.

// The sender: the From or the Reply-To address, whichever is new (asked when both are and
// differ); a sender already in the book is offered to be shown instead.
void deriveContact(const Message &message, QWidget *parent);
// Every new address of one header ("To", "CC", "Reply-To"), an editor each.
void deriveContactsFromHeader(const Message &message, const QString &headerName, QWidget *parent);
// One address, from a link's menu.
void newContactForAddress(const QString &address, QWidget *parent);
// The editor on each card of a vCard text (an attachment); false when it holds no card.
bool openVCard(const QString &text, QWidget *parent);
