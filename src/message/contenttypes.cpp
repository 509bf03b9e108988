/*
 * Translates between file extensions and content types and finds an icon for a type. Both
 * directions ask the registry first, then typeTable, then fall back to a general answer. The icon
 * goes the long way round: the content type becomes an extension, which the desktop's MIME
 * database turns into an icon name.
 */
#include "message/contenttypes.h"

#include "toolkit/platform/registry.h"
#include "toolkit/util/pathhelpers.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>
#include <QPixmap>
#include <QStringList>

namespace {

// Both fields are comma-separated lists without blanks. A search matches any entry of one list and
// returns the first entry of the other, so the preferred name stands first.
struct TypeRow
{
    const char *types;
    const char *extensions;
};

// By way of example, ".htm" gives "text/html", which gives back ".html"; "application/rtf" gives
// ".rtf", which gives back "text/rtf". Entries must be lower-case, as the searches lower what they
// look for.
const TypeRow typeTable[] = {
    {"text/rtf,application/rtf", ".rtf"},
    {"text/html", ".html,.htm"},
    {"text/css", ".css"},
    {"text/plain", ".txt"},
    {"application/pdf", ".pdf"},
    {"application/postscript", ".ps,.eps"},
    {"application/zip", ".zip"},
    {"application/msword", ".doc"},
    {"application/vnd.ms-excel", ".xls"},
    {"application/vnd.ms-powerpoint", ".ppt"},
    {"audio/basic", ".au,.snd"},
    {"audio/mpeg,audio/x-mpeg", ".mpa"},
    {"image/gif", ".gif"},
    {"image/jpeg", ".jpg,.jpeg"},
    {"image/tiff", ".tif,.tiff"},
    {"image/png", ".png"},
    {"image/x-ms-bmp,image/bmp", ".bmp"},
    {"message/rfc822", ".eml"},
    {"message/news", ".nws"},
    {"video/mpeg", ".mpg,.mpeg"},
    {"video/quicktime", ".mov"},
    {"video/x-msvideo", ".avi"},
};

QStringList listOf(const char *commaSeparated)
{
    return QString::fromLatin1(commaSeparated).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// A failed read and an empty value look the same to the callers, and both send them on to the
// table.
QString registryValue(const QString &key, const QString &valueName)
{
    QString value;
    if (!readRegistryString(RegistryRoot::ClassesRoot, key, valueName, value))
        return QString();
    return value;
}

// The desktop's icon for files with that extension, from the icon theme of its MIME type.
std::unique_ptr<QPixmap> fileTypePixmap(const QString &fileName)
{
    // MatchExtension judges by the name alone, so the file need not exist and a bare extension
    // such as ".pdf" will do.
    const QMimeType mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The theme's icon for the exact type is preferred, then the one for its general kind, then
    // the plain file icon below.
    QIcon icon = QIcon::fromTheme(mime.iconName(), QIcon::fromTheme(mime.genericIconName()));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    return std::make_unique<QPixmap>(icon.pixmap(32, 32));
}

} // namespace

QString contentTypeForExtension(const QString &extension)
{
    if (extension.isEmpty())
        return QString();
    // The lowered extension, dot included, serves as the registry key and as the table entry to
    // look for.
    const QString lower = extension.toLower();
    const QString registered = registryValue(lower, QStringLiteral("Content Type"));
    if (!registered.isEmpty())
        return registered;
    for (const TypeRow &row : typeTable) {
        if (listOf(row.extensions).contains(lower))
            return listOf(row.types).first();
    }
    // An extension found nowhere, such as ".xyz", is reported as plain binary data, so a non-empty
    // extension does not come back without a type.
    return lower == QLatin1String(".txt") ? QStringLiteral("text/plain") : QStringLiteral("application/octet-stream");
}

QString extensionForContentType(const QString &type)
{
    if (type.isEmpty())
        return QString();
    const QString lower = type.toLower();
    const QString registered =
        registryValue(QStringLiteral("MIME\\Database\\Content Type\\") + lower, QStringLiteral("Extension"));
    if (!registered.isEmpty())
        return registered;
    for (const TypeRow &row : typeTable) {
        if (listOf(row.types).contains(lower))
            return listOf(row.extensions).first();
    }
    // Other message and text types are readable as text, so "text/x-patch" gets ".txt" when the
    // registry does not know it. Types of other families get an empty string.
    if (lower.startsWith(QLatin1String("message/")) || lower.startsWith(QLatin1String("text/")))
        return QStringLiteral(".txt");
    return QString();
}

QString contentTypeForFile(const QString &fileName)
{
    return contentTypeForExtension(fileExtension(fileName));
}

std::unique_ptr<QPixmap> iconForContentType(const QString &type)
{
    const QString extension = extensionForContentType(type);
    if (extension.isEmpty())
        return nullptr;
    // The extension stands in for a file name here.
    return fileTypePixmap(extension);
}
