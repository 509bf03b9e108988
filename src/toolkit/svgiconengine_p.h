#pragma once

#include <QIconEngine>
#include <QSvgRenderer>

#include <memory>

// Draws an ".svg" icon file at any size through QSvgRenderer, so that SVG icons need no
// icon-engine plug-in to be installed.
class SvgIconEngine : public QIconEngine
{
public:
    explicit SvgIconEngine(const QString &path);

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override;
    QIconEngine *clone() const override;
    QString key() const override;
    bool isNull() override;

private:
    QString path;
    // Parsed once per file; clones share it.
    std::shared_ptr<QSvgRenderer> renderer;
};
