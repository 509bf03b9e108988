/*
 * Keeps one replaceable hooks pointer through which a command line's URL and attachments reach the
 * launcher; null stands for the built-in defaults.
 */
#include "app/commandlinehooks_p.h"

#include "app/urllaunch.h"

namespace {

CommandLineHooks *installed = nullptr;

} // namespace

void CommandLineHooks::launchURLWithAttachments(const QString &url, const QStringList &attachments)
{
    ::launchURLWithAttachments(url, attachments, nullptr, nullptr, nullptr);
}

CommandLineHooks &commandLineHooks()
{
    static CommandLineHooks defaults;
    return installed ? *installed : defaults;
}

CommandLineHooks *setCommandLineHooks(CommandLineHooks *hooks)
{
    // The pointer is stored as given, so hooks must outlive their installation.
    CommandLineHooks *previous = installed;
    installed = hooks;
    return previous;
}
