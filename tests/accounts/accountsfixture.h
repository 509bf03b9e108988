#pragma once

// Shared by the account tests: a hermetic configuration, the accounts file's path and
// accounts made the way the reader makes them.
#include "messagerecorder.h"
#include "testenvironment.h"

#include "accounts/account.h"
#include "accounts/accountlist.h"
#include "accounts/transferscheduling.h"
#include "toolkit/settings/config.h"
#include "toolkit/settings/configdirectory.h"

#include <QFile>
#include <QString>

namespace accountsfixture {

inline QString configFile(const QString &name)
{
    return configDirectory() + QLatin1Char('/') + name;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size();
}

// An account as the file reader makes it (an id given, so nothing is written).
inline Account *makeAccount(const QString &name, AccountType type, qint32 id, quint32 flags = 0,
                            const QString &host = QStringLiteral("mail.example"),
                            const QString &user = QString(),
                            const QString &password = QString())
{
    return new Account(name, type, host, 110, user, password, flags, 0, 0, 0, 0, 0, 0, 0, 0,
                       QString(), QString(), 0, 0, 0, id);
}

inline void resetAccounts()
{
    deleteAllAccounts();
    transferQueue().pending().clear();
    transferQueue().setClosing(false);
    accountStore().setLastId(0);
    accountStore().setDirty(false);
}

} // namespace accountsfixture
