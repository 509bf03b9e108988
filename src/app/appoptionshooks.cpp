/*
 * Answers the options dialog's requests by forwarding them to free functions, the main windows and
 * the new-mail notifier. registerOptionsHooks() installs one shared object for this.
 */
#include "app/appoptionshooks.h"

#include "app/createmainwindow.h"
#include "app/mainwindow.h"
#include "app/newmail.h"
#include "message/charsetmenu.h"
#include "message/charsets.h"
#include "store/grouplist.h"
#include "toolkit/options/optionshooks.h"

void AppOptionsHooks::createMainWindow()
{
    ::createMainWindow();
}

void AppOptionsHooks::updateMainWindowFonts()
{
    ::updateMainWindowFonts();
}

void AppOptionsHooks::setTrayIconsEnabled(bool enabled)
{
    if (NewMail::instance())
        NewMail::instance()->setTrayIconsEnabled(enabled);
}

QMenu *AppOptionsHooks::buildCharsetMenu(int checkedMib, QWidget *parent)
{
    return ::buildCharsetMenu(nullptr, checkedMib, parent);
}

// The leading :: is needed: a plain charsetName(mib) would find this member again and recurse
// without end.
QString AppOptionsHooks::charsetName(int mib)
{
    return ::charsetName(mib);
}

Group *AppOptionsHooks::findGroupById(int id)
{
    return ::findGroupById(id);
}

void updateMainWindowFonts()
{
    for (MainWindow *window : MainWindowList)
        window->applyAppFont();
}

void registerOptionsHooks()
{
    // It is static because the hooks are handed over by address and must outlive this call.
    static AppOptionsHooks hooks;
    setOptionsHooks(&hooks);
}
