#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include "store/grouptypes.h"

// A group directory's "Group" file: the escaped name, the type and the account id, one per
// line. It names a directory whose group has gone missing from the groups file.
struct GroupFileDetails
{
    QString name;
    GroupType type = GroupType::None;
    int accountId = 0;
};

QByteArray groupFileBytes(const GroupFileDetails &details);
// False unless the bytes hold a name line and decimal type and account lines.
bool parseGroupFile(const QByteArray &bytes, GroupFileDetails *details);

// An IMAP group's "IMAP" file: UIDVALIDITY and the highest UID fetched, in decimal.
QByteArray imapFileBytes(quint32 uidValidity, quint32 highestUid);
bool parseImapFile(const QByteArray &bytes, quint32 *uidValidity, quint32 *highestUid);
