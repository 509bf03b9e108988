/*
 * Finds a file type's icon from a name alone and turns icons into pixmaps. fileTypePixmap takes
 * its icon from fileTypeIcon, which sets up the icon theme first; overlayPixmap works on pixmaps
 * alone.
 */
#include "toolkit/platform/filetypeicons.h"

#include "toolkit/platform/icontheme_p.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>

QIcon fileTypeIcon(const QString &fileName)
{
    // Must come before the first fromTheme call, or the look-ups could run without a usable theme.
    ensureIconTheme();
    const QMimeType type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull())
        icon = QIcon::fromTheme(type.genericIconName());
    // The generic document of the theme before the style's plain sheet.
    if (icon.isNull())
        icon = QIcon::fromTheme(QStringLiteral("text-x-generic"));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QAbstractFileIconProvider::File);
    // style() belongs to QApplication, so under a plain QGuiApplication a null icon is returned
    // instead.
    if (icon.isNull() && qobject_cast<QApplication *>(QCoreApplication::instance()))
        icon = QApplication::style()->standardIcon(QStyle::SP_FileIcon);
    return icon;
}

QPixmap fileTypePixmap(const QString &fileName)
{
    const QSize size(32, 32);
    const QPixmap found = fileTypeIcon(fileName).pixmap(size, 1.0);
    if (found.isNull() || found.size() == size)
        return found;
    // Icons without a 32-pixel form come back smaller; callers lay them out as 32 x 32.
    QPixmap pixmap(size);
    // A new QPixmap has undefined contents; unfilled, they would show through the icon's
    // transparent parts.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(QRect(QPoint(0, 0), size), found);
    return pixmap;
}

QPixmap overlayPixmap(const QPixmap &base, const QPixmap &overlay)
{
    // A null base ends here, since QPainter cannot paint on a null pixmap.
    QPixmap result = base.copy();
    if (result.isNull() || overlay.isNull())
        return result;
    QPainter painter(&result);
    painter.drawPixmap(0, 0, overlay);
    return result;
}
