#pragma once

#include <QByteArray>
#include <QString>

// This machine's host name (at most 1023 bytes); a name without "." is replaced by the
// resolver's official name when it knows one. Empty when the system gives no name.
QByteArray systemHostName();

// The dotted IPv4 text of the first address of name (its Latin-1 bytes), or empty. With
// "CacheDNS" on, answers are kept for the run under the name exactly as given; the setting
// is tested on every call. The look-up blocks.
QString resolveHost(const QString &name);

// The resolver calls, replaceable by tests (nullptr restores the system resolver).
class HostResolver
{
public:
    virtual ~HostResolver() = default;
    virtual QByteArray hostName() = 0;                              // empty on failure
    virtual QByteArray officialName(const QByteArray &name) = 0;    // empty when unknown
    virtual QByteArray firstIPv4Address(const QByteArray &name) = 0; // dotted, or empty
};

void setHostResolverForTesting(HostResolver *resolver);
void clearHostCacheForTesting();
