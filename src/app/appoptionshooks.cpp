#include "app/appoptionshooks.h"

#include "app/createmainwindow.h"
#include "app/mainwindow.h"
#include "app/newmail.h"
#include "message/charsetmenu.h"
#include "message/charsets.h"
#include "store/grouplist.h"
#include "toolkit/options/optionshooks.h"

namespace {

// Entries of subsystems that have not landed (viewer, folder windows, compose, spelling)
// keep the defaults, which do nothing.
class AppOptionsHooks : public OptionsHooks
{
public:
    void createMainWindow() override { ::createMainWindow(); }
    void updateMainWindowFonts() override { ::updateMainWindowFonts(); }
    void setTrayIconsEnabled(bool enabled) override
    {
        if (newMailNotifier)
            newMailNotifier->setTrayIconsEnabled(enabled);
    }
    QMenu *buildCharsetMenu(int checkedMib, QWidget *parent) override
    {
        return ::buildCharsetMenu(nullptr, checkedMib, parent);
    }
    QString charsetName(int mib) override { return ::charsetName(mib); }
    Group *findGroupById(int id) override { return ::findGroupById(id); }
};

} // namespace

void updateMainWindowFonts()
{
    for (MainWindow *window : MainWindowList)
        window->applyAppFont();
}

void registerOptionsHooks()
{
    static AppOptionsHooks hooks;
    setOptionsHooks(&hooks);
}
