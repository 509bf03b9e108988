#pragma once

#include "store/indexfileview.h"
#include "store/storedmessagereader.h"
#include "store/textgrams.h"
#include "store/textindex.h"

#include <QList>

#include <memory>
#include <vector>

class Group;

// A clause as the group's text index can narrow it: a "contains" on the body or on a header
// the index holds, with a value of at least one gram.
struct TextClause
{
    bool narrows = false;
    int conjunction = 0;
    TextField field = TextField::Body;
    std::vector<quint32> keys;
};

// The messages of a group a search must still test: those its index says may hold what the
// clauses look for, and every message the index does not know as it is stored now.
class SearchCandidates
{
public:
    // Null when the clauses cannot be narrowed or the group has no usable index.
    static std::unique_ptr<SearchCandidates> of(Group *group, const QList<TextClause> &clauses);
    // How many of numbers from from on (at most most) are ruled out in turn: each a
    // message in which the matcher would find no match either.
    qsizetype ruledOutRun(Group *group, const QList<int> &numbers, qsizetype from, qsizetype most) const
    {
        return snapshot->knownRun(group, numbers, from, most, candidates);
    }
    // True when the index found every gram the clauses look for in the message.
    bool holdsGrams(int number) const { return candidates.test(number); }

private:
    std::unique_ptr<TextIndexSnapshot> snapshot;
    MessageBits candidates;
};

// Whether clauses joined as Filter::matches joins them can be narrowed at all: some run of
// them leaves a message out by its grams alone.
bool narrowsByText(const QList<TextClause> &clauses);

// What a search keeps of one group from one step to the next.
struct SearchGroupState
{
    // The group's Index read where its file lies, when no slot holds it (indexfileview.h).
    std::unique_ptr<IndexFileView> indexView;
    StoredMessageReader reader;
    std::unique_ptr<SearchCandidates> candidates;
};
