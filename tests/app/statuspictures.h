#pragma once

// Plain coloured squares installed as the status bar's pictures, one colour per picture, so a
// test tells which picture an indicator shows from the colour at its centre.
#include "toolkit/platform/registry.h"

#include <QColor>
#include <QDir>
#include <QImage>
#include <QList>
#include <QPair>
#include <QPixmap>
#include <QString>

namespace statuspictures {

inline const QList<QPair<QString, QColor>> pictures = {
    {"online", QColor(0, 200, 0)},   {"onlineerr", QColor(200, 200, 0)},
    {"offline", QColor(90, 90, 90)}, {"offlineerr", QColor(200, 0, 0)},
    {"message", QColor(0, 0, 200)},  {"outbox", QColor(0, 200, 200)}};

inline QColor centre(const QPixmap &pixmap)
{
    const QImage image = pixmap.toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

inline QColor colourOf(const QString &name)
{
    for (const auto &[picture, colour] : pictures)
        if (picture == name)
            return colour;
    return QColor();
}

// Points the install directory at root/install; the squares go into its icons directory
// unless `squares` is false (the screenshot wants the theme's real pictures).
inline bool installStatusPictures(const QString &root, bool squares = true)
{
    const QString install = root + QStringLiteral("/install");
    const QString icons = install + QStringLiteral("/icons");
    if (!QDir().mkpath(icons)
        || !setRegistryString(RegistryRoot::LocalMachine, QString::fromLatin1(programRegistryKey),
                              QStringLiteral("InstallDir"), install))
        return false;
    for (const auto &[name, colour] : pictures) {
        if (!squares)
            break;
        QImage image(QSize(18, 18), QImage::Format_ARGB32);
        image.fill(colour);
        if (!image.save(icons + QLatin1Char('/') + name + QStringLiteral(".png")))
            return false;
    }
    return true;
}

} // namespace statuspictures
