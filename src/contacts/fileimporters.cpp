/*
 * Turns address-book files of three formats into contacts. For the two plain-text formats the
 * whole file is decoded, a parser that touches nothing else makes a list of entries from the text,
 * and the importer then creates one contact per entry. vCards take another path: the reader hands
 * over one record at a time through a callback, and a shared report gathers its remarks for one
 * closing message. Contacts made before a stop stay in place.
 */
#include "contacts/fileimporters_p.h"

#include "contacts/contactrecord_p.h"
#include "contacts/contactstore.h"
#include "contacts/vcard_p.h"
#include "message/addresses.h"
#include "toolkit/util/importreport.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace {

QString importText(const char *text)
{
    return QCoreApplication::translate("ImportReport", text);
}

// Drops one carriage return before each line feed, so CRLF and LF files parse alike. A closing
// line break leaves an empty last line, from which neither parser makes an entry.
QStringList textLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// The whole file in the local 8-bit encoding; false (after the warning) when it cannot be
// opened.
bool readAddressBookFile(const QString &path, QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read address book file");
        return false;
    }
    text = QString::fromLocal8Bit(file.readAll());
    return true;
}

} // namespace

// An entry stays open until the next "Name: " line or the end of the text. Address or comment
// lines ahead of the first name fill a nameless entry, which is thrown away.
QList<AgentEntry> parseAgentAddressBook(const QString &text)
{
    QList<AgentEntry> entries;
    AgentEntry entry;
    bool continuation = false;
    for (const QString &line : textLines(text)) {
        // A leading space continues the comments while they are open: "Comments: one" followed by
        // " two" gives both words on separate lines, without the space. A line that lacks the
        // space, even an empty one, closes them.
        const bool blank = line.startsWith(QLatin1Char(' '));
        if (blank && continuation)
            entry.comments += QLatin1Char('\n') + line.mid(1);
        if (!blank)
            continuation = false;
        if (line.startsWith(QLatin1String("Name: "))) {
            if (!entry.name.isEmpty())
                entries << entry;
            entry = AgentEntry();
            entry.name = line.mid(6);
        } else if (line.startsWith(QLatin1String("Addresses: "))) {
            entry.addresses = line.mid(11);
        } else if (line.startsWith(QLatin1String("Comments: "))) {
            continuation = true;
            entry.comments = line.mid(10);
        }
    }
    if (!entry.name.isEmpty())
        entries << entry;
    return entries;
}

// Uses columns 0, 1, 2 and 6, of which the first two must be present. value() gives an empty text
// beyond the end, so a line of three columns has an alias and no group.
QList<RiscOsEntry> parseRiscOsAddressBook(const QString &text)
{
    QList<RiscOsEntry> entries;
    for (const QString &line : textLines(text)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 2)
            continue;
        RiscOsEntry entry;
        entry.name = fields.at(0).trimmed();
        entry.address = extractAddress(fields.at(1), false).trimmed();
        entry.alias = fields.value(2).trimmed();
        entry.group = fields.value(6).trimmed();
        if (entry.address.startsWith(QLatin1Char('#')))
            continue;
        entries << entry;
    }
    return entries;
}

bool importAgentAddressBook(const QString &path)
{
    QString text;
    if (!readAddressBookFile(path, text))
        return false;
    for (const AgentEntry &entry : parseAgentAddressBook(text)) {
        ContactFields fields;
        fields.firstName = entry.name;
        fields.address = entry.addresses;
        fields.notes = entry.comments;
        new Contact(fields);
    }
    return true;
}

bool importRiscOsAddressBook(const QString &path)
{
    QString text;
    if (!readAddressBookFile(path, text))
        return false;
    // The folders of this file by name, so a long file does not search the book per line.
    QHash<QString, Contact *> folders;
    for (const RiscOsEntry &entry : parseRiscOsAddressBook(text)) {
        ContactFields fields;
        fields.firstName = entry.name;
        fields.address = entry.address;
        fields.alias = entry.alias;
        fields.organisation = entry.group;
        // The folder must exist before its member, which needs its id. With three lines of group
        // "Work", the first searches the top level of the book and creates the folder if need be;
        // the next two find it in the hash.
        if (!entry.group.isEmpty()) {
            Contact *folder = folders.value(entry.group);
            if (!folder)
                folder = findFolder(entry.group, 0);
            if (!folder)
                folder = new Contact(entry.group);
            folders.insert(entry.group, folder);
            fields.parentId = folder->id();
        }
        new Contact(fields);
    }
    return true;
}

// False means a file was missing, empty or unreadable. Files without a single card, or no paths at
// all, give true, although the message then says that nothing was imported.
bool importVCardFiles(const QStringList &paths)
{
    ImportReport report;
    qsizetype made = 0;
    QString stopped;
    bool result = true;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const QString &path = paths.at(i);
        QFile file(path);
        const bool missing = !file.exists();
        if (!missing && !file.open(QIODevice::ReadOnly)) {
            showMessage(MessageWarning, "Unable to read file '%s'", path.toLocal8Bit().constData());
            return false;
        }
        // An empty file ends the import, as a missing one does; the rest are not read.
        if (missing || file.size() == 0) {
            const QString name = QFileInfo(path).fileName();
            const bool last = i + 1 == paths.size();
            stopped = missing ? (last ? importText("\"%1\" was not found.").arg(name)
                                      : importText("\"%1\" was not found, so the files after it were not read.").arg(name))
                              : (last ? importText("\"%1\" is empty.").arg(name)
                                      : importText("\"%1\" is empty, so the files after it were not read.").arg(name));
            result = false;
            break;
        }
        // One contact per card: merging the people of a file into one would lose them.
        readVCardFile(file, report, [&made](const ContactRecord &record) {
            new Contact(record);
            ++made;
        });
    }
    // A run that made contacts, lost nothing and reached the last file stays silent.
    if (!report.isEmpty() || !stopped.isEmpty() || made == 0) {
        QStringList lines{made == 0 ? importText("No contacts were imported.")
                                    : importText("Contacts imported: %1.").arg(made)};
        if (!stopped.isEmpty())
            lines << stopped;
        if (!report.isEmpty())
            lines << report.text();
        // The text goes in as an argument, since a percent sign in a file name would otherwise be
        // read as a format.
        showMessage(MessageWarning, "%s", lines.join(QLatin1Char('\n')).toLocal8Bit().constData());
    }
    return result;
}
