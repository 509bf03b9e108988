#pragma once

#include <QString>
#include <QStringList>

// The way a command line reaches the windows above the shell: the URL launcher (compose
// window for "mailto:", message window for a message file, the system handler otherwise).
// The defaults call the launcher (app/urllaunch.h); tests install their own.
class CommandLineHooks
{
public:
    virtual ~CommandLineHooks() = default;

    // url is never empty ("mailto:" when only attachments were given); there is no parent
    // window, viewer or mouse event behind a command line.
    virtual void launchURLWithAttachments(const QString &url, const QStringList &attachments);
};

// The hooks in charge: the ones installed last, else the defaults (the launcher).
CommandLineHooks &commandLineHooks();
// Installs hooks (the caller keeps ownership) and returns the ones replaced (null for the
// defaults); pass that back to restore them.
CommandLineHooks *setCommandLineHooks(CommandLineHooks *hooks);
