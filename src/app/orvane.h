#pragma once

// The app's face, what the other subsystems and the program include:
//   orvane.h              the application object: start-up, the tick, quit
//   singleinstance.h      one instance per user, the command line passed on
//   instancemessagegate.h second-instance messages held until start-up is done
//   commandline.h         what a passed-on command line asks for
//   terminationsignal.h   SIGTERM, SIGINT and SIGHUP served as a quit
//   appports.h            the ports the layers above fill (compose, windows, sounds ...)
//   appaccounthooks.h     the accounts and transfers tied to the main window
//   appstorehooks.h       the store's log lines, status and arrivals routed
//   appoptions.h          the main window following an options Apply
//   createmainwindow.h    a main window made in the chosen layout
//   mainwindow.h          the main window (with actionstate.h and statusbartext.h)
//   mainwindowevents.h    the main window's notices (a menu built, about to close)
//   mainwindows.h         the open main windows, the last used, the shared keys, closing
//   panes.h               the three panes as the window sees them, their factories
//   newmail.h             the new-mail notifier: chime, pop-up, tray icons
//   exportdialog.h        the batch form an export is written in
//   orvaneinfo.h          the about box
//   mailtomessage.h       the header lines and body of a "mailto:" URL
//   urls.h                URLs, addresses and Message-IDs found in text
//   urllaunch.h           a clicked or given URL acted on
//   urlports.h            what the URL launcher asks of compose and the viewer
//   urlregistration.h     the saved URLs' load and saves, the web archive port
// The *_p.h headers beside them are the app's own.

#include "app/instancemessagegate.h"
#include "app/singleinstance.h"

#include <QApplication>
#include <QLoggingCategory>
#include <QStringList>

Q_DECLARE_LOGGING_CATEGORY(lcInstance)

// The application object: one instance per user, the start-up sequence, the one-second
// tick and the quit path. The steps run from the lifecycle (toolkit/util/lifecycle.h):
// the subsystems fill their slots before startUp, the object fills its own.
class Orvane : public QApplication
{
    Q_OBJECT
public:
    Orvane(int &argc, char **argv);
    ~Orvane() override;

    // Every argument escaped with blanks as "\s", joined by single blanks.
    static QString ownMessage(const QStringList &arguments);

    // True when a running instance took the command line; this process then ends.
    bool sendToRunningInstance(const QString &message, int timeoutMs);

    // Runs the whole start-up; false means the program must end with exit code 1. Nothing
    // is saved after a failed start-up: the quit handler is connected only once every step
    // has passed.
    bool startUp(const QString &ownMessage);

    // Ticks of the housekeeping timer since start-up; the first tick sees 0.
    int tickCount = 0;

public slots:
    void slotAboutToQuit();
    void slotTimeout();
    void processMessage(const QString &message);

private:
    void registerOwnSteps();

    SingleInstance instance;
    InstanceMessageGate gate;
    quint32 savedForegroundLockTimeout = 0;
};
