#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The desktop theme's icon for the file type of a name (from its extension; the file need
// not exist); the generic file icon when the theme has none. Needs a QApplication.
QIcon fileTypeIcon(const QString &fileName);

// fileTypeIcon at exactly 32 x 32 pixels.
QPixmap fileTypePixmap(const QString &fileName);

// A copy of base with overlay painted over its top left corner.
QPixmap overlayPixmap(const QPixmap &base, const QPixmap &overlay);

// Icons of the desktop come as theme names, not as handles to be converted, so there is no
// counterpart of a conversion from a system icon handle.
