/*
 * Keeps passphrases by key with the second each was stored; their age is checked only when one is
 * asked for, as no timer runs here.
 */
#include "message/passphrasecache.h"

#include "toolkit/util/clock.h"

QString PassphraseCache::find(const QString &key, int minutes)
{
    const auto it = entries.constFind(key);
    if (it == entries.constEnd())
        return QString();
    // With minutes at 5, an age of 300 seconds still passes and 301 does not.
    const qint64 age = currentTimeSeconds() - it->storedAt;
    // A clock set back would otherwise keep the entry for ever.
    if (age > qint64(minutes) * 60 || age < 0) {
        forget(key);
        return QString();
    }
    return it->passphrase;
}

void PassphraseCache::store(const QString &key, const QString &passphrase)
{
    // Storing a key again replaces its passphrase and restarts its time.
    entries.insert(key, {passphrase, currentTimeSeconds()});
}

void PassphraseCache::forget(const QString &key)
{
    auto it = entries.find(key);
    if (it == entries.end())
        return;
    it->passphrase.fill(QLatin1Char(' '));
    entries.erase(it);
}

void PassphraseCache::clear()
{
    for (auto it = entries.begin(); it != entries.end(); ++it)
        it->passphrase.fill(QLatin1Char(' '));
    entries.clear();
}
