#include "app/commandlinehooks.h"

namespace {

CommandLineHooks *installed = nullptr;

} // namespace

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
