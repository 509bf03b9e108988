// GLib's headers come before Qt's: they name struct members "signals", which Qt defines as
// a macro (this file is left out of the unity batches for the same reason).
#include <libsecret/secret.h>

#include "toolkit/platform/secretservice_p.h"

namespace {

// A service that is there but does not answer a call counts as none after this long,
// rather than after D-Bus's 25 seconds. Waiting for the user at an unlock prompt is not a
// call and has no limit.
constexpr int callTimeoutMs = 10000;

const SecretSchema *schema()
{
    static const SecretSchema s = {
        "org.halcotrine.Sorvelle",
        SECRET_SCHEMA_NONE,
        {{"application", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &s;
}

struct Attributes
{
    explicit Attributes(const QString &purpose)
        : purposeBytes(purpose.toUtf8()),
          table(secret_attributes_build(schema(), "application", "sorvelle", "purpose",
                                        purposeBytes.constData(), nullptr))
    {
    }
    ~Attributes() { g_hash_table_unref(table); }
    Attributes(const Attributes &) = delete;
    Attributes &operator=(const Attributes &) = delete;

    QByteArray purposeBytes;
    GHashTable *table;
};

// Answers that mean nobody is there to ask: no bus, nobody owning or able to start the
// service, or a service that went away or did not answer in time.
bool meansUnavailable(const GError *error)
{
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_REPLY:
        case G_DBUS_ERROR_TIMEOUT:
        case G_DBUS_ERROR_TIMED_OUT:
        case G_DBUS_ERROR_DISCONNECTED:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FORK_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
        case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
        case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
        case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        case G_DBUS_ERROR_SPAWN_NO_MEMORY:
            return true;
        default:
            return false;
        }
    }
    return error->domain == G_IO_ERROR
           && (error->code == G_IO_ERROR_CLOSED || error->code == G_IO_ERROR_TIMED_OUT
               || error->code == G_IO_ERROR_CONNECTION_CLOSED || error->code == G_IO_ERROR_NOT_CONNECTED);
}

SecretServiceAnswer failed(GError *error, QString *text)
{
    if (!error)
        return SecretServiceAnswer::Refused;
    const SecretServiceAnswer answer =
        meansUnavailable(error) ? SecretServiceAnswer::Unavailable : SecretServiceAnswer::Refused;
    if (text)
        *text = QString::fromUtf8(error->message);
    g_error_free(error);
    return answer;
}

// libsecret's shared connection to the service; null, with the reason, when there is no
// session bus to reach it through.
SecretService *service(QString *text, SecretServiceAnswer &answer)
{
    GError *error = nullptr;
    SecretService *found = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
    if (!found) {
        // Whatever stops the connection to the bus (no address, no bus at it) means that
        // nobody can answer.
        failed(error, text);
        answer = SecretServiceAnswer::Unavailable;
        return nullptr;
    }
    auto *proxy = G_DBUS_PROXY(found);
    g_dbus_proxy_set_default_timeout(proxy, callTimeoutMs);
    // GLib ends the whole process when its shared session connection closes; a keyring
    // that goes away must not take the program with it.
    g_dbus_connection_set_exit_on_close(g_dbus_proxy_get_connection(proxy), FALSE);
    return found;
}

// Runs the call with libsecret's connection to the service; without one, says why.
template <typename Call>
SecretServiceAnswer withService(QString *text, Call call)
{
    SecretServiceAnswer answer = SecretServiceAnswer::Done;
    SecretService *connection = service(text, answer);
    if (!connection)
        return answer;
    answer = call(connection);
    g_object_unref(connection);
    return answer;
}

} // namespace

SecretServiceAnswer lookupSecret(const QString &purpose, QByteArray &secret, QString *text)
{
    secret.clear();
    return withService(text, [&](SecretService *connection) {
        Attributes attributes(purpose);
        GError *error = nullptr;
        const auto flags = SecretSearchFlags(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
        GList *items = secret_service_search_sync(connection, schema(), attributes.table, flags, nullptr, &error);
        if (error)
            return failed(error, text);
        SecretServiceAnswer answer = items ? SecretServiceAnswer::Refused : SecretServiceAnswer::Missing;
        for (GList *entry = items; entry; entry = entry->next) {
            auto *item = static_cast<SecretItem *>(entry->data);
            if (answer == SecretServiceAnswer::Done || secret_item_get_locked(item))
                continue;
            if (SecretValue *value = secret_item_get_secret(item)) {
                gsize length = 0;
                const gchar *bytes = secret_value_get(value, &length);
                secret = QByteArray(bytes, qsizetype(length));
                secret_value_unref(value);
                answer = SecretServiceAnswer::Done;
            }
        }
        g_list_free_full(items, g_object_unref);
        if (answer == SecretServiceAnswer::Refused && text)
            *text = QStringLiteral("The keyring stayed locked");
        return answer;
    });
}

SecretServiceAnswer storeSecret(const QString &purpose, const QString &label, const QByteArray &secret,
                                QString *text)
{
    return withService(text, [&](SecretService *connection) {
        Attributes attributes(purpose);
        SecretValue *value = secret_value_new(secret.constData(), gssize(secret.size()), "text/plain");
        GError *error = nullptr;
        const gboolean stored = secret_service_store_sync(connection, schema(), attributes.table,
                                                          SECRET_COLLECTION_DEFAULT, label.toUtf8().constData(),
                                                          value, nullptr, &error);
        secret_value_unref(value);
        return stored ? SecretServiceAnswer::Done : failed(error, text);
    });
}

SecretServiceAnswer removeSecret(const QString &purpose, QString *text)
{
    return withService(text, [&](SecretService *connection) {
        Attributes attributes(purpose);
        GError *error = nullptr;
        // False without an error only says that there was nothing to remove.
        const gboolean removed = secret_service_clear_sync(connection, schema(), attributes.table, nullptr, &error);
        return removed || !error ? SecretServiceAnswer::Done : failed(error, text);
    });
}

void disconnectSecretService()
{
    secret_service_disconnect();
}
