/*
 * Chooses, once per process, the icon theme that QIcon::fromTheme reads. The search paths are
 * widened first, because both the test of the current theme and the choice of a substitute look
 * for an index.theme file along them.
 */
#include "toolkit/platform/icontheme_p.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QStandardPaths>

namespace {

bool iconThemeInstalled(const QString &theme)
{
    for (const QString &dir : QIcon::themeSearchPaths())
        if (QFileInfo::exists(dir + QLatin1Char('/') + theme + QStringLiteral("/index.theme")))
            return true;
    return false;
}

// The platforms without a desktop theme (offscreen among them) search only the resources;
// the desktop's own places, as the icon theme rules list them, are added behind what the
// platform gave.
void addDesktopIconPaths()
{
    QStringList paths = QIcon::themeSearchPaths();
    QStringList wanted{QDir::homePath() + QStringLiteral("/.icons")};
    for (const QString &dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        wanted.append(dir + QStringLiteral("/icons"));
    wanted.append(QStringLiteral("/usr/share/pixmaps"));
    bool changed = false;
    for (const QString &dir : wanted) {
        // Directories already listed keep their earlier place, and missing ones are left out.
        if (!paths.contains(dir) && QFileInfo(dir).isDir()) {
            paths.append(dir);
            changed = true;
        }
    }
    // An unchanged list is not set again.
    if (changed)
        QIcon::setThemeSearchPaths(paths);
}

} // namespace

void ensureIconTheme()
{
    static bool chosen = false;
    if (chosen)
        return;
    // Set before the work, so the choice is not repeated even when no theme was found.
    chosen = true;
    addDesktopIconPaths();
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
    const QString current = QIcon::themeName();
    // "hicolor" is passed over even if installed, so that a fuller theme can replace it.
    if (!current.isEmpty() && current != QLatin1String("hicolor") && iconThemeInstalled(current))
        return;
    // The order is the preference: with both breeze and gnome installed, breeze wins. With none
    // installed the theme name stays as it was.
    for (const char *theme : {"Adwaita", "breeze", "oxygen", "Tango", "gnome"}) {
        if (iconThemeInstalled(QLatin1String(theme))) {
            QIcon::setThemeName(QLatin1String(theme));
            return;
        }
    }
}
