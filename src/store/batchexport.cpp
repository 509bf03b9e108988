#include "store/batchexport.h"

#include "store/group.h"
#include "store/groupindex.h"
#include "store/storeevents.h"

#include "message/message.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>


namespace {

// The progress bar's total for the export under way; 0 lets each call use its own size.
qint64 exportTotal = 0;

// Message bytes are written as they are stored: a text stream would put them through the
// local codec (UTF-8 here), doubling every byte from 0x80 and making the rmail and rnews
// lengths lie.
QByteArray batchEntry(QByteArray raw, int form)
{
    if (!raw.endsWith('\n'))
        raw += '\n';
    switch (form) {
    case BatchExport::Mbox:
        return Message(raw).mboxEntry() + '\n';
    case BatchExport::Rmail:
    case BatchExport::Rnews: {
        const char *tag = form == BatchExport::Rmail ? "#! rmail " : "#! rnews ";
        return tag + QByteArray::number(raw.size()).rightJustified(7, '0') + '\n' + raw;
    }
    case BatchExport::CtrlA:
        return QByteArray("\x01\n") + raw;
    default:
        return {};
    }
}

// The batch file is built in a staging file of its own beside it and renamed over the old
// one only when complete; an append starts from a copy of the file as it is.
class BatchWriter
{
public:
    explicit BatchWriter(const QString &path) : target(path), staging(path) {}

    bool open(bool append)
    {
        if (!staging.isOpen())
            return false;
        QFile old(target);
        if (!append || !old.exists())
            return true;
        if (!old.open(QIODevice::ReadOnly))
            return false;
        while (!old.atEnd()) {
            const QByteArray chunk = old.read(1 << 20);
            if (chunk.isEmpty() || !write(chunk))
                return false;
        }
        return true;
    }

    bool write(const QByteArray &bytes) { return staging.device().write(bytes) == bytes.size(); }

    bool commit() { return staging.commit(); }

private:
    QString target;
    UserFileStaging staging;
};

} // namespace

bool exportMessages(Group *group, const QString &path, bool append, int &count, int form,
                    const QList<int> &numbers)
{
    if (form == BatchExport::Nothing)
        return true;
    if (!group)
        return false;
    QList<int> chosen = numbers;
    if (chosen.isEmpty()) {
        GroupIndex *slot = indexFor(group);
        if (!slot)
            return false;
        for (const IndexRecord &record : std::as_const(slot->records)) {
            if (!record.has(IndexFlag::Removed))
                chosen.append(record.number);
        }
    }

    BatchWriter writer(path);
    if (!writer.open(append)) {
        showMessage(MessageWarning, "Unable to open batch file for writing");
        return false;
    }
    const qint64 total = exportTotal > 0 ? exportTotal : chosen.size();
    for (const int number : std::as_const(chosen)) {
        ++count;
        if (count % 50 == 0)
            emit storeEvents().progress(count, total);
        const QByteArray raw = group->messageData(number, false);
        if (raw.isEmpty())
            continue;
        if (!writer.write(batchEntry(raw, form))) {
            showMessage(MessageWarning, "Unable to write to batch file");
            return false;
        }
    }
    if (!writer.commit()) {
        showMessage(MessageWarning, "Unable to write to batch file");
        return false;
    }
    return true;
}

bool exportGroup(Group *group, const QString &path, bool append, int &count, int form)
{
    return exportMessages(group, path, append, count, form, {});
}

bool exportGroups(const QList<Group *> &groups, const QString &path, int form)
{
    QList<Group *> exported;
    qint64 total = 0;
    for (Group *group : groups) {
        if (group && !group->hasFlag(GroupFlag::NewSubscription)) {
            exported.append(group);
            total += group->messageCount;
        }
    }
    exportTotal = total;
    int count = 0;
    bool append = false;
    bool written = true;
    for (Group *group : std::as_const(exported)) {
        if (!exportGroup(group, path, append, count, form)) {
            written = false;
            break;
        }
        append = true;
    }
    exportTotal = 0;
    emit storeEvents().progress(0, 0);
    return written;
}
