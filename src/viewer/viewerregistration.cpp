#include "viewer/viewerregistration.h"

#include "viewer/bouncewindow_p.h"
#include "viewer/messageviewer.h"

#include "app/urlports.h"
#include "filters/filterports.h"
#include "folders/folderports.h"
#include "toolkit/options/optionsevents.h"

namespace {

class BounceWindows final : public MessageBouncing
{
public:
    void bounce(const Message &message, const QString &addresses) override
    {
        BounceWindow::bounceAtOnce(message, addresses);
    }
};

// The message lists raise a window that already shows a message instead of opening a second
// one, and reading on with Space reuses a stand-alone viewer.
class StandaloneMessageWindows final : public ViewerWindows
{
public:
    MainWindow *windowShowing(Group *group, int number) override
    {
        return MessageViewer::windowShowing(group, number);
    }
    MsgViewer *firstStandaloneViewer() override { return MessageViewer::firstStandaloneViewer(); }
    bool closedAtListEnd() override { return MessageViewer::closedAtListEnd; }
    // The list's "Bounce Message" and the filters' Bounce action both reach the bounce window.
    void bounce(const StoredMessageList &messages, QWidget *parent) override
    {
        MessageRefList refs;
        for (const auto &[group, number] : messages)
            refs.append({group, number});
        if (refs.isEmpty())
            return;
        auto *window = new BounceWindow(refs, parent);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
    }
};

// A clicked Message-ID shows in the viewer it was clicked in; another pane (a test's
// stand-in) has nothing to show it with.
class MessageIdViewers final : public MessageIdViewing
{
public:
    void viewMessageById(MsgViewer *viewer, const QString &messageId) override
    {
        if (auto *shown = qobject_cast<MessageViewer *>(viewer))
            shown->viewMessageById(messageId);
    }
};

} // namespace

MessageIdViewing &viewersForUrls()
{
    static MessageIdViewers viewers;
    return viewers;
}

ViewerWindows &viewerWindowsForLists()
{
    static StandaloneMessageWindows windows;
    return windows;
}

MessageBouncing &bounceWindowsForFilters()
{
    static BounceWindows windows;
    return windows;
}

void registerViewer()
{
    // Tests may register again; the viewers hear each notice once.
    static const bool listening = QObject::connect(&optionsEvents(),
                                                   &OptionsEvents::viewerSettingsChanged,
                                                   [] { MessageViewer::applySettingsToAll(); });
    Q_UNUSED(listening)
    setMsgViewerFactory([](QWidget *parent, bool embedded, MainWindow *owner) -> MsgViewer * {
        return new MessageViewer(parent, embedded, owner);
    });
}
