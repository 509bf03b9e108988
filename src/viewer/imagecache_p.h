#pragma once

#include <QByteArray>
#include <QCache>
#include <QUrl>

// The one cache of images fetched from web servers, shared by every editor: cost in bytes,
// capacity "ImageCacheSize" megabytes, applied again at every use so a changed setting
// takes effect at once.
QCache<QUrl, QByteArray> &imageCache();
void applyImageCacheCapacity();
// Keeps a copy of the bytes; an image larger than the whole capacity is dropped.
void cacheImage(const QUrl &url, const QByteArray &bytes);
// The cached bytes, or null.
const QByteArray *cachedImage(const QUrl &url);
