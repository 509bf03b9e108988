#include "filters/searchcandidates.h"

#include "filters/filter.h"

#include <optional>

namespace {

// The clauses' answer the way Filter::matches combines them, left to right: And keeps
// what both keep, Or what either does; null stands for every message.
template <typename Set, typename Of>
std::optional<Set> combine(const QList<TextClause> &clauses, Of setOf)
{
    std::optional<Set> result;
    for (qsizetype i = 0; i < clauses.size(); ++i) {
        std::optional<Set> clause = setOf(clauses.at(i));
        if (i == 0) {
            result = std::move(clause);
        } else if (clauses.at(i).conjunction == FilterConj::And) {
            if (!result)
                result = std::move(clause);
            else if (clause)
                result->intersect(*clause);
        } else {
            if (!clause)
                result.reset();
            else if (result)
                result->unite(*clause);
        }
    }
    return result;
}

// Stands in for a set in the test of whether any narrowing is left.
struct Some
{
    void intersect(const Some &) {}
    void unite(const Some &) {}
};

} // namespace

bool narrowsByText(const QList<TextClause> &clauses)
{
    for (qsizetype i = 1; i < clauses.size(); ++i) {
        // Another conjunction makes the whole test false: nothing to narrow.
        if (clauses.at(i).conjunction != FilterConj::And && clauses.at(i).conjunction != FilterConj::Or)
            return false;
    }
    return combine<Some>(clauses, [](const TextClause &clause) {
               return clause.narrows ? std::optional<Some>(Some()) : std::nullopt;
           }).has_value();
}

std::unique_ptr<SearchCandidates> SearchCandidates::of(Group *group, const QList<TextClause> &clauses)
{
    if (!narrowsByText(clauses))
        return nullptr;
    std::unique_ptr<TextIndexSnapshot> snapshot = openTextIndex(group);
    if (!snapshot)
        return nullptr;
    std::optional<MessageBits> found = combine<MessageBits>(clauses, [&snapshot](const TextClause &clause) {
        return clause.narrows ? std::optional<MessageBits>(snapshot->holdingAll(clause.keys)) : std::nullopt;
    });
    if (!found)
        return nullptr;
    std::unique_ptr<SearchCandidates> candidates(new SearchCandidates);
    candidates->snapshot = std::move(snapshot);
    candidates->candidates = std::move(*found);
    return candidates;
}
