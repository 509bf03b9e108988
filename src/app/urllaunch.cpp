#include "app/urllaunch.h"

#include "app/mainwindow.h"
#include "app/openmessagefile_p.h"
#include "app/savedurls_p.h"
#include "app/urlports.h"
#include "app/urls.h"
#include "toolkit/msgbox.h"
#include "toolkit/platform/shellopen.h"
#include "toolkit/promptservice.h"
#include "toolkit/util/showmessage.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMenu>
#include <QMouseEvent>
#include <QUrl>

namespace {

QString urlLaunchText(const char *text)
{
    return QCoreApplication::translate("URL", text);
}

bool startsWithScheme(const QString &url, const char *scheme)
{
    return url.startsWith(QLatin1String(scheme), Qt::CaseInsensitive);
}

QString withoutSlashes(const QString &text)
{
    return text.startsWith(QLatin1String("//")) ? text.mid(2) : text;
}

bool isMessageFile(const QString &path)
{
    return path.endsWith(QLatin1String(".eml"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".nws"), Qt::CaseInsensitive);
}

// Web and file-transfer links are what a reader expects a click to open; any other scheme
// can start an arbitrary handler program, so a link in a message must not do that unasked.
bool opensWithoutAsking(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https")
        || scheme == QLatin1String("ftp");
}

void offerMessage(const QString &messageId, QWidget *parent, MsgViewer *viewer)
{
    QMenu menu(parent);
    QAction *view = menu.addAction(urlLaunchText("&View Message"));
    menu.addSeparator();
    QAction *google = menu.addAction(urlLaunchText("View Message using &Google"));
    QAction *defer = menu.addAction(urlLaunchText("View Message using Google (&Defer)"));
    QAction *chosen = execPopupMenu(&menu, QCursor::pos());
    if (!chosen)
        return;
    if (chosen == view) {
        if (viewer)
            messageIdViewing()->viewMessageById(viewer, messageId);
    } else if (chosen == google) {
        launchURL(googleMessageURL(messageId), parent);
    } else if (chosen == defer) {
        deferURL(googleMessageURL(messageId), parent);
    }
}

} // namespace

bool launchURLWithAttachments(const QString &url, const QStringList &attachments,
                              QWidget *parent, MsgViewer *viewer, QMouseEvent *event)
{
    const QString target = cleanURL(url);
    const bool shift = event && event->modifiers().testFlag(Qt::ShiftModifier);
    if (!parent)
        parent = mainWindows().main();

    if (startsWithScheme(target, "file:")) {
        const QString path = QUrl(target).toLocalFile();
        // The message window belongs to nobody, so the parent is not needed.
        if (isMessageFile(path))
            openMessageFile(path);
        return true;
    }

    const bool orvane = startsWithScheme(target, "orvane:");
    if (startsWithScheme(target, "mailto:") || (orvane && !shift)) {
        // Escapes stay in: the mail-to reader splits the URL before it decodes the pieces.
        mailToComposing()->composeMailTo(QStringLiteral("mailto:") + withoutSlashes(target.mid(7)),
                                         attachments);
        return true;
    }

    // "snews:" is news over TLS, registered with the desktop alongside the others: handed to
    // the desktop it would only come back here.
    const bool secureNews = startsWithScheme(target, "snews:");
    if (startsWithScheme(target, "news:") || startsWithScheme(target, "nntp:") || secureNews || orvane) {
        QString id = unescapeURL(target);
        while (id.endsWith(QLatin1Char('.')))
            id.chop(1);
        id = withoutSlashes(id.mid(orvane ? 7 : secureNews ? 6 : 5));
        offerMessage(id, parent, viewer);
        return true;
    }

    if (shift)
        return deferURL(target, parent);

    const QUrl external(target);
    if (!opensWithoutAsking(external)
        && !MsgBox::confirm(parent, urlLaunchText("Open '%1' with an external program?").arg(target),
                            urlLaunchText("&Open"), urlLaunchText("&Don't Open"), 2))
        return true;
    // The platform layer hands the opener one argument, never a command line.
    if (!shellOpen(external.toString(QUrl::FullyEncoded))) {
        const QString text = urlLaunchText("Unable to find an application to handle this URL.\n\n") + target;
        showMessageTo(parent, MessageWarning, "%s", text.toUtf8().constData());
        return false;
    }
    return true;
}

bool launchURL(const QString &url, QWidget *parent, MsgViewer *viewer, QMouseEvent *event)
{
    return launchURLWithAttachments(url, QStringList(), parent, viewer, event);
}

bool launchGoogleMessageURL(const QString &messageId, QWidget *parent, MsgViewer *viewer,
                            QMouseEvent *event)
{
    return launchURL(googleMessageURL(messageId), parent, viewer, event);
}

bool deferURL(const QString &url, QWidget *parent)
{
    const QString description = promptText(parent, urlLaunchText("Save '%1'").arg(cleanURL(url)),
                                           urlLaunchText("Description"), QString());
    new URL(url, description);
    return true;
}
