// The vCard property table. Accepted on purpose, as other programs write them: the 2.1
// parameter forms (each type a parameter of its own, a bare QUOTED-PRINTABLE or BASE64) beside
// the 3.0 and 4.0 ones (TYPE= lists, quoted values, ENCODING=b), group prefixes
// ("item1.EMAIL"), LF-only line ends, cards without BEGIN or END, properties in any order.
//
// Where we read differently from the letter of the old reader, because its own exports must
// come back intact and other programs' cards whole: a value splits into components at
// unescaped semicolons only, "=" at a line end joins lines only on quoted-printable properties
// (base64 padding and URLs end with "=" too), encoded bytes are read in the property's CHARSET
// where the charset table knows it, every TEL and EMAIL finds a field (the nearest one free),
// FN names a card without N, BDAY is read in its basic form too, and values the address book
// has no field for are passed over undecoded and told.
#include "contacts/vcardcard_p.h"

#include "message/charsets.h"
#include "message/transferencoding.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/importreport.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QStringDecoder>

// The parameters of a head in the 2.1, 3.0 and 4.0 forms alike.
struct VCardParameters
{
    QByteArrayList types; // upper-cased words: HOME, WORK, VOICE, PREF ...
    QByteArray encoding;
    QString charset;

    bool has(const char *type) const { return types.contains(QByteArray(type)); }
    bool quotedPrintable() const { return encoding == "QUOTED-PRINTABLE"; }
    bool base64() const { return encoding == "BASE64" || encoding == "B"; }
};

// The texts of a loss for a count of one and for more (see ImportReport).
struct VCardLoss
{
    const char *one;
    const char *many;
};

namespace {

const VCardLoss phoneLost = {
    "%1 phone number not imported: every phone field of its contact is taken",
    "%1 phone numbers not imported: every phone field of their contacts is taken"};
const VCardLoss emailLost = {
    "%1 e-mail address not imported: every e-mail field of its contact is taken",
    "%1 e-mail addresses not imported: every e-mail field of their contacts is taken"};
const VCardLoss postalLost = {
    "%1 postal address not imported: both address blocks of its contact are taken",
    "%1 postal addresses not imported: both address blocks of their contacts are taken"};
const VCardLoss webLost = {
    "%1 web address not imported: both web address fields of its contact are taken",
    "%1 web addresses not imported: both web address fields of their contacts are taken"};
const VCardLoss birthdayLost = {"%1 birthday not imported: %2", "%1 birthdays not imported: %2"};
const VCardLoss noField = {"%1 value not imported: the address book has no field for it",
                           "%1 values not imported: the address book has no field for them"};
const VCardLoss damagedLine = {"%1 damaged line left out", "%1 damaged lines left out"};
const VCardLoss emptyCard = {"%1 card skipped: it holds nothing the address book keeps",
                             "%1 cards skipped: they hold nothing the address book keeps"};

QString lossDetail(const char *text, const QString &value)
{
    return QCoreApplication::translate("ImportReport", text).arg(value);
}

// Properties about the card itself, or restating what is read from others: passing them over
// loses nothing worth a word.
bool restatesOrDescribes(const QByteArray &name)
{
    static const QByteArrayList quiet = {"VERSION", "PRODID", "UID", "REV", "KIND", "CLASS",
                                         "PROFILE", "NAME", "SOURCE", "SORT-STRING", "LABEL",
                                         "X-ABLABEL", "X-ABADR"};
    return quiet.contains(name);
}


QByteArray unquoted(QByteArray value)
{
    if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
        return value.mid(1, value.size() - 2);
    return value;
}

// Pieces of text split at a separator that does not stand inside double quotes.
QByteArrayList splitOutsideQuotes(const QByteArray &text, char separator)
{
    QByteArrayList pieces;
    QByteArray current;
    bool inQuotes = false;
    for (const char c : text) {
        if (c == '"')
            inQuotes = !inQuotes;
        if (c == separator && !inQuotes) {
            pieces << current;
            current.clear();
        } else {
            current.append(c);
        }
    }
    pieces << current;
    return pieces;
}

VCardParameters parametersOf(const QByteArray &head)
{
    VCardParameters parameters;
    QByteArrayList pieces = splitOutsideQuotes(head, ';');
    pieces.removeFirst(); // the name
    for (const QByteArray &piece : std::as_const(pieces)) {
        if (piece.isEmpty())
            continue;
        const qsizetype equals = piece.indexOf('=');
        if (equals < 0) {
            // 2.1: each type, and the encoding, a parameter of its own.
            if (piece == "QUOTED-PRINTABLE" || piece == "BASE64" || piece == "8BIT"
                || piece == "7BIT")
                parameters.encoding = piece;
            else
                parameters.types << piece;
            continue;
        }
        const QByteArray key = piece.left(equals);
        const QByteArray value = unquoted(piece.mid(equals + 1));
        if (key == "TYPE") {
            for (const QByteArray &type : splitOutsideQuotes(value, ','))
                parameters.types << unquoted(type);
        } else if (key == "ENCODING") {
            parameters.encoding = value;
        } else if (key == "CHARSET") {
            parameters.charset = QString::fromLatin1(value);
        } else if (key == "PREF") {
            parameters.types << "PREF";
        }
    }
    return parameters;
}

QList<QByteArray> splitAtUnescapedSemicolons(QByteArray &&value)
{
    // A note of many megabytes is one component: taken over as it is, not copied.
    if (!value.contains(';'))
        return {std::move(value)};
    QList<QByteArray> components;
    QByteArray current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c == '\\' && i + 1 < value.size()) {
            current.append(c);
            current.append(value.at(++i));
        } else if (c == ';') {
            components << current;
            current.clear();
        } else {
            current.append(c);
        }
    }
    components << current;
    return components;
}

// The bytes in a charset the charset table knows; none for an unknown or missing one.
std::optional<QString> inCharset(const QByteArray &bytes, const QString &charset)
{
    if (charset.isEmpty() || charsetMib(charset) == 0)
        return std::nullopt;
    return decodeCharset(bytes, charset);
}

// Encoded bytes: in their CHARSET, else Latin-1.
QString decodedText(const QByteArray &bytes, const QString &charset)
{
    if (std::optional<QString> text = inCharset(bytes, charset))
        return *std::move(text);
    return QString::fromLatin1(bytes);
}

// The local 8-bit encoding's text, decoded a megabyte at a time into one buffer: Qt's
// decoder of the system encoding makes a whole second copy of what it is given, which for a
// long note would double its cost.
QString localText(const QByteArray &bytes)
{
    constexpr qsizetype piece = 1024 * 1024;
    QStringDecoder decoder(QStringConverter::System);
    QString text(decoder.requiredSpace(bytes.size()), Qt::Uninitialized);
    QChar *end = text.data();
    for (qsizetype from = 0; from < bytes.size(); from += piece) {
        const qsizetype length = qMin(piece, bytes.size() - from);
        end = decoder.appendToBuffer(end, QByteArrayView(bytes).sliced(from, length));
    }
    text.truncate(end - text.constData());
    return text;
}

// Bytes as they stand in the card: a file's in their CHARSET, else the local 8-bit
// encoding; decoded text's as the UTF-8 it was handed over in.
QString plainText(const QByteArray &bytes, const QString &charset, VCardSource source)
{
    if (source == VCardSource::DecodedText)
        return QString::fromUtf8(bytes);
    if (std::optional<QString> text = inCharset(bytes, charset))
        return *std::move(text);
    return localText(bytes);
}

// The components of a value, decoded, unescaped and trimmed. The value's bytes are given up
// as they are used, so that a large kept value is held no more than three times over.
QStringList componentsOf(QByteArray &value, const VCardParameters &parameters,
                         VCardSource source)
{
    QList<QByteArray> pieces = splitAtUnescapedSemicolons(std::move(value));
    value = QByteArray();
    QStringList components;
    components.reserve(pieces.size());
    for (QByteArray &piece : pieces) {
        QString text;
        if (parameters.quotedPrintable())
            text = decodedText(decodeQuotedPrintable(piece, true), parameters.charset);
        else if (parameters.base64())
            text = decodedText(QByteArray::fromBase64(piece), parameters.charset);
        else
            text = plainText(piece, parameters.charset, source);
        piece = QByteArray();
        if (text.contains(QLatin1Char('\\')))
            text = unescapeText(text, false);
        components << std::move(text).trimmed();
    }
    return components;
}

bool blockIsEmpty(const ContactAddress &block)
{
    return block.address.isEmpty() && block.address2.isEmpty() && block.address3.isEmpty()
        && block.town.isEmpty() && block.county.isEmpty() && block.postcode.isEmpty()
        && block.country.isEmpty();
}

// Puts the value into the first empty field; false when every one is taken.
bool placeInFirstFree(const QString &value, std::initializer_list<QString *> fields)
{
    for (QString *field : fields) {
        if (field->isEmpty()) {
            *field = value;
            return true;
        }
    }
    return false;
}

QString withoutScheme(const QString &value, QLatin1String scheme)
{
    return value.startsWith(scheme, Qt::CaseInsensitive) ? value.mid(scheme.size()).trimmed()
                                                         : value;
}

} // namespace

QByteArray vCardPropertyName(const QByteArray &head)
{
    const qsizetype semicolon = head.indexOf(';');
    QByteArray name = semicolon < 0 ? head : head.left(semicolon);
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.mid(dot + 1);
}

bool vCardReadsProperty(const QByteArray &name)
{
    static const QByteArrayList read = {"N", "FN", "ORG", "TITLE", "NOTE", "ADR", "TEL",
                                        "EMAIL", "URL", "BDAY", "BEGIN", "END"};
    return read.contains(name);
}

void VCardCardReader::lose(const VCardLoss &text, const QString &detail, const QString &name)
{
    losses << Loss{&text, detail, name};
}

void VCardCardReader::loseDamagedLine()
{
    lose(damagedLine);
}

void VCardCardReader::read(VCardLineReader::Line &line)
{
    const QByteArray name = vCardPropertyName(line.head);
    if (name.isEmpty())
        return;
    if (!line.kept) {
        // Named by the property, not the card: "PHOTO" says what was not kept.
        if (line.valueSize > 0 && !restatesOrDescribes(name))
            lose(noField, QString(), QString::fromLatin1(name));
        return;
    }
    if (line.value.isEmpty())
        return;
    const VCardParameters parameters = parametersOf(line.head);
    const QStringList components = componentsOf(line.value, parameters, source);
    apply(name, parameters, components);
}

void VCardCardReader::apply(const QByteArray &name, const VCardParameters &parameters,
                            const QStringList &c)
{
    auto at = [&c](int i) { return c.value(i); };
    if (name == "N") {
        record.surname = at(0);
        if (c.size() > 1)
            record.firstName = at(1);
        if (c.size() > 2)
            record.firstName += at(2);
        if (c.size() > 3)
            record.title = at(3);
    } else if (name == "FN") {
        if (formattedName.isEmpty())
            formattedName = c.join(QLatin1Char(';')).simplified();
    } else if (name == "ORG") {
        record.organisation = at(0);
        record.department = c.mid(1).join(QStringLiteral(", "));
    } else if (name == "TITLE") {
        record.jobTitle = c.join(QStringLiteral(", "));
    } else if (name == "NOTE") {
        // A long note is one component: shared, not copied by a join.
        record.notes += c.size() == 1 ? c.first() : c.join(QLatin1Char('\n'));
    } else if (name == "ADR") {
        readPostalAddress(c, parameters);
    } else if (name == "TEL") {
        readPhone(withoutScheme(at(0), QLatin1String("tel:")), parameters);
    } else if (name == "EMAIL") {
        readEmail(withoutScheme(at(0), QLatin1String("mailto:")), parameters);
    } else if (name == "URL") {
        readWebAddress(at(0), parameters);
    } else if (name == "BDAY") {
        readBirthday(at(0));
    }
}

// Every number finds a field: the kind it names (voice, fax, mobile; none is voice) in the
// block it names (home, work; none is either, home first), else the first one free. PREF
// and the other types (PAGER, TEXT ...) change nothing.
void VCardCardReader::readPhone(const QString &number, const VCardParameters &parameters)
{
    if (number.isEmpty())
        return;
    ContactAddress &home = record.home;
    ContactAddress &work = record.work;
    const std::initializer_list<QString *> every = {&home.phone, &work.phone, &home.mobile,
                                                    &work.mobile, &home.fax, &work.fax};
    for (const QString *field : every) {
        if (*field == number)
            return;
    }
    QList<ContactAddress *> blocks;
    if (parameters.has("HOME"))
        blocks << &home;
    if (parameters.has("WORK"))
        blocks << &work;
    if (blocks.isEmpty())
        blocks = {&home, &work};
    QList<QString ContactAddress::*> kinds;
    if (parameters.has("VOICE"))
        kinds << &ContactAddress::phone;
    if (parameters.has("FAX"))
        kinds << &ContactAddress::fax;
    if (parameters.has("CELL"))
        kinds << &ContactAddress::mobile;
    if (kinds.isEmpty())
        kinds << &ContactAddress::phone;
    bool placed = false;
    for (QString ContactAddress::*kind : std::as_const(kinds)) {
        for (ContactAddress *block : std::as_const(blocks)) {
            if ((block->*kind).isEmpty()) {
                block->*kind = number;
                placed = true;
                break;
            }
        }
    }
    if (!placed && !placeInFirstFree(number, every))
        lose(phoneLost);
}

// The first address is the contact's own, whatever its type; the others go to the home and
// work fields, the one their type names first.
void VCardCardReader::readEmail(const QString &address, const VCardParameters &parameters)
{
    if (address.isEmpty())
        return;
    for (const QString *field : {&record.address, &record.home.email, &record.work.email}) {
        if (field->compare(address, Qt::CaseInsensitive) == 0)
            return;
    }
    if (record.address.isEmpty()) {
        record.address = address;
        return;
    }
    const bool placed = parameters.has("WORK") && !parameters.has("HOME")
        ? placeInFirstFree(address, {&record.work.email, &record.home.email})
        : placeInFirstFree(address, {&record.home.email, &record.work.email});
    if (!placed)
        lose(emailLost);
}

void VCardCardReader::readPostalAddress(const QStringList &c, const VCardParameters &parameters)
{
    bool any = false;
    for (int i = 2; i < c.size() && i <= 6; ++i)
        any = any || !c.at(i).isEmpty();
    const bool home = parameters.has("HOME");
    const bool work = parameters.has("WORK");
    // Our own cards carry both blocks, empty or not: an empty one takes no block.
    if (!any)
        return;
    auto fill = [&c](ContactAddress &block) {
        if (c.size() > 2) block.address = c.at(2);
        if (c.size() > 3) block.town = c.at(3);
        if (c.size() > 4) block.county = c.at(4);
        if (c.size() > 5) block.postcode = c.at(5);
        if (c.size() > 6) block.country = c.at(6);
    };
    if (home && work) {
        // One address for both: each block that is free takes it.
        bool placed = false;
        for (ContactAddress *block : {&record.home, &record.work}) {
            if (blockIsEmpty(*block)) {
                fill(*block);
                placed = true;
            }
        }
        if (!placed)
            lose(postalLost);
        return;
    }
    const QList<ContactAddress *> order = work
        ? QList<ContactAddress *>{&record.work, &record.home}
        : QList<ContactAddress *>{&record.home, &record.work};
    for (ContactAddress *block : order) {
        if (blockIsEmpty(*block)) {
            fill(*block);
            return;
        }
    }
    lose(postalLost);
}

void VCardCardReader::readWebAddress(const QString &url, const VCardParameters &parameters)
{
    if (url.isEmpty() || url == record.home.url || url == record.work.url)
        return;
    const bool placed = parameters.has("WORK") && !parameters.has("HOME")
        ? placeInFirstFree(url, {&record.work.url, &record.home.url})
        : placeInFirstFree(url, {&record.home.url, &record.work.url});
    if (!placed)
        lose(webLost);
}

// The extended form ("1970-04-14", also with a time after it) anywhere in the value, or the
// basic one ("19700414") at its start.
void VCardCardReader::readBirthday(const QString &text)
{
    static const QRegularExpression extended(QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})"));
    static const QRegularExpression basic(
        QStringLiteral("^([0-9]{4})([0-9]{2})([0-9]{2})(?![0-9])"));
    QRegularExpressionMatch match = extended.match(text);
    if (!match.hasMatch())
        match = basic.match(text);
    if (!match.hasMatch()) {
        lose(birthdayLost, text.startsWith(QLatin1String("--"))
                               ? lossDetail("%1 has no year", text)
                               : lossDetail("%1 is no date", text));
        record.birthday = QDate();
        return;
    }
    record.birthday = QDate(match.captured(1).toInt(), match.captured(2).toInt(),
                            match.captured(3).toInt());
    if (!record.birthday.isValid())
        lose(birthdayLost, lossDetail("the date %1 does not exist",
                                      match.captured(1) + QLatin1Char('-') + match.captured(2)
                                          + QLatin1Char('-') + match.captured(3)));
}

bool VCardCardReader::finish(ContactRecord &out, ImportReport *report, qint64 firstLine)
{
    // FN names a card whose N is missing or empty: family name after the last blank.
    if (record.surname.isEmpty() && record.firstName.isEmpty() && !formattedName.isEmpty()) {
        const qsizetype blank = formattedName.lastIndexOf(QLatin1Char(' '));
        record.firstName = blank < 0 ? QString() : formattedName.left(blank);
        record.surname = formattedName.mid(blank + 1);
    }
    const bool empty = record.isEmpty();
    if (report) {
        const QString line = QCoreApplication::translate("ImportReport", "line %1").arg(firstLine);
        if (empty) {
            report->add(emptyCard.one, emptyCard.many, QString(), line);
        } else {
            QString name = (record.firstName + QLatin1Char(' ') + record.surname).trimmed();
            for (const QString &other : {record.organisation, record.address, line}) {
                if (name.isEmpty())
                    name = other;
            }
            for (const Loss &loss : std::as_const(losses))
                report->add(loss.text->one, loss.text->many, loss.detail,
                            loss.name.isEmpty() ? name : loss.name);
        }
    }
    out = record;
    return !empty;
}
