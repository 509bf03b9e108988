/*
 * Ties the saved URLs to the program's start, tick and quit steps, and supplies the accounts code
 * with an archive that opens a message's Google page through launchURL.
 */
#include "app/urlregistration.h"

#include "accounts/accountports.h"
#include "app/savedurls_p.h"
#include "app/urllaunch.h"
#include "app/urls.h"
#include "toolkit/util/lifecycle.h"

namespace {

// The fetch-by-Message-ID dialog's "Fetch from Google": a link like any other.
class GoogleMessageArchive final : public MessageArchive
{
public:
    void openArchivePage(const QString &messageId) override
    {
        launchURL(googleMessageURL(messageId), nullptr, nullptr, nullptr);
    }
};

} // namespace

MessageArchive &googleArchiveForAccounts()
{
    // Made on the first call and kept until the program ends, so callers may hold the reference.
    static GoogleMessageArchive archive;
    return archive;
}

void registerURLLifecycle(Lifecycle &hooks)
{
    hooks.setStartStep(StartStep::SavedUrls, QStringLiteral("saved URLs"), [] { return readURLs(false); });
    hooks.setTickStep(TickStep::SavedUrls, QStringLiteral("saved URLs"), [] { writeURLs(); });
    hooks.setQuitStep(QuitStep::SavedUrls, QStringLiteral("saved URLs"), [] { writeURLs(); });
}
