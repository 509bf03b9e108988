#include "contacts/ldapsession.h"

#include <QLibrary>

namespace {

// The client library's types, opaque here.
using Handle = void *;
using LdapMessage = void *;
using Ber = void *;

// The option and method numbers of the LDAP C API.
constexpr int optionProtocolVersion = 0x11;
constexpr int optionReferrals = 0x08;
constexpr int optionErrorNumber = 0x31;
constexpr int authSimple = 0x80;
constexpr int scopeSubtree = 2;

struct LdapApi
{
    Handle (*init)(const char *host, int port) = nullptr;
    int (*setOption)(Handle, int option, const void *value) = nullptr;
    int (*getOption)(Handle, int option, void *value) = nullptr;
    int (*bindS)(Handle, const char *who, const char *credentials, int method) = nullptr;
    int (*searchS)(Handle, const char *base, int scope, const char *filter, char **attributes,
                   int attributesOnly, LdapMessage *result) = nullptr;
    char **(*getValues)(Handle, LdapMessage entry, const char *attribute) = nullptr;
    void (*valueFree)(char **values) = nullptr;
    void (*memFree)(void *memory) = nullptr;
    char *(*errorText)(int error) = nullptr;
    char *(*firstAttribute)(Handle, LdapMessage entry, Ber *ber) = nullptr;
    char *(*nextAttribute)(Handle, LdapMessage entry, Ber ber) = nullptr;
    LdapMessage (*firstEntry)(Handle, LdapMessage chain) = nullptr;
    LdapMessage (*nextEntry)(Handle, LdapMessage entry) = nullptr;
    void (*berFree)(Ber ber, int freeBuffer) = nullptr;
    char *(*getDn)(Handle, LdapMessage entry) = nullptr;
    int (*messageFree)(LdapMessage message) = nullptr;
    int (*unbindExtS)(Handle, void *serverControls, void *clientControls) = nullptr;
};

LdapApi api;
bool loaded = false;
// Kept loaded for the rest of the run: its functions are called through api.
QLibrary *library = nullptr;

QList<QPair<QString, int>> &libraryNames()
{
    static QList<QPair<QString, int>> names = {{QStringLiteral("ldap-2.5"), 0},
                                               {QStringLiteral("ldap"), 2}};
    return names;
}

template <typename F>
bool resolve(QLibrary &library, const char *name, F &function)
{
    function = reinterpret_cast<F>(library.resolve(name));
    return function != nullptr;
}

bool loadLDAPLibrary()
{
    for (const auto &[name, version] : libraryNames()) {
        auto *candidate = new QLibrary(name, version);
        if (!candidate->load()) {
            delete candidate;
            continue;
        }
        QLibrary &l = *candidate;
        LdapApi found;
        const bool complete = resolve(l, "ldap_init", found.init)
            && resolve(l, "ldap_set_option", found.setOption)
            && resolve(l, "ldap_get_option", found.getOption)
            && resolve(l, "ldap_bind_s", found.bindS)
            && resolve(l, "ldap_search_s", found.searchS)
            && resolve(l, "ldap_get_values", found.getValues)
            && resolve(l, "ldap_value_free", found.valueFree)
            && resolve(l, "ldap_memfree", found.memFree)
            && resolve(l, "ldap_err2string", found.errorText)
            && resolve(l, "ldap_first_attribute", found.firstAttribute)
            && resolve(l, "ldap_next_attribute", found.nextAttribute)
            && resolve(l, "ldap_first_entry", found.firstEntry)
            && resolve(l, "ldap_next_entry", found.nextEntry)
            && resolve(l, "ber_free", found.berFree)
            && resolve(l, "ldap_get_dn", found.getDn)
            && resolve(l, "ldap_msgfree", found.messageFree)
            && resolve(l, "ldap_unbind_ext_s", found.unbindExtS);
        if (!complete) {
            candidate->unload();
            delete candidate;
            continue;
        }
        library = candidate;
        api = found;
        return true;
    }
    return false;
}

QString fromLibrary(const char *text)
{
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace

bool ldapLibraryLoaded()
{
    return loaded;
}

void setLDAPLibraryNamesForTesting(const QList<QPair<QString, int>> &names)
{
    libraryNames() = names;
}

LDAPSession::LDAPSession(QObject *parent) : QObject(parent)
{
    if (!loaded)
        loaded = loadLDAPLibrary();
}

LDAPSession::~LDAPSession()
{
    if (handle && loaded)
        api.unbindExtS(handle, nullptr, nullptr);
    handle = nullptr;
}

bool LDAPSession::open()
{
    if (!loaded)
        return false;
    if (handle) {
        api.unbindExtS(handle, nullptr, nullptr);
        handle = nullptr;
    }
    handle = api.init(host.toUtf8().constData(), port);
    if (!handle)
        return false;
    const int version = 3;
    if (api.setOption(handle, optionProtocolVersion, &version) != 0)
        return false;
    // Off is the null pointer: the library reads any pointer, even one to 0, as on.
    if (api.setOption(handle, optionReferrals, nullptr) != 0)
        return false;
    QByteArray secret = password.toUtf8();
    const int result = api.bindS(handle, user.toUtf8().constData(), secret.constData(), authSimple);
    secret.fill('\0');
    return result == 0;
}

bool LDAPSession::search(const QString &base, const QString &filter, LDAPResultMap &results)
{
    results.clear();
    if (!loaded || !handle)
        return false;
    LdapMessage result = nullptr;
    const int status = api.searchS(handle, base.toUtf8().constData(), scopeSubtree,
                                   filter.toUtf8().constData(), nullptr, 0, &result);
    if (status != 0) {
        // The library hands out a result even for a failed search.
        if (result)
            api.messageFree(result);
        return false;
    }
    for (LdapMessage entry = api.firstEntry(handle, result); entry; entry = api.nextEntry(handle, entry)) {
        char *dn = api.getDn(handle, entry);
        const QString key = fromLibrary(dn).toLower();
        if (dn)
            api.memFree(dn);
        LDAPAttributes attributes;
        Ber ber = nullptr;
        for (char *name = api.firstAttribute(handle, entry, &ber); name;
             name = api.nextAttribute(handle, entry, ber)) {
            QStringList values;
            if (char **raw = api.getValues(handle, entry, name)) {
                for (char **value = raw; *value; ++value)
                    values << QString::fromUtf8(*value);
                api.valueFree(raw);
            }
            attributes.insert(fromLibrary(name).toLower(), values);
            api.memFree(name);
        }
        if (ber)
            api.berFree(ber, 0);
        results.insert(key, attributes);
    }
    api.messageFree(result);
    return true;
}

QString LDAPSession::errorString() const
{
    if (!loaded)
        return tr("Unable to locate LDAP library");
    int error = 0;
    if (api.getOption(handle, optionErrorNumber, &error) != 0)
        return QString();
    return fromLibrary(api.errorText(error));
}
