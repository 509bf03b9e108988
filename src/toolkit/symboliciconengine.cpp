/*
 * Recolours an icon's shape with the palette's text colour each time it is drawn. The work is in
 * scaledPixmap: pixmap() calls it at scale 1, paint() at the target device's pixel ratio before
 * centring the result. Sizes, name and nullness are answered by the wrapped icon.
 */
#include "toolkit/symboliciconengine_p.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>

SymbolicIconEngine::SymbolicIconEngine(const QIcon &shape) : shape(shape)
{
}

QColor SymbolicIconEngine::colourFor(QIcon::Mode mode)
{
    const QPalette palette = QGuiApplication::palette();
    switch (mode) {
    case QIcon::Disabled:
        return palette.color(QPalette::Disabled, QPalette::WindowText);
    case QIcon::Selected:
        return palette.color(QPalette::Active, QPalette::HighlightedText);
    case QIcon::Normal:
    case QIcon::Active:
        return palette.color(QPalette::Active, QPalette::WindowText);
    }
    // Reached only by a mode value outside the four handled above.
    return palette.color(QPalette::Active, QPalette::WindowText);
}

QPixmap SymbolicIconEngine::scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale)
{
    // The shape's own pixels give only the coverage; the colour is the palette's.
    QPixmap tinted = shape.pixmap(size, scale, QIcon::Normal, state);
    if (tinted.isNull())
        return tinted;
    QPainter painter(&tinted);
    // SourceIn replaces the colour but multiplies by the alpha already there, so a half-covered
    // edge pixel becomes half-strength text colour and an empty one stays empty.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // size() counts device pixels while the painter works in logical units; at scale 2 the
    // rectangle is larger than the pixmap, and the excess is clipped.
    painter.fillRect(QRect(QPoint(0, 0), tinted.size()), colourFor(mode));
    return tinted;
}

QPixmap SymbolicIconEngine::pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return scaledPixmap(size, mode, state, 1.0);
}

void SymbolicIconEngine::paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state)
{
    const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap tinted = scaledPixmap(rect.size(), mode, state, scale);
    if (tinted.isNull())
        return;
    // The icon may be smaller than asked for. At ratio 2 a 32-pixel pixmap shows as 16 units, so
    // in a rectangle 24 wide it starts (24 - 16) / 2 = 4 units in.
    const QSize shown = tinted.deviceIndependentSize().toSize();
    const QRect place(rect.x() + (rect.width() - shown.width()) / 2,
                      rect.y() + (rect.height() - shown.height()) / 2, shown.width(), shown.height());
    painter->drawPixmap(place, tinted);
}

QSize SymbolicIconEngine::actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state)
{
    return shape.actualSize(size, mode, state);
}

QList<QSize> SymbolicIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state)
{
    return shape.availableSizes(mode, state);
}

QIconEngine *SymbolicIconEngine::clone() const
{
    return new SymbolicIconEngine(shape);
}

QString SymbolicIconEngine::key() const
{
    return QStringLiteral("SymbolicIconEngine");
}

QString SymbolicIconEngine::iconName()
{
    return shape.name();
}

bool SymbolicIconEngine::isNull()
{
    return shape.isNull();
}
