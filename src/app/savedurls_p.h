#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One URL put aside for later, with the user's description. An entry joins the end of
// urlList() when it is made and leaves it when it is destroyed; the open URL manager hears of
// both. The texts are kept fit for the "URLs" file: the URL loses line breaks and the blanks
// around them, the description CR, LF and TAB, since each would break its line or field.
class URL
{
public:
    URL(const QString &url, const QString &description);
    ~URL();

    URL(const URL &) = delete;
    URL &operator=(const URL &) = delete;

    QString url() const { return address; }
    QString description() const { return text; }
    void set(const QString &url, const QString &description);

    // Launches the URL with no parent window, viewer or mouse event.
    void launch() const;

private:
    QString address;
    QString text;
};

// The saved URLs in order, for the whole run, and whether they differ from the "URLs" file:
// marked by every addition, edit and removal, cleared at the start of a read and after a
// successful write.
class SavedURLStore
{
public:
    QList<URL *> &urls() { return list; }
    const QList<URL *> &urls() const { return list; }
    bool isDirty() const { return dirty; }
    void setDirty(bool on) { dirty = on; }

private:
    QList<URL *> list;
    bool dirty = false;
};

// The program's one list of saved URLs.
SavedURLStore &savedURLStore();
// The saved URLs in order, for the whole run.
const QList<URL *> &urlList();
// Destroys every entry.
void clearURLs();

// Told of changes to the list; the URL manager while it is open.
class URLListObserver
{
public:
    virtual ~URLListObserver() = default;
    virtual void urlAdded(URL *entry) = 0;
    virtual void urlRemoved(URL *entry) = 0;
    virtual void urlChanged(URL *entry) = 0;
};
void setURLListObserver(URLListObserver *observer);

// The "URLs" file: a line per entry, the URL, a TAB and the description, then "end".
struct URLFileContents
{
    QList<QPair<QString, QString>> entries;
    bool complete = false; // the "end" line was there
};
URLFileContents parseURLFile(const QByteArray &bytes);
QByteArray formatURLFile(const QList<URL *> &entries);

// Writes "URLs" when the list changed; false after "Unable to write URLs file", the list
// staying marked for the next try.
bool writeURLs();
// Reads "URLs" (or its ".backup"), falling back to the backup when the main file is missing
// or has no "end" line. False after "Unable to read URLs file".
bool readURLs(bool fromBackup);
