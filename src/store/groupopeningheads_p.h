#pragma once

#include "store/summarybuilding.h"

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <vector>

class Group;
class QElapsedTimer;

// The thread heads of a group being opened, found from its Index records and its Overview
// bytes alone, as the open's threading will find them: the stored parent numbers first,
// then the references, then the subject runs of the roots. No summary is made: a threaded
// list shows its first screen long before the summaries are complete. A case the bytes
// leave unclear (a parent loop, escaped fields, lines out of order) gives up, and the
// open's own threading decides. The work runs in steps, so no turn of the event loop
// waits for all of it; the bytes must outlive the finder.
class ThreadHeadsFinder
{
public:
    struct Head
    {
        qint32 number = 0;
        bool hasReplies = false;
    };

    // With an Index file's path the records come from the file, read on a helper thread
    // (no slot holds them yet); without, from the group's slot on the caller's thread.
    ThreadHeadsFinder(Group *group, QByteArrayView overviewBytes, int numbersUpTo,
                      const SummaryRules &rules, const QString &indexPath = QString());
    ~ThreadHeadsFinder();
    ThreadHeadsFinder(const ThreadHeadsFinder &) = delete;
    ThreadHeadsFinder &operator=(const ThreadHeadsFinder &) = delete;

    // Works until the clock passes the milliseconds given (all of it when negative, on the
    // caller's thread); true once done, with heads found or given up. The part that needs
    // only the bytes (and the Index file) runs on a helper thread, which this starts and
    // returns at once; the caller asks again, in later turns, until done.
    bool step(const QElapsedTimer &clock, qint64 untilMilliseconds);
    bool done() const;
    bool found() const;
    // The heads in the order of their lines.
    const std::vector<Head> &heads() const;

private:
    struct Work;
    std::unique_ptr<Work> work;
};
