#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

// An entry's attributes by lower-cased name, each with its values in the server's order.
using LDAPAttributes = QMap<QString, QStringList>;
// The entries of a search by lower-cased distinguished name.
using LDAPResultMap = QMap<QString, LDAPAttributes>;

// One connection to a directory server through OpenLDAP's client library, loaded at run
// time (the program runs without it). Texts go to and come from the library as UTF-8. The
// password lives only as long as the session.
class LDAPSession : public QObject
{
    Q_OBJECT

public:
    explicit LDAPSession(QObject *parent = nullptr);
    ~LDAPSession() override;

    // Connects (protocol 3, no referrals) and binds simply with user and password; both empty
    // bind anonymously.
    bool open();
    // Every entry below base matching filter, with all its attributes.
    bool search(const QString &base, const QString &filter, LDAPResultMap &results);
    // The library's text for the last error; "Unable to locate LDAP library" without it.
    QString errorString() const;

    QString host;
    int port = 389;
    QString user;
    QString password;

private:
    void *handle = nullptr;
};

// Whether the library is loaded; a failed load is tried again by the next session.
bool ldapLibraryLoaded();
// The names the library is looked for under, in turn ("ldap-2.5" version 0, then "ldap"
// version 2); tests name a library that does not exist.
void setLDAPLibraryNamesForTesting(const QList<QPair<QString, int>> &names);
