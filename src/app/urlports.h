#pragma once

#include "toolkit/util/port.h"

#include <QString>
#include <QStringList>

class MsgViewer;

// What the URL launcher asks of the subsystems above it: a compose window for "mailto:"
// links and command lines (answered by compose), and a clicked Message-ID shown in the
// viewer it was clicked in (answered by the viewer).

// A compose window in mail-to mode, shown.
class MailToComposing
{
public:
    virtual ~MailToComposing() = default;
    // mailtoUrl is "mailto:" and the rest as written; the files are attached and the window
    // starts unmodified.
    virtual void composeMailTo(const QString &mailtoUrl, const QStringList &attachments) = 0;
};
Port<MailToComposing> &mailToComposing();

// A Message-ID shown in the viewer, from the store or fetched by the accounts.
class MessageIdViewing
{
public:
    virtual ~MessageIdViewing() = default;
    virtual void viewMessageById(MsgViewer *viewer, const QString &messageId) = 0;
};
Port<MessageIdViewing> &messageIdViewing();
