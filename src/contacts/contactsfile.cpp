/*
 * Reads and writes the address book as lines of a key and its value, contact by contact, closed by
 * an "end" line. A load turns the bytes into ContactsFileContents, from which registerContacts()
 * refills the store; the parsing itself leaves the store alone. The table textKeys serves both
 * directions, so a text field added before its last row is read and saved without further code. A
 * save goes from the store through contactsFileText() to the file, and only when the store is
 * dirty. A missing "end" line tells a load that the main file was cut short and sends it to the
 * backup.
 */
#include "contacts/contactsfile_p.h"

#include "contacts/contact.h"
#include "contacts/contactstore.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"
#include "toolkit/util/textfiles.h"
#include "toolkit/util/textlinereader.h"

#include <QFile>
#include <QStringList>

namespace {

using FieldOf = QString &(*)(ContactFields &);

// field returns a reference into the ContactFields given to it, so the same row stores a value
// while reading and fetches it while writing.
struct TextKey
{
    const char *key;
    FieldOf field;
};

// The text fields in the order they are written; each key ends with its blank.
const TextKey textKeys[] = {
    {"alias ", [](ContactFields &f) -> QString & { return f.alias; }},
    {"title ", [](ContactFields &f) -> QString & { return f.title; }},
    {"name ", [](ContactFields &f) -> QString & { return f.firstName; }},
    {"surname ", [](ContactFields &f) -> QString & { return f.surname; }},
    {"address ", [](ContactFields &f) -> QString & { return f.address; }},
    {"org ", [](ContactFields &f) -> QString & { return f.organisation; }},
    {"sample ", [](ContactFields &f) -> QString & { return f.sample; }},
    {"charset ", [](ContactFields &f) -> QString & { return f.charset; }},
    {"homeaddress ", [](ContactFields &f) -> QString & { return f.home.address; }},
    {"homeaddress2 ", [](ContactFields &f) -> QString & { return f.home.address2; }},
    {"homeaddress3 ", [](ContactFields &f) -> QString & { return f.home.address3; }},
    {"hometown ", [](ContactFields &f) -> QString & { return f.home.town; }},
    {"homecounty ", [](ContactFields &f) -> QString & { return f.home.county; }},
    {"homepostcode ", [](ContactFields &f) -> QString & { return f.home.postcode; }},
    {"homecountry ", [](ContactFields &f) -> QString & { return f.home.country; }},
    {"homephone ", [](ContactFields &f) -> QString & { return f.home.phone; }},
    {"homefax ", [](ContactFields &f) -> QString & { return f.home.fax; }},
    {"homemobile ", [](ContactFields &f) -> QString & { return f.home.mobile; }},
    {"homeemail ", [](ContactFields &f) -> QString & { return f.home.email; }},
    {"homeurl ", [](ContactFields &f) -> QString & { return f.home.url; }},
    {"workaddress ", [](ContactFields &f) -> QString & { return f.work.address; }},
    {"workaddress2 ", [](ContactFields &f) -> QString & { return f.work.address2; }},
    {"workaddress3 ", [](ContactFields &f) -> QString & { return f.work.address3; }},
    {"worktown ", [](ContactFields &f) -> QString & { return f.work.town; }},
    {"workcounty ", [](ContactFields &f) -> QString & { return f.work.county; }},
    {"workpostcode ", [](ContactFields &f) -> QString & { return f.work.postcode; }},
    {"workcountry ", [](ContactFields &f) -> QString & { return f.work.country; }},
    {"workphone ", [](ContactFields &f) -> QString & { return f.work.phone; }},
    {"workfax ", [](ContactFields &f) -> QString & { return f.work.fax; }},
    {"workmobile ", [](ContactFields &f) -> QString & { return f.work.mobile; }},
    {"workemail ", [](ContactFields &f) -> QString & { return f.work.email; }},
    {"workurl ", [](ContactFields &f) -> QString & { return f.work.url; }},
    {"jobtitle ", [](ContactFields &f) -> QString & { return f.jobTitle; }},
    {"department ", [](ContactFields &f) -> QString & { return f.department; }},
    {"notes ", [](ContactFields &f) -> QString & { return f.notes; }},
    // Earlier files kept the work web address under this key; it is read, never written.
    {"url ", [](ContactFields &f) -> QString & { return f.work.url; }},
};
// Leaves out the last row, so "url " has to stay last: a row added after it would not be saved,
// and "url " would be.
constexpr int writtenKeyCount = int(std::size(textKeys)) - 1;

// Anything but a whole decimal number within 32 bits gives 0, "12x" and "4294967296" alike; 0 also
// stands for no parent.
quint32 readNumber(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

// Most values hold nothing the escaping changes: those are written as they stand.
bool needsEscaping(const QString &value)
{
    // A line break left in a value would end its line and make the reader take the rest for a new
    // key; a backslash would be taken for the start of an escape.
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '\n' || u == '\r' || u == '\t')
            return true;
    }
    return false;
}

QString contactsPath(bool backup)
{
    QString name = QStringLiteral("Contacts");
    if (backup)
        name += QStringLiteral(".backup");
    return configPath(name, false) ? name : QString();
}

// The first blank-separated word of the first line.
quint32 firstLineNumber(const QString &firstLine)
{
    return readNumber(firstLine.trimmed().section(QLatin1Char(' '), 0, 0,
                                                  QString::SectionSkipEmpty));
}

// Shares its name with the start-up registerContacts() but is local to this file. Emptying the
// store first lets a second load, from the backup, replace what a cut main file gave.
void registerContacts(const ContactsFileContents &contents)
{
    deleteAllContacts();
    contactStore().setDirty(false);
    // New ids start above every id read, whatever the first line says, so that no contact
    // made now takes the id of one stored further down.
    contactStore().setLastId(contents.nextId);
    for (const ContactFields &fields : contents.contacts)
        contactStore().setLastId(qMax(contactStore().lastId(), fields.id));
    // Copied by value because the id may change here. A link with id 7 and the address "7" gets a
    // fresh id and keeps the "7", so it no longer names itself.
    for (ContactFields fields : contents.contacts) {
        // A link that names itself would be its own target for ever.
        if ((fields.flags & ContactFlag::SharedDetails) && fields.id != 0
            && readNumber(fields.address) == fields.id)
            fields.id = contactStore().takeNextId();
        new Contact(fields);
    }
}

} // namespace

ContactsFileContents parseContactsText(const QString &text, const QLocale &locale)
{
    ContactsFileContents contents;
    // Lines are looked at in place; only values become strings of their own.
    TextLineReader lines(text);
    QStringView line;
    if (!lines.next(line))
        return contents;
    contents.nextId = firstLineNumber(line.toString());
    ContactFields fields;
    // Set by a known line and cleared by "endcontact", so unknown lines after the last contact do
    // not add an empty one when the text stops without "end".
    bool assembling = false;
    while (lines.next(line)) {
        // Compared whole, so "endcontact" does not match; lines after "end" are not looked at.
        if (line == QLatin1String("end")) {
            contents.endSeen = true;
            return contents;
        }
        if (line == QLatin1String("endcontact")) {
            contents.contacts << fields;
            fields = ContactFields();
            assembling = false;
            continue;
        }
        if (line.startsWith(QLatin1String("contact "))) {
            fields.id = readNumber(line.mid(8).toString());
        } else if (line.startsWith(QLatin1String("flags "))) {
            fields.flags = readNumber(line.mid(6).toString());
        } else if (line.startsWith(QLatin1String("parent "))) {
            fields.parentId = readNumber(line.mid(7).toString());
        } else if (line.startsWith(QLatin1String("birthdate "))) {
            fields.birthday = parseBirthdate(line.mid(10).toString(), locale);
        } else {
            const TextKey *known = nullptr;
            for (const TextKey &key : textKeys) {
                // The blank at the end of each key keeps "homeaddress " from matching a
                // "homeaddress2 " line, so the order of the rows does not decide the match.
                if (line.startsWith(QLatin1String(key.key))) {
                    known = &key;
                    break;
                }
            }
            if (!known)
                continue;
            // A value written plain has no backslash, as needsEscaping() sees to it, and is taken
            // as it stands. Of two lines for one field, such as "workurl " and "url ", the later
            // wins.
            const QStringView value = line.mid(qstrlen(known->key));
            known->field(fields) = value.contains(QLatin1Char('\\')) ? unescapeText(value.toString(), false)
                                                                   : value.toString();
        }
        assembling = true;
    }
    // A file cut short: the contact it was in the middle of still counts.
    if (assembling)
        contents.contacts << fields;
    return contents;
}

QString contactsFileText(quint32 nextId, const QList<Contact *> &contacts)
{
    QString text;
    text.reserve(64 + contacts.size() * 256);
    text += QString::number(nextId) + QLatin1Char('\n');
    for (const Contact *c : contacts) {
        const ContactFields &fields = c->fields();
        text += QLatin1String("contact ") + QString::number(c->id()) + QLatin1String("\nflags ")
            + QString::number(fields.flags) + QLatin1String("\nparent ")
            + QString::number(fields.parentId) + QLatin1Char('\n');
        if (fields.birthday.isValid())
            text += QLatin1String("birthdate ") + birthdateText(fields.birthday) + QLatin1Char('\n');
        for (int k = 0; k < writtenKeyCount; ++k) {
            // The cast only satisfies the accessor's signature, which parsing needs non-const; the
            // value is read, not changed.
            const QString &value = textKeys[k].field(const_cast<ContactFields &>(fields));
            // An empty value needs no line, because the parser starts each contact from fresh
            // ContactFields.
            if (value.isEmpty())
                continue;
            text += QLatin1String(textKeys[k].key);
            text += needsEscaping(value) ? escapeText(value) : value;
            text += QLatin1Char('\n');
        }
        text += QLatin1String("endcontact\n");
    }
    text += QLatin1String("end\n");
    return text;
}

bool writeContacts()
{
    if (!contactStore().isDirty())
        return true;
    const QString path = contactsPath(false);
    if (path.isEmpty())
        return false;
    const ContactStore &store = contactStore();
    // lastId() goes into the first line and the next load gives it back to the store, so the count
    // of ids does not fall when the contact with the highest id is deleted.
    if (!writeTextFileQuietly(path, contactsFileText(store.lastId(), store.contacts()))) {
        showMessage(MessageWarning, "Unable to write address book");
        return false;
    }
    contactStore().setDirty(false);
    return true;
}

bool readContacts(bool backup)
{
    const QString path = contactsPath(backup);
    if (path.isEmpty())
        return false;
    // The fallback cannot loop: a missing main file leads to the backup, and a missing backup to
    // readAddressBook().
    if (!QFile::exists(path))
        return backup ? readAddressBook(false) : readContacts(true);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read address book");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const ContactsFileContents contents = parseContactsText(QString::fromLocal8Bit(bytes));
    registerContacts(contents);
    if (backup)
        return true;
    // The contacts of the cut file are already in the store; once the backup opens,
    // registerContacts() replaces them.
    if (!contents.endSeen)
        return readContacts(true);
    repairContactParents();
    // Bytes after the end line leave the backup as it is, and the dirty mark makes the next
    // writeContacts() write the file anew.
    if (!endLineIsLast(bytes)) {
        reportBytesAfterEndLine(path);
        contactStore().setDirty(true);
    } else if (!copyFile(path, contactsPath(true), false)) {
        showMessage(MessageWarning, "Unable to backup address book");
    }
    return true;
}
