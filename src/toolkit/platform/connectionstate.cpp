/*
 * Tells whether the program is online and switches it on or off, through a backend that is either
 * the one installed for tests or a static one built on QNetworkInformation. The free functions ask
 * whether the backend can do something before having it done. The system backend pairs the
 * reachability Qt reports with an offline flag held in memory, which going offline sets.
 */
#include "toolkit/platform/connectionstate.h"

#include "toolkit/settings/config.h"

#include <QCoreApplication>
#include <QNetworkInformation>

namespace {

class NetworkInformationBackend : public ConnectionStateBackend
{
public:
    // A reachability that is not known yet (the plug-in has not heard from the system)
    // is no answer at all.
    bool canQueryState() override
    {
        return information()
               && information()->reachability() != QNetworkInformation::Reachability::Unknown;
    }

    // Call it only after canQueryState gave true, since information() may be null. The flag does
    // not alter the result: with Online reachability in offline mode this returns true with flags
    // 0x20, which queryConnectedState turns into connected = false.
    bool queryState(quint32 &flags) override
    {
        flags = offlineMode() ? connectionOfflineMode : 0;
        return information()->reachability() == QNetworkInformation::Reachability::Online;
    }

    bool canSetState() override { return information() != nullptr; }

    void setState(quint32 state, quint32) override
    {
        offlineMode() = state == connectionStateDisconnectedByUser;
    }

    bool canAttemptConnect() override { return false; }
    quint32 attemptConnection() override { return 0; }

private:
    QNetworkInformation *information()
    {
        // loaded is set before the attempt, so a null result is kept too; the first call has to
        // come after the QCoreApplication exists.
        if (!loaded) {
            loaded = true;
            if (QCoreApplication::instance()
                && QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
                found = QNetworkInformation::instance();
        }
        return found;
    }

    bool &offlineMode()
    {
        if (!offlineKnown) {
            offlineKnown = true;
            offline = !Config::getBool(ConfigKey::Online);
        }
        return offline;
    }

    bool loaded = false;
    QNetworkInformation *found = nullptr;
    bool offlineKnown = false;
    bool offline = false;
};

NetworkInformationBackend &systemBackend()
{
    static NetworkInformationBackend backend;
    return backend;
}

ConnectionStateBackend *testBackend = nullptr;

ConnectionStateBackend &backend()
{
    return testBackend ? *testBackend : systemBackend();
}

} // namespace

void setConnectionStateBackendForTesting(ConnectionStateBackend *replacement)
{
    testBackend = replacement;
}

bool queryConnectedState(bool &connected)
{
    ConnectionStateBackend &state = backend();
    if (!state.canQueryState())
        return false;
    quint32 flags = 0;
    connected = state.queryState(flags) && !(flags & connectionOfflineMode);
    return true;
}

void setConnectedState(bool online)
{
    ConnectionStateBackend &state = backend();
    if (!state.canSetState())
        return;
    if (online) {
        if (!attemptConnect())
            return;
        state.setState(connectionStateConnected, 0);
    } else {
        state.setState(connectionStateDisconnectedByUser, connectionFlagForcedDisconnect);
    }
}

bool attemptConnect()
{
    ConnectionStateBackend &state = backend();
    if (!state.canAttemptConnect())
        return true;
    if (state.attemptConnection() != 0) {
        // Going offline attempts no connection, so this call ends there even when
        // setConnectedState is itself the caller.
        setConnectedState(false);
        return false;
    }
    return true;
}
