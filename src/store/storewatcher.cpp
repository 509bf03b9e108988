/*
 * Keeps one current watcher through nested scopes, which must end in reverse order of creation.
 */
#include "store/storewatcher.h"

namespace {

StoreWatcher *current = nullptr;

} // namespace

WatchedStores::WatchedStores(StoreWatcher *watcher)
    : before(current)
{
    current = watcher;
}

WatchedStores::~WatchedStores()
{
    current = before;
}

StoreWatcher *storeWatcher()
{
    return current;
}
