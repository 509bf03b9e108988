/*
 * Keeps the user's saved URLs in one in-memory list and moves them to and from a line-based file.
 * Entries register themselves: constructing one appends it and deleting it takes it out, and both
 * mark the store dirty and tell the observer, if one is set. readURLs builds entries from what
 * parseURLFile returns; writeURLs saves the text from formatURLFile, but only when the store is
 * dirty.
 */
#include "app/savedurls_p.h"

#include "app/urllaunch.h"
#include "app/urls.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"
#include "toolkit/util/storefileend.h"

#include <QCoreApplication>
#include <QFile>

namespace {

QList<URL *> &entries()
{
    return savedURLStore().urls();
}

URLListObserver *&observer()
{
    static URLListObserver *current = nullptr;
    return current;
}

QString fieldText(QString description)
{
    description.remove(QLatin1Char('\r'));
    description.remove(QLatin1Char('\n'));
    description.remove(QLatin1Char('\t'));
    return description;
}

QString urlText(const QString &url)
{
    // A TAB would end the URL's field early; a lone CR is a line break to some readers.
    QString text = cleanURL(url);
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\r'));
    return text;
}

void warnSavedURLs(const char *text)
{
    // The translation goes in as an argument to "%s", so a percent sign in it is not read as a
    // format.
    showMessage(MessageWarning, "%s", QCoreApplication::translate("URL", text).toUtf8().constData());
}

} // namespace

URL::URL(const QString &url, const QString &description)
    : address(urlText(url)), text(fieldText(description))
{
    // Appended before the observer is told, so urlAdded already finds the entry in the list.
    entries().append(this);
    savedURLStore().setDirty(true);
    if (observer())
        observer()->urlAdded(this);
}

URL::~URL()
{
    // Told first, while the entry is still in the list and its texts can be read.
    if (observer())
        observer()->urlRemoved(this);
    entries().removeOne(this);
    savedURLStore().setDirty(true);
}

void URL::set(const QString &url, const QString &description)
{
    address = urlText(url);
    text = fieldText(description);
    savedURLStore().setDirty(true);
    if (observer())
        observer()->urlChanged(this);
}

void URL::launch() const
{
    launchURL(address, nullptr, nullptr, nullptr);
}

SavedURLStore &savedURLStore()
{
    static SavedURLStore store;
    return store;
}

const QList<URL *> &urlList()
{
    return entries();
}

void clearURLs()
{
    // The destructor takes the entry out of the list, which is what ends this loop.
    while (!entries().isEmpty())
        delete entries().last();
}

void setURLListObserver(URLListObserver *current)
{
    observer() = current;
}

URLFileContents parseURLFile(const QByteArray &bytes)
{
    URLFileContents contents;
    QList<QByteArray> lines = bytes.split('\n');
    // The LF that ends the last line does not start another one.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (const QByteArray &line : std::as_const(lines)) {
        // formatURLFile puts a TAB in every entry line, so a URL of "end" is not taken for the end
        // line.
        if (line == "end") {
            contents.complete = true;
            continue;
        }
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() >= 2)
            contents.entries.append({QString::fromUtf8(fields.at(0)), QString::fromUtf8(fields.at(1))});
    }
    return contents;
}

QByteArray formatURLFile(const QList<URL *> &list)
{
    QByteArray bytes;
    for (const URL *entry : list)
        bytes += entry->url().toUtf8() + '\t' + entry->description().toUtf8() + '\n';
    bytes += "end\n";
    return bytes;
}

bool writeURLs()
{
    if (!savedURLStore().isDirty())
        return true;
    QString path = QStringLiteral("URLs");
    if (!configPath(path, false))
        return false;
    if (!writeFileSafely(path, formatURLFile(entries()))) {
        warnSavedURLs("Unable to write URLs file");
        return false;
    }
    savedURLStore().setDirty(false);
    return true;
}

bool readURLs(bool fromBackup)
{
    QString path = QStringLiteral("URLs");
    if (!configPath(path, false))
        return false;
    if (fromBackup)
        path += QStringLiteral(".backup");

    // The flag limits the fallback to one step: with the backup missing too, the read succeeds and
    // the list stays as it was.
    if (!QFile::exists(path))
        return fromBackup ? true : readURLs(true);

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        warnSavedURLs("Unable to read URLs file");
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        warnSavedURLs("Unable to read URLs file");
        return false;
    }
    file.close();

    // Reached only once the bytes are in memory, so a failed open or read keeps the current list.
    clearURLs();
    // Each entry made below marks the store again, so a file with entries leaves it dirty.
    savedURLStore().setDirty(false);
    const URLFileContents contents = parseURLFile(bytes);
    for (const auto &entry : contents.entries)
        new URL(entry.first, entry.second);

    if (fromBackup)
        return true;
    // A backup that can be read replaces the entries just loaded; otherwise they stay.
    if (!contents.complete)
        return readURLs(true);
    // Bytes after the end line leave the old backup alone, and the dirty mark makes the next
    // writeURLs rewrite the file.
    if (!endLineIsLast(bytes)) {
        reportBytesAfterEndLine(path);
        savedURLStore().setDirty(true);
    } else if (!copyFile(path, path + QStringLiteral(".backup"), false)) {
        warnSavedURLs("Unable to backup URLs file");
    }
    return true;
}
