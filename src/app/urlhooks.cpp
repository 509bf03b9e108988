#include "app/urlhooks.h"

#include "toolkit/util/shellhooks.h"

#include <QDesktopServices>
#include <QInputDialog>
#include <QUrl>

namespace {

UrlHooks *&installed()
{
    static UrlHooks *hooks = nullptr;
    return hooks;
}

} // namespace

void UrlHooks::composeMailTo(const QString &, const QStringList &, QWidget *) {}

void UrlHooks::openMessageFile(const QString &, QWidget *) {}

void UrlHooks::viewMessageById(MsgViewer *, const QString &) {}

bool UrlHooks::openExternal(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}

QString UrlHooks::askText(QWidget *parent, const QString &caption, const QString &label)
{
    return QInputDialog::getText(parent, caption, label);
}

QWidget *UrlHooks::mainWidget()
{
    return shellHooks().mainWindow ? shellHooks().mainWindow() : nullptr;
}

UrlHooks &urlHooks()
{
    static UrlHooks defaults;
    return installed() ? *installed() : defaults;
}

UrlHooks *setUrlHooks(UrlHooks *hooks)
{
    UrlHooks *previous = installed();
    installed() = hooks;
    return previous;
}
