/*
 * Maps template names to files in the templates directory and builds menus from them. Reading,
 * testing and deleting all go through templateFileOf(), which turns a name into a path or into
 * empty text when it is refused. Nothing is cached: a listing or a menu looks at the directory
 * again. A successful deletion also refreshes the open templates window.
 */
#include "compose/templates.h"

#include "compose/templatemanager_p.h"
#include "toolkit/hqpopupmenu.h"
#include "toolkit/images.h"
#include "toolkit/settings/configdirectory.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

// A name as the directory listing gives it; anything else (a path, "." or "..") names no
// template of the directory.
QString templateFileOf(const QString &name)
{
    // Refusing a slash keeps the path inside the directory: "../x" gives empty text, which the
    // callers treat as a missing template.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return QString();
    const QString directory = templatesDirectory();
    return directory.isEmpty() ? QString() : directory + QLatin1Char('/') + name;
}

QString templateMenuText(const QString &name)
{
    // A name is shown as it is written, not read as holding a shortcut letter.
    QString text = name;
    // A single "&" in a menu text marks the shortcut letter, so "R&D" becomes "R&&D" to show as
    // "R&D".
    text.replace(QLatin1Char('&'), QLatin1String("&&"));
    return text;
}

} // namespace

QString templatesDirectory()
{
    // configPath() turns the relative name into the full path in place, which is why path is not
    // const.
    QString path = QStringLiteral("Templates");
    return configPath(path, true) ? path : QString();
}

QStringList templateNames()
{
    const QString directory = templatesDirectory();
    if (directory.isEmpty())
        return {};
    QStringList names = QDir(directory).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    // Comparing character codes keeps the order the same in every locale.
    std::sort(names.begin(), names.end());
    return names;
}

bool templateExists(const QString &name)
{
    const QString path = templateFileOf(name);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// An empty template and an unreadable one look alike here, so a caller that must tell a missing
// one apart asks templateExists() first.
QByteArray readTemplate(const QString &name)
{
    const QString path = templateFileOf(name);
    if (path.isEmpty())
        return QByteArray();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool deleteTemplate(const QString &name)
{
    const QString path = templateFileOf(name);
    if (path.isEmpty() || !QFile::remove(path))
        return false;
    refreshTemplateManager();
    return true;
}

QMenu *templatesMenu(bool withNone, QMenu *menu, QWidget *parent)
{
    const QStringList names = templateNames();
    if (menu)
        menu->clear();
    else
        menu = new hQPopupMenu(parent);
    if (names.isEmpty()) {
        menu->addAction(QCoreApplication::translate("Templates", "No templates defined"));
        return menu;
    }
    if (withNone)
        menu->addAction(QCoreApplication::translate("Templates", "None"));
    const QIcon icon = getIcon(QStringLiteral("template"));
    for (const QString &name : names) {
        QAction *item = menu->addAction(icon, templateMenuText(name));
        // The data holds the name as it is; the text may have doubled "&" and would not find the
        // file.
        item->setData(name);
    }
    return menu;
}

QMenu *fillTemplatesMenu(QMenu *menu, QWidget *parent)
{
    return templatesMenu(false, menu, parent);
}
