#include "app/urlregistration.h"

#include "accounts/accountshooks.h"
#include "app/savedurls.h"
#include "app/urllaunch.h"
#include "app/urls.h"
#include "toolkit/util/shellhooks.h"

void registerURLShellHooks(ShellHooks &hooks)
{
    hooks.setStartStep(StartStep::SavedUrls, QStringLiteral("saved URLs"), [] { return readURLs(false); });
    hooks.setTickStep(TickStep::SavedUrls, QStringLiteral("saved URLs"), [] { writeURLs(); });
    hooks.setQuitStep(QuitStep::SavedUrls, QStringLiteral("saved URLs"), [] { writeURLs(); });
    hooks.launchURLWithAttachments = [](const QString &url, const QStringList &attachments) {
        launchURLWithAttachments(url, attachments, nullptr, nullptr, nullptr);
    };
    hooks.launchURL = [](const QString &url, QWidget *parent) {
        return launchURL(url, parent, nullptr, nullptr);
    };
    // The fetch-by-Message-ID dialog's "Fetch from Google": a link like any other.
    accountsHooks().launchGoogleMessageURL = [](const QString &messageId) {
        launchURL(googleMessageURL(messageId), nullptr, nullptr, nullptr);
    };
}
