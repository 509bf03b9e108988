#include "program/programurlhooks.h"

#include "viewer/messageviewer.h"

void ProgramUrlHooks::viewMessageById(MsgViewer *viewer, const QString &messageId)
{
    if (auto *shown = qobject_cast<MessageViewer *>(viewer))
        shown->viewMessageById(messageId);
}
