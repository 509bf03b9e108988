#pragma once

// The filter tests that need stored groups share the store's loaded-store fixture.
#include "../message/messageportfakes.h"
#include "../store/maintenancefixture.h"

#include "filters/filter.h"
#include "filters/filtersregistration.h"
#include "store/storeports.h"
#include "message/messageports.h"

namespace filterstoretest {

// The store's made-up accounts with the filters' own hooks over them.
inline void installHooks()
{
    installAccountAnswers(storefixture::madeUpAccounts());
    messageFiltering().install(filtersForStore());
    mailingListFolders().install(mailingListsForStore());
    junkLearning().install(junkFilterForStore());
    installMessagePortFakes();
    listMembership().install(mailingListsForMessages());
}

inline FilterClause clause(const char *field, int op, const QString &value, int conj = FilterConj::And)
{
    return FilterClause{conj, QString::fromLatin1(field), op, value};
}

inline FilterAction action(FilterActionType type, const QString &argument = QString())
{
    return FilterAction{type, {argument}};
}

// A registered filter; deleteAllFilters() removes it.
inline Filter *addFilter(const FilterClauseList &criteria, const FilterActions &actions,
                         quint32 flags, const QString &name = QString())
{
    return new Filter(0, name, 0, 0, 0, 0, 0, 0, criteria, actions, {}, flags, QString());
}

} // namespace filterstoretest
