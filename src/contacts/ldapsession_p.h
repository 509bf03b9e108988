#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

struct ldap;

// An entry's attributes by lower-cased name, each with its values in the server's order.
using LDAPAttributes = QMap<QString, QStringList>;
// The entries of a search by lower-cased distinguished name.
using LDAPResultMap = QMap<QString, LDAPAttributes>;

enum class LDAPSecurity { None, Tls };

// One connection to a directory server through OpenLDAP's client library, loaded at run
// time (the program runs without it). Texts go to and come from the library as UTF-8. The
// password lives only as long as the session.
//
// The connection is encrypted whenever the server allows it: ldaps (TLS from the start) on
// the ldaps port, else StartTLS when the server's root entry offers it. Either way the
// certificate and host name are checked against the authorities every connection of the
// program trusts, and a failed check ends the session. A password goes to a server that
// offers no TLS only when allowClearPassword says yes, asked anew for every session.
class LDAPSession : public QObject
{
    Q_OBJECT

public:
    explicit LDAPSession(QObject *parent = nullptr);
    ~LDAPSession() override;

    // Connects (protocol 3, no referrals), secures the connection and binds simply with user
    // and password; both empty bind anonymously. False also when the password was not to go
    // in clear (declined() then says so).
    bool open();
    // Every entry below base matching filter, with all its attributes.
    bool search(const QString &base, const QString &filter, LDAPResultMap &results);
    // The library's text for the last error, said as a failed encrypted connection when the
    // TLS handshake failed; "Unable to locate LDAP library" without the library.
    QString errorString() const;

    LDAPSecurity connectionSecurity() const { return security; }
    // The last open stopped because the password was not to be sent in clear.
    bool passwordDeclined() const { return declined; }

    QString host;
    int port = 389;
    QString user;
    QString password;
    // Asked when a password would cross a connection without TLS; empty never allows it.
    std::function<bool()> allowClearPassword;

private:
    bool secure(ldap *ld);
    void close();

    void *handle = nullptr;
    LDAPSecurity security = LDAPSecurity::None;
    bool declined = false;
    bool setupFailed = false;
    bool tlsFailed = false;
};

// Whether the library is loaded; a failed load is tried again by the next session.
bool ldapLibraryLoaded();
// The names the library is looked for under, in turn ("ldap-2.5" version 0, then "ldap"
// version 2); tests name a library that does not exist.
void setLDAPLibraryNamesForTesting(const QList<QPair<QString, int>> &names);
// The port on which a server speaks ldaps, TLS from the first byte: 636, or a test's server.
int ldapsPort();
void setLDAPSPortForTesting(int port);
