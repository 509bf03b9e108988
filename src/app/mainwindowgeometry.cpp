/*
 * Restores and saves a window's position, size, state and splitters. Each layout has its own pair
 * of settings, so a message window does not take over the main window's place.
 * restoreWindowSettings reads the pair geometryKeys names and falls back on applyDefaultGeometry;
 * saveWindowSettings chooses its pair from the panes the window has. Both finish with the shortcut
 * file.
 */
#include "app/mainwindow.h"

#include "app/panes.h"
#include "toolkit/settings/config.h"
#include "toolkit/util/displayhelpers.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>

namespace {

struct GeometryKeys
{
    ConfigKey state;
    ConfigKey rect;
};

// Without a default label a compiler can warn about a layout that has no case; until it gets one,
// such a layout would share the message viewer's keys.
GeometryKeys geometryKeys(WindowLayout layout)
{
    switch (layout) {
    case WindowLayout::Main:
        return {ConfigKey::WindowStateMain, ConfigKey::WindowSizeMain};
    case WindowLayout::GroupList:
        return {ConfigKey::WindowStateGroupList, ConfigKey::WindowSizeGroupList};
    case WindowLayout::GroupView:
        return {ConfigKey::WindowStateGroupViewer, ConfigKey::WindowSizeGroupViewer};
    case WindowLayout::MessageView:
        break;
    }
    return {ConfigKey::WindowStateMsgViewer, ConfigKey::WindowSizeMsgViewer};
}

// The settings store a QLinkedList while QSplitter works with QList; this and its counterpart
// below convert between them, keeping the order.
QList<int> toList(const QLinkedList<int> &numbers)
{
    return QList<int>(numbers.cbegin(), numbers.cend());
}

QLinkedList<int> toLinkedList(const QList<int> &numbers)
{
    QLinkedList<int> list;
    for (int n : numbers)
        list.append(n);
    return list;
}

// With no splitter or no stored sizes, the present division stays.
void restoreSplitter(QSplitter *splitter, ConfigKey key)
{
    if (!splitter)
        return;
    const QList<int> sizes = toList(Config::getIntList(key));
    if (!sizes.isEmpty())
        splitter->setSizes(sizes);
}

} // namespace

void MainWindow::restoreWindowSettings()
{
    // A window without a layout has no keys to read and gets the default geometry.
    const std::optional<WindowLayout> kind = layout();
    bool restored = false;
    if (kind) {
        const GeometryKeys keys = geometryKeys(*kind);
        const QString state = Config::getString(keys.state);
        const QRect rect = Config::getRect(keys.rect);
        // A missing or malformed rectangle is no position to keep, whatever
        // "DontCorrectWindowPositions" says: it would make the window zero-sized.
        const bool usable = rect.width() > 0 && rect.height() > 0
            && (Config::getBool(ConfigKey::DontCorrectWindowPositions) || isOnScreen(rect));
        if (usable) {
            // resize and move mirror the QRect(pos(), size()) that is saved. pos() includes the
            // window frame and so does move(), whereas setGeometry() leaves it out and would shift
            // the window at each start.
            resize(rect.size());
            move(rect.topLeft());
            if (*kind == WindowLayout::Main) {
                restoreSplitter(outerSplitter, ConfigKey::WindowSplitter1);
                restoreSplitter(innerSplitter, ConfigKey::WindowSplitter2);
            }
            // The state was saved as Base64 text with version 0; restoreState refuses data whose
            // version differs, so both numbers must change together.
            if (!state.isEmpty())
                restoreState(QByteArray::fromBase64(state.toLatin1()), 0);
            restored = true;
        }
    }
    if (!restored)
        applyDefaultGeometry();
    applyShortcutFile();
}

// Sizes the window by its panes. With 1920 by 1040 available, all three panes give 1728 by 780 at
// (96, 130), tabs without the full set give 800 by 400, and a lone message pane or group list
// gives 600 by 693. Without a screen or any pane nothing is changed.
void MainWindow::applyDefaultGeometry()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const int w = available.width();
    const int h = available.height();
    int width = 0;
    int height = 0;
    if (groupList && groupTabs && messagePane) {
        width = 9 * w / 10;
        height = 3 * h / 4;
    } else if (groupTabs) {
        width = qMin(2 * w / 3, 800);
        height = qMin(2 * h / 3, 400);
    } else if (messagePane || groupList) {
        width = qMin(2 * w / 3, 600);
        height = 2 * h / 3;
    } else {
        return;
    }
    resize(width, height);
    // Centred on the screen's origin, not on the available area's corner.
    move((w - width) / 2, (h - height) / 2);
}

// The branches must agree with what layout() reports, or a window would save under one pair of
// keys and restore from another. Tabs with a message pane but no group list match no branch, and
// only the shortcut file is written.
void MainWindow::saveWindowSettings()
{
    const QString state = QString::fromLatin1(saveState(0).toBase64());
    const QRect rect(pos(), size());
    if (groupList) {
        groupList->saveColumnWidths();
        // One further pane beside the group list is enough for the main window's keys, so either
        // splitter may be missing.
        if (groupTabs || messagePane) {
            Config::setString(ConfigKey::WindowStateMain, state);
            Config::setRect(ConfigKey::WindowSizeMain, rect);
            if (outerSplitter)
                Config::setIntList(ConfigKey::WindowSplitter1, toLinkedList(outerSplitter->sizes()));
            if (innerSplitter)
                Config::setIntList(ConfigKey::WindowSplitter2, toLinkedList(innerSplitter->sizes()));
        } else {
            Config::setString(ConfigKey::WindowStateGroupList, state);
            Config::setRect(ConfigKey::WindowSizeGroupList, rect);
        }
    } else if (groupTabs && !messagePane) {
        Config::setString(ConfigKey::WindowStateGroupViewer, state);
        Config::setRect(ConfigKey::WindowSizeGroupViewer, rect);
    } else if (messagePane && !groupTabs) {
        Config::setString(ConfigKey::WindowStateMsgViewer, state);
        Config::setRect(ConfigKey::WindowSizeMsgViewer, rect);
    }
    writeShortcutFile();
}
