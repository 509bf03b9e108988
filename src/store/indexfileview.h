#pragma once

#include "store/indexrecord.h"
#include "store/overviewlines.h"

#include <QString>

#include <memory>
#include <optional>
#include <span>

class Group;

// A group's Index file mapped and read where it lies, for a pass that only reads a group
// no slot of the index cache holds: a search of a closed folder. Reading a large Index
// into a slot fills megabytes of fresh memory, which on some machines costs more than the
// search that asked; the mapped file's pages are those the page cache already holds.
//
// While a view is open and no slot holds its group, indexRecord, indexRawRecord, the flag
// getters and indexNumbersByBin answer from it (groupindex.h). It is only made when a
// slot's load would find nothing to mend (the numbers in order, no bin longer than its
// records say, no Overview line past the last record), so that reading the view is reading
// what the slot would hold; anything else loads the slot as before. The group's Overview
// lines are read beside it on first use, as the slot reads them, so that a search the
// summaries decide loads no slot either. Any write to the group's index goes to a slot,
// which from then on answers instead; a write of the file since the view was made retires
// the view.
class IndexFileView
{
public:
    // Null when the group's slot is held, the file cannot be mapped, or a load would
    // change something.
    static std::unique_ptr<IndexFileView> open(Group *group);
    ~IndexFileView();
    IndexFileView(const IndexFileView &) = delete;
    IndexFileView &operator=(const IndexFileView &) = delete;

    std::span<const IndexRecord> records() const { return all; }
    // The first record of the number, Removed or not; null when there is none.
    const IndexRecord *find(int number) const;
    // Whether what it shows is still the group's Index: no Index file written since.
    bool current() const;
    // The same, also against the file as it is on the disk now (one stat; another for the
    // Overview file once its lines were read), for the start of each step of a pass: what
    // ran between two steps may have replaced either.
    bool fileUnchanged() const;
    // The group's Overview lines, read on first use; reload reads them afresh.
    const OverviewLines &overviewLines(bool reload) const;

private:
    IndexFileView() = default;

    Group *group = nullptr;
    void *mapping = nullptr;
    size_t mappedBytes = 0;
    std::span<const IndexRecord> all;
    quint64 writesAtOpen = 0;
    QString path;
    // The file as mapped.
    qint64 size = 0;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNanoseconds = 0;
    mutable std::optional<OverviewLines> lines;
    // The Overview file as its lines were read; absent when there was none.
    struct FileStamp
    {
        bool present = false;
        qint64 size = 0;
        quint64 device = 0;
        quint64 inode = 0;
        qint64 modifiedNanoseconds = 0;
        friend bool operator==(const FileStamp &, const FileStamp &) = default;
    };
    static FileStamp stampOf(const QString &path);
    mutable FileStamp overviewStamp;
};
