#include "app/orvane.h"
#include "app/terminationsignal.h"
#include "program/registration.h"
#include "toolkit/platform/systemfolders.h"
#include "toolkit/util/port.h"
#include "toolkit/util/lifecycle.h"

#include <QApplication>
#include <QDateTime>
#include <QPainter>
#include <QPixmap>
#include <QSaveFile>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>

namespace {

// For the whole-program tests, which look at a started program from outside: with
// SORVELLE_SCREENSHOT_FILE set, the screen as the user sees it once start-up is over and a
// window has been drawn is saved there as a PNG, in one step, so that a file there is
// always whole.
void saveScreenOnceShown(QApplication &app, const QString &path)
{
    auto *poll = new QTimer(&app);
    poll->setInterval(100);
    QObject::connect(poll, &QTimer::timeout, &app, [poll, path] {
        bool drawn = false;
        for (QWidget *window : QApplication::topLevelWidgets())
            drawn = drawn || (window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed());
        if (!drawn)
            return;
        poll->deleteLater();
        // Time for every pane's first paint.
        QTimer::singleShot(500, [path] {
            QScreen *screen = QGuiApplication::primaryScreen();
            QPixmap picture = screen->grabWindow(0);
            if (picture.isNull()) {
                // A platform without a screen to read back (offscreen): the windows
                // themselves, where they stand.
                picture = QPixmap(screen->size());
                picture.fill(Qt::black);
                QPainter painter(&picture);
                for (QWidget *window : QApplication::topLevelWidgets()) {
                    if (window->isVisible())
                        painter.drawPixmap(window->geometry().topLeft(), window->grab());
                }
            }
            QSaveFile file(path);
            if (file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG"))
                file.commit();
        });
    });
    poll->start();
}

} // namespace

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

    registerSubsystems(lifecycle());
    // A port left empty is a build that lost an implementation: no start that would answer
    // its questions with nothing.
    if (const QList<const char *> missing = portsNotInstalled(); !missing.isEmpty()) {
        for (const char *name : missing)
            std::fprintf(stderr, "sorvelle: nothing installed for %s\n", name);
        return 1;
    }
    if (!app.startUp(ownMessage))
        return 1;
    // Once the program has a home: a start that fails leaves no trace in the registry.
    recordInstallDirectory();
    running = true;
    if (const QString screenshot = qEnvironmentVariable("SORVELLE_SCREENSHOT_FILE"); !screenshot.isEmpty())
        saveScreenOnceShown(app, screenshot);
    if (terminationPending)
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
