/*
 * Reads an SVG file once into a renderer and draws icons of the requested size from it, directly
 * or through a transparent pixmap.
 */
#include "toolkit/svgiconengine_p.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>

SvgIconEngine::SvgIconEngine(const QString &file)
    : path(file)
{
    // A file that cannot be opened leaves the contents empty; the renderer is then invalid,
    // isNull() is true and paint() draws nothing.
    QFile source(file);
    QByteArray contents;
    if (source.open(QIODevice::ReadOnly))
        contents = source.readAll();
    renderer = std::make_shared<QSvgRenderer>(contents);
}

void SvgIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State)
{
    if (renderer->isValid())
        renderer->render(painter, rect);
}

QPixmap SvgIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    QPixmap drawn(size);
    drawn.fill(Qt::transparent);
    // An empty size gives a null pixmap, on which a painter cannot begin.
    if (size.isEmpty())
        return drawn;
    QPainter painter(&drawn);
    paint(&painter, QRect(QPoint(0, 0), size), mode, state);
    return drawn;
}

QIconEngine *SvgIconEngine::clone() const
{
    return new SvgIconEngine(*this);
}

QString SvgIconEngine::key() const
{
    return QStringLiteral("SvgIconEngine");
}

bool SvgIconEngine::isNull()
{
    return !renderer->isValid();
}
