/*
 * Connects the options dialog's notices to the main windows and the tray icons, so that applied
 * settings take effect while the program runs.
 */
#include "app/appoptions.h"

#include "app/createmainwindow.h"
#include "app/mainwindow.h"
#include "app/newmail.h"
#include "toolkit/options/optionsevents.h"

void updateMainWindowFonts()
{
    for (MainWindow *window : mainWindows().all())
        window->applyAppFont();
}

namespace {

void listenToTheOptions()
{
    OptionsEvents *options = &optionsEvents();
    // No receiver object is given, so these connections last as long as the sender.
    QObject::connect(options, &OptionsEvents::mainWindowLayoutChanged, [] { createMainWindow(); });
    QObject::connect(options, &OptionsEvents::mainWindowFontsChanged, [] { updateMainWindowFonts(); });
    // Without a notifier there are no icons to switch.
    QObject::connect(options, &OptionsEvents::trayIconsSwitched, [](bool enabled) {
        if (NewMail::instance())
            NewMail::instance()->setTrayIconsEnabled(enabled);
    });
}

} // namespace

void registerAppOptions()
{
    // Tests may register again; the windows hear each notice once.
    static const bool listening = (listenToTheOptions(), true);
    Q_UNUSED(listening)
}
