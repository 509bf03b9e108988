#pragma once

#include <QtGlobal>

// The system's connection state as the online switch sees it: can the state be asked,
// is a connection reported and with which flags, can the state be set, can a connection
// be attempted. Whether the system offers each of them is found out once per run.
class ConnectionStateBackend
{
public:
    virtual ~ConnectionStateBackend() = default;
    virtual bool canQueryState() = 0;
    // True when a connection is reported; flags may carry connectionOfflineMode.
    virtual bool queryState(quint32 &flags) = 0;
    virtual bool canSetState() = 0;
    virtual void setState(quint32 state, quint32 flags) = 0;
    virtual bool canAttemptConnect() = 0;
    // 0 on success, otherwise an error code.
    virtual quint32 attemptConnection() = 0;
};

inline constexpr quint32 connectionOfflineMode = 0x20;
inline constexpr quint32 connectionStateConnected = 1;
inline constexpr quint32 connectionStateDisconnectedByUser = 0x10;
inline constexpr quint32 connectionFlagForcedDisconnect = 1;

// False when the system cannot tell (the caller then uses the "Online" setting); otherwise
// connected is true when a connection is reported outside the offline mode.
bool queryConnectedState(bool &connected);

// Going online tries a connection first and leaves the state alone when that fails (the
// attempt has then put the system offline); going offline is a forced user disconnection.
void setConnectedState(bool online);

// True when there is nothing to attempt or the attempt succeeded; a failure puts the
// system offline.
bool attemptConnect();

// The system backend is QNetworkInformation when a plug-in with reachability loads: the
// connection is its "Online" reachability ("Unknown" counts as cannot tell), and the
// offline mode is kept by this program, starting from the "Online" setting, since the
// system's own cannot be set from here. Tests install a backend of their own; nullptr
// restores the system one.
void setConnectionStateBackendForTesting(ConnectionStateBackend *backend);
