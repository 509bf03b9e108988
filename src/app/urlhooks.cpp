#include "app/urlhooks.h"

#include "app/mainwindow.h"
#include "app/openmessagefile.h"
#include "toolkit/platform/shellopen.h"

#include <QInputDialog>
#include <QUrl>

namespace {

UrlHooks *&installedUrlHooks()
{
    static UrlHooks *hooks = nullptr;
    return hooks;
}

} // namespace

void UrlHooks::composeMailTo(const QString &, const QStringList &, QWidget *) {}

// The message window belongs to nobody, so the parent is not needed.
void UrlHooks::openMessageFile(const QString &path, QWidget *) { ::openMessageFile(path); }

void UrlHooks::viewMessageById(MsgViewer *, const QString &) {}

// The platform layer hands the opener one argument, never a command line.
bool UrlHooks::openExternal(const QUrl &url)
{
    return shellOpen(url.toString(QUrl::FullyEncoded));
}

QString UrlHooks::askText(QWidget *parent, const QString &caption, const QString &label)
{
    return QInputDialog::getText(parent, caption, label);
}

QWidget *UrlHooks::mainWidget()
{
    return mainWindow.data();
}

UrlHooks &urlHooks()
{
    static UrlHooks defaults;
    return installedUrlHooks() ? *installedUrlHooks() : defaults;
}

UrlHooks *setUrlHooks(UrlHooks *hooks)
{
    UrlHooks *previous = installedUrlHooks();
    installedUrlHooks() = hooks;
    return previous;
}
