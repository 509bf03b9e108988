#pragma once

#include <QString>
#include <QStringList>

class Contact;
struct ContactRecord;

// The vCard of one contact, version 2.1 or 3.0, with CR LF line ends (3.0 folded at 75
// characters). Links must be resolved by the caller.
QString writeVCard(const Contact &contact, bool version21);

// Reads vCard text into record, replacing every field; cards in the text merge into one
// record. Cannot fail: what it does not understand it skips.
bool readVCard(const QString &text, ContactRecord &record);

// The BEGIN:VCARD ... END:VCARD blocks of a text, one per card; a text without a BEGIN line
// is one block as it stands.
QStringList splitVCards(const QString &text);
