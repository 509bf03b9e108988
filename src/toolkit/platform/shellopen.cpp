#include "toolkit/platform/shellopen.h"

#include "toolkit/platform/filemodes.h"

#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace {

ShellLauncher &launcher()
{
    static ShellLauncher hook;
    return hook;
}

// "mailto:x", "https://...", "file:///..." carry a scheme (always starting with a letter,
// so never read as an option); one letter would be a drive letter elsewhere.
bool hasScheme(const QString &target)
{
    const QUrl url(target, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1;
}

} // namespace

void setShellLauncherForTesting(ShellLauncher hook)
{
    launcher() = std::move(hook);
}

bool shellOpen(const QString &target)
{
    if (target.isEmpty())
        return false;
    const QFileInfo info(target);
    QString argument;
    if (info.exists())
        argument = info.absoluteFilePath();
    else if (hasScheme(target))
        argument = target;
    else
        return false;
    const QString program = QStringLiteral("xdg-open");
    const QStringList arguments{argument};
    if (launcher())
        return launcher()(program, arguments);
    // What the desktop starts is the user's program, saving the user's files.
    const UserFileModes userModes;
    return QProcess::startDetached(program, arguments);
}
