#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

class Identity;

// One identity line of "Identities/Index" as stored.
struct IdentityEntry
{
    int id = 0;
    QString name;
    QString email;
    QString organization;
    QString signature;
    QString replyTo;
    quint32 flags = 0;
    int sentMailFolder = 0;
    int sentNewsFolder = 0;
    QString hostName;
    QString pgpUserId;
};

struct IdentitiesFileContents
{
    int lastIdentityId = 0;
    QList<IdentityEntry> entries;
    bool endSeen = false;
};

// The file's text (already decoded from the local 8-bit encoding). Line 1 starts with the
// counter; what follows the number on that line is read like any other line. Lines with
// fewer than two fields are skipped; tagged fields may come in any order, unknown tags are
// ignored and of a repeated tag the last wins.
IdentitiesFileContents parseIdentitiesFile(const QString &text);

QString identityFileLine(const IdentityEntry &entry);
QString identitiesFileText(int lastId, const QList<Identity *> &identities);
IdentityEntry identityEntry(const Identity &identity);

// Gives every entry whose id is 0 or repeats an earlier one a fresh id above both the
// counter and every id read, and raises the counter to match; no id is handed out twice.
void repairIdentityIds(IdentitiesFileContents &contents);
