#pragma once

#include <QHash>
#include <QString>

// Passphrases typed for a sender address, held in memory only for a number of minutes
// from the moment they were typed; using one does not extend its time.
class PassphraseCache
{
public:
    // Empty when none is held or it has been held longer than minutes (then it is dropped).
    QString find(const QString &key, int minutes);
    void store(const QString &key, const QString &passphrase);
    void forget(const QString &key);
    void clear();

private:
    struct PassphraseEntry
    {
        QString passphrase;
        qint64 storedAt = 0;
    };
    QHash<QString, PassphraseEntry> entries;
};
