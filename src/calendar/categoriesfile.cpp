/*
 * Reads and writes the event categories as text: the last id on the first line, then one
 * tab-separated line for each category and a closing "end" line. Loading parses the file into
 * records, replaces the stored categories with them and adds the defaults that are missing. Saving
 * does nothing unless the store is dirty, and otherwise writes the whole list anew. The end line
 * links the two halves: without it the loader turns to the backup file, and with it as the last
 * line the main file becomes the new backup.
 */
#include "calendar/calendarfiles_p.h"

#include "calendar/eventcategory_p.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/escaping.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Empty when configPath reports failure; loading and saving test for that before they touch a
// file.
QString categoriesPath(bool backup)
{
    QString name = QStringLiteral("EventCategories");
    if (backup)
        name += QStringLiteral(".backup");
    return configPath(name, false) ? name : QString();
}

// Text that is no decimal number, or is too big for 32 bits, gives 0. For an id that means the
// line is dropped, for a colour it means black.
quint32 categoryNumber(QStringView text)
{
    bool ok = false;
    const quint32 value = text.toUInt(&ok, 10);
    return ok ? value : 0;
}

// Ids 1 to 4 always exist; made here, they are not worth a save of their own.
void addDefaultCategories()
{
    const char *const names[] = {QT_TRANSLATE_NOOP("EventCategory", "Birthday"),
                                 QT_TRANSLATE_NOOP("EventCategory", "Personal"),
                                 QT_TRANSLATE_NOOP("EventCategory", "Work"),
                                 QT_TRANSLATE_NOOP("EventCategory", "Meeting")};
    const bool wasChanged = eventCategoryStore().isDirty();
    // An id that is already present keeps its loaded name and colour. Id 1 takes names[0],
    // "Birthday", translated at this moment and stored as plain text from then on.
    for (quint32 id = 1; id <= 4; ++id) {
        if (!eventCategory(int(id)))
            new EventCategory(id, QCoreApplication::translate("EventCategory", names[id - 1]),
                              QColor(Qt::white));
    }
    // Put back rather than cleared, so a change that was already waiting to be saved, such as the
    // mark loadEventCategories sets, is not lost.
    eventCategoryStore().setDirty(wasChanged);
}

void registerCategories(const CategoriesFileContents &contents)
{
    // Nothing of the old list stays, so reading the backup after a cut-short main file replaces
    // the first result instead of adding to it.
    deleteAllCategories();
    eventCategoryStore().setDirty(false);
    eventCategoryStore().setLastId(contents.lastId);
    for (const CategoryRecord &record : contents.records) {
        if (record.id != 0)
            new EventCategory(record.id, record.name, record.colour);
    }
}

} // namespace

CategoriesFileContents parseCategoriesText(QStringView text)
{
    CategoriesFileContents contents;
    const QList<QStringView> lines = text.split(QLatin1Char('\n'));
    if (lines.isEmpty())
        return contents;
    // Counts up to the first space: "12 x" gives 12. An empty file still has one empty line here
    // and gives 0.
    contents.lastId = categoryNumber(lines.first().trimmed().split(QLatin1Char(' ')).value(0));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QStringView line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line == QLatin1String("end")) {
            contents.endSeen = true;
            break;
        }
        CategoryRecord record;
        record.colour = QColor(Qt::black);
        // The first letter names the field, so the order is free, unknown letters are skipped and
        // a repeated field overrides the earlier one. "I5", "LHoliday" and "C255" give id 5, the
        // name Holiday and pure blue.
        for (const QStringView field : line.split(QLatin1Char('\t'))) {
            if (field.isEmpty())
                continue;
            const QStringView value = field.mid(1);
            switch (field.at(0).unicode()) {
            case 'I':
                record.id = categoryNumber(value);
                break;
            case 'L':
                record.name = unescapeText(value.toString(), false);
                break;
            case 'C':
                // The alpha byte is not the category's business.
                record.colour = QColor(QRgb(categoryNumber(value) & 0xffffff));
                break;
            default:
                break;
            }
        }
        if (record.id != 0)
            contents.records.append(record);
    }
    return contents;
}

QString categoriesFileText(quint32 lastId, const QList<EventCategory *> &categories)
{
    QString text = QString::number(lastId) + QLatin1Char('\n');
    for (const EventCategory *category : categories) {
        // rgba() includes the alpha byte, so opaque red is written as 4294901760; the parser masks
        // that back to 0xff0000.
        text += QLatin1Char('I') + QString::number(category->id()) + QLatin1String("\tL")
            + escapeText(category->name()) + QLatin1String("\tC")
            + QString::number(category->colour().rgba()) + QLatin1Char('\n');
    }
    text += QLatin1String("end\n");
    return text;
}

bool saveEventCategories()
{
    if (!eventCategoryStore().isDirty())
        return true;
    const QString path = categoriesPath(false);
    if (path.isEmpty())
        return false;
    QStringEncoder encoder(QStringConverter::System);
    const EventCategoryStore &store = eventCategoryStore();
    const QString text = categoriesFileText(store.lastId(), store.categories());
    if (!writeFileSafely(path, encoder.encode(text))) {
        showMessage(MessageWarning, "Unable to write event categories file");
        return false;
    }
    // Reached after a successful write alone: a failed one leaves the store dirty, and the next
    // save tries again.
    eventCategoryStore().setDirty(false);
    return true;
}

bool loadEventCategories(bool fromBackup)
{
    const QString path = categoriesPath(fromBackup);
    if (path.isEmpty())
        return false;
    // Without a main file the backup is tried, and without either the defaults make up the whole
    // list. The recursion ends there because the second call has fromBackup set.
    if (!QFile::exists(path)) {
        if (!fromBackup)
            return loadEventCategories(true);
        addDefaultCategories();
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        showMessage(MessageWarning, "Unable to read event categories file");
        return false;
    }
    QStringDecoder decoder(QStringConverter::System);
    const QByteArray bytes = file.readAll();
    file.close();
    const QString text = decoder.decode(bytes);
    const CategoriesFileContents contents = parseCategoriesText(text);
    // Done before the end line is checked: if the main file was cut short and no backup exists,
    // the records that could be read stay in the store.
    registerCategories(contents);
    if (!fromBackup) {
        if (!contents.endSeen)
            return loadEventCategories(true);
        // Bytes after the end line leave the old backup untouched and mark the store dirty, so
        // that the next save rewrites the main file.
        if (!endLineIsLast(bytes)) {
            reportBytesAfterEndLine(path);
            eventCategoryStore().setDirty(true);
        } else if (!copyFile(path, categoriesPath(true), false)) {
            showMessage(MessageWarning, "Unable to backup event categories file");
        }
    }
    addDefaultCategories();
    return true;
}
