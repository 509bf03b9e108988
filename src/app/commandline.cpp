#include "app/commandline.h"

#include "app/commandlinehooks_p.h"

#include "toolkit/util/escaping.h"
#include "toolkit/util/pathhelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

// Shell-started commands ("%1" in the registered open command) arrive with their quotes.
QString withoutSurroundingQuotes(const QString &text)
{
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return text.mid(1, text.size() - 2);
    return text;
}

QString localFileUrl(const QString &path)
{
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
}

} // namespace

CommandLineRequest parseCommandLine(const QString &message)
{
    QString text = message;
    // The transport may pad the message with NUL characters.
    text.remove(QChar(0));
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);

    CommandLineRequest request;
    QString messageFile;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        const bool hasValue = i + 1 < parts.size();
        QString candidate;
        if (part == QLatin1String("-url") && hasValue) {
            request.url = unescapeText(parts.at(++i), true);
            continue;
        }
        if (part == QLatin1String("-email") && hasValue) {
            request.url = QStringLiteral("mailto:") + unescapeText(parts.at(++i), true);
            continue;
        }
        if (part == QLatin1String("-file") && hasValue) {
            messageFile = unescapeText(parts.at(++i), true);
            continue;
        }
        if (part == QLatin1String("-attach") && hasValue)
            candidate = unescapeText(parts.at(++i), true);
        else if (!part.startsWith(QLatin1Char('-')))
            candidate = unescapeText(part, true);
        else
            continue;

        candidate = forwardSlashes(withoutSurroundingQuotes(candidate));
        if (!candidate.isEmpty() && QFileInfo::exists(candidate))
            request.attachments << candidate;
    }

    request.url = withoutSurroundingQuotes(request.url);
    // A launcher hands a local file to "-url %u" as a bare path: an existing one is the
    // message file it names, not a URL to hand back to the desktop.
    if (messageFile.isEmpty() && QDir::isAbsolutePath(request.url) && QFileInfo(request.url).isFile())
        messageFile = request.url;
    messageFile = forwardSlashes(withoutSurroundingQuotes(messageFile));
    if (!messageFile.isEmpty())
        request.url = localFileUrl(messageFile);
    return request;
}

CommandLineRequest dispatchCommandLine(const QString &message)
{
    const CommandLineRequest request = parseCommandLine(message);
    // An empty command line (a second start without arguments) must not raise any window.
    if (!request.isEmpty())
        commandLineHooks().launchURLWithAttachments(request.launchUrl(), request.attachments);
    return request;
}
