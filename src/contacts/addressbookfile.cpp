// The older address book, one TAB-separated line per contact; read, never written.
#include "contacts/contactsfile_p.h"

#include "contacts/contactstore.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"

#include <QFile>
#include <QStringList>

namespace {

// Gives the path of "AddressBook" or "AddressBook.backup", or empty text when configPath() fails.
QString addressBookPath(bool backup)
{
    QString name = QStringLiteral("AddressBook");
    if (backup)
        name += QStringLiteral(".backup");
    return configPath(name, false) ? name : QString();
}

// Text that is not wholly a decimal number, such as an empty, negative or too large one, gives 0.
quint32 readBookNumber(const QString &text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

} // namespace

// The first line holds the id counter, the following ones a contact each, up to a line "end".
// Whether that line was met is passed on in endSeen, which readAddressBook() uses to detect a file
// that was cut short.
ContactsFileContents parseAddressBookText(const QString &text)
{
    ContactsFileContents contents;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty())
        return contents;
    // Only the first word counts: "120 x" gives 120.
    contents.nextId = readBookNumber(lines.first().trimmed().section(QLatin1Char(' '), 0, 0,
                                                                 QString::SectionSkipEmpty));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines.at(i);
        // Without this, "end" in a file with CR LF line ends would not be recognised.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == QLatin1String("end")) {
            contents.endSeen = true;
            break;
        }
        const QStringList fields = line.split(QLatin1Char('\t'));
        // Skips blank lines and others without a TAB.
        if (fields.size() < 2)
            continue;
        ContactFields contact;
        contact.id = readBookNumber(fields.at(0));
        contact.firstName = fields.at(1);
        // value() gives empty text for a field the line does not have, so short lines are
        // accepted.
        contact.address = fields.value(2);
        contact.organisation = fields.value(3);
        contact.alias = fields.value(4);
        // From the sixth field on, the first letter tells the meaning: "F3" sets flags to 3 and
        // "Sabc" sets sample to "abc". Other letters are ignored.
        for (qsizetype f = 5; f < fields.size(); ++f) {
            const QString &tagged = fields.at(f);
            if (tagged.startsWith(QLatin1Char('F')))
                contact.flags = readBookNumber(tagged.mid(1));
            else if (tagged.startsWith(QLatin1Char('S')))
                contact.sample = tagged.mid(1);
        }
        contents.contacts << contact;
    }
    return contents;
}

// Falls back from the main file to the backup at most once, since a call with backup set does not
// recurse. When neither file exists the result is true and the store is left alone.
bool readAddressBook(bool backup)
{
    const QString path = addressBookPath(backup);
    if (path.isEmpty())
        return false;
    if (!QFile::exists(path))
        return backup ? true : readAddressBook(true);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read address book");
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const ContactsFileContents contents = parseAddressBookText(QString::fromLocal8Bit(bytes));
    deleteAllContacts();
    contactStore().setDirty(false);
    contactStore().setLastId(contents.nextId);
    // The counter is raised to the highest id in use: a first line of 5 with contacts 3 and 9
    // gives 9.
    for (const ContactFields &fields : contents.contacts)
        contactStore().setLastId(qMax(contactStore().lastId(), fields.id));
    for (const ContactFields &fields : contents.contacts)
        new Contact(fields);
    if (backup)
        return true;
    // The contacts read so far are already in the store. A readable backup replaces them; without
    // a backup file they stay.
    if (!contents.endSeen)
        return readAddressBook(true);
    // The backup is overwritten only by a file whose end line comes last, so a damaged main file
    // does not replace it.
    if (!endLineIsLast(bytes))
        reportBytesAfterEndLine(path);
    else if (!copyFile(path, addressBookPath(true), false))
        showMessage(MessageWarning, "Unable to backup address book");
    return true;
}
