#pragma once

#include <QWidget>

class QLabel;
class QPixmap;

// A status-bar indicator: an 18 by 18 pixmap followed by a text. A double click reports
// whether Shift was held; a context-menu request asks for the indicator's menu.
class IconTextButton : public QWidget
{
    Q_OBJECT

public:
    IconTextButton(const QPixmap &pixmap, QWidget *parent);

    QLabel *pixmapLabel() const { return pixmapPart; }
    QLabel *textLabel() const { return textPart; }

signals:
    void doubleClicked(bool shift);
    void menuClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    QLabel *pixmapPart = nullptr;
    QLabel *textPart = nullptr;
};
