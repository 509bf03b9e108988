#pragma once

#include <QByteArray>
#include <QString>

// This machine's host name (at most 1023 bytes); a name without "." is replaced by the
// resolver's official name when it knows one. Empty when the system gives no name.
QByteArray systemHostName();

// The name as the resolver, the TLS name check and SMTP take it: a name of ASCII characters
// as it stands, any other in its IDNA (UTS #46) ACE form ("xn--..."); empty when IDNA finds
// no valid host name in it.
QString asciiHostName(const QString &name);

// The dotted IPv4 text of the first address of name (in its ASCII form), or empty. With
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
