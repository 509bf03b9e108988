/*
 * Runs one filter over a list of groups in small steps, with the event loop turning between them.
 * start() takes the groups and the filter; each timer shot then calls processNext(), which opens
 * the next group or goes on with the messages left in pending, and arms the timer again. A search
 * that runs out, whose step returns false or that is stopped ends in finish(), which clears the
 * shared state and deletes an owned filter. Two free functions turn dates into time values for a
 * search form.
 */
#include "filters/searchengine.h"

#include "filters/searchcandidates.h"

#include <QDate>
#include <QTimer>

#include <ctime>

SearchEngine::SearchEngine(SearchSink *results, QObject *parent)
    : QObject(parent), sink(results)
{
    stepTimer.setSingleShot(true);
    stepTimer.setInterval(0);
    connect(&stepTimer, &QTimer::timeout, this, &SearchEngine::processNext);
}

SearchEngine::~SearchEngine()
{
    if (ownsFilter)
        delete filter;
}

bool SearchEngine::start(const QList<Group *> &groups, Filter *searchFilter, bool owned)
{
    // Refused while a search runs: the passed filter stays with the caller, even when owned is
    // set.
    if (searching)
        return false;
    if (ownsFilter)
        delete filter;
    filter = searchFilter;
    ownsFilter = owned && searchFilter;
    // From here an owned filter belongs to the engine, so with no groups it is deleted rather than
    // handed back.
    if (!filter || groups.isEmpty()) {
        if (ownsFilter)
            delete filter;
        filter = nullptr;
        ownsFilter = false;
        return false;
    }
    groupsToSearch = groups;
    groupCount = int(groups.size());
    groupOrdinal = 0;
    done = 0;
    groupTotal = 0;
    currentGroup = nullptr;
    pending.clear();
    searching = true;
    schedule();
    return true;
}

void SearchEngine::stop()
{
    if (searching)
        finish();
}

void SearchEngine::schedule()
{
    stepTimer.start();
}

void SearchEngine::processNext()
{
    if (!searching) {
        if (filter)
            finish();
        return;
    }
    if (!currentGroup || pending.isEmpty()) {
        if (groupsToSearch.isEmpty()) {
            finish();
            return;
        }
        currentGroup = groupsToSearch.takeFirst();
        groupState = std::make_unique<SearchGroupState>();
        ++groupOrdinal;
        pending.clear();
        progress = (groupOrdinal - 1) * 100 / groupCount;
        emit progressChanged(progress);
        done = 0;
        groupTotal = 0;
        if (!filter->applyToGroupStep(currentGroup, sink, done, pending, groupState.get())) {
            finish();
            return;
        }
        // Taken after the group's first step, so it counts what that step left in pending; when
        // nothing is left, the next turn moves to the next group.
        groupTotal = int(pending.size());
    } else {
        if (!filter->applyToGroupStep(currentGroup, sink, done, pending, groupState.get())) {
            finish();
            return;
        }
        if (groupTotal != 0) {
            // Whole-number divisions: in group 2 of 4 with done at 50 of 200, 25 / 4 gives 6, plus
            // 25 for the group before, so 31.
            progress = done * 100 / groupTotal / groupCount + (groupOrdinal - 1) * 100 / groupCount;
            emit progressChanged(progress);
        }
    }
    schedule();
}

void SearchEngine::finish()
{
    searching = false;
    stepTimer.stop();
    pending.clear();
    groupsToSearch.clear();
    currentGroup = nullptr;
    groupState.reset();
    if (ownsFilter)
        delete filter;
    filter = nullptr;
    ownsFilter = false;
    // Sent last, with all state cleared, so a receiver may call start() again.
    emit finished();
}

qint64 standardTimeDayStart(const QDate &date)
{
    // tm counts years from 1900 and months from 0, so 5 March 2024 is 124, 2, 5. With tm_isdst at
    // 0 a summer date gives midnight standard time, which is 01:00 on a clock put forward an hour.
    std::tm parts{};
    parts.tm_year = date.year() - 1900;
    parts.tm_mon = date.month() - 1;
    parts.tm_mday = date.day();
    parts.tm_isdst = 0;
    return qint64(std::mktime(&parts));
}

SearchForm searchFormWithDays(SearchForm form, const QDate &after, const QDate &before)
{
    form.after = after.isValid() ? standardTimeDayStart(after) : 0;
    form.before = before.isValid() ? standardTimeDayStart(before) : 0;
    return form;
}
