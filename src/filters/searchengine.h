#pragma once

#include "filters/filter.h"

#include <QList>
#include <QObject>
#include <QTimer>

#include <memory>

class Group;
struct SearchGroupState;

// The stepping search behind the Search window: one filter over chosen groups, five
// messages per turn of the event loop, matches handed to a results sink.
class SearchEngine : public QObject
{
    Q_OBJECT

public:
    explicit SearchEngine(SearchSink *results, QObject *parent = nullptr);
    ~SearchEngine() override;

    // Starts over groups with filter; owned filters are deleted when the search ends.
    // False when there is no filter or no group (nothing starts).
    bool start(const QList<Group *> &groups, Filter *filter, bool ownsFilter);
    // Ends a running search between steps.
    void stop();
    bool isSearching() const { return searching; }
    int progressPercent() const { return progress; }

public slots:
    void processNext();

signals:
    void progressChanged(int percent);
    void finished();

private:
    void finish();
    void schedule();

    SearchSink *sink = nullptr;
    // Fires the next step at the next turn of the event loop. A timer of 0 ms rather than
    // a posted call: each post wakes the loop through a write and a read of its event file,
    // which over a large group cost a search more than testing its subjects.
    QTimer stepTimer;
    QList<Group *> groupsToSearch;
    QList<int> pending;
    int done = 0;
    int groupTotal = 0;
    int groupOrdinal = 0;
    int groupCount = 0;
    Group *currentGroup = nullptr;
    // The current group's reader and the messages its text index leaves to test.
    std::unique_ptr<SearchGroupState> groupState;
    Filter *filter = nullptr;
    bool ownsFilter = false;
    bool searching = false;
    int progress = 0;
};

// The search form's criteria with the day starts the form's dates give (midnight of each
// date as local standard time); null dates give no clause.
SearchForm searchFormWithDays(SearchForm form, const class QDate &after, const class QDate &before);
qint64 standardTimeDayStart(const class QDate &date);
