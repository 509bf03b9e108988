#include "viewer/viewerregistration.h"

#include "viewer/bouncewindow.h"
#include "viewer/messageviewer.h"

#include "filters/filterports.h"
#include "folders/folderhooks.h"

namespace {

class BounceWindows final : public MessageBouncing
{
public:
    void bounce(const Message &message, const QString &addresses) override
    {
        BounceWindow::bounceAtOnce(message, addresses);
    }
};

} // namespace

MessageBouncing &bounceWindowsForFilters()
{
    static BounceWindows windows;
    return windows;
}

void registerViewer()
{
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new MessageViewer(parent, embedded, owner);
    });

    // The message lists raise a window that already shows a message instead of opening a
    // second one, and reading on with Space reuses a stand-alone viewer.
    FolderHooks &folders = folderHooks();
    folders.windowShowing = [](Group *group, int number) {
        return MessageViewer::windowShowing(group, number);
    };
    folders.firstStandaloneViewer = []() -> MsgViewer * { return MessageViewer::firstStandaloneViewer(); };
    folders.closedAtListEnd = [] { return MessageViewer::closedAtListEnd; };

    // The list's "Bounce Message" and the filters' Bounce action both reach the bounce window.
    folders.bounce = [](const QList<QPair<Group *, int>> &messages, QWidget *parent) {
        MessageRefList refs;
        for (const auto &[group, number] : messages)
            refs.append({group, number});
        if (refs.isEmpty())
            return;
        auto *window = new BounceWindow(refs, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    };
}
