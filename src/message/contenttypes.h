#pragma once

#include <QString>
#include <memory>

class QPixmap;

// Content types and file extensions (dot included): the registry's classes root is asked
// first, then a built-in table of common types.
QString contentTypeForExtension(const QString &extension);
QString extensionForContentType(const QString &type);
QString contentTypeForFile(const QString &fileName);

// The system icon of files of that type; null for an empty type or one without extension.
std::unique_ptr<QPixmap> iconForContentType(const QString &type);
