// libFuzzer target: the per-account state files of arbitrary bytes: UIDLs, NewsStatus,
// FetchIDs and the group lists are read, counted and written without a crash.
#include "fuzzhome.h"

#include "accounts/account.h"

#include <QFile>

#include <cstddef>
#include <cstdint>

namespace {

void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

// The three accounts the files belong to, made once for the run: every file an input reads
// it writes first, and every read replaces the state the last input left, so nothing of
// one input reaches the next.
Account *makeAccount(const QString &name, AccountType type, qint32 id)
{
    return new Account(name, type, QString(), 0, QString(), QString(), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                       QString(), QString(), 0, 0, 0, id);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzhome::enter();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    static Account *const pop = makeAccount(QStringLiteral("Pop"), AccountType::POP3, 1);
    static Account *const news = makeAccount(QStringLiteral("News"), AccountType::News, 2);
    static Account *const imap = makeAccount(QStringLiteral("Imap"), AccountType::OnlineIMAP, 3);
    put(pop->uidlsPath(), bytes);
    if (pop->readUidls()) {
        const QList<QByteArray> words = bytes.split(' ');
        for (const QByteArray &word : words)
            pop->seenUidl(QString::fromLocal8Bit(word));
        pop->addUidl(QStringLiteral("new"));
        pop->uidlsDirty = true;
        pop->writeUidls(true);
    }
    pop->uidl(1);
    put(news->newsStatusPath(), bytes);
    news->readNewsStatus();
    news->writeNewsStatus();
    put(news->fetchIdsPath(), bytes);
    news->writeFetchIds(news->readFetchIds(false), false);
    put(news->newsgroupsPath(), bytes);
    put(imap->foldersPath(), bytes);
    QStringList names;
    news->readGroupList(names, false, false);
    news->readGroupList(names, true, false);
    imap->readGroupList(names, false, false);
    news->countListedGroups(names);
    imap->removeFromGroupList(QString::fromLocal8Bit(bytes.left(4)));
    return 0;
}
