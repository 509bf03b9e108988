#pragma once

#include <QIcon>
#include <QString>

// Where the pictures of the image names come from when the icons directory holds no file
// for them, each keyed by the picture's file base name (an image's alias, else its name).

// The desktop icon theme's icon for a base name: the first of its standard icon names the
// theme has, each tried as it stands, then as its "-symbolic" form (themes such as Adwaita
// ship some actions only in that form). Null when the table has no entry or the theme none
// of the names.
QIcon themePicture(const QString &baseName);

// A picture drawn for this program, for a base name no theme has a sensible icon for
// (the PGP lamps, the calendar views, the flag); null for other names.
QIcon drawnPicture(const QString &baseName);

// A message-state and indicator picture built from a base picture with small emblems
// (attachment, flag, replied, error) over its corners; parts are resolved with partPicture,
// so a file in the icons directory changes the composite too. Null for other names.
QIcon composedPicture(const QString &baseName, QIcon (*partPicture)(const QString &baseName));
