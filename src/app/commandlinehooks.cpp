#include "app/commandlinehooks.h"

#include "toolkit/util/shellhooks.h"

namespace {

CommandLineHooks *installed = nullptr;

} // namespace

void CommandLineHooks::launchURLWithAttachments(const QString &url, const QStringList &attachments)
{
    if (shellHooks().launchURLWithAttachments)
        shellHooks().launchURLWithAttachments(url, attachments);
}

CommandLineHooks &commandLineHooks()
{
    static CommandLineHooks defaults;
    return installed ? *installed : defaults;
}

CommandLineHooks *setCommandLineHooks(CommandLineHooks *hooks)
{
    CommandLineHooks *previous = installed;
    installed = hooks;
    return previous;
}
