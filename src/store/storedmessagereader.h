#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class Group;
class QFile;

// The group whose bin files hold a message: a link record's message lives in the group it
// names.
Group *messageHolder(Group *group, int number);

// Reads stored messages one after another as Group::messageData does, keeping the bin files
// it opens for the reads that follow and each group's directory as found at its first read.
// A pass over many messages then costs one open per bin rather than an open, a directory
// check and the file's size asked twice for every message. The files are only good for
// reads that nothing else interrupts: a store, a compaction or a repair in between could
// leave a kept file showing what the bin was, so closeFiles() ends each such stretch.
class StoredMessageReader
{
public:
    StoredMessageReader();
    ~StoredMessageReader();
    StoredMessageReader(const StoredMessageReader &) = delete;
    StoredMessageReader &operator=(const StoredMessageReader &) = delete;

    // The message's bytes, empty on failure, with Group::messageData's messages and repair
    // marks.
    QByteArray read(Group *group, int number, bool quiet);
    // The next read opens its bin afresh; the directories stay known.
    void closeFiles();
    // Between two passes of a search: a kept bin whose path now names another file (a
    // compaction replaced it, a repair removed it) is closed, the others keep their handle
    // and take their size afresh, so that what a pass reads next is what opening them again
    // would read, for one system call a bin instead of four.
    void refreshFiles();

    // A message of readAhead: read when its entry was read and expanded whole, and then
    // either its bytes or ruledOut (test said so, the bytes dropped).
    struct AheadMessage
    {
        bool read = false;
        bool ruledOut = false;
        QByteArray message;
    };
    // The messages of numbers, in order, read as read() reads them, each entry in one read
    // and expanded, and test asked of each. A message not read (a damaged or unusual
    // entry) is left for read(), which reads it carefully. All on this thread: a step's
    // few messages were done before a helper thread woken for them got a processor, and
    // the wake and the wait for its message cost more than it took over.
    std::vector<AheadMessage> readAhead(Group *group, const QList<int> &numbers,
                                        const std::function<bool(const QByteArray &)> &test);

private:
    struct OpenBin
    {
        QPointer<Group> holder;
        int bin = 0;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
        // The file the handle reads, as its path named it at the open.
        quint64 device = 0;
        quint64 inode = 0;
    };
    struct KnownDirectory
    {
        QPointer<Group> holder;
        QString path;
    };
    QString directoryOf(Group *holder);
    // Where an entry lies in an open bin, for one read of its header and body.
    struct Entry
    {
        int handle = -1;
        qint64 offset = 0;
        qint32 number = 0;
        qint32 storedLength = 0;
        // The message, empty when the read or the entry is not as usual.
        QByteArray message() const;
    };
    // The message's entry in its bin, opened as read() opens bins (no handle when the entry
    // cannot be read in one go); failed when there is no such message or bin.
    Entry findEntry(Group *group, int number, bool quiet, bool &failed);

    std::vector<OpenBin> bins;
    // Where findEntry last looked, for the careful read after it.
    Group *lastHolder = nullptr;
    QFile *lastFile = nullptr;
    qint64 lastSize = 0;
    qint64 lastOffset = 0;
    qint32 lastNumber = 0;
    QList<KnownDirectory> directories;
};
