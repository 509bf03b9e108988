#pragma once

#include <QKeySequence>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

class MainWindow;

// The program's main windows for the whole run: the main one, the separate group and
// message windows opened last, every one open, the keys they share, and whether the user
// is leaving.
class MainWindows
{
public:
    MainWindows() = default;
    MainWindows(const MainWindows &) = delete;
    MainWindows &operator=(const MainWindows &) = delete;

    // The program's main window; null once it is gone.
    MainWindow *main() const;
    void setMain(MainWindow *window);

    // The separate group and message windows opened last; null once they are gone.
    MainWindow *lastGroupWindow() const;
    void setLastGroupWindow(MainWindow *window);
    MainWindow *lastMessageWindow() const;
    void setLastMessageWindow(MainWindow *window);

    // Every open main window, in the order they were made; each adds itself once built and
    // removes itself as it goes.
    const QList<MainWindow *> &all() const { return windows; }
    void add(MainWindow *window) { windows.append(window); }
    void remove(MainWindow *window) { windows.removeAll(window); }

    // The keys of every main window, by action name as passed: what "ShortcutsMain" holds.
    QMap<QString, QKeySequence> &shortcuts() { return keys; }

    // Set while the user is asked about running transfers and left set when the user exits;
    // no transfer starts while it is set.
    bool isClosing() const { return closing; }
    void setClosing(bool on) { closing = on; }

private:
    QPointer<MainWindow> mainWindow;
    QPointer<MainWindow> groupWindow;
    QPointer<MainWindow> messageWindow;
    QList<MainWindow *> windows;
    QMap<QString, QKeySequence> keys;
    bool closing = false;
};

// The program's one set of main windows.
MainWindows &mainWindows();
