/*
 * Holds fetched image bytes in one cache for the whole process, setting the capacity anew before
 * each store or lookup.
 */
#include "viewer/imagecache_p.h"

#include "toolkit/settings/config.h"

QCache<QUrl, QByteArray> &imageCache()
{
    static QCache<QUrl, QByteArray> cache;
    return cache;
}

void applyImageCacheCapacity()
{
    const qint64 megabytes = qMax(0, Config::getInt(ConfigKey::ImageCacheSize));
    imageCache().setMaxCost(qsizetype(megabytes << 20));
}

void cacheImage(const QUrl &url, const QByteArray &bytes)
{
    applyImageCacheCapacity();
    if (bytes.size() > imageCache().maxCost()) {
        // Drops an older entry too, so a lookup cannot return outdated bytes.
        imageCache().remove(url);
        return;
    }
    imageCache().insert(url, new QByteArray(bytes), qMax<qsizetype>(1, bytes.size()));
}

// The cache owns the result; a later insertion may delete it.
const QByteArray *cachedImage(const QUrl &url)
{
    applyImageCacheCapacity();
    return imageCache().object(url);
}
