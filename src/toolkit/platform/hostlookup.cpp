/*
 * Answers host name questions through a replaceable resolver, with an optional cache in front of
 * address look-ups. resolveHost tries the cache, converts the name to ASCII, asks the resolver and
 * stores only successful answers. The resolver pointer and the cache are shared by the whole
 * process, so a test that swaps the resolver must also clear the cache to be rid of earlier
 * answers.
 */
#include "toolkit/platform/hostlookup.h"

#include "toolkit/settings/config.h"

#include <QHash>
#include <QUrl>

#include <algorithm>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

class SystemResolver : public HostResolver
{
public:
    QByteArray hostName() override
    {
        // The zeroed buffer and the byte held back keep the name terminated even when gethostname
        // cuts it short.
        char buffer[1024] = {};
        if (::gethostname(buffer, sizeof buffer - 1) != 0)
            return {};
        return QByteArray(buffer);
    }

    QByteArray officialName(const QByteArray &name) override
    {
        addrinfo hints = {};
        hints.ai_family = AF_UNSPEC;
        hints.ai_flags = AI_CANONNAME;
        addrinfo *answer = nullptr;
        if (::getaddrinfo(name.constData(), nullptr, &hints, &answer) != 0 || !answer)
            return {};
        // The text belongs to the answer list, so it is copied before the list is freed.
        const QByteArray official = answer->ai_canonname ? QByteArray(answer->ai_canonname) : QByteArray();
        ::freeaddrinfo(answer);
        return official;
    }

    QByteArray firstIPv4Address(const QByteArray &name) override
    {
        addrinfo hints = {};
        hints.ai_family = AF_INET;
        // Without a socket type getaddrinfo lists the same address once for each type.
        hints.ai_socktype = SOCK_STREAM;
        addrinfo *answer = nullptr;
        if (::getaddrinfo(name.constData(), nullptr, &hints, &answer) != 0 || !answer)
            return {};
        QByteArray dotted;
        for (const addrinfo *entry = answer; entry; entry = entry->ai_next) {
            if (entry->ai_family != AF_INET || !entry->ai_addr)
                continue;
            char text[INET_ADDRSTRLEN] = {};
            const auto *address = reinterpret_cast<const sockaddr_in *>(entry->ai_addr);
            if (::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text))
                dotted = text;
            // Only the first IPv4 entry counts, even if its conversion to text failed; dotted is
            // then empty.
            break;
        }
        ::freeaddrinfo(answer);
        return dotted;
    }
};

HostResolver *testResolver = nullptr;

HostResolver &resolver()
{
    // Built on first use, and chosen again on every call once testResolver is null.
    static SystemResolver system;
    return testResolver ? *testResolver : system;
}

QHash<QString, QString> &hostCache()
{
    static QHash<QString, QString> cache;
    return cache;
}

} // namespace

void setHostResolverForTesting(HostResolver *replacement)
{
    // The replacement is not owned: it must outlive its use here.
    testResolver = replacement;
}

void clearHostCacheForTesting()
{
    hostCache().clear();
}

QByteArray systemHostName()
{
    const QByteArray name = resolver().hostName();
    if (name.isEmpty() || name.contains('.'))
        return name;
    // Only a name without a dot costs this second query; if it yields nothing, the short name
    // stands.
    const QByteArray official = resolver().officialName(name);
    return official.isEmpty() ? name : official;
}

QString asciiHostName(const QString &name)
{
    const bool ascii =
        std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    // An ASCII name goes to the resolver as the user gave it, as it always has: IDNA's
    // rules would refuse names that hosts files and local resolvers know.
    if (ascii)
        return name;
    // The ACE form is pure ASCII, so Latin-1 loses nothing; a refused name becomes empty and
    // resolveHost stops before the resolver.
    return QString::fromLatin1(QUrl::toAce(name));
}

QString resolveHost(const QString &name)
{
    const bool useCache = Config::getBool(ConfigKey::CacheDNS);
    if (useCache) {
        // An empty string means "not cached", which works because failures are never inserted; a
        // failed name is asked for again next time.
        const QString cached = hostCache().value(name);
        if (!cached.isEmpty())
            return cached;
    }
    const QByteArray bytes = asciiHostName(name).toLatin1();
    // The resolver reads a C string: a name with a zero byte would be looked up as a
    // different, shorter name.
    if (bytes.isEmpty() || bytes.contains('\0'))
        return {};
    const QString dotted = QString::fromLatin1(resolver().firstIPv4Address(bytes));
    if (dotted.isEmpty())
        return {};
    if (useCache)
        hostCache().insert(name, dotted);
    return dotted;
}
