#include "store/indexfileview.h"

#include "store/binfile.h"
#include "store/group.h"
#include "store/groupindex.h"
#include "store/grouplist.h"
#include "store/indexfigures_p.h"
#include "store/overview.h"
#include "store/overviewfile.h"

#include <QFileInfo>

#include <array>
#include <cstddef>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace L = IndexRecordLayout;

namespace {

// A mapped record is read in place, so it must also sit at an address its fields may be
// read from.
constexpr bool recordsViewableInPlace = indexRecordIsFileLayout && alignof(IndexRecord) <= 8;

qint64 viewModifiedNanoseconds(const struct stat &info)
{
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

// What a slot's load would mend from these records (numbers out of order, bins longer
// than the records say: a store cut short, which the first load of a run settles, Overview
// lines past the last record): then the slot is loaded after all. What such a load
// records in the group (its counts, its lowest and highest number) is recorded here the
// same way.
bool slotLoadWouldMend(Group *group, std::span<const IndexRecord> records)
{
    qint32 previous = 0;
    IndexFigures figures;
    std::array<qint64, binCount> ends{};
    for (const IndexRecord &record : records) {
        if (record.number <= previous)
            return true;
        previous = record.number;
        if (record.bin >= 0 && record.bin < binCount)
            ends[size_t(record.bin)] = qMax(ends[size_t(record.bin)], qint64(record.offset) + binEntryHeaderSize
                                                                          + qMax(record.storedLength, 0));
        figures.add(record);
    }
    if (!group->interruptedStoreChecked) {
        for (int bin = 0; bin < binCount; ++bin) {
            const QFileInfo info(group->binPath(bin));
            if (info.exists() && info.size() > ends[size_t(bin)])
                return true;
        }
    }
    const int last = records.empty() ? 0 : records.back().number;
    const int overviewLast = group->overviewFile && group->overviewFile->isOpenForAppending()
                                 ? overviewLineNumber(group->overviewFile->lastLine())
                                 : overviewLineNumber(OverviewFile(group->filePath(QStringLiteral("Overview"))).lastLine());
    if (overviewLast > last)
        return true;

    figures.applyTo(group, records.empty() ? 0 : records.front().number, last);
    // The first load of this run would have found nothing left by a store cut short.
    group->interruptedStoreChecked = true;
    return false;
}

} // namespace

std::unique_ptr<IndexFileView> IndexFileView::open(Group *group)
{
    if constexpr (!recordsViewableInPlace)
        return nullptr;
    if (!group || indexHeld(group))
        return nullptr;
    const QString path = group->filePath(QStringLiteral("Index"));
    const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0)
        return nullptr;
    struct stat info{};
    if (::fstat(handle, &info) != 0 || info.st_size <= 0 || info.st_size % L::Size != 0) {
        ::close(handle);
        return nullptr;
    }
    // Populated at once: the pages are in the page cache, and one call maps them all.
    void *mapping = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, handle, 0);
    ::close(handle);
    if (mapping == MAP_FAILED)
        return nullptr;
    std::unique_ptr<IndexFileView> view(new IndexFileView);
    view->group = group;
    view->mapping = mapping;
    view->mappedBytes = size_t(info.st_size);
    view->all = std::span<const IndexRecord>(static_cast<const IndexRecord *>(mapping),
                                             size_t(info.st_size / L::Size));
    view->path = path;
    view->size = info.st_size;
    view->device = info.st_dev;
    view->inode = info.st_ino;
    view->modifiedNanoseconds = viewModifiedNanoseconds(info);
    view->writesAtOpen = group->indexWrites;
    if (slotLoadWouldMend(group, view->all))
        return nullptr;
    indexLendView(group, view.get());
    return view;
}

IndexFileView::~IndexFileView()
{
    indexLendView(group, nullptr);
    if (mapping)
        ::munmap(mapping, mappedBytes);
}

const IndexRecord *IndexFileView::find(int number) const
{
    if (all.empty())
        return nullptr;
    // As the slot finds it: numbers rise by at least one a record, so the record of n sits
    // no further in than n minus the first number.
    const qint64 bound = qint64(number) - all.front().number;
    if (bound < 0)
        return nullptr;
    const size_t at = size_t(bound);
    if (at < all.size() && all[at].number == number && (at == 0 || all[at - 1].number < number))
        return &all[at];
    const auto end = at < all.size() ? all.begin() + qsizetype(at) + 1 : all.end();
    const auto it = std::lower_bound(all.begin(), end, number, [](const IndexRecord &r, int n) { return r.number < n; });
    return it == end || it->number != number ? nullptr : &*it;
}

bool IndexFileView::current() const
{
    return group->indexWrites == writesAtOpen;
}

bool IndexFileView::fileUnchanged() const
{
    if (!current())
        return false;
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    if (info.st_size != size || quint64(info.st_dev) != device || quint64(info.st_ino) != inode
        || viewModifiedNanoseconds(info) != modifiedNanoseconds)
        return false;
    return !lines || stampOf(group->filePath(QStringLiteral("Overview"))) == overviewStamp;
}

IndexFileView::FileStamp IndexFileView::stampOf(const QString &path)
{
    FileStamp stamp;
    struct stat info{};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return stamp;
    stamp.present = true;
    stamp.size = info.st_size;
    stamp.device = info.st_dev;
    stamp.inode = info.st_ino;
    stamp.modifiedNanoseconds = viewModifiedNanoseconds(info);
    return stamp;
}

const OverviewLines &IndexFileView::overviewLines(bool reload) const
{
    if (!lines || reload) {
        // Stamped before the read: a change while it reads shows at the next step.
        overviewStamp = stampOf(group->filePath(QStringLiteral("Overview")));
        lines = readGroupOverviewLines(group, qsizetype(all.size()));
    }
    return *lines;
}
