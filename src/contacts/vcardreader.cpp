// Reading vCard text and files card by card, on the line reader and the property table.
#include "contacts/vcard_p.h"

#include "contacts/vcardcard_p.h"

#include <QBuffer>

namespace {

// Reads the cards of the device one after another. With splitCards each BEGIN:VCARD starts a
// card (lines between cards are no card's); a text without any is one card as it stands.
// Without it every line goes into one record, later values replacing earlier ones.
void readCards(QIODevice &device, VCardSource source, bool splitCards, ImportReport *report,
               const std::function<void(const ContactRecord &)> &take)
{
    VCardLineReader lines(device, [](const QByteArray &head) {
        return vCardReadsProperty(vCardPropertyName(head));
    });
    VCardCardReader card(source);
    bool inCard = false;
    bool sawBegin = false;
    qint64 cardLine = 1;
    const auto finishCard = [&] {
        ContactRecord record;
        if (card.finish(record, report, cardLine))
            take(record);
        card = VCardCardReader(source);
    };
    VCardLineReader::Line line;
    while (lines.next(line)) {
        if (line.damaged) {
            card.loseDamagedLine();
            continue;
        }
        if (splitCards) {
            const QByteArray name = vCardPropertyName(line.head);
            const bool marksCard = line.kept && line.value.trimmed().toUpper() == "VCARD";
            if (name == "BEGIN" && marksCard) {
                if (inCard)
                    finishCard();
                else
                    card = VCardCardReader(source); // what came before the first card is no card
                sawBegin = inCard = true;
                cardLine = line.lineNumber;
                continue;
            }
            if (name == "END" && marksCard) {
                if (inCard)
                    finishCard();
                inCard = false;
                continue;
            }
            if (sawBegin && !inCard)
                continue;
        }
        card.read(line);
    }
    if (inCard || !sawBegin)
        finishCard();
}

} // namespace

bool readVCard(const QString &text, ContactRecord &record)
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ContactRecord read;
    readCards(buffer, VCardSource::DecodedText, false, nullptr,
              [&read](const ContactRecord &card) { read = card; });
    record = read;
    return true;
}

QList<ContactRecord> readVCards(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QList<ContactRecord> records;
    readCards(buffer, VCardSource::DecodedText, true, nullptr,
              [&records](const ContactRecord &card) { records << card; });
    return records;
}

void readVCardFile(QIODevice &device, ImportReport &report,
                   const std::function<void(const ContactRecord &)> &take)
{
    readCards(device, VCardSource::LocalFile, true, &report, take);
}
