/*
 * Answers each request of the connection interface with a refusal that ignores its arguments and
 * changes nothing, so a caller takes the same path whether the protocol lacks the operation or no
 * connection is ready, and forwards the lookup of a live connection to the KeptConnections port.
 */
#include "store/keptconnection.h"

#include "store/storeports.h"

bool KeptConnection::setSeen(Group *, int, quint32, bool) { return false; }
bool KeptConnection::setAnswered(Group *, int, quint32, bool) { return false; }
bool KeptConnection::setFlagged(Group *, int, quint32, bool) { return false; }
bool KeptConnection::setJunk(Group *, int, quint32, bool) { return false; }
bool KeptConnection::setDeleted(Group *, int, quint32, bool) { return false; }
bool KeptConnection::copyMessage(Group *, int, quint32, Group *, bool) { return false; }
bool KeptConnection::appendMessage(Group *, const QByteArray &, bool, bool, bool, qint64,
                                   Group *, int, bool)
{
    return false;
}
bool KeptConnection::expunge(Group *) { return false; }
bool KeptConnection::createFolder(const QString &) { return false; }
bool KeptConnection::renameFolder(Group *, const QString &, const QString &) { return false; }
bool KeptConnection::deleteFolder(Group *, const QString &) { return false; }
bool KeptConnection::fetchBody(Group *, quint32, int) { return false; }
bool KeptConnection::fetchMessage(Group *, int, const QString &) { return false; }
bool KeptConnection::fetchArticle(Group *, int, int) { return false; }

KeptConnection *keptConnection(Account *account, Group *group, KeptSession kind)
{
    // The port is never asked without an account. With one the answer can still be null, so
    // callers must test the pointer before queueing on it.
    if (!account)
        return nullptr;
    return keptConnections()->keptConnection(account, group, kind);
}
