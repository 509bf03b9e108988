// Settling the fetch journal an earlier run left: what it saved is recorded where the
// account keeps it (the last UID, the UIDLs, NewsStatus) before another transfer starts.
#include "accounts/account.h"

#include "accounts/accountsfile.h"
#include "accounts/fetchjournal.h"
#include "store/grouplist.h"
#include "toolkit/util/safewrite.h"
#include "toolkit/util/showmessage.h"

#include <QFile>
#include <QSet>

namespace {

// "a:b" as two numbers; false unless both are there.
bool splitKey(const QByteArray &key, quint32 *first, qint64 *second)
{
    const qsizetype colon = key.indexOf(':');
    bool firstOk = false;
    bool secondOk = false;
    *first = key.left(colon).toUInt(&firstOk);
    *second = key.mid(colon + 1).toLongLong(&secondOk);
    return colon > 0 && firstOk && secondOk;
}

} // namespace

FetchJournal &Account::fetchJournal()
{
    if (!journal)
        journal = std::make_unique<FetchJournal>(this);
    return *journal;
}

bool Account::settleFetchJournal()
{
    FetchJournal &fetched = fetchJournal();
    const FetchJournal::Settled settled = fetched.settle();
    if (settled.fetched.isEmpty() && settled.derived.isEmpty())
        return fetched.clear();

    bool written = true;
    switch (type()) {
    case AccountType::OfflineIMAP: {
        // The UIDs of the last UIDVALIDITY the journal names: a run that found a new one
        // and was killed before the accounts file held it counts its UIDs in that one.
        QList<QPair<quint32, qint64>> uids;
        for (const FetchJournal::Fetched &message : settled.fetched) {
            quint32 validity = 0;
            qint64 uid = 0;
            if (splitKey(message.key, &validity, &uid))
                uids.append({validity, uid});
        }
        for (const FetchJournal::Settled::Derived &record : settled.derived)
            uids.append({record.context, quint32(record.serverId)});
        if (uids.isEmpty())
            break;
        const quint32 validity = uids.last().first;
        qint64 last = validity == quint32(uidValidity) ? lastUid : 0;
        for (const auto &[uidValidityOf, uid] : std::as_const(uids)) {
            if (uidValidityOf == validity)
                last = qMax(last, uid);
        }
        if (validity != quint32(uidValidity) || last != lastUid) {
            uidValidity = qint32(validity);
            lastUid = qint32(last);
            accountStore().setDirty(true);
            written = writeAccounts();
        }
        break;
    }
    case AccountType::POP3: {
        // The UIDLs file as it stands, with the saved messages' entries it lacks.
        QByteArray text;
        QFile file(uidlsPath());
        if (file.exists() && file.open(QIODevice::ReadOnly))
            text = file.readAll();
        file.close();
        QList<QByteArray> tokens = text.simplified().split(' ');
        tokens.removeAll(QByteArray());
        qint64 counter = tokens.isEmpty() ? 0 : tokens.first().toLongLong();
        QSet<QByteArray> known;
        for (qsizetype i = 2; i < tokens.size(); i += 2)
            known.insert(tokens.at(i));
        QByteArray added;
        for (const FetchJournal::Fetched &message : settled.fetched) {
            if (message.serverId == 0 || known.contains(message.key))
                continue;
            known.insert(message.key);
            added += QByteArray::number(message.serverId) + ' ' + message.key + '\n';
            counter = qMax<qint64>(counter, message.serverId);
        }
        if (added.isEmpty())
            break;
        QByteArray entries;
        for (qsizetype i = 1; i + 1 < tokens.size(); i += 2)
            entries += tokens.at(i) + ' ' + tokens.at(i + 1) + '\n';
        written = writeFileSafely(uidlsPath(), QByteArray::number(counter) + '\n' + entries + added);
        if (!written)
            showMessage(MessageWarning, "Unable to write UIDLs file");
        // A list a transfer loaded before is read again by the next one.
        uidls.reset();
        uidlPositions.clear();
        uidlsDirty = false;
        forgetUidlsById();
        break;
    }
    case AccountType::News:
        for (const FetchJournal::Fetched &message : settled.fetched) {
            quint32 groupId = 0;
            qint64 article = 0;
            if (splitKey(message.key, &groupId, &article))
                setLastArticle(findGroupById(qint32(groupId)), qint32(article), false);
        }
        written = writeNewsStatus();
        break;
    case AccountType::None:
    case AccountType::OnlineIMAP:
    case AccountType::SMTP:
    case AccountType::Batch:
        break;
    }
    return written && fetched.clear();
}
