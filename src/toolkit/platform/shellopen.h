#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Hands a file or URL to the desktop's default handler (xdg-open). A local path is passed
// as an absolute path and a missing local file is refused, so no name can be taken for an
// option of the opener. True when the opener was started; whether it then finds a handler
// is not known here.
bool shellOpen(const QString &target);

// Tests record the launches instead: the hook gets the program and its arguments and
// gives the launch result. An empty hook restores real launching.
using ShellLauncher = std::function<bool(const QString &program, const QStringList &arguments)>;
void setShellLauncherForTesting(ShellLauncher launcher);
