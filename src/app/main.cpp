#include "app/orvane.h"
#include "app/terminationsignal.h"

#include <QDateTime>
#include <cstdlib>

int main(int argc, char *argv[])
{
    std::srand(unsigned(QDateTime::currentSecsSinceEpoch()));
    QApplication::setDesktopSettingsAware(true);

    Orvane app(argc, argv);
    const QString ownMessage = Orvane::ownMessage(app.arguments().mid(1));
    if (app.sendToRunningInstance(ownMessage, 5000))
        return 0;

    // Installed before start-up so that a termination request during loading is kept and
    // served by the event loop as an ordinary quit, with the stores saved.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::terminationRequested, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    if (!app.startUp(ownMessage))
        return 1;
    return app.exec();
}
