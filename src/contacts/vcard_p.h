#pragma once

#include <QList>
#include <QString>

#include <functional>

class Contact;
class ImportReport;
class QIODevice;
struct ContactRecord;

// The vCard of one contact, version 2.1 or 3.0, with CR LF line ends (3.0 folded at 75
// characters). Links must be resolved by the caller.
QString writeVCard(const Contact &contact, bool version21);

// Reads vCard text into record, replacing every field; cards in the text merge into one
// record. Cannot fail: what it does not understand it skips.
bool readVCard(const QString &text, ContactRecord &record);

// The records of the BEGIN:VCARD ... END:VCARD cards of a text, one per card that holds
// anything to keep; a text without a BEGIN line is one card as it stands.
QList<ContactRecord> readVCards(const QString &text);

// The cards of a vCard file's bytes (the local 8-bit encoding unless a CHARSET says
// otherwise), each handed to take as it ends. Memory stays within a small multiple of the
// largest value kept: photos, sounds, keys and whatever else the address book has no field
// for stream past undecoded. Into report goes what was not kept, card by card.
void readVCardFile(QIODevice &device, ImportReport &report,
                   const std::function<void(const ContactRecord &)> &take);
