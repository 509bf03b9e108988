/*
 * Maps each kind of kept connection to the function that supplies it, and counts a newly made
 * connection as a transfer of its account.
 */
#include "accounts/accountkeptsessions.h"

#include "accounts/account.h"
#include "store/keptconnection.h"

#include <QHash>

namespace {

QHash<int, KeptSessionRoute> &keptSessionRoutes()
{
    static QHash<int, KeptSessionRoute> routes;
    return routes;
}

} // namespace

void setKeptSessionRoute(KeptSession kind, KeptSessionRoute route)
{
    keptSessionRoutes().insert(int(kind), std::move(route));
}

bool hasKeptSessionRoute(KeptSession kind)
{
    // A kind never registered and one registered with an empty function both give false.
    return bool(keptSessionRoutes().value(int(kind)));
}

KeptConnection *Account::keptSession(Group *group, KeptSession kind)
{
    const KeptSessionRoute route = keptSessionRoutes().value(int(kind));
    return route ? route(this, group) : nullptr;
}

Fetcher *Account::makeKeptConnection(const std::function<Fetcher *(Account *account)> &make)
{
    // Counted before make runs; only a null result takes the count back, so a kept connection
    // remains a running transfer.
    transferStarted();
    keptConnection = make(this);
    if (!keptConnection)
        transferEnded(false);
    return keptConnection;
}
