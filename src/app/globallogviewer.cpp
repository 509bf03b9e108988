/*
 * Tracks the open log viewer and makes it the echo target of the global log until it closes.
 */
#include "app/globallogviewer_p.h"

#include "toolkit/logviewer.h"
#include "toolkit/settings/configdirectory.h"
#include "toolkit/util/globallog.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

// A QPointer turns null when the viewer is destroyed, so no stale address is left; returning a
// reference lets callers assign it.
QPointer<LogViewer> &openViewer()
{
    static QPointer<LogViewer> viewer;
    return viewer;
}

} // namespace

void showGlobalLog(QWidget *parent)
{
    if (openViewer()) {
        openViewer()->show();
        openViewer()->raise();
        return;
    }
    closeGlobalLog();
    QString path = QStringLiteral("Log");
    if (!configPath(path, false))
        return;
    auto *viewer = new LogViewer(path, parent);
    openViewer() = viewer;
    QObject::connect(viewer, &LogViewer::logViewerClosed, viewer, [viewer] {
        // Each pointer is cleared only if it still names this viewer, as another may have taken
        // its place.
        if (globalLogEcho() == viewer)
            setGlobalLogEcho(nullptr);
        if (openViewer() == viewer)
            openViewer() = nullptr;
    });
    viewer->setWindowTitle(QCoreApplication::translate("Orvane", "Global Log"));
    setGlobalLogEcho(viewer);
    viewer->show();
}

LogViewer *globalLogViewer()
{
    return openViewer();
}
