#pragma once

#include "message/message.h"
#include "viewer/viewerports.h"

#include <QStringList>

// The compose windows the viewer opens, as the tests read them back: the last window's
// mode (0 for none), its message's subject and quoted text, and the last forwarded
// attachments.
class RecordingComposeWindows final : public ComposeWindows
{
public:
    int mode = 0;
    QString subject;
    QString quoted;
    QList<QPair<QString, QString>> forwarded;
    QList<QByteArray> forwardedData;

    void composeFromMessage(const Message &message, int composeMode, const QString &text,
                            QWidget *) override
    {
        mode = composeMode;
        subject = message.subject();
        quoted = text;
    }
    void forwardAttachments(const QList<QPair<QString, QString>> &namesAndTypes,
                            const QList<QByteArray> &data, QWidget *) override
    {
        forwarded = namesAndTypes;
        forwardedData = data;
    }
};

// The address book's editors, each call as "contact <address>", "contacts <header>" or
// "vcard <text>".
class RecordingAddressBook final : public AddressBook
{
public:
    QStringList calls;

    void newContactForAddress(const QString &address, QWidget *) override
    {
        calls << QStringLiteral("contact ") + address;
    }
    void deriveContactsFromHeader(const Message &, const QString &headerName, QWidget *) override
    {
        calls << QStringLiteral("contacts ") + headerName;
    }
    bool openVCard(const QString &vCardText, QWidget *) override
    {
        calls << QStringLiteral("vcard ") + vCardText;
        return true;
    }
};

// Each address put on the approved sender list, as "whitelist <address>".
class RecordingSenderApproval final : public SenderApproval
{
public:
    QStringList calls;

    void whitelistAddress(const QString &address, QWidget *) override
    {
        calls << QStringLiteral("whitelist ") + address;
    }
};
