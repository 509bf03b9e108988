#pragma once

// A desktop of the test's own for xdg-mime and xdg-open: only the temporary XDG directories
// of the TestEnvironment, the generic (no desktop-specific) code paths, no $BROWSER.

#include "app/desktopentry_p.h"
#include "testenvironment.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

inline QString systemDataDir(const TestEnvironment &environment)
{
    return environment.root() + QStringLiteral("/system-data");
}

inline void isolateDesktop(const TestEnvironment &environment)
{
    QDir().mkpath(systemDataDir(environment) + QStringLiteral("/applications"));
    QDir().mkpath(environment.root() + QStringLiteral("/system-config"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(systemDataDir(environment)));
    qputenv("XDG_CONFIG_DIRS", QFile::encodeName(environment.root() + QStringLiteral("/system-config")));
    qputenv("XDG_CURRENT_DESKTOP", "X-Generic");
    for (const char *name : {"BROWSER", "DE", "KDE_FULL_SESSION", "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "XDG_MENU_PREFIX", "LXQT_SESSION_CONFIG"})
        qunsetenv(name);
}

// What xdg-mime names as the handler of a type, as a browser's xdg-open would find it.
inline QString xdgDefault(const QString &mimeType)
{
    QProcess query;
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForFinished(20000))
        return QStringLiteral("<xdg-mime hung>");
    return QString::fromUtf8(query.readAllStandardOutput()).trimmed();
}

inline void writeTextFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

inline QString mimeAppsList(const TestEnvironment &environment)
{
    return environment.configHome() + QStringLiteral("/mimeapps.list");
}

inline QString userDesktopEntry(const TestEnvironment &environment)
{
    return environment.dataHome() + QStringLiteral("/applications/") + QLatin1String(desktopEntryName);
}

// Already the desktop's mail and news client, as a user who said yes before has it.
inline void seedDefaultClient(const TestEnvironment &environment, const QString &executable)
{
    writeTextFile(userDesktopEntry(environment), desktopEntryText(executable));
    writeTextFile(mimeAppsList(environment), "[Default Applications]\n"
                                             "x-scheme-handler/mailto=sorvelle.desktop\n"
                                             "x-scheme-handler/news=sorvelle.desktop\n");
}
