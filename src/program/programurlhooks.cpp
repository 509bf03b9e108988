/*
 * Hands mail links to the compose code and Message-ID requests to the clicked viewer.
 */
#include "program/programurlhooks.h"

#include "compose/composeregistration.h"
#include "viewer/messageviewer.h"

void ProgramUrlHooks::composeMailTo(const QString &mailtoUrl, const QStringList &attachments,
                                    QWidget *)
{
    ::composeMailTo(mailtoUrl, attachments);
}

void ProgramUrlHooks::viewMessageById(MsgViewer *viewer, const QString &messageId)
{
    // A null viewer or one of another class is ignored.
    if (auto *shown = qobject_cast<MessageViewer *>(viewer))
        shown->viewMessageById(messageId);
}
