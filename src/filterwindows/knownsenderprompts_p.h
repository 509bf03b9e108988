#pragma once

#include <QString>

class Message;
class QWidget;

// Asks ("Add New Address", "E-mail Address:") for an address, starting from the one given,
// and makes the answer an accepted known sender (ownAddress: one of the user's own
// addresses). An empty answer or a cancel changes nothing.
void promptAddSender(const QString &address, bool ownAddress, QWidget *parent);
// The same for an address of a "mailto:" link; nothing for an empty address.
void whitelistAddress(const QString &address, QWidget *parent);
// The same for the bare address of the message's sender.
void whitelistSender(const Message &message, QWidget *parent);
