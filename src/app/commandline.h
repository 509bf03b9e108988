#pragma once

#include <QString>
#include <QStringList>

// What a command line handed to the running instance asks for. The message is the program's
// arguments, each escaped with blanks as "\s", joined by single blanks (Orvane::ownMessage).
struct CommandLineRequest
{
    // The URL given by "-url" or "-email", replaced by the "file:" URL of a "-file" path.
    QString url;
    // Files named by "-attach" or as bare arguments that exist, with "/" separators.
    QStringList attachments;

    // Nothing to launch: no URL and no attachment (an empty command line, for one).
    bool isEmpty() const { return url.isEmpty() && attachments.isEmpty(); }
    // The URL to launch: the one given, or a blank "mailto:" for attachments alone.
    QString launchUrl() const { return url.isEmpty() ? QStringLiteral("mailto:") : url; }
};

// Options are case-sensitive and take the next part as their value; an option standing last,
// and every unknown "-" argument, is ignored. Attachments are tested for existence here, so
// a name that does not exist is dropped without a word.
CommandLineRequest parseCommandLine(const QString &message);

// Parses message and hands a request that is not empty to the launcher hook
// (app/commandlinehooks_p.h); returns what was parsed.
CommandLineRequest dispatchCommandLine(const QString &message);
