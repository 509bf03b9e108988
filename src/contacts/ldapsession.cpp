#include "contacts/ldapsession_p.h"

#include "toolkit/platform/extratrust.h"
#include "toolkit/util/privatetemp.h"

#include <QFile>
#include <QLibrary>

// The library's own declarations give the entry points their types and the constants their
// values; nothing is linked against it: the library is loaded at run time and each entry
// point resolved by name, so that the program runs without it. The LDAP v2 calls the import
// uses (ldap_init, ldap_bind_s, ldap_search_s, ldap_get_values) are declared only on request.
#define LDAP_DEPRECATED 1
#include <ldap.h>

namespace {

struct LdapApi
{
    decltype(&::ldap_init) init = nullptr;
    decltype(&::ldap_set_option) setOption = nullptr;
    decltype(&::ldap_get_option) getOption = nullptr;
    decltype(&::ldap_bind_s) bindS = nullptr;
    decltype(&::ldap_search_s) searchS = nullptr;
    decltype(&::ldap_get_values) getValues = nullptr;
    decltype(&::ldap_value_free) valueFree = nullptr;
    decltype(&::ldap_memfree) memFree = nullptr;
    decltype(&::ldap_err2string) errorText = nullptr;
    decltype(&::ldap_first_attribute) firstAttribute = nullptr;
    decltype(&::ldap_next_attribute) nextAttribute = nullptr;
    decltype(&::ldap_first_entry) firstEntry = nullptr;
    decltype(&::ldap_next_entry) nextEntry = nullptr;
    decltype(&::ber_free) berFree = nullptr;
    decltype(&::ldap_get_dn) getDn = nullptr;
    decltype(&::ldap_msgfree) messageFree = nullptr;
    decltype(&::ldap_unbind_ext_s) unbindExtS = nullptr;
    decltype(&::ldap_start_tls_s) startTlsS = nullptr;
};

LdapApi api;
bool loaded = false;
// Kept loaded for the rest of the run: its functions are called through api.
QLibrary *library = nullptr;
int ldapsPortNumber = 636;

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
            && resolve(l, "ldap_unbind_ext_s", found.unbindExtS)
            && resolve(l, "ldap_start_tls_s", found.startTlsS);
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

LDAP *session(void *handle)
{
    return static_cast<LDAP *>(handle);
}

int lastErrorNumber(LDAP *ld)
{
    int error = LDAP_SUCCESS;
    return api.getOption(ld, LDAP_OPT_RESULT_CODE, &error) == LDAP_OPT_SUCCESS ? error : LDAP_SUCCESS;
}

bool connectionFailed(int error)
{
    return error == LDAP_SERVER_DOWN || error == LDAP_CONNECT_ERROR || error == LDAP_TIMEOUT;
}

// The certificate and its name are checked as on every other connection: against the
// authorities the program trusts, handed to the library in a file of their own, which it
// reads into the connection's own TLS context at once.
bool requireVerifiedTls(LDAP *ld)
{
    const QString caFile = tempFileName();
    if (caFile.isEmpty())
        return false;
    QByteArray pem;
    for (const QSslCertificate &certificate : trustedCaCertificates())
        pem += certificate.toPem();
    const int demand = LDAP_OPT_X_TLS_DEMAND;
    const int clientContext = 0;
    const bool set = writeNewPrivateFile(caFile, pem)
                     && api.setOption(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) == LDAP_OPT_SUCCESS
                     && api.setOption(ld, LDAP_OPT_X_TLS_CACERTFILE, QFile::encodeName(caFile).constData())
                            == LDAP_OPT_SUCCESS
                     && api.setOption(ld, LDAP_OPT_X_TLS_NEWCTX, &clientContext) == LDAP_OPT_SUCCESS;
    QFile::remove(caFile);
    return set;
}

// Whether the server's root entry names the StartTLS operation among its extensions. Read
// before the bind, as nobody; false, with the connection's error, when it cannot be read.
bool offersStartTls(LDAP *ld, bool &readable)
{
    char extension[] = "supportedExtension";
    char *wanted[] = {extension, nullptr};
    LDAPMessage *result = nullptr;
    const int status = api.searchS(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", wanted, 0, &result);
    readable = status == LDAP_SUCCESS;
    bool offered = false;
    if (readable) {
        for (LDAPMessage *entry = api.firstEntry(ld, result); entry && !offered; entry = api.nextEntry(ld, entry)) {
            if (char **values = api.getValues(ld, entry, extension)) {
                for (char **value = values; *value && !offered; ++value)
                    offered = qstrcmp(*value, LDAP_EXOP_START_TLS) == 0;
                api.valueFree(values);
            }
        }
    }
    if (result)
        api.messageFree(result);
    return offered;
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

int ldapsPort()
{
    return ldapsPortNumber;
}

void setLDAPSPortForTesting(int port)
{
    ldapsPortNumber = port;
}

LDAPSession::LDAPSession(QObject *parent) : QObject(parent)
{
    if (!loaded)
        loaded = loadLDAPLibrary();
}

LDAPSession::~LDAPSession()
{
    close();
}

void LDAPSession::close()
{
    if (handle && loaded)
        api.unbindExtS(session(handle), nullptr, nullptr);
    handle = nullptr;
}

bool LDAPSession::open()
{
    declined = false;
    setupFailed = false;
    tlsFailed = false;
    security = LDAPSecurity::None;
    if (!loaded)
        return false;
    close();
    LDAP *ld = api.init(host.toUtf8().constData(), port);
    handle = ld;
    if (!ld)
        return false;
    const int version = LDAP_VERSION3;
    if (api.setOption(ld, LDAP_OPT_PROTOCOL_VERSION, &version) != LDAP_OPT_SUCCESS)
        return false;
    if (api.setOption(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF) != LDAP_OPT_SUCCESS)
        return false;
    if (!secure(ld))
        return false;
    QByteArray secret = password.toUtf8();
    const int result = api.bindS(ld, user.toUtf8().constData(), secret.constData(), LDAP_AUTH_SIMPLE);
    secret.fill('\0');
    return result == LDAP_SUCCESS;
}

bool LDAPSession::secure(ldap *ld)
{
    if (port == ldapsPort()) {
        // ldaps: TLS from the first byte, before anything else is said.
        const int hard = LDAP_OPT_X_TLS_HARD;
        if (!requireVerifiedTls(ld) || api.setOption(ld, LDAP_OPT_X_TLS, &hard) != LDAP_OPT_SUCCESS) {
            setupFailed = true;
            return false;
        }
        security = LDAPSecurity::Tls;
        return true;
    }
    bool readable = false;
    if (offersStartTls(ld, readable)) {
        // Once offered, TLS is the only way on: a failed handshake or certificate ends the
        // session rather than going on in clear.
        if (!requireVerifiedTls(ld)) {
            setupFailed = true;
            return false;
        }
        if (api.startTlsS(ld, nullptr, nullptr) != LDAP_SUCCESS) {
            tlsFailed = true;
            return false;
        }
        security = LDAPSecurity::Tls;
        return true;
    }
    // A server that cannot be reached fails here; one whose root entry cannot be read, or
    // that offers no TLS, is talked to in clear, and a password goes only when allowed.
    if (!readable && connectionFailed(lastErrorNumber(ld)))
        return false;
    if (!password.isEmpty() && !(allowClearPassword && allowClearPassword())) {
        declined = true;
        return false;
    }
    return true;
}

bool LDAPSession::search(const QString &base, const QString &filter, LDAPResultMap &results)
{
    results.clear();
    if (!loaded || !handle)
        return false;
    LDAP *ld = session(handle);
    LDAPMessage *result = nullptr;
    const int status = api.searchS(ld, base.toUtf8().constData(), LDAP_SCOPE_SUBTREE,
                                   filter.toUtf8().constData(), nullptr, 0, &result);
    if (status != LDAP_SUCCESS) {
        // The library hands out a result even for a failed search.
        if (result)
            api.messageFree(result);
        return false;
    }
    for (LDAPMessage *entry = api.firstEntry(ld, result); entry; entry = api.nextEntry(ld, entry)) {
        char *dn = api.getDn(ld, entry);
        const QString key = fromLibrary(dn).toLower();
        if (dn)
            api.memFree(dn);
        LDAPAttributes attributes;
        BerElement *ber = nullptr;
        for (char *name = api.firstAttribute(ld, entry, &ber); name; name = api.nextAttribute(ld, entry, ber)) {
            QStringList values;
            if (char **raw = api.getValues(ld, entry, name)) {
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
    if (setupFailed)
        return tr("The check of the server's certificate could not be set up");
    LDAP *ld = session(handle);
    const int error = lastErrorNumber(ld);
    const QString text = fromLibrary(api.errorText(error));
    // The TLS library's own reason is not passed on: a handshake that fails, over StartTLS
    // or at the start of an ldaps connection, is most often a certificate that does not pass.
    if (tlsFailed || (security == LDAPSecurity::Tls && connectionFailed(error)))
        return tr("%1: no encrypted connection could be made; the server's certificate may not be "
                  "trusted or not be for %2")
            .arg(text, host);
    return text;
}
