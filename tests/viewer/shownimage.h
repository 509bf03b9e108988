#pragma once

#include <QImage>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

// The picture the text document draws for an image it cannot load.
inline QImage missingImagePicture()
{
    return QImage(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Whether the document holds a real picture for url (an image still missing, blocked or
// never found is shown as the missing-image picture, which does not count).
inline bool hasShownImage(const QTextDocument *document, const QString &url)
{
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(url));
    QImage image;
    if (resource.userType() == QMetaType::QImage)
        image = qvariant_cast<QImage>(resource);
    else if (resource.userType() == QMetaType::QPixmap)
        image = qvariant_cast<QPixmap>(resource).toImage();
    else if (resource.userType() == QMetaType::QByteArray)
        image.loadFromData(resource.toByteArray());
    return !image.isNull() && image.convertToFormat(QImage::Format_ARGB32_Premultiplied) != missingImagePicture();
}
