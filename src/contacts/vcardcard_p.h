#pragma once

// One vCard being read, a logical line at a time: the property table that fills its record
// (the 2.1, 3.0 and 4.0 parameter forms alike), and what the card could not keep.
#include "contacts/contactrecord_p.h"
#include "contacts/vcardlines_p.h"

#include <QByteArray>
#include <QList>
#include <QString>

class ImportReport;
struct VCardLoss;
struct VCardParameters;

// Where the card's bytes come from: a file in the local 8-bit encoding (whose CHARSET
// parameters are believed), or text already decoded and handed over as UTF-8.
enum class VCardSource { LocalFile, DecodedText };

// The property name of a head: its first piece, without a group prefix ("item1.EMAIL").
QByteArray vCardPropertyName(const QByteArray &head);
// The properties whose values the reader reads; every other value streams past undecoded.
bool vCardReadsProperty(const QByteArray &name);

// One card being read: the record so far, and what it could not keep.
class VCardCardReader
{
public:
    explicit VCardCardReader(VCardSource source) : source(source) {}

    void read(VCardLineReader::Line &line);
    void loseDamagedLine();
    // The card's record; false, and told, when it holds nothing to keep.
    bool finish(ContactRecord &out, ImportReport *report, qint64 firstLine);

private:
    void apply(const QByteArray &name, const VCardParameters &parameters, const QStringList &c);
    void readPhone(const QString &number, const VCardParameters &parameters);
    void readEmail(const QString &address, const VCardParameters &parameters);
    void readPostalAddress(const QStringList &c, const VCardParameters &parameters);
    void readWebAddress(const QString &url, const VCardParameters &parameters);
    void readBirthday(const QString &text);
    // A loss named by the card's name at its end, or by the name given.
    void lose(const VCardLoss &text, const QString &detail = QString(),
              const QString &name = QString());

    struct Loss
    {
        const VCardLoss *text;
        QString detail;
        QString name;
    };

    VCardSource source;
    ContactRecord record;
    QString formattedName;
    QList<Loss> losses;
};
