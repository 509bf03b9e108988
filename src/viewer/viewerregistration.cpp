#include "viewer/viewerregistration.h"

#include "viewer/messageviewer.h"

void registerViewer()
{
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new MessageViewer(parent, embedded, owner);
    });
}
