#pragma once

#include "toolkit/platform/connectionstate.h"

// The system's connection: a link that is up or down, and the offline mode the program sets.
class ConnectionDouble : public ConnectionStateBackend
{
public:
    bool linkUp = true;
    bool offlineMode = false;
    int setCalls = 0;

    bool canQueryState() override { return true; }
    bool queryState(quint32 &flags) override
    {
        flags = offlineMode ? connectionOfflineMode : 0;
        return linkUp;
    }
    bool canSetState() override { return true; }
    void setState(quint32 state, quint32) override
    {
        ++setCalls;
        offlineMode = state == connectionStateDisconnectedByUser;
    }
    bool canAttemptConnect() override { return true; }
    quint32 attemptConnection() override { return 0; }
};
