#pragma once

#include "store/indexrecord.h"

#include <QString>

#include <memory>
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
// what the slot would hold; anything else loads the slot as before. Any write to the group's index goes to a slot, which from then
// on answers instead; a write of the file since the view was made retires the view.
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
    // The same, also against the file as it is on the disk now (one stat), for the start
    // of each step of a pass: what ran between two steps may have replaced it.
    bool fileUnchanged() const;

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
};
