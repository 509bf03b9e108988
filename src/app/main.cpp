#include "app/orvane.h"
#include "app/terminationsignal.h"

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
    // served as an ordinary quit (stores saved) once the event loop runs. A question that
    // start-up shows meanwhile is closed as if the user had closed its window, so the
    // request cannot wait on an answer nobody gives.
    TerminationSignal termination;
    bool running = false;
    bool terminationPending = false;
    QTimer closeStartUpPrompts;
    closeStartUpPrompts.setInterval(100);
    QObject::connect(&closeStartUpPrompts, &QTimer::timeout, [] {
        if (QWidget *prompt = QApplication::activeModalWidget())
            prompt->close();
    });
    QObject::connect(&termination, &TerminationSignal::terminationRequested, &app, [&] {
        if (running) {
            app.quit();
            return;
        }
        terminationPending = true;
        closeStartUpPrompts.start();
        if (QWidget *prompt = QApplication::activeModalWidget())
            prompt->close();
    });

    if (!app.startUp(ownMessage))
        return 1;
    closeStartUpPrompts.stop();
    running = true;
    if (terminationPending)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
