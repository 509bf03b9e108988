#pragma once

#include "store/indexrecord.h"

#include <QtGlobal>

class Group;

// Told of each message the store is about to write, before the first of its bytes: its
// group, its record (number, bin, account, server id) and where its bin entry will start.
// A fetch keeps its journal by it, so that what a killed run wrote and never saved can be
// told apart from what it saved. False refuses the store (nothing of it is written).
class StoreWatcher
{
public:
    virtual ~StoreWatcher() = default;
    virtual bool aboutToStore(Group *group, const IndexRecord &record, qint64 binOffset) = 0;
};

// The watcher of the stores made while this lives (the stores of one fetched message: a
// news article may go into several groups); the one before comes back after.
class WatchedStores
{
public:
    explicit WatchedStores(StoreWatcher *watcher);
    ~WatchedStores();
    WatchedStores(const WatchedStores &) = delete;
    WatchedStores &operator=(const WatchedStores &) = delete;

private:
    StoreWatcher *before;
};

// The watcher of the stores being made now, or null.
StoreWatcher *storeWatcher();
