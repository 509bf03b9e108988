#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// Every picture is asked for by image name. A file in the installation's "icons" directory
// (the name's registered file base name, then the name itself, each ".png" before ".svg")
// wins; then the desktop icon theme's icon for a registered name; then the pictures
// compiled into the program (the built-in and greyed ones, then those drawn or composed
// for names no theme has). Icons and sized pixmaps are cached for the run; GUI thread only.

// Fills the registry: the compiled-in pictures, the names with their file base names and
// the greyed copies. Called once at start-up, after the settings are read.
bool initImages();

// Every image name the registry knows: the built-in pictures, the names with their files
// and the greyed copies. Whatever the program shows is asked for by one of these.
QStringList imageNames();

// Records name's file base name (file, or name itself when file is empty); with xpm, also a
// compiled-in picture under name.
bool registerImage(const char *const *xpm, const QString &name, const QString &file);
// A greyed copy of the 18 x 18 pixmap of source, registered as the compiled-in picture name.
bool registerGreyed(const QString &name, const QString &source);

// The compiled-in picture of that name, or null; the registry keeps it.
QPixmap *builtinPixmap(const QString &name);
// A null icon when no file and no compiled-in picture has the name.
QIcon getIcon(const QString &name);
// Never null (a missing image gives a null pixmap); the same pointer for the same name and
// size for the whole run. The cache keeps it: callers never delete it.
QPixmap *getPixmap(const QString &name, const QSize &size);
// Shades of grey in place, alpha kept.
void greyPixmap(QPixmap &pixmap);
// The same on an image, which comes back as QImage::Format_ARGB32.
void greyImage(QImage &image);
