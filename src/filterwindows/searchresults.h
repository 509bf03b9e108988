#pragma once

#include "filters/filter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <memory>

class Group;
class MessageList;
class Overview;

// Where the Search window's matches go: into its results list, a batch at a time. A row
// added to a list on show makes the list paint again; one batch every fraction of a second
// keeps that cost away from the search while the window still fills as it goes.
class SearchResults : public QObject, public SearchSink
{
    Q_OBJECT

public:
    explicit SearchResults(MessageList *list, QObject *parent = nullptr);
    ~SearchResults() override;

    bool addMatch(Group *group, int number, Overview *summary, const QString &line) override;
    // Lists every match still waiting.
    void flush();
    int waiting() const { return int(pending.size()); }

    static constexpr int batchMilliseconds = 150;

private:
    struct Match
    {
        QPointer<Group> group;
        int number = 0;
        QString line;
        std::unique_ptr<Overview> summary;
    };

    MessageList *list;
    std::vector<Match> pending;
    QTimer batch;
};
