#pragma once

#include <QIcon>
#include <QIconEngine>

// A theme's symbolic icon (name ending "-symbolic") is a shape in one dark colour that the
// desktop's own toolkit paints in the text colour; drawn as it is, it nearly vanishes on a
// dark palette. This engine keeps the shape and paints it in the application palette's
// window-text colour (highlighted text when selected, the disabled group's when disabled),
// read at every paint, so it follows a palette changed at run time.
class SymbolicIconEngine : public QIconEngine
{
public:
    explicit SymbolicIconEngine(const QIcon &shape);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    QString iconName() override;
    bool isNull() override;

    // The colour a symbolic icon takes in this mode.
    static QColor colourFor(QIcon::Mode mode);

private:
    QIcon shape;
};
