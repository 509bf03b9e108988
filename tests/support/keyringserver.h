#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A session bus of its own for one test process, run by dbus-run-session, and on it, when
// the test asks, a real Secret Service: gnome-keyring-daemon with only its secrets component,
// its keyrings in the fixture's temporary directory, the login keyring made and unlocked
// with a throwaway password. The bus has no service files, so nothing on it starts on
// demand: with the daemon stopped, nobody offers the service.
//
// The bus lives as long as the fixture, because GLib keeps one connection to the session
// bus for the whole process; the daemon comes and goes on it. startBus points
// DBUS_SESSION_BUS_ADDRESS at the bus, stop puts the address before back. Bus and daemon
// die with the test however it ends.
class KeyringServer
{
public:
    KeyringServer();
    ~KeyringServer();

    KeyringServer(const KeyringServer &) = delete;
    KeyringServer &operator=(const KeyringServer &) = delete;

    bool startBus();
    // The daemon, on new and empty keyrings when fresh, else on those the last one left,
    // which the same password unlocks again. Returns once it owns the service's name.
    bool startKeyring(bool fresh = true);
    // Returns once nobody owns the service's name.
    void stopKeyring();
    // Locks every keyring, as a screen lock or the user would; unlocking needs a prompt this
    // bus cannot show.
    bool lockKeyrings();
    void stop();

    QString busAddress() const { return address; }
    QString log() const;

private:
    bool serviceOwned();
    QString path(const char *name) const;

    QTemporaryDir dir;
    QProcess bus;
    QProcess keyring;
    QByteArray output;
    QString address;
    QByteArray addressBefore;
    qint64 busProgramPid = 0;
    int keyringRuns = 0;
};
