#include "viewer/viewerregistration.h"

#include "viewer/bouncewindow.h"
#include "viewer/messageviewer.h"

#include "filters/filtershooks.h"
#include "folders/folderhooks.h"

void registerViewer()
{
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new MessageViewer(parent, embedded, owner);
    });

    // The list's "Bounce Message" and the filters' Bounce action both reach the bounce window.
    folderHooks().bounce = [](const QList<QPair<Group *, int>> &messages, QWidget *parent) {
        MessageRefList refs;
        for (const auto &[group, number] : messages)
            refs.append({group, number});
        if (refs.isEmpty())
            return;
        auto *window = new BounceWindow(refs, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    };
    filterHooks().bounce = [](const Message &message, const QString &addresses) {
        BounceWindow::bounceAtOnce(message, addresses);
    };
}
