#include "app/orvane.h"
#include "app/terminationsignal.h"
#include "program/registration.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/util/shellhooks.h"

#include <QApplication>
#include <QDateTime>
#include <QTimer>
#include <QWidget>
#include <cstdlib>

int main(int argc, char *argv[])
{
    std::srand(unsigned(QDateTime::currentSecsSinceEpoch()));
    QApplication::setDesktopSettingsAware(true);

    Orvane app(argc, argv);
    const QString ownMessage = Orvane::ownMessage(app.arguments().mid(1));
    if (app.sendToRunningInstance(ownMessage, 5000))
        return 0;

    // Installed before start-up, so that a termination request during loading is kept and
    // served as an ordinary quit (stores saved) once the event loop runs. A question or menu
    // open meanwhile is closed as if the user had pressed Escape, so the request cannot wait
    // on an answer nobody gives; closing goes on until the program has ended, because
    // closing one box may let the next one open.
    TerminationSignal termination;
    bool running = false;
    bool terminationPending = false;
    QTimer closePrompts;
    closePrompts.setInterval(100);
    auto closeOpenPrompts = [&] {
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget *prompt = QApplication::activeModalWidget())
            prompt->close();
        if (running)
            app.quit();
    };
    QObject::connect(&closePrompts, &QTimer::timeout, closeOpenPrompts);
    QObject::connect(&termination, &TerminationSignal::terminationRequested, &app, [&] {
        terminationPending = true;
        closePrompts.start();
        closeOpenPrompts();
    });

    registerSubsystems(shellHooks());
    if (!app.startUp(ownMessage))
        return 1;
    // Once the program has a home: a start that fails leaves no trace in the registry.
    recordInstallDirectory();
    running = true;
    if (terminationPending)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
